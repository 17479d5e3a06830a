// Start-up of the application: the instance guard, the data folder, the
// signals by which a second start or the system reaches the running instance.
#pragma once

// Runs the application; the result is the process's exit status.
int RunScanDesk(int argc, char **argv);

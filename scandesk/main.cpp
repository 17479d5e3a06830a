/*
 * Program entry: hands the arguments to RunScanDesk and returns its exit code.
 */
#include "application.h"

int main(int argc, char **argv)
{
    return RunScanDesk(argc, argv);
}

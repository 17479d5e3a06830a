/* What a program under test leaves running: the test process becomes the
 * subreaper of its descendants, so that whatever the program started and
 * did not end becomes the test's own child once the program is gone. */
#ifndef KEST_CHILD_PROCESSES_H
#define KEST_CHILD_PROCESSES_H

#include <string>
#include <vector>

/* Orphans of the test's descendants come to the test from now on. */
bool adopt_orphans();

/* Waits up to `seconds` for every child of the test to end, reaping those
 * that did. Returns "PID (name)" of each child still running at the end,
 * after killing it so that nothing outlives the test. */
std::vector<std::string> leftover_children(double seconds);

/* "PID (name)" of every child of the test now, running or ended without
 * anyone waiting for it (what a program left behind when it exited without
 * waiting for its own children); all of them are then ended and reaped. */
std::vector<std::string> unwaited_children();

#endif

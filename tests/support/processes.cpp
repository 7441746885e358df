/*
 * Forks a child for each number, then waits for them in turn and reads each answer from the exit
 * code, 0 for true.
 */
#include "support/processes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace orvak::test {

bool RunInProcessesAtOnce(int count, const std::function<bool(int number)>& work) {
    std::vector<pid_t> children;
    for (int number = 0; number < count; ++number) {
        const pid_t child = fork();
        // _exit keeps the child from running the parent's exit handlers and flushing its copied
        // buffers.
        if (child == 0) _exit(work(number) ? 0 : 1);
        children.push_back(child);
    }
    bool allDid = true;
    for (const pid_t child : children) {
        int status = 1;
        // &= still waits after a failure, so the remaining children are reaped too.
        allDid &= waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return allDid;
}

}  // namespace orvak::test

// Running a piece of a test in a forked child, for what must not touch the test process
// itself: descriptors, resource limits, a stop request that cannot be taken back.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>

namespace morrowfen::support {

// Runs `body` in a child that is killed by SIGALRM after `timeout` seconds, so that a call
// that blocks fails instead of hanging the test. Gives the child's exit status (what `body`
// returned; 125 for an exception), or 128 + the signal that ended it.
template <class Body>
int in_child(Body body, unsigned timeout = 20) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // A runner that ignores SIGALRM passes that on to its children: the alarm must kill.
        signal(SIGALRM, SIG_DFL);
        alarm(timeout);
        int code = 125;
        try {
            code = body();
        } catch (const std::exception&) {
        }
        _exit(code);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

}  // namespace morrowfen::support

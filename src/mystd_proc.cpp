// mystd_proc.cpp: the signal dispositions of the program and of the
// children it starts, and the shell that runs the user's commands.
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "mystd.h"

extern char** environ;

namespace mystd {

bool shell_allowed = true;

void ignore_size_limit_signal() { ::signal(SIGXFSZ, SIG_IGN); }

void child_signal_defaults()
{
    // An ignored signal stays ignored across exec; the program's own
    // dispositions are not its children's.
    ::signal(SIGXFSZ, SIG_DFL);
}

int run_shell(const std::string& cmd)
{
    // As system() does: while the command runs, the program ignores the
    // terminal's interrupt and quit and holds back SIGCHLD; the child starts
    // with the dispositions and the mask the program had before.
    struct sigaction ign {
    }, old_int{}, old_quit{};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGINT, &ign, &old_int);
    ::sigaction(SIGQUIT, &ign, &old_quit);
    sigset_t chld, old_mask;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    ::sigprocmask(SIG_BLOCK, &chld, &old_mask);

    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    if (old_int.sa_handler != SIG_IGN)
        sigaddset(&defaults, SIGINT);
    if (old_quit.sa_handler != SIG_IGN)
        sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &old_mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    char arg0[] = "sh", arg1[] = "-c";
    std::string text = cmd;
    char* argv[] = {arg0, arg1, text.data(), nullptr};
    pid_t pid;
    int status = -1;
    if (::posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ) == 0) {
        while (::waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                status = -1;
                break;
            }
        }
    }
    posix_spawnattr_destroy(&attr);

    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    return status;
}

} // namespace mystd

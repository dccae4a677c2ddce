/*
 * Forks a child that gives up root before running a piece of a test, and builds a shell prefix
 * that does the same for commands.
 */
#include "support/Unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace duel_test {

namespace {
constexpr unsigned kNobody = 65534;
}

int RunUnprivileged(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The user goes last: after setuid the child could no longer change its groups. Exit code
        // 99 means that giving up root failed.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string UnprivilegedCommandPrefix() {
    if (::geteuid() != 0) return {};
    return "setpriv --reuid=" + std::to_string(kNobody) + " --regid=" + std::to_string(kNobody) + " --clear-groups ";
}

}  // namespace duel_test

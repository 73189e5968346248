#pragma once
// A disk that takes no more bytes, for one piece of work: runs it in a child
// process whose file size limit is 0 (and which ignores the signal that limit
// raises), so every write that would grow a file fails as on a full disk,
// while the test process itself writes on as before.
#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmoro::testing {

// The exit code `work` returned in the child, or -1 when the child did not end normally.
inline int exitCodeOnFullDisk(const std::function<int()> &work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(work());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace velmoro::testing

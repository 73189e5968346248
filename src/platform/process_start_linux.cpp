#include "platform/process_start.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char **environ;

namespace velmoro::platform {

namespace {

// Programs we spawned and have not reaped yet. Until it is reaped a child's id
// cannot name another process, so ending one of these needs no check of its
// arguments (which are not readable yet while its exec is being completed).
struct SpawnedChildren {
    std::mutex mutex;
    std::unordered_set<pid_t> unreaped;
};

SpawnedChildren &spawnedChildren()
{
    // Never destroyed: a reaper thread may still use it while we exit.
    static auto *children = new SpawnedChildren;
    return *children;
}

// A spawned program is our child: once it ends it would stay a zombie until we
// exit. A thread of its own waits for it (blocked, it costs nothing) and ends
// with it; a thread pool would hold our exit until the program ended. It waits
// without reaping first, so that the id leaves the set before it can be reused.
void reapWhenEnded(pid_t processId)
{
    try {
        std::thread([processId] {
            siginfo_t info{};
            while (::waitid(P_PID, id_t(processId), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
            SpawnedChildren &children = spawnedChildren();
            const std::lock_guard lock(children.mutex);
            children.unreaped.erase(processId);
            ::waitpid(processId, nullptr, WNOHANG);
        }).detach();
    } catch (...) {
        // No thread: the program runs all the same and stays a zombie once
        // it ends, until we exit. Its id stays in the set, rightly: an id
        // not reaped names no other process.
    }
}

} // namespace

ProcessStart spawnDetached(const QString &program, const QStringList &arguments)
{
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return {false, 0, QStringLiteral("%1 was not found.").arg(program)};
    std::vector<QByteArray> encoded{QFile::encodeName(path)};
    for (const QString &argument : arguments)
        encoded.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // Detached as a fork-and-exec start is: a session of its own, no signal
    // blocked, and SIGPIPE back to its default, which we may ignore.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t processId = 0;
    // The child runs in our memory until it execs, and the call says whether the exec failed.
    const int failure = ::posix_spawn(&processId, argv.front(), nullptr, &attributes, argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    if (failure != 0)
        return {false, 0, QStringLiteral("execve: %1").arg(QString::fromLocal8Bit(std::strerror(failure)))};
    {
        SpawnedChildren &children = spawnedChildren();
        const std::lock_guard lock(children.mutex);
        children.unreaped.insert(processId);
    }
    reapWhenEnded(processId);
    return {true, qint64(processId), {}};
}

bool endDetached(qint64 processId, const QString &marker)
{
    if (processId <= 0 || marker.isEmpty())
        return false;
    {
        SpawnedChildren &children = spawnedChildren();
        const std::lock_guard lock(children.mutex);
        if (children.unreaped.contains(pid_t(processId)))
            return ::kill(pid_t(processId), SIGTERM) == 0;
    }
    QFile arguments(QStringLiteral("/proc/%1/cmdline").arg(processId));
    if (!arguments.open(QIODevice::ReadOnly))
        return false; // ended already
    if (!arguments.readAll().split('\0').contains(QFile::encodeName(marker)))
        return false; // the id names another program by now
    return ::kill(pid_t(processId), SIGTERM) == 0;
}

} // namespace velmoro::platform

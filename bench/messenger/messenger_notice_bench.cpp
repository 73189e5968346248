// What one desktop notice costs the launcher that raises it: the notification
// window's start through the session's own path (hand-off file, then our own
// executable started detached), plus one write to each page of a heap as large
// as a running launcher's, which is what a forked start makes expensive: every
// page shared copy-on-write with the child faults when we next write it.
//   velmoro_messenger_notice_bench [notices] [heap MB]
//
// Cases:
//   spawn       the start the launcher uses (shares our memory until the program runs)
//   fork        QProcess::startDetached, the start it used before, for comparison
//
// Figures per notice: the start, the writes after it, and both together
// (median and slowest), with the minor page faults of the writes. Goal: under
// 16 ms a notice, with a 70 MB heap.
//
// The started program is this executable: given --notification-window it
// deletes its hand-off file and ends at once, standing in for the toast.
#include "core/models/messenger_notification_event.h"
#include "core/startup/launcher_window_processes.h"
#include "platform/process_info.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace velmoro;

namespace {

long minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

struct Figures {
    std::vector<double> startMs;
    std::vector<double> writesMs;
    std::vector<double> totalMs;
    std::vector<long> faults;
};

template <typename T> T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? T{} : values[values.size() / 2];
}

template <typename T> T slowest(const std::vector<T> &values)
{
    return values.empty() ? T{} : *std::max_element(values.begin(), values.end());
}

// The fork-based start the windows used before.
platform::ProcessStart forkedStart(const QStringList &arguments)
{
    QProcess process;
    process.setProgram(ownExecutablePath());
    process.setArguments(arguments);
    return platform::startDetached(process);
}

Figures run(bool spawn, int notices, std::vector<char> &heap, const QString &folder)
{
    const std::size_t pageSize = std::size_t(::sysconf(_SC_PAGESIZE));
    Figures figures;
    for (int i = 0; i < notices; ++i) {
        // A window object of its own each time: the one-a-second pace is not what is measured.
        LauncherWindowProcesses::Services services;
        services.handOffFolder = folder;
        if (!spawn)
            services.startLauncherProcess = forkedStart;
        LauncherWindowProcesses windows(std::move(services));
        QElapsedTimer clock;
        clock.start();
        windows.showNotification(MessengerNotificationEvent(3, QStringLiteral("Ann"), QStringLiteral("See you")));
        const qint64 started = clock.nsecsElapsed();
        if (windows.notificationProcessId() <= 0) {
            std::fprintf(stderr, "the notification window did not start\n");
            std::exit(1);
        }
        const long faultsBefore = minorFaults();
        for (std::size_t page = 0; page < heap.size(); page += pageSize)
            heap[page] = char(i + int(page));
        const qint64 written = clock.nsecsElapsed();
        figures.faults.push_back(minorFaults() - faultsBefore);
        figures.startMs.push_back(double(started) / 1e6);
        figures.writesMs.push_back(double(written - started) / 1e6);
        figures.totalMs.push_back(double(written) / 1e6);
    }
    return figures;
}

void print(const char *name, const Figures &f)
{
    std::printf("%-6s start %6.2f ms (slowest %6.2f)  writes after %7.2f ms (slowest %7.2f, %ld faults)  "
                "notice %7.2f ms (slowest %7.2f)\n",
                name, median(f.startMs), slowest(f.startMs), median(f.writesMs), slowest(f.writesMs), median(f.faults),
                median(f.totalMs), slowest(f.totalMs));
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--notification-window") != 0)
            continue;
        // The stand-in toast: takes its hand-off file away and ends.
        for (int j = 1; j < argc; ++j) {
            static const char kFile[] = "--notification-file=";
            if (std::strncmp(argv[j], kFile, sizeof kFile - 1) == 0)
                ::unlink(argv[j] + sizeof kFile - 1);
        }
        return 0;
    }
    QCoreApplication app(argc, argv);
    const int notices = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const int heapMb = argc > 2 ? std::max(1, std::atoi(argv[2])) : 70;
    std::vector<char> heap(std::size_t(heapMb) << 20, 1);
    QTemporaryDir folder;
    std::printf("notice bench: %d notices, %d MB heap written once after each start\n", notices, heapMb);
    // Interleaved, so that a busy spell of the machine costs both alike.
    Figures spawned;
    Figures forked;
    for (int round = 0; round < notices; ++round) {
        const Figures s = run(true, 1, heap, folder.path());
        const Figures f = run(false, 1, heap, folder.path());
        for (auto [into, from] : {std::pair{&spawned, &s}, std::pair{&forked, &f}}) {
            into->startMs.push_back(from->startMs.front());
            into->writesMs.push_back(from->writesMs.front());
            into->totalMs.push_back(from->totalMs.front());
            into->faults.push_back(from->faults.front());
        }
    }
    print("spawn", spawned);
    print("fork", forked);
    return 0;
}

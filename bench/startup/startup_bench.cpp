// Starts the launcher's main window and a bare Qt window N times each and
// measures the time from process start to the readiness file. Prints the
// medians and the ratio launcher / bare Qt.
//
//   velmoro_startup_bench [--runs=N] [--max-ratio=R]
// Runs offscreen unless QT_QPA_PLATFORM is set (for example to xcb under Xvfb).
// With --max-ratio it exits with 1 when the ratio is above R.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// `lingerMs`: how long the program may go on after its readiness file before it
// is stopped (the warm-up run lets the launcher write its caches).
std::optional<double> measureOnce(const QString &program, const QTemporaryDir &home, int run, int lingerMs = 0)
{
    const QString readyFile = home.filePath(QStringLiteral("ready-%1.json").arg(run));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("LOCALAPPDATA"), home.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QStringLiteral("--bootstrap-ready-file=") + readyFile});
    std::optional<double> elapsed;
    while (clock.elapsed() < 20000 && process.state() != QProcess::NotRunning) {
        if (QFile::exists(readyFile)) {
            elapsed = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::usleep(500);
    }
    if (elapsed && lingerMs > 0)
        process.waitForFinished(lingerMs);
    process.kill();
    process.waitForFinished(5000);
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    int runs = 15;
    double maxRatio = 0;
    for (const QString &argument : application.arguments().mid(1)) {
        if (argument.startsWith(QStringLiteral("--runs=")))
            runs = std::max(1, argument.mid(7).toInt());
        else if (argument.startsWith(QStringLiteral("--max-ratio=")))
            maxRatio = argument.mid(12).toDouble();
    }
    QTemporaryDir home;
    std::vector<double> launcher, bare;
    // Warm the file cache, and let the launcher keep its painted pictures in
    // its cache folder, as a player's first start does: later starts read them.
    measureOnce(QStringLiteral(VELMORO_RUNNER_PATH), home, -1, 4000);
    measureOnce(QStringLiteral(VELMORO_BARE_WINDOW_PATH), home, -2);
    for (int run = 0; run < runs; ++run) {
        // Interleaved, so drift in machine load hits both alike.
        const auto a = measureOnce(QStringLiteral(VELMORO_RUNNER_PATH), home, 2 * run);
        const auto b = measureOnce(QStringLiteral(VELMORO_BARE_WINDOW_PATH), home, 2 * run + 1);
        if (!a || !b) {
            std::fprintf(stderr, "run %d: no readiness file within 20 s\n", run);
            return 2;
        }
        launcher.push_back(*a);
        bare.push_back(*b);
    }
    const double ratio = median(launcher) / median(bare);
    std::printf("runs: %d\nlauncher main window: median %.1f ms\nbare Qt window:       median %.1f ms\nratio launcher "
                "/ bare Qt: %.2f\n",
                runs, median(launcher), median(bare), ratio);
    return maxRatio > 0 && ratio > maxRatio ? 1 : 0;
}

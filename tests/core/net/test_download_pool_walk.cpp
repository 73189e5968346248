// Seeded rounds of pool runs against scripted faults: answers that drop,
// come short, fail for a while or for good, bodies sent slowly, over
// plain http and TLS, with cancels from another thread at random moments.
// Every round must end: all files whole, or a failure with no working file
// left and every file present whole. The sanitizers watch the threads.
//   VELMORO_WALK_SEED=<n> VELMORO_WALK_ROUNDS=<n> replay or lengthen a walk.
#include "desktop_fixtures.h"
#include "local_tls.h"

#include "core/net/download_pool.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

using namespace velmoro;
using namespace velmoro::testing;
using namespace std::chrono_literals;

namespace {

// The order matters: round() turns a drawn number into a fault by its position, so a new
// enumerator must fit the arithmetic there, and faultName, answer and failureTexts each need a
// case for it.
enum class Fault { none, slow, drop, shortBody, busy, gone };

const char *faultName(Fault fault)
{
    switch (fault) {
    case Fault::none:
        return "none";
    case Fault::slow:
        return "slow";
    case Fault::drop:
        return "drop";
    case Fault::shortBody:
        return "short";
    case Fault::busy:
        return "busy";
    case Fault::gone:
        return "gone";
    }
    return "?";
}

// What a file's first `times` answers do; later ones are whole.
struct FilePlan {
    Fault fault = Fault::none;
    // Not read for Fault::gone, which answers 404 however often the file is asked.
    int times = 0;
    QByteArray body;
};

// `asked` counts from 1. A busy plan with times 2 answers 503 to requests 1 and 2 and sends the
// whole body from request 3 on.
FakeReply answer(const FilePlan &plan, int asked)
{
    FakeReply reply = FakeReply::bytes(plan.body);
    if (asked > plan.times && plan.fault != Fault::gone)
        return reply;
    switch (plan.fault) {
    case Fault::none:
        break;
    case Fault::slow:
        // At this pace a body of 600000 bytes goes out in 147 chunks, so a random cancel has time
        // to land in the middle of a transfer.
        reply.bytesPerChunk = 4096;
        reply.chunkIntervalMs = 1;
        break;
    case Fault::drop:
        reply.closeWithoutReply = true;
        break;
    case Fault::shortBody:
        reply.truncateBody = true;
        break;
    case Fault::busy:
        // The body's word is part of the failure text that failureTexts expects ("503: busy"), so
        // both must change together; the same goes for "gone" below.
        return FakeReply::text("busy", 503);
    case Fault::gone:
        return FakeReply::text("gone", 404);
    }
    return reply;
}

// How a file that keeps failing may fail, each text's start.
QStringList failureTexts(Fault fault, const QByteArray &path)
{
    const QString request = QStringLiteral("Runtime backend request %1 returned HTTP ").arg(QString::fromLatin1(path));
    switch (fault) {
    case Fault::gone:
        return {request + QStringLiteral("404: gone")};
    case Fault::busy:
        return {request + QStringLiteral("503: busy")};
    case Fault::shortBody:
        return {QStringLiteral("Incomplete download: received ")};
    case Fault::drop:
        // A dropped connection can surface in more than one way, so any of these is accepted; the
        // last two stop before the detail, as the match is on the start only.
        return {QStringLiteral("Download from 127.0.0.1 ended without an answer."),
                QStringLiteral("Connection to 127.0.0.1 failed: "),
                QStringLiteral("The secure connection to 127.0.0.1 failed: ")};
    // No text is given for these two, so they can never excuse a failure of the round.
    case Fault::none:
    case Fault::slow:
        break;
    }
    return {};
}

// Searches subfolders because the round's files lie in "f/" below its folder, and asks for hidden
// files since the iterator would otherwise pass over them.
QStringList partFilesIn(const QString &folder)
{
    QStringList parts;
    QDirIterator it(folder, {"*.part"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        parts.append(it.next());
    return parts;
}

// A file that cannot be opened reads as empty, so its hash then differs from that of any plan with
// a non-empty body.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class DownloadPoolWalkTest : public QObject {
    Q_OBJECT
    FakeBackend plain;
    FakeBackend secure;

    // One round; gives what went wrong, empty when nothing did.
    QString round(std::mt19937 &random, int serial, QString &steps)
    {
        // Both ends are included. Every random choice of a round comes from this one generator, so
        // adding, removing or reordering a draw changes what an old seed replays. The seed fixes
        // the plans and the cancel time, not how the threads interleave.
        const auto pick = [&random](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
        FakeBackend &backend = pick(0, 1) ? secure : plain;
        QTemporaryDir dir;
        const int count = pick(1, 14);
        DownloadPoolOptions options;
        options.workers = pick(1, 8);
        options.threads = pick(0, 3);
        // Silence is tested elsewhere: here a loaded machine must not make a whole file time out.
        options.timings.idleLimit = 30s;
        // Retries wait next to nothing, so many rounds fit into the time limit.
        options.timings.backoffStep = 1ms;
        steps += QStringLiteral("%1 files over %2, %3 workers on %4 threads;")
                     .arg(count)
                     .arg(&backend == &secure ? "TLS" : "http")
                     .arg(options.workers)
                     .arg(options.threads);
        QList<MissingFile> files;
        // failsForGood means success would be wrong unless a cancel came; mayFail means both
        // outcomes are right. With neither set, only success or a cancel passes.
        bool failsForGood = false;
        bool mayFail = false;
        QStringList texts; // what a failure may say: the start of its text
        for (int i = 0; i < count; ++i) {
            FilePlan plan;
            // About one file in four is large, the rest go down to empty. With at most 14 files a
            // round, each has its own letter, so non-empty bodies written to the wrong file show
            // up in the hash check.
            plan.body = QByteArray(pick(0, 3) == 0 ? pick(100000, 600000) : pick(0, 20000), char('a' + i % 26));
            const int kind = pick(0, 10);
            // Kinds 0 to 5 are faultless; 6 gives Fault(1), slow, and so on up to 10, which gives
            // Fault(5), gone.
            plan.fault = kind < 6 ? Fault::none : Fault(kind - 5);
            plan.times = pick(1, 3); // three attempts: three faults fail the file
            if (plan.fault == Fault::slow)
                plan.times = 3;
            // The round's number keeps paths apart, since routes of earlier rounds stay in the
            // backends and hold their own counters.
            const QByteArray path = "/walk/" + QByteArray::number(serial) + "/" + QByteArray::number(i);
            // curl asks once more by itself when a kept connection drops
            // before the answer: three drops may still end whole.
            if (plan.fault == Fault::drop && plan.times >= 3)
                mayFail = true;
            else if ((plan.fault != Fault::none && plan.fault != Fault::slow && plan.times >= 3)
                     || plan.fault == Fault::gone)
                failsForGood = true;
            // Collected from all files, because the pool reports one failure and any of the
            // failing files may be the one it names.
            if (plan.times >= 3 || plan.fault == Fault::gone)
                texts += failureTexts(plan.fault, path);
            // Shared, not a local count: the handler stays in the backend after this loop turn and
            // needs the same counter on each request. The plan is copied into it for the same
            // reason.
            auto asked = std::make_shared<int>(0);
            backend.route("GET", path, [plan, asked](const FakeRequest &) { return answer(plan, ++*asked); });
            files.append({dir.filePath("f/" + QString::number(i)),
                          {QString::number(i), qint64(plan.body.size()), sha256Hex(plan.body),
                           backend.baseUrl().resolved(QUrl(QString::fromLatin1(path)))},
                          dir.path()});
            steps +=
                QStringLiteral(" %1:%2x%3/%4").arg(i).arg(faultName(plan.fault)).arg(plan.times).arg(plan.body.size());
        }
        auto token = std::make_shared<DownloadCancelToken>();
        // About one round in three is cancelled, at most 200 ms after the canceller starts; -1
        // stands for no cancel.
        const int cancelAfterUs = pick(0, 2) == 0 ? pick(0, 200000) : -1;
        steps += cancelAfterUs >= 0 ? QStringLiteral("; cancel after %1 us").arg(cancelAfterUs) : QString();
        std::atomic<bool> over{false};
        std::thread canceller([token, cancelAfterUs, &over] {
            if (cancelAfterUs < 0)
                return;
            const auto due = std::chrono::steady_clock::now() + std::chrono::microseconds(cancelAfterUs);
            // Yields instead of sleeping, to hit the drawn microsecond closely. When the pool ends
            // first, `over` cuts the wait short and the cancel arrives after the run.
            while (!over && std::chrono::steady_clock::now() < due)
                std::this_thread::yield();
            token->cancel();
        });
        QString failure;
        try {
            awaitTask(downloadMissingFiles(token, files, {}, options));
        } catch (const DownloadCancelledException &) {
            failure = QStringLiteral("cancelled");
        } catch (const std::exception &error) {
            failure = QString::fromUtf8(error.what());
        }
        // Set before the join, or the round would sit out the rest of the cancel delay. The join
        // must come before any return below: the thread refers to the local `over`, and destroying
        // a joinable thread terminates the program.
        over = true;
        canceller.join();
        steps += QStringLiteral("; ended: %1").arg(failure.isEmpty() ? QStringLiteral("ok") : failure);
        // Holds for every ending, success, failure or cancel, so it is checked before the outcome
        // is looked at.
        if (!partFilesIn(dir.path()).isEmpty())
            return QStringLiteral("a working file was left");
        if (failure.isEmpty() && failsForGood)
            return QStringLiteral("a file that fails for good was reported done");
        if (!failure.isEmpty() && failure != QLatin1String("cancelled") && !failsForGood && !mayFail)
            return QStringLiteral("a failure where every file can arrive");
        if (!failure.isEmpty() && failure != QLatin1String("cancelled")
            && std::none_of(texts.begin(), texts.end(),
                            [&failure](const QString &text) { return failure.startsWith(text); }))
            return QStringLiteral("an unforeseen failure text");
        for (const MissingFile &file : std::as_const(files)) {
            // After a failure or a cancel a file may be absent, but one that stands under its
            // final name must have the planned hash.
            const bool exists = QFile::exists(file.localPath);
            if (failure.isEmpty() && !exists)
                return QStringLiteral("file %1 is missing").arg(file.file.path);
            if (exists && sha256Hex(fileBytes(file.localPath)) != file.file.sha256)
                return QStringLiteral("file %1 is not whole").arg(file.file.path);
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(plain.start());
        QVERIFY(secure.startTls());
    }

    void poolSurvivesFaultsAndCancels()
    {
        // Kept for the whole walk, since any round may pick the TLS backend.
        TrustLocalCertificate trust;
        const quint32 seed = qEnvironmentVariableIsSet("VELMORO_WALK_SEED")
                                 ? quint32(qEnvironmentVariableIntValue("VELMORO_WALK_SEED"))
                                 : quint32(QDateTime::currentMSecsSinceEpoch());
        // Zero, a negative number or a text that is no number all select the timed walk below.
        const int rounds =
            qEnvironmentVariableIsSet("VELMORO_WALK_ROUNDS") ? qEnvironmentVariableIntValue("VELMORO_WALK_ROUNDS") : 0;
        std::mt19937 random(seed);
        QElapsedTimer clock;
        clock.start();
        int done = 0;
        // The clock is read between rounds only, so the last round started runs to its end even
        // past the 4 seconds. A given number of rounds has no time limit.
        for (; rounds > 0 ? done < rounds : clock.elapsed() < 4000; ++done) {
            QString steps;
            const QString wrong = round(random, done, steps);
            // A round's draws depend on all rounds before it, so a replay starts from the
            // beginning: a failure in round 37 needs the printed seed and at least 38 rounds.
            // Passing the last two texts in one arg() call keeps a percent sign in the steps from
            // being taken for a placeholder.
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(QStringLiteral("seed %1, round %2 (%3): %4").arg(seed).arg(done).arg(steps, wrong)));
            // Keeps the recorded requests from piling up over a long walk.
            plain.clearRequests();
            secure.clearRequests();
        }
        // Gives the seed on success too, so a walk that passed can be repeated or lengthened.
        qInfo("seed %u: %d rounds", seed, done);
    }
};

QTEST_GUILESS_MAIN(DownloadPoolWalkTest)
#include "test_download_pool_walk.moc"

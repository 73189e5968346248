// Catalogue figures: the shell's home page and catalogue over 5 000 games and
// 200 categories, under the offscreen platform.
//   QT_QPA_PLATFORM=offscreen velmoro_catalogue_bench [rounds] [refreshes] [memory run]
// A memory run's name ("baseline", "home", "catalog") runs that one alone, e.g. under a heap profiler.
//
//   update/<page>  from the session's change to the page laid out and the visible part painted,
//                  after a catalogue refresh that changed every game's counters
//   type/catalog   one search character typed into the catalogue, laid out and painted,
//                  against the plain filter of the same list (the floor)
//   memory         resident memory and the allocator's bytes in use across 1 000 refreshes of
//                  the session alone (baseline) and 50 of each page (or [refreshes] each), after
//                  a warm-up of 100 (or at most [refreshes]), with the growth per 1 000 refreshes
#include "await_task.h"
#include "fake_backend.h"
#include "session_fixture.h"

#include "core/state/catalog_filter.h"
#include "ui/app/home_composition.h"
#include "ui/screens/home/home_shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>
#include <numeric>
#include <unistd.h>

using namespace velmoro;
using velmoro::testing::FakeReply;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kGames = 5000;
constexpr int kCategories = 200;
constexpr int kRefreshes = 50;
constexpr int kBaselineRefreshes = 1000;
// The allocator's pools fill over the first hundred or so refreshes (a one-off
// rise of 1-2 MB resident while the bytes in use stay flat); measured from the
// start, that rise would read as growth.
constexpr int kMemoryWarmUp = 100;

Json benchCatalogue(int round)
{
    Json categories = Json::array();
    for (int c = 0; c < kCategories; ++c)
        categories.push_back({{"id", "cat-" + std::to_string(c)}, {"name", "Category " + std::to_string(c)}});
    Json games = Json::array();
    for (int i = 0; i < kGames; ++i) {
        Json own = Json::array({categories[i % kCategories]});
        if (i % 7 == 0)
            own.push_back(categories[(i * 13 + 5) % kCategories]);
        games.push_back({{"id", "g" + std::to_string(i)},
                         {"title", "World " + std::to_string(i) + (i % 3 ? " of Blocks" : " Sky Drift")},
                         {"onlinePlayers", (i * 7 + round) % 500},
                         {"favorites", (i * 11 + round) % 900},
                         {"categories", own}});
    }
    return Json{{"games", games}, {"categories", categories}};
}

double benchMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double benchMax(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// Resident memory once the allocator has handed back what it holds free, so
// the reading shows what is kept, not what malloc keeps cached.
long benchRssKb()
{
    malloc_trim(0);
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// Bytes the program holds from the allocator: unlike the resident size, not
// blurred by pages the allocator keeps or the kernel has not yet handed out.
long benchHeapKb()
{
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

// Layout and the paint of what is on screen: what a frame costs after an update.
void benchSettleAndPaint(QWidget &window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
}

void benchDrain()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The shell starts refreshes of its own (on show, on a timer); a round waits
// for them, or its refresh would return at once and measure nothing.
void benchWaitIdle(const SessionController &session)
{
    QElapsedTimer waited;
    waited.start();
    while (session.gamesRefreshing() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    benchDrain();
}

int benchWidgets(QWidget *page)
{
    return int(page->findChildren<QWidget *>().size());
}

int benchCards(QWidget *page)
{
    int shown = 0;
    const QList<QAbstractButton *> buttons = page->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons)
        shown += button->objectName().startsWith(QStringLiteral("game_card_")) ? 1 : 0;
    return shown;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    const int givenRefreshes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
    const QString onlyRun = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    velmoro::testing::SessionFixture fixture;
    int round = 0;
    fixture.backend.route(
        "POST", "/login/launcherPC",
        FakeReply::json({{"type", "success"}, {"userId", "7"}, {"token", "bench-token"}, {"login", "bench_player"}}));
    fixture.backend.route("GET", "/games", [&round](const velmoro::testing::FakeRequest &) {
        return FakeReply::json(benchCatalogue(round));
    });
    SessionController &session = fixture.start(false);
    velmoro::testing::awaitTask(session.signIn(QStringLiteral("bench_player"), QStringLiteral("bench-pass")));
    velmoro::testing::awaitTask(session.refreshGames(true));
    std::printf("catalogue: %lld discoverable games, %lld categories\n",
                static_cast<long long>(session.discoverableGames().size()),
                static_cast<long long>(session.categories().size()));

    HomeShell shell(session, composeHomePages(), {});
    shell.resize(1280, 800);
    shell.show();
    benchDrain();

    // The shell follows the session; the clock runs from the change to the painted page.
    QElapsedTimer clock;
    std::vector<double> updateMs, stateMs, layoutMs;
    bool timing = false;
    bool following = true;
    QObject::connect(&session, &SessionController::changed, &shell, [&] {
        if (!following)
            return;
        if (!timing) {
            shell.refresh();
            return;
        }
        clock.start();
        shell.refresh();
        stateMs.push_back(double(clock.nsecsElapsed()) / 1e6);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        layoutMs.push_back(double(clock.nsecsElapsed()) / 1e6 - stateMs.back());
        shell.repaint();
        updateMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    });

    const auto measurePage = [&](LauncherSection section, const char *name) {
        QElapsedTimer open;
        open.start();
        shell.openSection(section);
        benchSettleAndPaint(shell);
        const double openMs = double(open.nsecsElapsed()) / 1e6;
        benchDrain();
        std::vector<double> refreshes, states, layouts;
        for (int i = 0; i < rounds; ++i) {
            ++round;
            benchWaitIdle(session);
            updateMs.clear();
            stateMs.clear();
            layoutMs.clear();
            timing = true;
            velmoro::testing::awaitTask(session.refreshGames(true));
            timing = false;
            // The change that carries the new list is the last of the refresh.
            if (!updateMs.empty()) {
                refreshes.push_back(updateMs.back());
                states.push_back(stateMs.back());
                layouts.push_back(layoutMs.back());
            }
            benchDrain();
        }
        // A repaint of the same window with nothing changed: the part of a frame no page can save.
        std::vector<double> paints;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer paint;
            paint.start();
            benchSettleAndPaint(shell);
            paints.push_back(double(paint.nsecsElapsed()) / 1e6);
        }
        std::printf(
            "update/%-8s open %8.2f ms   after refresh: median %7.2f ms  max %7.2f ms  (of it the shell's "
            "update %.2f ms, layout %.2f ms; an unchanged repaint %.2f ms; %d cards, %d widgets, %zu/%d rounds)\n",
            name, openMs, benchMedian(refreshes), benchMax(refreshes), benchMedian(states), benchMedian(layouts),
            benchMedian(paints), benchCards(shell.currentPage()), benchWidgets(shell.currentPage()), refreshes.size(),
            rounds);
    };
    measurePage(LauncherSection::home, "home");
    measurePage(LauncherSection::catalog, "catalog");

    // One typed character on the catalogue, against the plain filter of the same list.
    auto *search = shell.currentPage()->findChild<QLineEdit *>(QStringLiteral("catalog_search_field"));
    const QString query = QStringLiteral("sky drift");
    std::vector<double> typeMs, floorMs;
    const QList<LauncherGamePtr> games = session.discoverableGames();
    const QString language = session.languageCode();
    for (int i = 0; i < rounds && search; ++i) {
        search->clear();
        benchSettleAndPaint(shell);
        benchDrain();
        for (const QChar c : query) {
            QElapsedTimer typed;
            typed.start();
            search->insert(QString(c));
            benchSettleAndPaint(shell);
            typeMs.push_back(double(typed.nsecsElapsed()) / 1e6);
            QElapsedTimer plain;
            plain.start();
            const QList<LauncherGamePtr> shown =
                catalog_filter::filteredGames(games, std::nullopt, language, search->text());
            floorMs.push_back(double(plain.nsecsElapsed()) / 1e6);
            if (shown.isEmpty() && c == query.back())
                std::printf("  (the query found nothing)\n");
        }
    }
    std::printf("type/catalog   one character: median %7.2f ms  max %7.2f ms   plain filter: median %7.3f ms\n",
                benchMedian(typeMs), benchMax(typeMs), benchMedian(floorMs));
    if (search) {
        search->clear();
        benchDrain();
    }

    // Memory: resident size before and after repeated refreshes of each page;
    // the baseline refreshes the session alone, without any page following it.
    const std::pair<std::optional<LauncherSection>, const char *> memoryRuns[] = {
        {std::nullopt, "baseline"}, {LauncherSection::home, "home"}, {LauncherSection::catalog, "catalog"}};
    for (const auto &[section, name] : memoryRuns) {
        if (!onlyRun.isEmpty() && onlyRun != QLatin1String(name))
            continue;
        following = section.has_value();
        if (section)
            shell.openSection(*section);
        benchSettleAndPaint(shell);
        benchDrain();
        const int refreshCount = givenRefreshes ? givenRefreshes : section ? kRefreshes : kBaselineRefreshes;
        // A short run given (a smoke run) warms up as briefly.
        const int warmUp = givenRefreshes ? std::min(kMemoryWarmUp, givenRefreshes) : kMemoryWarmUp;
        for (int i = 0; i < warmUp; ++i) { // caches, allocator pools
            benchWaitIdle(session);
            ++round;
            velmoro::testing::awaitTask(session.refreshGames(true));
            benchDrain();
        }
        fixture.backend.clearRequests();
        const long before = benchRssKb();
        const long heapBefore = benchHeapKb();
        long peak = before;
        for (int i = 0; i < refreshCount; ++i) {
            benchWaitIdle(session);
            ++round;
            velmoro::testing::awaitTask(session.refreshGames(true));
            fixture.backend.clearRequests(); // the fake server's log is not the launcher's memory
            benchDrain();
            peak = std::max(peak, benchRssKb());
        }
        const long after = benchRssKb();
        const long heapAfter = benchHeapKb();
        // Resident size moves by a megabyte either way as the allocator reuses its pages, so it
        // is scaled only from a run as long as the figure; the bytes in use scale from any run.
        const auto per1000 = [refreshCount](long growth) { return double(growth) * 1000.0 / refreshCount; };
        const QByteArray rssPer1000 = refreshCount >= 1000
                                          ? QString::asprintf("%+.0f kB", per1000(after - before)).toLatin1()
                                          : QByteArray("(only from a run of 1 000)");
        std::printf("memory/%-8s %d refreshes: rss %ld kB -> %ld kB (growth %+ld kB, peak %ld kB, %d widgets); heap "
                    "in use %ld kB -> %ld kB (growth %+ld kB); per 1 000 refreshes: heap %+.0f kB, rss %s\n",
                    name, refreshCount, before, after, after - before, peak, benchWidgets(shell.currentPage()),
                    heapBefore, heapAfter, heapAfter - heapBefore, per1000(heapAfter - heapBefore),
                    rssPer1000.constData());
    }
    return 0;
}

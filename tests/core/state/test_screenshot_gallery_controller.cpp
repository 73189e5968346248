// The gallery state: grouping and order, lookups by game, loads that are
// overtaken or fail, and a dispose while a load is suspended.
#include "core/install/screenshot_gallery_service.h"
#include "core/state/screenshot_gallery_controller.h"

#include "await_task.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroSignal>

#include <stdexcept>

using namespace velmoro;

namespace {

// A fixed UTC instant keeps the order of the shots independent of the clock and the local time
// zone.
const QDateTime kBase = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// A null pointer gives an absent value, while "" gives a present but empty one; the lookup rows
// need both cases.
std::optional<QString> opt(const char *text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// `age` in minutes before a fixed instant, so a smaller age is newer.
GameScreenshot shot(const char *name, int age, const char *id = nullptr, const char *title = nullptr)
{
    GameScreenshot::Fields fields;
    fields.path = QStringLiteral("/shots/") + QString::fromUtf8(name);
    // An age of 5 lies 300 seconds before kBase.
    fields.modifiedAt = kBase.addSecs(-60 * age);
    fields.sizeBytes = 100;
    fields.width = fields.height = 1;
    fields.gameId = opt(id);
    fields.gameTitle = opt(title);
    return GameScreenshot(fields);
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the content.
QStringList names(const QList<GameScreenshot> &shots)
{
    QStringList result;
    for (const auto &s : shots)
        result << s.fileName();
    return result;
}

// key|id|title|files, one per group in order.
QStringList describe(const QList<ScreenshotGameGroup> &groups)
{
    // An absent id or title is written as "-", which tells a group named after its id from one
    // that has a title.
    QStringList result;
    for (const auto &g : groups)
        result << QStringLiteral("%1|%2|%3|%4")
                      .arg(g.key(), g.gameId().value_or("-"), g.gameTitle().value_or("-"),
                           names(g.screenshots()).join(','));
    return result;
}

// A source whose loads end only when the test says so, in any order.
class ScriptedSource : public QObject, public ScreenshotGalleryDataSource {
    Q_OBJECT
public:
    // Shared between the test, which sets the outcome, and the waiting coroutine, which reads it.
    // Setting either result or a non-empty failure ends the load; an empty failure text means it
    // has not failed.
    struct Load {
        std::optional<QList<GameScreenshot>> result;
        QString failure;
        bool handedOver = false;
    };
    // In the order of the calls, so index 0 is the first refresh that reached the source. The
    // coroutine holds its own pointer too, so appending further loads does not disturb one that is
    // waiting.
    QList<std::shared_ptr<Load>> loads;
    int calls = 0;

    QCoro::Task<QList<GameScreenshot>> loadScreenshots() override
    {
        ++calls;
        auto load = std::make_shared<Load>();
        loads.append(load);
        // The signal wakes every waiting load, whichever index it names. Each one therefore looks
        // at its own outcome again and goes back to waiting if another load was meant; that is
        // what lets the test end loads in any order.
        while (!load->result && load->failure.isEmpty()) {
            const int landed = co_await qCoro(this, &ScriptedSource::landed);
            Q_UNUSED(landed);
        }
        // Set ahead of both ways out, because nothing after the throw or the co_return would run
        // and handOver() waits for this flag.
        load->handedOver = true;
        if (!load->failure.isEmpty())
            throw std::runtime_error(load->failure.toStdString());
        co_return *load->result;
    }
    void succeed(int index, QList<GameScreenshot> shots)
    {
        // The outcome must be stored before handOver() emits the signal, or the woken coroutine
        // would find nothing and wait again.
        loads[index]->result = std::move(shots);
        handOver(index);
    }
    void fail(int index, const QString &message)
    {
        loads[index]->failure = message;
        handOver(index);
    }
    // The awaiting coroutine resumes on a later turn of the event loop.
    void handOver(int index)
    {
        emit landed(index);
        // Runs the event loop until the coroutine has seen its outcome.
        QTRY_VERIFY(loads[index]->handedOver);
        // The flag is set shortly before the source's coroutine ends, so one more turn handles
        // events that are still queued by then.
        QCoreApplication::processEvents();
    }
signals:
    void landed(int index);
};

} // namespace

class ScreenshotGalleryControllerTest : public QObject {
    Q_OBJECT

private slots:
    void grouping_data()
    {
        QTest::addColumn<QList<GameScreenshot>>("shots");
        QTest::addColumn<QStringList>("groups");

        // The key holds the id in lower case, while the group shows "Game1" as the first shot
        // wrote it. The title also comes from a.png, as b.png has none.
        QTest::newRow("ids differing in case share one group, id as first met")
            << QList{shot("a.png", 1, "Game1", "Sky"), shot("b.png", 2, "game1")}
            << QStringList{"id:game1|Game1|Sky|a.png,b.png"};
        // Only id 7 appears with this title, so a.png is put under id:7 instead of opening a group
        // title:sky race.
        QTest::newRow("title-only shot joins the one id its title carries")
            << QList{shot("a.png", 1, nullptr, "Sky Race"), shot("b.png", 2, "7", "Sky Race")}
            << QStringList{"id:7|7|Sky Race|a.png,b.png"};
        // Were Game1 and game1 counted as two ids, the title would look ambiguous and a.png would
        // end up in a group of its own.
        QTest::newRow("ids met in two cases still count as one for the title")
            << QList{shot("a.png", 1, nullptr, "Sky Race"), shot("b.png", 2, "Game1", "Sky Race"),
                     shot("c.png", 3, "game1", "sky race")}
            << QStringList{"id:game1|Game1|Sky Race|a.png,b.png,c.png"};
        // Ids 7 and 8 both carry the title, so it cannot place a.png. All three groups then have
        // the same name and the keys decide: id:7, id:8, title:sky race.
        QTest::newRow("a title carried by two ids forms its own group, equal names by key")
            << QList{shot("a.png", 1, nullptr, "Sky Race"), shot("b.png", 2, "8", "Sky Race"),
                     shot("c.png", 3, "7", "Sky Race")}
            << QStringList{"id:7|7|Sky Race|c.png", "id:8|8|Sky Race|b.png", "title:sky race|-|Sky Race|a.png"};
        // Both groups are named X, one by its id and one by its title, so "id:x" comes before
        // "title:x". Equal text alone does not join an id to a title.
        QTest::newRow("no shot carries both: id X and title X stay apart, id key first")
            << QList{shot("a.png", 1, nullptr, "X"), shot("b.png", 2, "X")}
            << QStringList{"id:x|X|-|b.png", "title:x|-|X|a.png"};
        // An id and title of blanks count as absent, so c.png joins a.png. Sorted by name alone,
        // the empty name would come before zed.
        QTest::newRow("unknown sorts last although its name is empty")
            << QList{shot("a.png", 1), shot("b.png", 2, nullptr, "zed"), shot("c.png", 3, "  ", "  ")}
            << QStringList{"title:zed|-|zed|b.png", "unknown|-|-|a.png,c.png"};
        // Compared as written, capitals would come first and give Alpha, Gamma, beta. The id group
        // prints "-" for its title, yet takes its place under the name Alpha.
        QTest::newRow("names compare lower-cased; title falls back to the id")
            << QList{shot("a.png", 1, nullptr, "beta"), shot("b.png", 2, "Alpha"), shot("c.png", 3, nullptr, "Gamma")}
            << QStringList{"id:alpha|Alpha|-|b.png", "title:beta|-|beta|a.png", "title:gamma|-|Gamma|c.png"};
        // The first shot opens group 5 without a title, and the second supplies "Sky" with its
        // blanks removed.
        QTest::newRow("values are trimmed; a later shot fills a missing title")
            << QList{shot("a.png", 1, " 5 "), shot("b.png", 2, "5", "  Sky  ")}
            << QStringList{"id:5|5|Sky|a.png,b.png"};
        // c.png is oldest with age 5 and goes last; a.png and b.png share age 1, so their names
        // decide.
        QTest::newRow("within a group newest first, equal times by file name")
            << QList{shot("c.png", 5, "1"), shot("b.png", 1, "1"), shot("a.png", 1, "1")}
            << QStringList{"id:1|1|-|a.png,b.png,c.png"};
    }

    void grouping()
    {
        QFETCH(QList<GameScreenshot>, shots);
        QFETCH(QStringList, groups);
        QCOMPARE(describe(screenshot_gallery::buildGameGroups(shots)), groups);
    }

    void lookupsByGame_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<QStringList>("shots");
        QTest::addColumn<QString>("group");

        // Groups in order: title:alpha (a), id:8 named Beta (b), id:g9 named Zulu (c, d).
        QTest::newRow("blank id and title") << opt(" ") << opt("") << QStringList{} << "";
        QTest::newRow("nothing given") << opt(nullptr) << opt(nullptr) << QStringList{} << "";
        // The id takes c.png and d.png and the title adds a.png, which has no id. Both title:alpha
        // and id:g9 match, and the group lookup answers the one that comes first in the list.
        QTest::newRow("id in any case, title for shots without one; a title group sorting first wins")
            << opt(" g9 ") << opt("Alpha") << QStringList{"a.png", "c.png", "d.png"} << "title:alpha";
        QTest::newRow("id only") << opt("G9") << opt(nullptr) << QStringList{"c.png", "d.png"} << "id:g9";
        QTest::newRow("title only finds shots without an id")
            << opt(nullptr) << opt("alpha") << QStringList{"a.png"} << "title:alpha";
        // Zulu is the title of c.png, but that shot has the id G9, so a search by title alone
        // passes over it.
        QTest::newRow("a shot or group with an id never matches by title")
            << opt(nullptr) << opt("Zulu") << QStringList{} << "";
    }

    void lookupsByGame()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<QString>, title);
        QFETCH(QStringList, shots);
        QFETCH(QString, group);

        auto source = std::make_shared<ScriptedSource>();
        auto controller = makeController<ScreenshotGalleryController>(source);
        // refresh() runs up to its first wait before returning, so load 0 already exists when
        // succeed(0) looks it up.
        auto loading = controller->refresh();
        source->succeed(0, {shot("a.png", 1, nullptr, "Alpha"), shot("b.png", 2, "8", "Beta"),
                            shot("c.png", 3, "G9", "Zulu"), shot("d.png", 4, "g9")});
        QCOMPARE(names(controller->screenshotsForGame(id, title)), shots);
        const auto found = controller->groupForGame(id, title);
        // An empty key in the table stands for no group found.
        QCOMPARE(found ? found->key() : QString(), group);
    }

    void missingFolderIsAnEmptyGallery()
    {
        QTemporaryDir root;
        // Uses the real service on a folder that is never created; the absence must give an empty
        // list and not an error.
        auto controller = makeController<ScreenshotGalleryController>(
            std::make_shared<ScreenshotGalleryService>(root.filePath("none")));
        QSignalSpy changed(controller.get(), &Controller::changed);
        velmoro::testing::awaitTask(controller->refresh());
        QCOMPARE(changed.count(), 2); // loading on, loading off
        QVERIFY(!controller->loading());
        QVERIFY(!controller->hasScreenshots());
        QVERIFY(controller->groups().isEmpty());
        QVERIFY(!controller->error());
    }

    void failedLoadKeepsThePreviousLists()
    {
        auto source = std::make_shared<ScriptedSource>();
        auto controller = makeController<ScreenshotGalleryController>(source);
        QSignalSpy changed(controller.get(), &Controller::changed);
        auto first = controller->refresh();
        source->succeed(0, {shot("a.png", 1, "1")});
        auto second = controller->refresh();
        QVERIFY(controller->loading());
        // The second load fails after the first filled the lists, so the message appears next to
        // the old shot and its group.
        source->fail(1, "disk gone");
        QCOMPARE(controller->error(), std::optional<QString>("disk gone"));
        QCOMPARE(names(controller->screenshots()), QStringList{"a.png"});
        QCOMPARE(controller->groups().size(), 1);
        QVERIFY(!controller->loading());

        auto third = controller->refresh();
        QVERIFY(!controller->error()); // cleared when a load starts
        // A load that succeeds with nothing does replace the lists, unlike the failed one before
        // it.
        source->succeed(2, {});
        QVERIFY(!controller->hasScreenshots());
        // Three loads, each with one notification at its start and one at its end, the failed load
        // included.
        QCOMPARE(changed.count(), 6);
    }

    void onlyTheNewestLoadIsKept_data()
    {
        QTest::addColumn<bool>("firstLandsLast");
        QTest::newRow("first lands last") << true;
        QTest::newRow("first lands first") << false;
    }

    void onlyTheNewestLoadIsKept()
    {
        QFETCH(bool, firstLandsLast);
        auto source = std::make_shared<ScriptedSource>();
        auto controller = makeController<ScreenshotGalleryController>(source);
        QSignalSpy changed(controller.get(), &Controller::changed);
        auto first = controller->refresh();
        auto second = controller->refresh();
        // Each start raised the number by one, so the first load now belongs to an older
        // generation than the current one.
        QCOMPARE(controller->generation(), 2u);
        const QList old{shot("old.png", 1)};
        const QList fresh{shot("new.png", 1)};
        if (firstLandsLast) {
            // The newer load ends first here, so the old list arrives later and must not overwrite
            // it.
            source->succeed(1, fresh);
            source->succeed(0, old);
        } else {
            // The failure of an overtaken load must not show up as an error either.
            source->fail(0, "late failure");
            QVERIFY(controller->loading()); // the newer load owns the flag
            source->succeed(1, fresh);
        }
        QCOMPARE(names(controller->screenshots()), QStringList{"new.png"});
        QVERIFY(!controller->error());
        QVERIFY(!controller->loading());
        QCOMPARE(changed.count(), 3); // two starts, one end
    }

    void disposeDuringLoadsDefersTheFree()
    {
        auto source = std::make_shared<ScriptedSource>();
        auto controller = makeController<ScreenshotGalleryController>(source);
        // Becomes null when the controller is destroyed, which makes the moment of the free
        // visible.
        QPointer<ScreenshotGalleryController> watch(controller.get());
        QSignalSpy changed(controller.get(), &Controller::changed);
        auto first = controller->refresh();
        auto second = controller->refresh();
        controller.reset(); // the owner lets go while both loads are suspended
        QVERIFY(watch);     // still allocated for the suspended coroutines
        QVERIFY(watch->isDisposed());
        // The newest load lands, but the controller is disposed, so the shot must not be stored.
        source->succeed(1, {shot("a.png", 1)});
        QVERIFY(watch); // one coroutine still holds it
        QVERIFY(!watch->hasScreenshots());
        source->fail(0, "late");
        QVERIFY(!watch); // freed once the last coroutine has ended, untouched before
        // Only the two starts were notified; neither the dispose nor the later landings added a
        // signal.
        QCOMPARE(changed.count(), 2);
    }

    void disposedControllerIgnoresRefresh()
    {
        auto source = std::make_shared<ScriptedSource>();
        auto controller = makeController<ScreenshotGalleryController>(source);
        QSignalSpy changed(controller.get(), &Controller::changed);
        controller->dispose();
        // The task must still come to an end, although no load is begun.
        velmoro::testing::awaitTask(controller->refresh());
        QCOMPARE(source->calls, 0);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!controller->loading());
        QPointer<ScreenshotGalleryController> watch(controller.get());
        controller.reset();
        QVERIFY(!watch); // nothing runs: freed at once
    }
};

QTEST_GUILESS_MAIN(ScreenshotGalleryControllerTest)
#include "test_screenshot_gallery_controller.moc"

// The screenshot gallery over real PNG files in a temporary screenshots
// folder: the game filter, tiles and their decode width, the viewer's bounds,
// keys and zoom, the viewer's refusal of unlisted files; and the game page's
// local screenshots card, its narrow form and its closing gestures.
#include "await_task.h"
#include "framed_window.h"
#include "keyboard_walk.h"
#include "session_fixture.h"

#include "core/install/screenshot_gallery_service.h"
#include "core/state/screenshot_gallery_controller.h"
#include "ui/app/home_composition.h"
#include "ui/screens/gallery/gallery_widgets.h"
#include "ui/screens/gallery/game_screenshot_preview.h"
#include "ui/screens/gallery/local_screenshot_image.h"
#include "ui/screens/gallery/screenshot_gallery_page.h"
#include "ui/screens/gallery/screenshot_gallery_rules.h"
#include "ui/screens/gallery/screenshot_viewer.h"
#include "ui/screens/game/game_page.h"
#include "ui/screens/home/home_shell.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <QCoro/QCoroTimer>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::SessionFixture;
namespace rules = velmoro::gallery_rules;

namespace {

// A screenshots folder with real PNG files and their metadata files.
struct ShotFolder {
    // The folder and all files in it are removed together with this struct, so tests may rename,
    // rewrite and delete freely.
    QTemporaryDir dir;

    // Writes one picture and returns its path. Metadata is written if a game id or a title is
    // given; a version label alone leaves no metadata file. An existing name is overwritten, which
    // is how a test changes a picture in place.
    QString add(const QString &name, QSize size, const QDateTime &modified, const QString &gameId = {},
                const QString &gameTitle = {}, const QString &versionLabel = {}, QColor colour = QColor(0x3478F6))
    {
        const QString path = dir.filePath(name);
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        if (!image.save(path, "PNG"))
            qFatal("cannot write %s", qPrintable(path));
        if (!gameId.isEmpty() || !gameTitle.isEmpty()) {
            nlohmann::ordered_json meta{{"schemaVersion", 1}};
            if (!gameId.isEmpty())
                meta["gameId"] = gameId.toStdString();
            if (!gameTitle.isEmpty())
                meta["gameTitle"] = gameTitle.toStdString();
            if (!versionLabel.isEmpty())
                meta["gameVersionLabel"] = versionLabel.toStdString();
            // The metadata file is named after the whole picture name: "sky-1.png" gets
            // "sky-1.png.meta.json".
            QFile file(path + ".meta.json");
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray::fromStdString(meta.dump()));
        }
        // Done last, because saving the picture sets its time to now. The tests rely on these
        // times for the order of the tiles, newest first.
        touch(path, modified);
        return path;
    }
    static void touch(const QString &path, const QDateTime &modified)
    {
        QFile file(path);
        // ReadWrite leaves the contents as they are, while WriteOnly alone would empty the
        // picture. The file must be open for its time to be set.
        file.open(QIODevice::ReadWrite);
        file.setFileTime(modified, QFileDevice::FileModificationTime);
    }
};

// A fixed moment in March 2026 at five past the hour: at(1, 9) is 1 March, 09:05. A higher day
// makes a newer screenshot.
QDateTime at(int day, int hour)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, 5));
}

// Three Sky Isles shots, one Moss Keep shot and one without a game.
struct Gallery {
    // The order of these members matters: the service reads the folder's path and the controller
    // points at the service. They are destroyed the other way round, so neither outlives what it
    // uses.
    ShotFolder folder;
    ScreenshotGalleryService service{folder.dir.path()};
    // The controller wants a shared pointer, but the service is a member here. The empty deleter
    // keeps the pointer from destroying it.
    ScreenshotGalleryController controller{
        std::shared_ptr<ScreenshotGalleryDataSource>(&service, [](ScreenshotGalleryDataSource *) {})};
    QString skyNewest, skyOldest, moss;

    Gallery()
    {
        // The days put the Sky Isles shots in the order sky-3, sky-2, sky-1 when sorted newest
        // first, so skyOldest is expected at index 2 and skyNewest at 0.
        skyOldest = folder.add("sky-1.png", {1920, 1080}, at(1, 9), "g-sky", "Sky Isles", "1.4 Winds");
        folder.add("sky-2.png", {1280, 720}, at(2, 9), "g-sky", "Sky Isles");
        skyNewest = folder.add("sky-3.png", {800, 450}, at(3, 9), "g-sky", "Sky Isles", "1.5");
        moss = folder.add("moss.png", {640, 360}, at(4, 9), "g-moss", "Moss Keep", {}, QColor(0x2E7D32));
        // No id and no title, so no metadata file is written. This shot forms the "unknown" group,
        // shown as "Unknown game".
        folder.add("loose.png", {320, 180}, at(5, 9));
        // The first load is awaited here, so pages built on this gallery find the screenshots
        // already in the controller.
        reload();
    }
    void reload() { awaitTask(controller.refresh()); }
};

// Fails after a short while, so the loading state can be seen.
class FailingScreenshots : public ScreenshotGalleryDataSource {
public:
    QCoro::Task<QList<GameScreenshot>> loadScreenshots() override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(100));
        // The words of this exception are looked for later: the page may report that loading
        // failed but must not show this text.
        throw std::runtime_error("disk gone");
    }
};

// Reads the shown groups off the page by the object names of their headers, with the prefix cut
// off: "screenshot_game_group:id:g-sky" becomes "id:g-sky". The keys are sorted, so the result
// says which groups are there and not in what order.
QStringList headerKeys(QWidget *page)
{
    QStringList keys;
    for (QWidget *child : page->findChildren<QWidget *>())
        if (child->objectName().startsWith("screenshot_game_group:"))
            keys << child->objectName().mid(QStringLiteral("screenshot_game_group:").size());
    keys.sort();
    return keys;
}

// Builds the game a page is given. The published count sets how many pictures its strip holds, and
// the role decides whether the buttons for editing appear.
LauncherGamePtr pageGame(const QString &id, const QString &title, int published = 0, const QString &role = {})
{
    LauncherGame::Fields fields;
    fields.id = id;
    fields.title = title;
    fields.accessRole = role;
    for (int i = 0; i < published; ++i)
        fields.screenshots.append(
            LauncherGameImage(QString(), QStringLiteral("tile-%1").arg(i))); // no address: the fallback
    return std::make_shared<const LauncherGame>(std::move(fields));
}

// A session whose games service answers no detail during the test: the page keeps showing the game it was given.
SessionController &quietSession(SessionFixture &f)
{
    auto reply = velmoro::testing::FakeReply::json({{"type", "error"}}, 503);
    // A minute is longer than any test here runs. The route is set before the session starts, so
    // no earlier request can get another answer.
    reply.delayBeforeHeadersMs = 60000;
    f.backend.route("GET", "/games", reply);
    return f.start(false);
}

// A touchpad reports pixels as well as an angle, a plain mouse wheel the angle alone. With pixels
// false the pixel delta stays null, so the page has to judge by the angle.
QWheelEvent horizontalWheel(QWidget *target, int dx, bool pixels)
{
    // The event points at the middle of its target, and the same point is given in screen
    // coordinates, so both positions in the event agree.
    const QPointF local(target->width() / 2.0, target->height() / 2.0);
    return QWheelEvent(local, target->mapToGlobal(local), pixels ? QPoint(dx, 0) : QPoint(),
                       pixels ? QPoint(dx, 0) : QPoint(dx, 0), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
}

} // namespace

// Tests that need pictures build their own Gallery, with real files in its own folder. Decoding
// happens in the background, so loaded and broken states are polled, while index, zoom and filter
// are checked at once after the call that changes them.
class ScreenshotGalleryTest : public QObject {
    Q_OBJECT
private slots:
    void shownTexts()
    {
        const QDateTime morning(QDate(2026, 3, 5), QTime(7, 4));
        QCOMPARE(rules::formatTimestamp(morning), QStringLiteral("05.03.2026  07:04"));
        // Fields not named here keep their defaults, so there is no version label and no game. The
        // subtitle is then the time alone.
        GameScreenshot::Fields fields{.path = "/s/a.png", .modifiedAt = morning, .sizeBytes = 10, .width = 10};
        QCOMPARE(rules::shotSubtitle(GameScreenshot(fields)), QStringLiteral("05.03.2026  07:04"));
        // The title falls back in three steps, traced below: the game's title if there is one,
        // else its id, else the text passed in.
        QCOMPARE(rules::shotTitle(GameScreenshot(fields), "Unknown game"), QStringLiteral("Unknown game"));
        fields.gameVersionLabel = "1.4";
        fields.gameId = "g-sky";
        QCOMPARE(rules::shotSubtitle(GameScreenshot(fields)), QStringLiteral("1.4 • 05.03.2026  07:04"));
        QCOMPARE(rules::shotTitle(GameScreenshot(fields), "Unknown game"), QStringLiteral("g-sky"));
        fields.gameTitle = "Sky Isles";
        QCOMPARE(rules::shotTitle(GameScreenshot(fields), "Unknown game"), QStringLiteral("Sky Isles"));
        // A changed file (size or time) gets a new image key.
        const QString key = rules::imageKey(GameScreenshot(fields));
        // One byte more is enough for a new key. Without the size in the key, a file rewritten
        // within the same timestamp would keep its old picture.
        fields.sizeBytes = 11;
        QVERIFY(rules::imageKey(GameScreenshot(fields)) != key);
        // The key joins path, time and size with colons. The time is in microseconds, which is why
        // the milliseconds are multiplied by 1000.
        QVERIFY(key.startsWith("/s/a.png:" + QString::number(morning.toMSecsSinceEpoch() * 1000) + ":10"));
    }

    void decodeWidth_data()
    {
        QTest::addColumn<int>("base");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("pictureWidth");
        QTest::addColumn<int>("decoded"); // 0: full size
        // The base is multiplied by the screen's pixel ratio: 1024 times 1.5 is 1536, less than
        // the picture's 1920, so it is decoded at 1536.
        QTest::newRow("tile, 1.5, wide picture") << rules::tileDecodeBase << 1.5 << 1920 << 1536;
        // The wanted 1536 is more than the picture's 1280. Decoding never enlarges, so no width is
        // given and the picture is read as it is.
        QTest::newRow("tile, 1.5, narrower picture") << rules::tileDecodeBase << 1.5 << 1280 << 0;
        QTest::newRow("tile, equal width is full size") << rules::tileDecodeBase << 1.5 << 1536 << 0;
        // The preview starts from a smaller base: 960 times 1.5 gives 1440.
        QTest::newRow("preview, 1.5") << rules::previewDecodeBase << 1.5 << 1920 << 1440;
        QTest::newRow("tile, 1.0") << rules::tileDecodeBase << 1.0 << 1920 << 1024;
    }
    void decodeWidth()
    {
        QFETCH(int, base);
        QFETCH(double, ratio);
        QFETCH(int, pictureWidth);
        QFETCH(int, decoded);
        // An empty result means full size. The table writes that as 0, which is no possible width.
        QCOMPARE(rules::decodeWidth(base, ratio, pictureWidth).value_or(0), decoded);
    }

    void viewerBounds()
    {
        // An index below zero becomes the first and one past the end becomes the last: with four
        // pictures 9 turns into 3.
        QCOMPARE(rules::clampIndex(-3, 4), 0);
        QCOMPARE(rules::clampIndex(9, 4), 3);
        // A step at either end stays where it is, so paging does not wrap round from the last
        // picture to the first.
        QCOMPARE(rules::steppedIndex(3, 1, 4), 3);
        QCOMPARE(rules::steppedIndex(0, -1, 4), 0);
        QCOMPARE(rules::steppedIndex(1, 1, 4), 2);
        QCOMPARE(rules::clampZoom(20), 8.0);
        QCOMPARE(rules::clampZoom(0.1), 0.5);
        // Tiles at most 350 wide, 18 apart.
        QCOMPARE(rules::gridShape(718).columns, 2);
        // Two tiles of 350 and one gap of 18 make exactly 718, so both tiles reach their full
        // width.
        QCOMPARE(rules::gridShape(718).tileWidth, 350);
        // One pixel more would stretch two tiles to 350.5, over the limit, so a third column is
        // added and the tiles become narrower.
        QCOMPARE(rules::gridShape(719).columns, 3);
        QCOMPARE(rules::gridShape(200).columns, 1);
    }

    void initialFilterAndPicks()
    {
        Gallery g;
        const AppStrings texts("en");
        // The id is given in capitals although the files say "g-sky". The match ignores case, and
        // the shown key is the one from the files.
        ScreenshotGalleryPage page(&g.controller, texts, QString("G-SKY"), QString("Sky Isles"));
        auto *filter = page.findChild<QComboBox *>("screenshot_game_filter");
        // No key means that all groups are shown, so "all" in a failure message tells that the
        // filter was not applied.
        QCOMPARE(page.shownGroupKey().value_or("all"), QStringLiteral("id:g-sky"));
        QCOMPARE(headerKeys(&page), QStringList{"id:g-sky"});
        QCOMPARE(filter->currentData().toString(), QStringLiteral("id:g-sky"));
        // Every group is offered, with its count.
        QCOMPARE(filter->count(), 4);
        // The four entries are "All games" and the three groups. The filter lists them all, even
        // while the page shows just one.
        QCOMPARE(filter->itemText(0), QStringLiteral("All games"));
        // findText gives -1 when the text is missing, and place 0 belongs to "All games", so a
        // group has to come after 0.
        QVERIFY(filter->findText("Sky Isles (3)") > 0);
        QVERIFY(filter->findText("Unknown game (1)") > 0);
        QCOMPARE(page.findChildren<QWidget *>(QRegularExpression("^screenshot_gallery_card:")).size(), 3);

        // "All games" shows everything, and the initial game no longer applies after a reload.
        page.pickFilter(rules::allGamesValue);
        QCOMPARE(headerKeys(&page), (QStringList{"id:g-moss", "id:g-sky", "unknown"}));
        // The initial game is a starting point and not a lasting filter. A reload that applied it
        // again would undo the player's own pick.
        g.reload();
        QCOMPARE(headerKeys(&page).size(), 3);
        QCOMPARE(filter->currentData().toString(), QStringLiteral("all-games"));
        // The page remembers which initial game it was given. The shell can hand in the same one
        // again without losing the pick of "All games".
        page.setInitialGame(QString("G-SKY"), QString("Sky Isles")); // the same game: no change
        QCOMPARE(headerKeys(&page).size(), 3);
        page.setInitialGame(QString("g-moss"), QString("Moss Keep"));
        QCOMPARE(headerKeys(&page), QStringList{"id:g-moss"});

        // A picked group that is gone after a reload shows all; back again, it is shown alone.
        page.pickFilter("id:g-sky");
        QCOMPARE(headerKeys(&page), QStringList{"id:g-sky"});
        QStringList moved;
        for (const GameScreenshot &shot : g.controller.screenshots())
            if (shot.gameId() == QStringLiteral("g-sky")) {
                // The ending ".away" takes the pictures out of the listing without deleting them,
                // so the same group can come back later in the test.
                QVERIFY(QFile::rename(shot.path(), shot.path() + ".away"));
                moved << shot.path();
            }
        g.reload();
        // The groups left are Moss Keep and the unknown one. The page falls back to showing both
        // instead of an empty gallery.
        QCOMPARE(headerKeys(&page).size(), 2);
        QCOMPARE(filter->currentData().toString(), QStringLiteral("all-games"));
        for (const QString &path : moved)
            QVERIFY(QFile::rename(path + ".away", path));
        // The pick was kept while its group was missing, although the filter read "All games"
        // meanwhile. It takes effect again as soon as the group is there.
        g.reload();
        QCOMPARE(headerKeys(&page), QStringList{"id:g-sky"});
    }

    void initialGameWithoutMatch_data()
    {
        // A QVariant can be invalid, which stands for "not given". The lambda in the test turns
        // that into an empty optional, different from an empty string.
        QTest::addColumn<QVariant>("id");
        QTest::addColumn<QVariant>("title");
        QTest::newRow("game without screenshots") << QVariant("g-none") << QVariant("Nothing");
        // The title is that of an existing group, but this group is keyed by its id. A title
        // without an id does not select it, so all games are shown.
        QTest::newRow("title without id") << QVariant() << QVariant("Sky Isles");
    }
    void initialGameWithoutMatch()
    {
        QFETCH(QVariant, id);
        QFETCH(QVariant, title);
        Gallery g;
        const auto text = [](const QVariant &v) { return v.isValid() ? std::optional(v.toString()) : std::nullopt; };
        ScreenshotGalleryPage page(&g.controller, AppStrings("en"), text(id), text(title));
        // An initial game that matches nothing must not leave an empty page: no filter is set and
        // all three groups appear.
        QVERIFY(!page.shownGroupKey());
        QCOMPARE(headerKeys(&page).size(), 3);
        QCOMPARE(page.findChild<QComboBox *>("screenshot_game_filter")->currentData().toString(),
                 QStringLiteral("all-games"));
    }

    void loadFailureShowsBannerOnly()
    {
        // The source lives on the stack and is declared before the controller, which holds it
        // through a pointer with an empty deleter. It therefore outlives the controller.
        FailingScreenshots source;
        ScreenshotGalleryController controller(
            std::shared_ptr<ScreenshotGalleryDataSource>(&source, [](ScreenshotGalleryDataSource *) {}));
        ScreenshotGalleryPage page(&controller, AppStrings("en"), std::nullopt, std::nullopt);
        auto *banner = page.findChild<QWidget *>("screenshot_gallery_error");
        auto *refresh = page.findChild<GalleryIconButton *>("screenshot_gallery_refresh_button");
        // This page is never shown, so isVisible() would be false for every child.
        // isVisibleTo(&page) asks whether the banner would appear if the page did.
        QVERIFY(!banner->isVisibleTo(&page));
        QCOMPARE(refresh->toolTip(), QStringLiteral("Refresh"));
        refresh->click(); // the page's own reload
        // Checked without polling: the click itself must start the load, so that a second click
        // finds the button already disabled.
        QVERIFY(controller.loading());
        QVERIFY(!refresh->isEnabled());
        QVERIFY(refresh->busy());
        // The source throws after 100 ms. The loading state has to end on a failure too, or the
        // button would stay busy and no retry would be possible.
        QTRY_VERIFY(!controller.loading());
        QVERIFY(refresh->isEnabled() && !refresh->busy());
        QVERIFY(banner->isVisibleTo(&page));
        const QList<QLabel *> labels = banner->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == "Failed"; }));
        // The exception's own words, "disk gone", stay out of the banner; the player sees the
        // general text "Failed".
        QVERIFY(std::none_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text().contains("disk"); }));
    }

    // Tiles decode no wider than they need; a broken file breaks only its own tile; a changed file is read again.
    void tilesLoadFromTheFolder()
    {
        Gallery g;
        const QString broken = g.folder.dir.filePath("torn.png");
        {
            // The first 64 bytes of a real PNG include its size of 1920 by 1080. The torn file can
            // therefore be listed like any other, and it fails only when its pixels are decoded.
            QFile file(g.skyOldest);
            file.open(QIODevice::ReadOnly);
            QByteArray head = file.read(64); // a valid header, then nothing
            QFile out(broken);
            out.open(QIODevice::WriteOnly);
            out.write(head + QByteArray(4096, '\0'));
        }
        // The torn file gets the newest date and no metadata, so it lands beside "loose.png" in
        // the unknown group.
        ShotFolder::touch(broken, at(6, 9));
        g.reload();
        ScreenshotGalleryPage page(&g.controller, AppStrings("en"), std::nullopt, std::nullopt);
        page.resize(1200, 800);
        page.show();
        // Finds the image by its file path on each call, as a reload may replace the tiles and a
        // kept pointer could be stale.
        const auto image = [&page](const QString &path) {
            return page.findChild<QWidget *>("screenshot_gallery_card:" + path)->findChild<LocalScreenshotImage *>();
        };
        QVERIFY(image(broken));
        QTRY_VERIFY(image(broken)->broken());
        QTRY_VERIFY(image(g.skyOldest)->loaded());
        const double ratio = page.devicePixelRatioF();
        // At a ratio of 1 the tile decodes to 1024. At a ratio of 2 it would want 2048, which is
        // capped at the picture's own 1920.
        QCOMPARE(image(g.skyOldest)->loadedSize().width(), std::min(1920, int(std::lround(1024 * ratio))));
        QTRY_VERIFY(image(g.moss)->loaded());
        // This picture is 640 wide, narrower than any tile asks for, so it keeps its full size.
        QCOMPARE(image(g.moss)->loadedSize(), QSize(640, 360));

        // The same path rewritten bigger: a new key, read afresh.
        const QString oldKey = image(g.moss)->imageKey();
        // The same name overwrites the old picture with another size and a later date. Both go
        // into the image key.
        g.folder.add("moss.png", {700, 400}, at(7, 9), "g-moss", "Moss Keep");
        g.reload();
        // The key has to change with the file. Images are looked up by it, so an unchanged key
        // could bring back the old 640 by 360 picture.
        QVERIFY(image(g.moss)->imageKey() != oldKey);
        QTRY_COMPARE(image(g.moss)->loadedSize(), QSize(700, 400));
    }

    void viewerFromATile()
    {
        Gallery g;
        QWidget window;
        window.resize(1100, 760);
        auto *page =
            new ScreenshotGalleryPage(&g.controller, AppStrings("en"), QString("g-sky"), std::nullopt, &window);
        // No layout manages the page inside this bare window, so it is given the window's size by
        // hand.
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The newest Sky Isles shot is the group's first: the viewer opens at it.
        QTest::mouseClick(page->findChild<QWidget *>("screenshot_gallery_card:" + g.skyOldest), Qt::LeftButton);
        ScreenshotViewer *viewer = openScreenshotViewer(&window);
        QVERIFY(viewer);
        QCOMPARE(viewer->geometry(), window.rect());
        // The panel keeps 24 pixels free on every side: 1100 less 48 is 1052, and 760 less 48 is
        // 712.
        QCOMPARE(viewer->findChild<QWidget *>("screenshot_viewer_panel")->geometry(), QRect(24, 24, 1052, 712));
        // The viewer pages through the tile's own group, so three pictures and not the five in the
        // folder.
        QCOMPARE(viewer->count(), 3);
        QCOMPARE(viewer->index(), 2); // the oldest is last
        auto *next = viewer->findChild<QAbstractButton *>("screenshot_viewer_next_button");
        auto *previous = viewer->findChild<QAbstractButton *>("screenshot_viewer_previous_button");
        auto *counter = viewer->findChild<QLabel *>("screenshot_viewer_counter");
        QVERIFY(!next->isEnabled());
        // The key goes round the disabled button, so the limit has to hold in the viewer itself as
        // well.
        QTest::keyClick(viewer, Qt::Key_Right);
        QCOMPARE(viewer->index(), 2);
        QCOMPARE(counter->text(), QStringLiteral("3 / 3"));
        QCOMPARE(viewer->findChild<QLabel *>("screenshot_viewer_time")->text(), rules::formatTimestamp(at(1, 9)));
        QCOMPARE(viewer->findChild<QLabel *>("screenshot_viewer_title")->text(), QStringLiteral("Sky Isles"));

        // Zoomed, then the previous one: unzoomed. The zoom stays within 0.5 .. 8.
        viewer->imageArea()->setZoom(30);
        QCOMPARE(viewer->imageArea()->zoom(), 8.0);
        QTest::keyClick(viewer, Qt::Key_Left);
        QCOMPARE(viewer->index(), 1);
        // The zoom belongs to one look at one picture. Paging sets it back to 1, so the next
        // picture does not open at eight times its size.
        QCOMPARE(viewer->imageArea()->zoom(), 1.0);
        viewer->imageArea()->setZoom(0.01);
        QCOMPARE(viewer->imageArea()->zoom(), 0.5);
        QTest::keyClick(viewer, Qt::Key_Left);
        QCOMPARE(viewer->index(), 0);
        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());
        QTest::keyClick(viewer, Qt::Key_Left);
        QCOMPARE(viewer->index(), 0); // no wrap-around
        QCOMPARE(counter->text(), QStringLiteral("1 / 3"));

        // A reload meanwhile leaves the viewer's own copy alone.
        QVERIFY(QFile::remove(g.skyNewest));
        // The newest file is gone from the folder and from the controller after this reload. The
        // open viewer must not lose an entry or shift its index because of it.
        g.reload();
        QCOMPARE(viewer->count(), 3);
        QCOMPARE(viewer->screenshots().first().path(), g.skyNewest);

        // The guarded pointer turns null once the viewer is deleted, so the check after Esc proves
        // that it is destroyed and not merely hidden.
        QPointer<ScreenshotViewer> alive(viewer);
        QTest::keyClick(viewer, Qt::Key_Escape);
        QTRY_VERIFY(!alive);
    }

    // The filter shows its drop-down arrow; a tile takes the focus by Tab and
    // opens the viewer on Enter or Space, as a click does.
    void filterArrowAndKeyboardTiles_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void filterArrowAndKeyboardTiles()
    {
        QFETCH(int, key);
        Gallery g;
        QWidget window;
        window.resize(1100, 760);
        theme::applyLauncherTheme(&window);
        auto *page =
            new ScreenshotGalleryPage(&g.controller, AppStrings("en"), QString("g-sky"), std::nullopt, &window);
        page->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        auto *filter = page->findChild<QComboBox *>("screenshot_game_filter");
        // The grabbed image is in device pixels, while the widget's width is in logical ones. The
        // ratio below converts between them.
        const QImage drawn = filter->grab().toImage();
        const qreal ratio = filter->devicePixelRatioF();
        int dark = 0;
        // Scans the rightmost 22 logical pixels, where the arrow is drawn. At a ratio of 2 that
        // makes 44 columns of the image. A pixel counts if it is mostly opaque and rather dark.
        for (int x = int((filter->width() - 22) * ratio); x < drawn.width(); ++x)
            for (int y = 0; y < drawn.height(); ++y)
                dark += drawn.pixelColor(x, y).alpha() > 128 && drawn.pixelColor(x, y).lightness() < 160;
        // More than four dark pixels are asked for, so a stray edge pixel does not pass as an
        // arrow. The count is printed if the check fails.
        QVERIFY2(dark > 4, qPrintable(QString::number(dark)));

        QWidget *tile = page->findChild<QWidget *>("screenshot_gallery_card:" + g.skyNewest);
        QVERIFY(tile);
        QVERIFY(velmoro::testing::tabTo(tile, &window));
        QVERIFY(theme::focusRingShown(tile));
        QTest::keyClick(tile, Qt::Key(key));
        QPointer<ScreenshotViewer> viewer = openScreenshotViewer(&window);
        QVERIFY(viewer);
        QCOMPARE(viewer->count(), 3);
        // The newest shot comes first in the group, so its tile opens the viewer at index 0.
        QCOMPARE(viewer->index(), 0);
        // Tab stays in the viewer and reaches its buttons; the arrows still page.
        auto *close = viewer->findChild<QAbstractButton *>("screenshot_viewer_close_button");
        QVERIFY(velmoro::testing::tabTo(close, viewer, 4));
        QVERIFY(theme::focusRingShown(close));
        // The key is sent to the close button. Qt's buttons use the arrow keys to move the focus
        // among themselves, so the viewer has to take the key for paging to work here.
        QTest::keyClick(close, Qt::Key_Right);
        // At the middle picture both paging buttons are enabled. Disabled ones take no focus, so
        // at either end the Tab walk below would miss one.
        QCOMPARE(viewer->index(), 1);
        // Each Tab stop is one of its buttons, marked by the ring; the viewer itself is none.
        for (int i = 0; i < 6; ++i) {
            // Tabbing repeatedly would sooner or later leave the viewer if the focus were not held
            // inside it. Each stop must be a button that belongs to the viewer.
            QWidget *stop = velmoro::testing::tabOnce(viewer);
            QVERIFY(qobject_cast<QAbstractButton *>(stop) && viewer->isAncestorOf(stop));
            QTRY_VERIFY2(theme::focusRingShown(stop), qPrintable(stop->objectName()));
            QVERIFY(stop->findChild<QWidget *>("focus_ring"));
        }
        QVERIFY(
            velmoro::testing::tabTo(viewer->findChild<QAbstractButton *>("screenshot_viewer_next_button"), viewer, 4));
        QVERIFY(viewer->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(velmoro::testing::tabTo(close, viewer, 4));
        // On a focused button the key presses that button, so the same Enter or Space that opened
        // the viewer from the tile now closes it.
        QTest::keyClick(close, Qt::Key(key));
        QTRY_VERIFY(!viewer);
    }

    // By keys, the game filter shows the ring round its box, from outside, and
    // Space opens the launcher's list of the groups with their icons, on the
    // one shown; Down and Enter pick the next group.
    void filterByKeys()
    {
        Gallery g;
        QWidget window;
        window.resize(1100, 760);
        theme::applyLauncherTheme(&window);
        auto *page =
            new ScreenshotGalleryPage(&g.controller, AppStrings("en"), QString("g-sky"), std::nullopt, &window);
        page->resize(window.size());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto *filter = page->findChild<QComboBox *>("screenshot_game_filter");
        QVERIFY(velmoro::testing::tabTo(filter, &window));
        QTRY_VERIFY(theme::focusRingShown(filter));
        // The ring belongs round the whole box, which includes the icon and frame, and not round
        // the combo box inside it.
        QVERIFY(velmoro::testing::ringGoesRound(velmoro::testing::focusRingRect(&window),
                                                page->findChild<QWidget *>("screenshot_game_filter_box")));
        const int shown = filter->currentIndex();
        QTest::keyClick(filter, Qt::Key_Space);
        QWidget *popup = nullptr;
        // The assignment inside the check is repeated until a popup is active, which leaves the
        // pointer set for the lines after it.
        QTRY_VERIFY((popup = QApplication::activePopupWidget()));
        // This property marks the launcher's own list. The popup Qt opens for a combo box by
        // default would fail here.
        QVERIFY(popup->property("launcherListPopup").toBool());
        auto *list = popup->findChild<QListWidget *>();
        QCOMPARE(list->count(), filter->count());
        QCOMPARE(list->currentRow(), shown);
        // An entry may lack an icon in the list only if the filter itself has none for it.
        QVERIFY(!list->item(shown)->icon().isNull() || filter->itemIcon(shown).isNull());
        // The keys go to whichever widget has the focus inside the popup, as real typing would,
        // and not straight to the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(filter->currentIndex(), shown + 1);
        // The pick has to reach the page as well as the combo box: the shown group must be the one
        // stored with the new entry.
        QCOMPARE(page->shownGroupKey().value_or("all"), filter->itemData(shown + 1).toString());
    }

    void viewerReadsOnlyListedFiles()
    {
        Gallery g;
        // A second folder that the gallery does not know. Its picture is perfectly readable, so a
        // refusal cannot be put down to a damaged file.
        ShotFolder elsewhere;
        const QString outsider = elsewhere.add("secret.png", {300, 200}, at(8, 9));
        const GameScreenshot stranger(GameScreenshot::Fields{
            .path = outsider, .modifiedAt = at(8, 9), .sizeBytes = QFileInfo(outsider).size(), .width = 300});
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The fourth argument is what the viewer should show and the fifth the list of files it
        // may read. The task ends when the viewer closes, so it is kept and awaited after that.
        auto refused = showScreenshotViewer(&window, AppStrings("en"), 0, {stranger}, g.controller.screenshots());
        ScreenshotViewer *viewer = openScreenshotViewer(&window);
        QVERIFY(viewer);
        // Checked at once: an unlisted file counts as broken right away, before any decoding could
        // have taken place.
        QVERIFY(viewer->imageArea()->broken());
        // Loading runs in the background. The wait gives a read started by mistake the time to
        // finish and show up in the next check.
        QTest::qWait(200);
        QVERIFY(!viewer->imageArea()->loaded());
        viewer->closeViewer();
        awaitTask(std::move(refused));

        // The same file once listed is shown: the refusal was the listing, not the file.
        auto shown = showScreenshotViewer(&window, AppStrings("en"), 5, {stranger}, {stranger});
        viewer = openScreenshotViewer(&window);
        // The call asked for index 5 with a single picture, which is brought back into range and
        // becomes 0.
        QCOMPARE(viewer->index(), 0);
        QTRY_VERIFY(viewer->imageArea()->loaded());
        // The panel starts 24 pixels in from the edges, so a click at 5, 5 falls beside it and
        // closes the viewer.
        QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(5, 5)); // the scrim
        awaitTask(std::move(shown));
    }

    // The viewer covers the page, not the window: the caption buttons stay in
    // reach and act, and a press on them leaves the viewer open.
    void viewerLeavesTheTitleBarInReach()
    {
        Gallery g;
        SessionFixture f;
        velmoro::testing::FramedWindow framed(f.start(false));
        auto *tile = new QWidget(framed.page);
        auto shown =
            showScreenshotViewer(tile, AppStrings("en"), 0, g.controller.screenshots(), g.controller.screenshots());
        ScreenshotViewer *viewer = openScreenshotViewer(&framed.window);
        QVERIFY(viewer);
        QPointer<ScreenshotViewer> alive(viewer);
        // The viewer's top edge lies exactly at the lower edge of the title bar, so it covers the
        // page and none of the bar.
        QCOMPARE(viewer->mapTo(&framed.window, QPoint(0, 0)).y(), WindowsTitleBar::barHeight);
        const QStringList expected{"minimize", "maximize", "close"};
        const QList<QAbstractButton *> buttons = framed.captionButtons();
        for (int i = 0; i < buttons.size(); ++i) {
            QAbstractButton *button = buttons.at(i);
            const QPoint centre = button->mapTo(&framed.window, button->rect().center());
            // childAt gives the topmost child at that point. If the viewer lay over the bar, it
            // would be found here instead of the button.
            QCOMPARE(framed.window.childAt(centre), button);
            QCOMPARE(velmoro::testing::FramedWindow::widgetAtCentreOf(button), button);
            QTest::mouseClick(button, Qt::LeftButton);
            // value(i) gives an empty string when no call was recorded, so a press that did
            // nothing fails the comparison instead of reading past the end.
            QCOMPARE(framed.control.calls.value(i), expected.at(i));
            QVERIFY(alive && alive->isVisible());
        }
        viewer->closeViewer();
        awaitTask(std::move(shown));
    }

    void previewStripOpensViewerAndGallery()
    {
        Gallery g;
        QWidget window;
        window.resize(1000, 600);
        int opened = 0;
        // The strip gets the shots of this game alone, while the controller's full list goes in
        // beside it as the files the viewer may read.
        const QList<GameScreenshot> shots = g.controller.screenshotsForGame(QString("g-sky"), QString("Sky Isles"));
        auto *preview = new GameScreenshotPreview(
            AppStrings("en"), shots, g.controller.screenshots(), [&opened] { ++opened; }, &window);
        preview->resize(900, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(preview->findChildren<QWidget *>(QRegularExpression("^game_local_screenshot:")).size(), 3);
        preview->findChild<QAbstractButton *>("game_local_screenshots_open_gallery")->click();
        QCOMPARE(opened, 1);
        QTest::mouseClick(preview->findChild<QWidget *>("game_local_screenshot:" + g.skyOldest), Qt::LeftButton);
        ScreenshotViewer *viewer = openScreenshotViewer(&window);
        QVERIFY(viewer);
        // The strip has the same order as the gallery, newest first, so the oldest of the three
        // opens at index 2.
        QCOMPARE(viewer->index(), 2);
        QTRY_VERIFY(viewer->imageArea()->loaded());
        viewer->closeViewer();
    }

    void previewTitleIsCutToItsRoom()
    {
        QWidget window;
        // Without screenshots or a callback there is nothing but the title row to lay out, which
        // is all this test looks at.
        auto *preview = new GameScreenshotPreview(AppStrings("en"), {}, {}, {}, &window);
        window.resize(330, 240);
        preview->resize(330, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *title = preview->findChild<QLabel *>("game_local_screenshots_title");
        const QString full = AppStrings("en").screenshotsFromThisGame();
        // The character is the single ellipsis sign and not three full stops.
        QTRY_VERIFY(title->text().endsWith(QChar(0x2026)));
        // The cut text is measured with the label's own font, so the ellipsis itself must fit in
        // as well.
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
        QCOMPARE(title->toolTip(), full);
        preview->resize(900, 240);
        // Given room again, the whole title returns. The label therefore has to be filled from the
        // full text each time, as a cut one could not grow back.
        QTRY_COMPARE(title->text(), full);
    }

    // ---- the game page ------------------------------------------------------------

    void gamePageShowsLocalScreenshotsOnlyWithShots()
    {
        Gallery g;
        SessionFixture f;
        SessionController &session = quietSession(f);
        LauncherGamePtr opened;
        // Each page gets the same controller and a callback that records which game's gallery was
        // asked for. The record is declared before the pages, so it outlives them.
        const auto page = [&](LauncherGamePtr game) {
            auto made = std::make_unique<GamePage>(session, std::move(game));
            made->setLocalScreenshots(
                &g.controller, [&opened](LauncherGamePtr which) { opened = std::move(which); },
                makeGameScreenshotPreview);
            return made;
        };
        auto sky = page(pageGame("g-sky", "Sky Isles"));
        auto *block = sky->findChild<GameScreenshotPreview *>("game_local_screenshots_block");
        QVERIFY(block && block->isVisibleTo(sky.get()));
        QCOMPARE(block->screenshots().size(), 3);
        block->findChild<QAbstractButton *>("game_local_screenshots_open_gallery")->click();
        // The callback receives the page's own game, and the shell can filter the gallery by its
        // id.
        QCOMPARE(opened->id(), QStringLiteral("g-sky"));

        auto none = page(pageGame("g-none", "Nothing"));
        QVERIFY(!none->findChild<QWidget *>("game_local_screenshots_card")->isVisibleTo(none.get()));
        // Screenshots arriving later appear on the next look.
        g.folder.add("none.png", {200, 100}, at(9, 9), "g-none", "Nothing");
        g.reload();
        // The page was built before this picture existed. It has to follow the controller's reload
        // by itself, as nothing is called on the page in between.
        QVERIFY(none->findChild<QWidget *>("game_local_screenshots_card")->isVisibleTo(none.get()));

        // Not on the narrow form.
        sky->setDesktop(false);
        QVERIFY(!sky->findChild<QWidget *>("game_local_screenshots_card")->isVisibleTo(sky.get()));
    }

    void gamePageWheel_data()
    {
        QTest::addColumn<QString>("over"); // "strip" or "page"
        QTest::addColumn<int>("dx");       // Qt's sign: negative scrolls toward the right
        QTest::addColumn<bool>("pixels");
        QTest::addColumn<bool>("closes");
        // The limit is 90 and must be passed: 91 closes the page and exactly 90, in the next row,
        // does not.
        QTest::newRow("page, 91 right") << "page" << -91 << true << true;
        QTest::newRow("page, exactly 90") << "page" << -90 << true << false;
        QTest::newRow("page, toward the left") << "page" << 200 << true << false;
        // 120 is one notch of an ordinary wheel in Qt's angle units. It is over the limit, so a
        // single notch to the right goes back.
        QTest::newRow("page, a wheel notch") << "page" << -120 << false << true;
        // The strip scrolls sideways itself, so even a long movement over it must not leave the
        // page.
        QTest::newRow("over the screenshots strip") << "strip" << -300 << true << false;
    }
    void gamePageWheel()
    {
        QFETCH(QString, over);
        QFETCH(int, dx);
        QFETCH(bool, pixels);
        QFETCH(bool, closes);
        SessionFixture f;
        // Twelve pictures make the strip wider than the 1100 pixels of the page. They have no
        // address, so the test fetches nothing for them.
        GamePage page(quietSession(f), pageGame("g-sky", "Sky Isles", 12));
        page.resize(1100, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The detail is asked for; its answer never comes.
        QTRY_VERIFY(!f.backend.requestsTo("/games").isEmpty());
        QSignalSpy back(&page, &GamePage::backRequested);
        auto *strip = page.findChild<QScrollArea *>("game_screenshots_strip");
        // The strip must have something to scroll, otherwise the row that sends the wheel over it
        // would not test a real conflict between scrolling and leaving.
        QVERIFY(strip->horizontalScrollBar()->maximum() > 0);
        QWidget *target = over == "strip" ? strip->viewport() : page.findChild<QWidget *>("game_title");
        QWheelEvent wheel = horizontalWheel(target, dx, pixels);
        // Sent through QApplication, so a wheel event that the title does not accept travels up to
        // its parents, as a real one does.
        QApplication::sendEvent(target, &wheel);
        QTest::qWait(20);
        QCOMPARE(back.size(), closes ? 1 : 0);
    }

    void gamePageFling()
    {
        // As with the wheel, the limit itself does not count: 650 stays and 651 closes. A negative
        // speed is a fling to the left and stays however fast it is.
        QCOMPARE(game_page_gestures::flingCloses(650.0), false);
        QCOMPARE(game_page_gestures::flingCloses(651.0), true);
        QCOMPARE(game_page_gestures::flingCloses(-2000.0), false);
        // No speed could be measured, for instance because there was no movement, and that must
        // not close the page.
        QCOMPARE(game_page_gestures::flingCloses(std::nullopt), false);

        SessionFixture f;
        GamePage page(quietSession(f), pageGame("g-sky", "Sky Isles"));
        page.resize(1000, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // The detail is asked for; its answer never comes.
        QTRY_VERIFY(!f.backend.requestsTo("/games").isEmpty());
        QSignalSpy back(&page, &GamePage::backRequested);
        // Presses on the title, moves five times by the given step and releases, with the same
        // pause before each event. Step and pause together set the speed.
        const auto drag = [&](int step, int pauseMs) {
            QWidget *title = page.findChild<QWidget *>("game_title");
            QPoint point(20, 10);
            QTest::mousePress(title, Qt::LeftButton, {}, point);
            for (int i = 0; i < 5; ++i) {
                point.rx() += step;
                QTest::mouseMove(title, point, pauseMs);
            }
            QTest::mouseRelease(title, Qt::LeftButton, {}, point, pauseMs);
            QTest::qWait(20);
        };
        // Six pixels every 150 ms are about 40 pixels a second, far below the limit of 650.
        drag(6, 150); // a slow drag to the right stays
        QCOMPARE(back.size(), 0);
        drag(-60, 5); // a fast fling to the left stays
        QCOMPARE(back.size(), 0);
        // Sixty pixels every 5 ms are nominally 12000 a second, so the fling passes the limit even
        // if the machine runs many times slower than asked.
        drag(60, 5); // a fast fling to the right goes back
        QCOMPARE(back.size(), 1);
    }

    void gamePageNarrowForm()
    {
        SessionFixture f;
        SessionController &session = quietSession(f);
        // The role "admin" is what brings up the edit and manage buttons checked below.
        GamePage page(session, pageGame("g-sky", "Sky Isles", 0, "admin"));
        page.setDesktop(false);
        page.resize(700, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!page.findChild<QWidget *>("game_back_link")->isVisibleTo(&page));
        QVERIFY(page.findChild<QWidget *>("game_inline_stats"));
        QCOMPARE(page.findChild<QWidget *>("mobile_game_icon")->width(), 116);
        auto *play = page.findChild<QAbstractButton *>("mobile_game_play");
        auto *favourite = page.findChild<QAbstractButton *>("mobile_game_favorite");
        auto *edit = page.findChild<QAbstractButton *>("mobile_game_edit");
        auto *manage = page.findChild<QAbstractButton *>("mobile_game_manage");
        // The layout settles through the event loop, so the widths are polled. The lines after
        // this one can then read positions directly.
        QTRY_COMPARE(play->width(), favourite->width());
        QCOMPARE(play->height(), 48);
        QVERIFY(play->width() > 250); // they share the row
        QCOMPARE(play->y(), favourite->y());
        QCOMPARE(edit->text(), QStringLiteral("Edit"));
        QVERIFY(edit->isVisibleTo(&page));
        // Positions are mapped to the page before they are compared, as y() counts from each
        // button's own parent.
        QCOMPARE(manage->mapTo(&page, QPoint()).y(), edit->mapTo(&page, QPoint()).y());
        QVERIFY(edit->mapTo(&page, QPoint()).y() > play->mapTo(&page, QPoint()).y());

        // Below some width between 700 and 330 the icon shrinks from 116 to 100. The narrow form
        // has two sizes and adapts on a resize alone.
        page.resize(330, 800);
        QTRY_COMPARE(page.findChild<QWidget *>("mobile_game_icon")->width(), 100);

        // Back to the desktop form: the back link and the long label.
        page.setDesktop(true);
        QVERIFY(page.findChild<QWidget *>("game_back_link")->isVisibleTo(&page));
        // The button keeps its object name in both forms and changes its label, so the lookup by
        // the "mobile" name works on the desktop too.
        QCOMPARE(page.findChild<QAbstractButton *>("mobile_game_edit")->text(), QStringLiteral("Edit information"));
        QCOMPARE(page.findChild<QWidget *>("mobile_game_icon")->width(), 150);
    }

    // The game page's gallery button opens the gallery filtered to that game.
    void shellOpensGalleryForAGame()
    {
        Gallery g;
        SessionFixture f;
        SessionController &session = quietSession(f);
        // The shell gets the address of the gallery's service and does not own it. The gallery is
        // declared first, so it is still there when the shell is destroyed.
        HomeShell shell(session, composeHomePages(), {.screenshotService = &g.service});
        shell.resize(1200, 800);
        shell.show();
        // The shell reads the folder through its own controller, so the test waits for that load.
        // Before it, no game would seem to have screenshots.
        QTRY_VERIFY(shell.screenshotGallery() && shell.screenshotGallery()->hasScreenshots());
        shell.openGame(pageGame("g-none", "Nothing"));
        shell.openGameScreenshots(shell.selectedGame()); // no screenshots of its own: nothing
        // The game is still selected, so the request for a gallery without matching shots left the
        // player on the game page.
        QVERIFY(shell.selectedGame());
        shell.openGame(pageGame("g-moss", "Moss Keep"));
        QTRY_VERIFY(shell.currentPage()->findChild<QWidget *>("game_local_screenshots_open_gallery"));
        shell.currentPage()->findChild<QAbstractButton *>("game_local_screenshots_open_gallery")->click();
        QCOMPARE(shell.section(), LauncherSection::screenshots);
        auto *gallery = qobject_cast<ScreenshotGalleryPage *>(shell.currentPage());
        QVERIFY(gallery);
        // The group key shows that the game's id travelled from the page's button through the
        // shell into the gallery's filter.
        QTRY_COMPARE(gallery->shownGroupKey().value_or("all"), QStringLiteral("id:g-moss"));
        // From the navigation it opens unfiltered.
        shell.openSection(LauncherSection::home);
        shell.openSection(LauncherSection::screenshots);
        // The current page is fetched again, as the shell may have built a new one for the
        // section. The filter for Moss Keep must not linger when the player comes from the
        // navigation.
        gallery = qobject_cast<ScreenshotGalleryPage *>(shell.currentPage());
        QTRY_VERIFY(gallery && !gallery->shownGroupKey());
    }
};

// The class and its Q_OBJECT are in this .cpp, so its moc output is included below, after the
// class is complete.
QTEST_MAIN(ScreenshotGalleryTest)
#include "test_screenshot_gallery.moc"

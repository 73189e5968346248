// The readiness file appears only after the window was shown and painted, and
// before the window set-up step runs; the first frame shows the stored logo,
// read beside the start.
#include "core/startup/startup_diagnostics.h"
#include "platform/fakes/fake_environment.h"
#include "ui/entry/first_frame_watcher.h"
#include "ui/theme/artwork_warm_up.h"
#include "ui/theme/launcher_artwork.h"
#include "ui/widgets/launcher_window_frame.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;

namespace {

class PaintCounter final : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class FirstFrameTest : public QObject {
    Q_OBJECT
private slots:
    void readinessAfterPaintBeforeSetUp()
    {
        QTemporaryDir dir;
        StartupDiagnostics::initialize({}, velmoro::testing::FakeEnvironment().set("LOCALAPPDATA", dir.path()));
        const QString readyFile = dir.filePath("bootstrap/ready-1-2.json");
        const QStringList arguments{"--bootstrap-ready-file=" + readyFile};

        QWidget window;
        window.resize(320, 200);
        PaintCounter counter;
        window.installEventFilter(&counter);
        FirstFrameWatcher frames(&window);
        StartupDiagnostics::registerFirstFrameSignal(arguments, frames);
        int paintsAtSetUp = -1;
        bool readyAtSetUp = false;
        bool setUpRan = false;
        frames.addPostFrameCallback([&] {
            setUpRan = true;
            paintsAtSetUp = counter.paints;
            readyAtSetUp = QFile::exists(readyFile);
        });

        QCoreApplication::processEvents();
        QVERIFY(!QFile::exists(readyFile)); // nothing before the window is shown
        window.show();
        QVERIFY(!QFile::exists(readyFile)); // nor before it has painted
        QTRY_VERIFY(setUpRan);
        QVERIFY(paintsAtSetUp >= 1);
        QVERIFY(readyAtSetUp);

        // Later frames write nothing again.
        QFile::remove(readyFile);
        window.update();
        QTest::qWait(50);
        QVERIFY(!QFile::exists(readyFile));
    }

    // A start after the first: the logo the user's cache holds is read on the
    // warm-up's thread, so the UI thread has none to read, and the first
    // frame's title bar shows that picture. A picture not stored yet is left
    // to its first use, which paints it.
    void firstFrameShowsTheStoredLogo()
    {
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        QVERIFY(artwork::storedArtworkFile(artwork::logo).startsWith(cache.path()));
        // One plain colour, told from the painted logo at a glance.
        const QColor green(0x12, 0xC0, 0x5A);
        QImage stored(144, 44, QImage::Format_ARGB32_Premultiplied);
        stored.fill(green);
        QVERIFY(artwork::writeStoredArtwork(artwork::storedArtworkFile(artwork::logo), stored));
        QVERIFY(!artwork::isImageLoaded(artwork::logo));
        {
            const artwork::StoredArtworkWarmUp warmUp({artwork::logo, artwork::loadingGlyph});
        }
        QVERIFY(artwork::isImageLoaded(artwork::logo));
        QVERIFY(!artwork::isImageLoaded(artwork::loadingGlyph));
        QVERIFY(!artwork::image(artwork::loadingGlyph).isNull());

        LauncherWindowFrame frame;
        frame.resize(480, 200);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const auto *logo = frame.findChild<QLabel *>(QStringLiteral("windows_title_logo"));
        QVERIFY(logo && logo->isVisible());
        const QImage shown = frame.grab().toImage();
        const QPoint centre = logo->mapTo(&frame, logo->rect().center()) * shown.devicePixelRatio();
        QCOMPARE(shown.pixelColor(centre), green);
    }
};

QTEST_MAIN(FirstFrameTest)
#include "test_first_frame.moc"

// Window sizes on fake work areas, the set-up steps, their time limit and failures.
#include "await_task.h"
#include "core/startup/startup_diagnostics.h"
#include "core/startup/window_service.h"
#include "fake_window_control.h"
#include "platform/fakes/fake_display_info.h"

#include "platform/fakes/fake_environment.h"
#include "startup_log_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTimer>

using namespace velmoro;
using namespace std::chrono_literals;
using velmoro::testing::FakeDisplayInfo;
using velmoro::testing::FakeWindowControl;

// All tests share one temporary home directory, and with it one start-up log path. Each test
// function builds its own fakes and service. The pure size and position functions are tested
// through data tables, the set-up steps through the call list that FakeWindowControl records and
// the options it was given.
class WindowServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QStringList logLines() const
    {
        // The path is derived from m_home just as in init(), so the lines read here are the ones
        // written under the LOCALAPPDATA value set there.
        return velmoro::testing::startupLogLines(velmoro::testing::startupLogPath(m_home.path()));
    }

private slots:
    void init()
    {
        // Qt Test runs init() before every test function and every data row. The log sits at the
        // same path each time, so the old file is removed before diagnostics start again;
        // otherwise lines from an earlier test would upset the checks that expect exactly one
        // match.
        StartupDiagnostics::resetForTests();
        QFile::remove(velmoro::testing::startupLogPath(m_home.path()));
        StartupDiagnostics::initialize({}, velmoro::testing::FakeEnvironment().set("LOCALAPPDATA", m_home.path()));
    }

    void launcherSize_data()
    {
        QTest::addColumn<QSizeF>("workArea");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSizeF>("minimum");
        // The expected numbers hold 16:9: 1440 * 9 / 16 = 810. Here the work area is large enough
        // for the full 960x540 minimum.
        QTest::newRow("1920x1040") << QSizeF(1920, 1040) << QSize(1440, 810) << QSizeF(960, 540);
        // The height decides here. 80% of 728 is 582.4, and 16:9 at that height is 1035.4 wide,
        // which gives 1035x582 once the fractions are dropped.
        QTest::newRow("1366x728 height bound") << QSizeF(1366, 728) << QSize(1035, 582) << QSizeF(960, 540);
        // 80% of 1000x600 is 800x480. The window takes the whole width and 800 * 9 / 16 = 450 of
        // the height, while the minimum shrinks to the full 800x480, so it is no longer 16:9 and
        // is taller than the window itself.
        QTest::newRow("1000x600 minimum capped") << QSizeF(1000, 600) << QSize(800, 450) << QSizeF(800, 480);
        // An empty work area still has to give a minimum of 1x1. The window is 1 wide, and 9/16 of
        // that drops to a height of 0.
        QTest::newRow("degenerate") << QSizeF(0, 0) << QSize(1, 0) << QSizeF(1, 1);
    }
    void launcherSize()
    {
        QFETCH(QSizeF, workArea);
        QFETCH(QSize, window);
        QFETCH(QSizeF, minimum);
        // Both sizes are computed from the limited size, not from the raw work area, so a change
        // to the limit moves both expected columns.
        const QSizeF limited = DesktopWindowService::screenLimitedSize(workArea);
        QCOMPARE(DesktopWindowService::launcherSizeFor(limited), window);
        QCOMPARE(DesktopWindowService::launcherMinimumSizeFor(limited), minimum);
    }

    void notificationPosition_data()
    {
        QTest::addColumn<QRectF>("workArea");
        QTest::addColumn<QPointF>("position");
        // The window is 368x112 and keeps 18 from the right and bottom edges: 1920 - 368 - 18 =
        // 1534 and 1040 - 112 - 18 = 910.
        QTest::newRow("1920x1040 at origin") << QRectF(0, 0, 1920, 1040) << QPointF(1534, 910);
        // The origin of the work area is added to the result: 1534 + 100 = 1634 and 910 + 40 =
        // 950.
        QTest::newRow("offset work area") << QRectF(100, 40, 1920, 1040) << QPointF(1634, 950);
        // 300 - 368 - 18 would put the left edge at -86, so x stops at 12 from the left. The
        // height is unchanged, and so is y.
        QTest::newRow("300 wide") << QRectF(0, 0, 300, 1040) << QPointF(12, 910);
    }
    void notificationPosition()
    {
        QFETCH(QRectF, workArea);
        QFETCH(QPointF, position);
        QCOMPARE(DesktopWindowService::notificationPositionFor(workArea.topLeft(), workArea.size()), position);
    }

    void gameLaunchSize_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("rounded") << QSizeF(1280.4, 719.5) << false << QSize(1280, 720);
        // The two sides are bounded separately: 800 rises to 854, while 600 is above 480 and
        // stays.
        QTest::newRow("at least 854x480") << QSizeF(800, 600) << false << QSize(854, 600);
        // One unusable side discards the whole size. The valid height of 600 is not kept, and the
        // 1280x720 fallback is used as when the control fails.
        QTest::newRow("not a number") << QSizeF(qQNaN(), 600) << false << QSize(1280, 720);
        QTest::newRow("control fails") << QSizeF(900, 600) << true << QSize(1280, 720);
    }
    void gameLaunchSize()
    {
        QFETCH(QSizeF, window);
        QFETCH(bool, fail);
        QFETCH(QSize, expected);
        FakeWindowControl control;
        control.currentSize = window;
        control.failSize = fail;
        FakeDisplayInfo display(0, 0, 1920, 1040);
        DesktopWindowService service(control, display);
        const GameWindowSize size = velmoro::testing::awaitTask(service.gameLaunchSize());
        QCOMPARE(QSize(size.width(), size.height()), expected);
    }

    void initialWindowSetUp()
    {
        FakeWindowControl control;
        FakeDisplayInfo display(0, 0, 1920, 1040);
        DesktopWindowService service(control, display);
        velmoro::testing::awaitTask(service.configureInitialWindow());
        // The order matters: options are applied before the window is shown, and focus comes last.
        // QCOMPARE leaves the test on a mismatch, so the options below are not read after a wrong
        // sequence.
        QCOMPARE(control.calls, (QStringList{"initialize", "readyToShow", "applied", "show", "focus"}));
        const WindowOptions &options = *control.options;
        QCOMPARE(options.title, "Velmoro Launcher");
        QCOMPARE(options.size, QSize(1440, 810));
        QCOMPARE(*options.minimumSize, QSizeF(960, 540));
        QVERIFY(options.center && options.titleBarHidden && options.windowButtonsHidden);
        // An unset value is expected here, not a false one: the notification test reads the same
        // members through a dereference.
        QVERIFY(!options.maximumSize && !options.alwaysOnTop && !options.skipTaskbar);
        QCOMPARE(options.background.rgba(), 0xFFF1F2F2u);
    }

    void initialWindowUsesFullSizeWithoutWorkArea()
    {
        FakeWindowControl control;
        FakeDisplayInfo display;
        // With a display size but no work area position or size, the full size takes its place,
        // giving the same 1440x810 as a 1920x1040 work area.
        display.area = DisplayArea{QSizeF(1920, 1040), std::nullopt, std::nullopt};
        DesktopWindowService service(control, display);
        velmoro::testing::awaitTask(service.configureInitialWindow());
        QCOMPARE(control.options->size, QSize(1440, 810));
    }

    void notificationWindowSetUp()
    {
        FakeWindowControl control;
        FakeDisplayInfo display(0, 0, 1920, 1040);
        DesktopWindowService service(control, display);
        velmoro::testing::awaitTask(service.configureNotificationWindow());
        // Moving and fixing the size come between applying the options and showing the window, so
        // it never appears at another place first.
        QCOMPARE(control.calls, (QStringList{"initialize", "readyToShow", "applied", "move 1534,910", "resizable 0",
                                             "show", "focus"}));
        const WindowOptions &options = *control.options;
        QCOMPARE(options.title, "Velmoro");
        QCOMPARE(options.size, QSize(368, 112));
        // The maximum equals the size, so the window cannot grow beyond 368x112.
        QCOMPARE(*options.maximumSize, QSize(368, 112));
        QVERIFY(!options.center && *options.alwaysOnTop && *options.skipTaskbar);
        QCOMPARE(options.background.alpha(), 0);
    }

    void setUpTimeLimitLogsOneLineAndLaterStepStillApplies()
    {
        FakeWindowControl control;
        // The control becomes ready after 300 ms but the service waits 50 ms, so
        // configureInitialWindow() has to return first, with one log line and without throwing.
        control.readyDelay = 300ms;
        FakeDisplayInfo display(0, 0, 1920, 1040);
        DesktopWindowService service(control, display, 50ms);
        velmoro::testing::awaitTask(service.configureInitialWindow());
        QVERIFY(!control.options);
        QCOMPARE(logLines().filter("Initial window setup failed or timed out").size(), 1);
        // The late step is not cancelled. Waiting for the final focus call also keeps the control,
        // display and service, all locals, alive until that step has run.
        QTRY_VERIFY(control.options.has_value());
        QTRY_COMPARE(control.calls.last(), "focus");
    }

    void missingDisplayIsLogged()
    {
        FakeWindowControl control;
        FakeDisplayInfo display;
        DesktopWindowService service(control, display);
        velmoro::testing::awaitTask(service.configureNotificationWindow());
        // The missing display ends the set-up after "initialize", and the reason is part of the
        // log line. The awaited task itself completes normally.
        QCOMPARE(logLines().filter("Notification window setup failed or timed out: no primary display").size(), 1);
        QCOMPARE(control.calls, QStringList{"initialize"});
    }

    void minimizeAndRestore()
    {
        FakeWindowControl control;
        FakeDisplayInfo display(0, 0, 1920, 1040);
        DesktopWindowService service(control, display);
        // Without a minimize before it, restore() just shows and focuses. The "restore" call is
        // expected only once minimize() has run.
        velmoro::testing::awaitTask(service.restore());
        QCOMPARE(control.calls, (QStringList{"show", "focus"}));
        control.calls.clear();
        velmoro::testing::awaitTask(service.minimize());
        velmoro::testing::awaitTask(service.restore());
        QCOMPARE(control.calls, (QStringList{"minimize", "restore", "show", "focus"}));
    }
};

QTEST_GUILESS_MAIN(WindowServiceTest)
#include "test_window_service.moc"

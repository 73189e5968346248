// The window frame and its title bar: caption buttons, the maximised state
// read once and then followed through events, double-click on the drag area,
// and the colour switch that keeps the bar's state.
#include "fake_native_window_control.h"
#include "ui/widgets/launcher_window_frame.h"

#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

using namespace velmoro;
using velmoro::testing::FakeNativeWindowControl;

namespace {

QString glyphOf(const QWidget &root)
{
    return root.findChild<QToolButton *>("windows_maximize_button")->property("glyph").toString();
}

} // namespace

class WindowFrameTest : public QObject {
    Q_OBJECT
private slots:
    void initialRead_data()
    {
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("restored") << std::optional<bool>(false) << false;
        QTest::newRow("already maximised") << std::optional<bool>(true) << true;
        QTest::newRow("read fails") << std::optional<bool>() << false;
    }
    void initialRead()
    {
        QFETCH(std::optional<bool>, answer);
        QFETCH(bool, maximized);
        FakeNativeWindowControl control;
        control.listReads = true;
        control.answer = answer;
        LauncherWindowFrame frame(nullptr, &control);
        QCOMPARE(frame.titleBar()->isMaximized(), maximized);
        QCOMPARE(glyphOf(frame), maximized ? "restore" : "maximize");
    }

    void followsEventsAndButtons()
    {
        FakeNativeWindowControl control;
        control.listReads = true;
        auto frame = std::make_unique<LauncherWindowFrame>(nullptr, &control);
        const auto click = [&](const char *key) { frame->findChild<QToolButton *>(key)->click(); };
        click("windows_maximize_button");
        control.announce(true);
        QCOMPARE(glyphOf(*frame), QStringLiteral("restore"));
        click("windows_maximize_button");
        control.announce(false);
        QCOMPARE(glyphOf(*frame), QStringLiteral("maximize"));
        click("windows_minimize_button");
        click("windows_close_button");
        QCOMPARE(control.calls, QStringList({"read", "maximize", "unmaximize", "minimize", "close"}));
        // Signing in or out recolours only: the bar and its state stay.
        control.announce(true);
        WindowsTitleBar *bar = frame->titleBar();
        frame->setDark(false);
        QCOMPARE(frame->titleBar(), bar);
        QVERIFY(!bar->isDark());
        QVERIFY(bar->isMaximized());
        // Events after the bar is gone change nothing: no one hears them, nothing is asked of the window.
        QVERIFY(control.listeners() > 0);
        const QStringList callsBefore = control.calls;
        frame.reset();
        QCOMPARE(control.listeners(), 0);
        control.announce(false);
        control.announce(true);
        QCOMPARE(control.calls, callsBefore);
    }

    void disabledFrameShowsTheChildAlone()
    {
        FakeNativeWindowControl control;
        control.listReads = true;
        LauncherWindowFrame frame(nullptr, &control);
        auto *child = new QWidget;
        frame.setChild(child);
        frame.setFrameEnabled(false);
        frame.resize(400, 300);
        frame.show();
        QVERIFY(frame.titleBar()->isHidden());
        QCOMPARE(child->geometry(), frame.rect());
    }

    // On a real window: a double click on the drag area maximises and the
    // middle button turns to restore; a second one restores.
    void doubleClickTogglesMaximise()
    {
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        auto *frame = new LauncherWindowFrame(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame);
        frame->setChild(new QWidget);
        window.resize(800, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *drag = window.findChild<QWidget *>("windows_title_drag_area");
        QVERIFY(drag);
        QTest::mouseDClick(drag, Qt::LeftButton, {}, QPoint(200, 20));
        QTRY_VERIFY(window.isMaximized());
        QTRY_COMPARE(glyphOf(window), QStringLiteral("restore"));
        QTest::mouseDClick(drag, Qt::LeftButton, {}, QPoint(200, 20));
        QTRY_VERIFY(!window.isMaximized());
        QTRY_COMPARE(glyphOf(window), QStringLiteral("maximize"));
    }
};

QTEST_MAIN(WindowFrameTest)
#include "test_window_frame.moc"

// The screen tour: every screen with demo data, in the window frame, at the
// two sizes the launcher is judged at, written to build/screens/<key>-<size>.png.
// A new screen is one line in tourScreens().
#include "await_task.h"
#include "session_fixture.h"
#include "ui/app/velmoro_app.h"
#include "ui/screens/login_screen.h"
#include "ui/screens/register_screen.h"
#include "ui/screens/welcome_screen.h"
#include "ui/widgets/launcher_window_frame.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

using namespace velmoro;
using velmoro::testing::FakeReply;
using velmoro::testing::SessionFixture;

namespace {

// A signed-out session over the fake backend with a saved login, like a returning player's.
class TourContext {
public:
    TourContext()
    {
        m_fixture.backend.route("POST", "/login/launcherPC",
                                FakeReply::json({{"type", "error"}, {"message", "Service is on a break."}}, 503));
        m_fixture.start(false);
        velmoro::testing::awaitTask(m_fixture.credentials->save({.login = "ann_velmoro", .password = "demo-pass"}));
        velmoro::testing::awaitTask(m_fixture.session->restoreSavedCredentials(false));
    }
    SessionController &session() { return *m_fixture.session; }
    static void click(QWidget *screen, const QString &key)
    {
        if (auto *button = screen->findChild<QPushButton *>(key))
            button->click();
    }

private:
    SessionFixture m_fixture;
};

struct TourScreen {
    QString key;
    std::function<QWidget *(TourContext &)> make;
    // Runs once the screen is shown: demo input, a pressed button.
    std::function<void(QWidget *, TourContext &)> shown = {};
};

const QList<TourScreen> &tourScreens()
{
    static const QList<TourScreen> screens{
        {"auth_bootstrap_loader", [](TourContext &c) { return new AuthBootstrapScreen(c.session()); }},
        {"auth_connection_error_screen", [](TourContext &c) { return new AuthConnectionErrorScreen(c.session()); }},
        {"welcome_screen", [](TourContext &c) { return new WelcomeScreen(c.session(), {}, {}); }},
        {"first_time_story", [](TourContext &c) { return new WelcomeScreen(c.session(), {}, {}); },
         [](QWidget *s, TourContext &) { TourContext::click(s, "welcome_first_time_button"); }},
        {"login_screen", [](TourContext &c) { return new LoginScreen(c.session(), [] {}); },
         [](QWidget *s, TourContext &) { TourContext::click(s, "login_submit_button"); }},
        {"register_screen", [](TourContext &c) { return new RegisterScreen(c.session(), [] {}, {}); },
         [](QWidget *s, TourContext &) { TourContext::click(s, "register_submit_button"); }},
    };
    return screens;
}

// Runs every finite animation to its end, so the picture shows the settled screen.
void finishAnimations(QWidget *window)
{
    for (int round = 0; round < 3; ++round) {
        for (QAbstractAnimation *animation : window->findChildren<QAbstractAnimation *>())
            if (animation->state() == QAbstractAnimation::Running && animation->loopCount() > 0)
                animation->setCurrentTime(animation->totalDuration());
        QCoreApplication::processEvents();
    }
}

} // namespace

class ScreenTourTest : public QObject {
    Q_OBJECT
private slots:
    void tour_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("size");
        for (int i = 0; i < tourScreens().size(); ++i)
            for (const QSize size : {QSize(1440, 810), QSize(760, 700)})
                QTest::addRow("%s-%dx%d", qPrintable(tourScreens()[i].key), size.width(), size.height()) << i << size;
    }
    void tour()
    {
        QFETCH(int, index);
        QFETCH(QSize, size);
        const TourScreen &entry = tourScreens()[index];
        TourContext context;
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        auto *frame = new LauncherWindowFrame(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame);
        frame->setChild(entry.make(context));
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(60); // the saved data and first notifications
        if (entry.shown)
            entry.shown(frame->child(), context);
        QTest::qWait(200); // a sign-in against the fake backend answers
        finishAnimations(&window);

        const QString folder = QStringLiteral(VELMORO_SCREENS_DIR);
        QVERIFY(QDir().mkpath(folder));
        const QString file =
            QStringLiteral("%1/%2-%3x%4.png").arg(folder, entry.key).arg(size.width()).arg(size.height());
        const QImage picture = window.grab().toImage();
        QCOMPARE(picture.size() / picture.devicePixelRatio(), size);
        QVERIFY2(picture.save(file), qPrintable(file));
        QVERIFY(frame->child()->findChild<QWidget *>(entry.key) || frame->child()->objectName() == entry.key);
    }
};

QTEST_MAIN(ScreenTourTest)
#include "test_screen_tour.moc"

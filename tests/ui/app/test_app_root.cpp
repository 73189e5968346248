// The application root: which screen a session state shows, the signed-out
// routes, links from the operating system, and in-place updates.
#include "ui/app/velmoro_app.h"

#include "await_task.h"
#include "core/l10n/launcher_localizations.h"
#include "core/state/messenger/messenger_controller.h"
#include "keyboard_walk.h"
#include "platform/fakes/fake_app_links.h"
#include "session_fixture.h"
#include "ui/screens/home/shell_frame.h"
#include "ui/theme/focus_ring.h"
#include "ui/widgets/root_page.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace velmoro;
using velmoro::testing::FakeAppLinks;
using velmoro::testing::FakeReply;
using velmoro::testing::FakeRequest;
using velmoro::testing::SessionFixture;
using Json = nlohmann::ordered_json;

// Runs the launcher's root widget against a fake backend and fake operating system links, and
// checks which page it shows and what its session then holds. Two data tests call the app_root
// rules directly; the others go through RootHarness, which starts the root, finds its widgets by
// object name and takes everything down in order. What the start itself asks for, such as saved
// credentials or an initial link, must be set before start(). Pages change through the event loop,
// so tests wait for a page before they use its widgets. The declarations here let the types be
// columns of data tables.
Q_DECLARE_METATYPE(velmoro::RootScreen)
Q_DECLARE_METATYPE(velmoro::AuthEntryMode)
Q_DECLARE_METATYPE(velmoro::LauncherStartValues)

namespace {

// One answer for both the sign-in and the registration route. The user id goes as a string, and
// the token holds +, / and =, which URL encoding would change.
Json accountReply(const QString &login)
{
    return Json{{"type", "success"}, {"userId", "7"}, {"login", login.toStdString()}, {"token", "tok+1/="}};
}

// A root over the fake backend; the session is the fixture's, built when the root starts.
struct RootHarness {
    // Declared before root and so destroyed after it: the session the root takes over was built by
    // this fixture and talks to its backend.
    SessionFixture f;
    FakeAppLinks links;
    // What the root passed to makeSession; empty as long as it has not asked for a session.
    std::optional<bool> backgroundFlag;
    std::unique_ptr<VelmoroLauncherApp> root;

    // Logging out is answered from the outset, so a test that signs out needs no route of its own
    // for it.
    RootHarness() { f.backend.route("GET", "/logout", FakeReply::json(Json{{"type", "success"}})); }
    ~RootHarness()
    {
        // Read before root.reset(), after which the session can no longer be reached. A harness
        // that was never started has no root and skips the wait.
        const bool updateCheck = root && root->session() && root->session()->gameLaunch().updateBootstrapStarted();
        root.reset();
        // The start's update check may still be on the wire, and its manager
        // goes with the fixture: let the answer land first.
        if (updateCheck) {
            // qWaitFor keeps the event loop turning while it polls, so network events are still
            // handled. Running out of its 5 seconds only warns and does not fail the test.
            if (!QTest::qWaitFor([this] { return updateCheckAnswered(); }, 5000))
                qWarning("the start's update check did not end");
            // The wait above goes by the backend's own count; these 50 ms of event loop leave the
            // client time to take the answer in.
            QTest::qWait(50);
        }
    }
    // Takes both conditions: nothing in progress at the backend, and an update request in its
    // record. Before the check has reached the backend nothing is active either, so the count
    // alone would end the wait too early.
    bool updateCheckAnswered() const
    {
        if (f.backend.activeRequests() > 0)
            return false;
        for (const FakeRequest &request : f.backend.requests())
            if (request.path.startsWith("/v1/launcher/current/"))
                return true;
        return false;
    }

    // `beforeStart` runs on the root before it starts, as the entry does.
    VelmoroLauncherApp &start(LauncherStartValues values = {},
                              const std::function<void(VelmoroLauncherApp &)> &beforeStart = {})
    {
        root = std::make_unique<VelmoroLauncherApp>(
            VelmoroLauncherApp::Services{
                .makeSession =
                    [this](bool background) {
                        // Kept for a test to compare, since the fixture is started with false
                        // whatever the root asked for.
                        backgroundFlag = background;
                        f.start(false); // no background downloads in these tests
                        // From here on the session is reached through root->session(), not through
                        // the fixture.
                        return std::move(f.session);
                    },
                .appLinks = links,
            },
            std::move(values));
        // Set before show(), so the first layout is already done at this size.
        root->resize(960, 600);
        if (beforeStart)
            beforeStart(*root);
        // Nothing waits between here and the return, so the caller gets the root as the start's
        // local steps left it. The test that counts pages relies on this.
        root->start();
        root->show();
        return *root;
    }
    // For use after start() only: neither the root nor its session is checked for null.
    SessionController &session() const { return *root->session(); }
    // Lets the start's own loads finish: no notification for a while.
    void settle() const
    {
        // Each notification starts the wait over, and the first 150 ms without one end it. With
        // changes at 40 and 120 ms it returns at about 270 ms. Tests that count notifications call
        // it first, so that late ones of the start are not counted as theirs.
        QSignalSpy changes(root->session(), &SessionController::changed);
        do
            changes.clear();
        while (changes.wait(150));
    }
    // Searches all levels below the root. Null when no widget has the name, or when the one that
    // has it is of another type.
    template <typename T = QWidget> T *find(const QString &key) const { return root->findChild<T *>(key); }
    // A page that is missing and one that is hidden both give false, so this can be polled while
    // screens change. isVisible() also needs the parents to be shown, so a page in a hidden window
    // does not count.
    bool shows(const QString &key) const
    {
        QWidget *page = find(key);
        return page && page->isVisible();
    }
    // The button's slots run before this returns, with no mouse event, and a disabled button does
    // nothing, so wait until it is enabled where that matters. A missing button fails the test but
    // leaves only this helper; the calling test goes on.
    void click(const QString &key) const
    {
        auto *button = find<QPushButton>(key);
        QVERIFY2(button, qPrintable(key));
        button->click();
    }
    // The sign-in screen must already be there, as its fields are used without a null check. The
    // route is set before the click that sends the request. It returns without waiting for the
    // answer, so callers wait for the home shell themselves.
    void signInThroughForm(const QString &login)
    {
        f.backend.route("POST", "/login/launcherPC", FakeReply::json(accountReply(login)));
        find<QLineEdit>("login_email_field")->setText(login);
        find<QLineEdit>("login_password_field")->setText("secret-1");
        click("login_submit_button");
    }
};

} // namespace

// Every test that needs a root makes its own RootHarness, so no session or route carries over from
// one test to the next.
class AppRootTest : public QObject {
    Q_OBJECT
private slots:
    // The rows fix the order of the conditions: checking, then unreachable, then signed in. Only
    // when none of them holds do the window and the entry mode decide, and the messenger window
    // then gives the sign-in screen for the modes tried here.
    void screenChoice_data()
    {
        QTest::addColumn<bool>("checking");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("messenger");
        QTest::addColumn<AuthEntryMode>("mode");
        QTest::addColumn<QString>("key");
        using M = AuthEntryMode;
        QTest::newRow("checking wins") << true << true << true << false << M::login << "auth_bootstrap_loader";
        QTest::newRow("unreachable before the user")
            << false << true << true << false << M::welcome << "auth_connection_error_screen";
        QTest::newRow("welcome") << false << false << false << false << M::welcome << "welcome_screen";
        QTest::newRow("login") << false << false << false << false << M::login << "login_screen";
        QTest::newRow("register") << false << false << false << false << M::register_ << "register_screen";
        QTest::newRow("messenger ignores the mode")
            << false << false << false << true << M::register_ << "login_screen";
        QTest::newRow("messenger from welcome") << false << false << false << true << M::welcome << "login_screen";
        // The mode still says register here, and the home shell is expected all the same: it
        // counts only for someone signed out.
        QTest::newRow("signed in") << false << false << true << false << M::register_ << "home_shell";
        QTest::newRow("messenger signed in") << false << false << true << true << M::login << "home_shell";
    }
    void screenChoice()
    {
        QFETCH(bool, checking);
        QFETCH(bool, unreachable);
        QFETCH(bool, signedIn);
        QFETCH(bool, messenger);
        QFETCH(AuthEntryMode, mode);
        QFETCH(QString, key);
        // The values go by position, so their order must follow the parameter's fields; two
        // swapped flags would still compile.
        const RootScreen screen = app_root::screenFor({checking, unreachable, signedIn, messenger, mode});
        // The key is also the object name of the page's widget, which is why other tests can pass
        // it to shows().
        QCOMPARE(app_root::identityKey(screen), key);
    }

    // The first row meets every condition and each later one breaks exactly one of them, so a
    // failing row points at the condition that is wrong.
    void initialDialogRule_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("messenger");
        QTest::addColumn<qint64>("dialogId");
        QTest::addColumn<bool>("hasMessenger");
        QTest::addColumn<bool>("opens");
        // The casts are needed: a data column accepts only values of its own type, and a bare 42
        // is an int.
        QTest::newRow("all met") << false << true << true << qint64(42) << true << true;
        QTest::newRow("already opened") << true << true << true << qint64(42) << true << false;
        QTest::newRow("signed out") << false << false << true << qint64(42) << true << false;
        QTest::newRow("main window") << false << true << false << qint64(42) << true << false;
        QTest::newRow("id 0") << false << true << true << qint64(0) << true << false;
        QTest::newRow("negative id") << false << true << true << qint64(-3) << true << false;
        QTest::newRow("no messenger yet") << false << true << true << qint64(42) << false << false;
    }
    void initialDialogRule()
    {
        QFETCH(bool, opened);
        QFETCH(bool, signedIn);
        QFETCH(bool, messenger);
        QFETCH(qint64, dialogId);
        QFETCH(bool, hasMessenger);
        QFETCH(bool, opens);
        QCOMPARE(app_root::opensInitialDialog(opened, signedIn, messenger, dialogId, hasMessenger), opens);
    }

    // The messenger window's dialog, opened as it starts, is asked for again
    // by its connection's first sign-in, whose page is made after the
    // connection listened; the chat still shows its message once.
    void messengerWindowAsksForItsDialogAgainAtTheSignIn()
    {
        RootHarness h;
        // The dialog list comes back every time, but message m1 only when the request names dialog
        // 5. The repeated request brings the same m1 again, so a chat that simply appended it
        // would end with two.
        h.f.backend.route("POST", "/messenger", [](const FakeRequest &request) {
            const bool chat = request.json().value("dialogId", 0) == 5;
            Json messages = Json::array();
            if (chat)
                messages.push_back(
                    Json{{"id", "m1"}, {"dialogId", 5}, {"mills", 1'790'000'000'000}, {"text", "hello"}});
            return FakeReply::json(Json{
                {"dialogs", Json::array({Json{{"id", 5}, {"title", "Eve"}, {"lastMessageTime", 1'790'000'000'000}}})},
                {"messages", messages}});
        });
        h.f.backend.route("POST", "/dialog/read", FakeReply::json(Json::object()));
        h.start({.messengerWindow = true, .initialDialogId = 5});
        QTRY_VERIFY(h.shows("login_screen"));
        h.signInThroughForm("ann");
        QTRY_VERIFY(h.shows("home_shell"));
        QTRY_VERIFY(h.session().messenger());
        MessengerController *messenger = h.session().messenger();
        QTRY_VERIFY(messenger->activeDialogId() == 5 && messenger->messages().size() == 1);
        // The socket must be open and the client's first frame received before the sign-in answer
        // is pushed, or the push would come before there is anyone to answer.
        QTRY_VERIFY(h.f.backend.webSocketClientIds().size() == 1
                    && h.f.backend.webSocketFramesFrom(h.f.backend.webSocketClientIds().value(0)).size() == 1);
        const auto listRequests = [&h] { return h.f.backend.requestsTo("/messenger").size(); };
        // Taken right before the push, so that the wait after it looks for a request made later.
        const qsizetype before = listRequests();
        h.f.backend.pushWebSocketFrame(QStringLiteral(R"({"type":"auth","auth":"success"})"));
        // catchingUp() may still be false before the catch-up has begun, so a new request has to
        // be seen as well.
        QTRY_VERIFY(listRequests() > before && !messenger->catchingUp());
        // Requests that do not name dialog 5 go to the same path, so the dialog is looked at and
        // not just the path: one request from the opening and one from the sign-in make 2.
        int asked = 0;
        for (const FakeRequest &request : h.f.backend.requestsTo("/messenger"))
            asked += request.json().value("dialogId", 0) == 5 ? 1 : 0;
        QCOMPARE(asked, 2);
        QCOMPARE(messenger->messages().size(), 1);
    }

    void startWithoutSavedSession_data()
    {
        QTest::addColumn<bool>("messenger");
        QTest::addColumn<QString>("key");
        QTest::newRow("main window") << false << "welcome_screen";
        QTest::newRow("messenger window") << true << "login_screen";
    }
    void startWithoutSavedSession()
    {
        QFETCH(bool, messenger);
        QFETCH(QString, key);
        RootHarness h;
        VelmoroLauncherApp &root = h.start({.messengerWindow = messenger});
        // Background work is asked for in the main window and not in the messenger window. An
        // empty optional equals neither value, so this also fails if no session was asked for.
        QCOMPARE(h.backgroundFlag, std::optional<bool>(!messenger));
        QCOMPARE(root.windowTitle(), "Velmoro Launcher");
        QTRY_VERIFY(h.shows(key));
        QVERIFY(h.session().credentialsLoaded());
        // The messenger window has no registration screen of its own: the
        // sign-in screen pushes one on its own pages, and the root stays.
        if (messenger) {
            h.click("login_register_link");
            QCOMPARE(root.screen(), std::optional<RootScreen>(RootScreen::login));
            QVERIFY(h.find("login_screen")->findChild<QWidget *>("register_screen"));
        }
        // No saved token, so nothing to check with the service. The credentials are known to be
        // loaded by now, so the record is not merely empty because it is early.
        QVERIFY(h.f.backend.requestsTo("/loginToken").isEmpty());
    }

    void savedSessionUnreachableThenRetry()
    {
        RootHarness h;
        // Built on the fixture's own directory, protection and environment, so that the session
        // reads back what is saved here. It has to be saved before start(), which loads it.
        const CredentialStore store(h.f.root(), h.f.protection, h.f.environment);
        velmoro::testing::awaitTask(store.save(
            {.login = "ann", .password = "secret-1", .userId = QString("7"), .accessToken = QString("tok")}));
        // The delay of 300 ms keeps the loader up long enough for the waits below to catch it,
        // both at the start and after the retry; the 503 then leads to the connection error
        // screen.
        h.f.backend.route("GET", "/loginToken", [](const FakeRequest &) {
            FakeReply reply = FakeReply::text("down", 503);
            reply.delayBeforeHeadersMs = 300;
            return reply;
        });
        h.start();
        QTRY_VERIFY(h.shows("auth_bootstrap_loader"));
        QCOMPARE(h.find<QLabel>("auth_bootstrap_title")->text(), h.session().strings().checkingSessionTitle());
        QTRY_VERIFY(h.shows("auth_connection_error_screen"));
        // Expected texts come from the session's own strings, so the checks hold in whichever
        // language it started.
        const AppStrings texts = h.session().strings();
        QCOMPARE(h.find<QLabel>("auth_connection_error_title")->text(), texts.connectionUnavailableTitle());
        QCOMPARE(h.find<QLabel>("auth_connection_error_advice")->text(), texts.connectionUnavailableAdvice());
        QCOMPARE(h.find<QLabel>("auth_connection_support_address")->text(), supportPageAddress());
        auto *retry = h.find<QPushButton>("auth_connection_retry_button");
        QCOMPARE(retry->text(), texts.tryAgain());
        retry->click();
        QTRY_VERIFY(h.shows("auth_bootstrap_loader"));
        QTRY_VERIFY(h.shows("auth_connection_error_screen"));
        // One request from the start and one from the button; a third would mean that the check
        // repeats by itself.
        QCOMPARE(h.f.backend.requestsTo("/loginToken").size(), 2);
    }

    void startMakesOnlyThePageTheFirstFrameShows()
    {
        // The start's local steps notify several times before anything is
        // drawn; pages made and dropped meanwhile are start-up time for nothing.
        // Dropped pages stay alive until the event loop runs, so they count here.
        RootHarness h;
        h.start();
        // Counted without any wait: one turn of the event loop would delete the dropped pages and
        // hide what is being measured.
        int pages = 0;
        for (QWidget *widget : QApplication::allWidgets())
            pages += qobject_cast<RootPage *>(widget) ? 1 : 0;
        QCOMPARE(pages, 1);
        QVERIFY(h.root->screen().has_value());
        QVERIFY(h.shows(app_root::identityKey(*h.root->screen())));
    }

    void welcomeToRegisterAndBackShowsLogin()
    {
        RootHarness h;
        h.start();
        QTRY_VERIFY(h.shows("welcome_screen"));
        h.click("welcome_create_account_button");
        QTRY_VERIFY(h.shows("register_screen"));
        // find() and not shows(), because the page left behind must be gone and not just hidden.
        QVERIFY(!h.find("welcome_screen"));
        h.click("register_back_to_login_link");
        QTRY_VERIFY(h.shows("login_screen"));
        QCOMPARE(h.root->entryMode(), AuthEntryMode::login);
    }

    // Reached by a click, the sign-in and registration screens take typing in
    // their first empty field at once, without the keyboard's ring.
    void formScreenTakesTypingAtOnce_data()
    {
        // Object names of the buttons to click in turn; the last one leads to the screen under
        // test.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("field");
        QTest::newRow("sign-in") << QStringList{"welcome_existing_account_button"} << "login_screen"
                                 << "login_email_field";
        QTest::newRow("registration") << QStringList{"welcome_first_time_button", "welcome_create_account_button"}
                                      << "register_screen"
                                      << "register_username_field";
    }
    void formScreenTakesTypingAtOnce()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, screen);
        QFETCH(QString, field);
        // Without the ring installed, the check at the end that it has no target would prove
        // nothing.
        theme::installFocusRing();
        RootHarness h;
        h.start();
        // Qt reports a focus widget only while a window of the application is active, so the focus
        // checks below depend on this.
        QVERIFY(QTest::qWaitForWindowActive(h.root.get()));
        QTRY_VERIFY(h.shows("welcome_screen"));
        for (const QString &key : clicks) {
            // Assigned inside the polled condition, so each try looks the button up again and the
            // click goes to the one found last.
            QPushButton *button = nullptr;
            // The story's buttons show once its card has slid in.
            QTRY_VERIFY((button = h.find<QPushButton>(key)) && button->isVisible());
            // A real press and release in place of click(), since arriving by mouse is what must
            // leave the ring off.
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QTRY_VERIFY(h.shows(screen));
        auto *login = h.find<QLineEdit>(field);
        QTRY_COMPARE(QApplication::focusWidget(), login);
        // Sent to whatever has the focus, as typed keys are, so the text lands in the field only
        // if the focus is truly there.
        QTest::keyClicks(QApplication::focusWidget(), "ann");
        QCOMPARE(login->text(), "ann");
        QVERIFY(!theme::focusRingTarget());
    }

    // Reached by keys at 960x540, a form screen's first field shows its ring
    // snug round it in the first frames, while the screen still lays out and
    // scrolls, as later ones do; the screen that went never shows up again.
    void ringFollowsTheFirstFieldFromArrival_data()
    {
        QTest::addColumn<QStringList>("keys"); // buttons and links pressed by Enter, in turn
        QTest::addColumn<QString>("field");
        QTest::newRow("welcome to Create account")
            << QStringList{"welcome_first_time_button", "welcome_create_account_button"} << "register_username_field";
        QTest::newRow("welcome to sign-in") << QStringList{"welcome_existing_account_button"} << "login_email_field";
        QTest::newRow("sign-in to Register")
            << QStringList{"welcome_existing_account_button", "login_register_link"} << "register_username_field";
        QTest::newRow("Register to Log in")
            << QStringList{"welcome_first_time_button", "welcome_create_account_button", "register_back_to_login_link"}
            << "login_email_field";
    }
    void ringFollowsTheFirstFieldFromArrival()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, field);
        theme::installFocusRing();
        RootHarness h;
        h.start();
        // The harness opened the window 600 high; the height is cut before any key is pressed, so
        // all the form screens are laid out at the smaller size.
        h.root->resize(960, 540);
        h.root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.root.get()));
        QTRY_VERIFY(h.shows("welcome_screen"));
        // On every turn of the event loop from the ring's arrival on (each frame
        // is painted on one), the ring lies snug round the field.
        QStringList faults;
        // Counts only the turns on which the ring was up round the expected field, so the waits at
        // the end know that something was measured.
        int turns = 0;
        // Declared after everything its handler refers to, and so destroyed first. This matters
        // when a check returns early: the harness runs the event loop again while it is taken
        // down, and the handler must not fire then.
        QTimer everyTurn;
        everyTurn.setInterval(0);
        connect(&everyTurn, &QTimer::timeout, this, [&] {
            // A screen that went never comes up as a window of its own (it would take the activation).
            for (QWidget *window : QApplication::topLevelWidgets())
                if (qobject_cast<RootPage *>(window) && window->isVisible())
                    faults << window->objectName() + " shows as a window";
            // Until the last screen is made and its field has the ring, there is nothing to
            // measure on this turn.
            auto *input = h.find<QLineEdit>(field);
            if (!input || !theme::focusRingShown(input))
                return;
            ++turns;
            const QRect box(input->mapToGlobal(QPoint(0, 0)), input->size());
            const QRect ring = velmoro::testing::focusRingRect(h.root.get());
            // The ring must lie 6 pixels outside the field on every side. For a field at 100,200
            // of 300x40 that is a ring at 94,194 of 312x52. Both rectangles have to be in global
            // coordinates to compare.
            if (ring != box.adjusted(-6, -6, 6, 6))
                faults << QStringLiteral("turn %1: ring at %2,%3 %4x%5 round a field at %6,%7 %8x%9")
                              .arg(turns)
                              .arg(ring.x())
                              .arg(ring.y())
                              .arg(ring.width())
                              .arg(ring.height())
                              .arg(box.x())
                              .arg(box.y())
                              .arg(box.width())
                              .arg(box.height());
        });
        // Started before the first key, so the very first turns after an arrival are measured too.
        everyTurn.start();
        for (const QString &key : keys) {
            QPushButton *button = nullptr;
            QTRY_VERIFY2((button = h.find<QPushButton>(key)) && button->isVisible(), qPrintable(key));
            // The walk is by keyboard, since it is arriving that way that brings the ring up on
            // the next screen's first field.
            QVERIFY2(velmoro::testing::tabTo(button, h.root.get(), 30), qPrintable(key));
            QTest::keyClick(button, Qt::Key_Return);
        }
        QLineEdit *input = nullptr;
        QTRY_VERIFY((input = h.find<QLineEdit>(field)) && input->hasFocus());
        // Climbs from the field to the page that holds it, whose graphics effect lasts as long as
        // the switch of screens.
        QWidget *screen = input;
        while (screen && !qobject_cast<RootPage *>(screen))
            screen = screen->parentWidget();
        QVERIFY(screen);
        // Until the switch of screens is over.
        QTRY_VERIFY(turns > 0 && !screen->graphicsEffect());
        // At least three more turns are measured once the switch is over: from 40 the count must
        // reach 43. So the ring is checked at rest as well as on the move.
        const int settled = turns;
        QTRY_VERIFY(turns > settled + 2);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    }

    void signInThenSignOutKeepsTheEntryMode()
    {
        RootHarness h;
        h.start();
        QTRY_VERIFY(h.shows("welcome_screen"));
        h.click("welcome_existing_account_button");
        QTRY_VERIFY(h.shows("login_screen"));
        h.signInThroughForm("ann");
        QTRY_VERIFY(h.shows("home_shell"));
        QCOMPARE(h.find<DesktopUserTile>("desktop_user_tile")->loginText(), "@ann");
        // The frame's background goes with the screen: this light grey under the home shell, and
        // the dark violet checked below once signed out.
        QCOMPARE(h.find("launcher_window_frame")->palette().color(QPalette::Window), QColor(0xFFF1F2F2));
        QTRY_VERIFY(h.find("home_sign_out_button")->isEnabled()); // the sign-in has finished
        h.click("home_sign_out_button");
        // The click on the welcome screen had set the entry mode to login. The mode outlives the
        // session, so signing out leads here and not back to the welcome screen.
        QTRY_VERIFY(h.shows("login_screen"));
        QVERIFY(!h.find("welcome_screen"));
        QCOMPARE(h.find("launcher_window_frame")->palette().color(QPalette::Window), QColor(0xFF241543));
    }

    // Log out by keys leads to the sign-in screen with the focus on its first
    // field: the next keys type the login, no Tab needed first.
    void signOutByKeysFocusesTheFirstField()
    {
        theme::installFocusRing();
        RootHarness h;
        h.start();
        h.root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.root.get()));
        QTRY_VERIFY(h.shows("welcome_screen"));
        h.click("welcome_existing_account_button");
        QTRY_VERIFY(h.shows("login_screen"));
        h.signInThroughForm("ann");
        QTRY_VERIFY(h.shows("home_shell"));
        auto *signOut = h.find<QPushButton>("home_sign_out_button");
        QTRY_VERIFY(signOut->isEnabled());
        // The reason makes this count as focus reached by keyboard, though no Tab is sent.
        signOut->setFocus(Qt::TabFocusReason);
        QTest::keyClick(signOut, Qt::Key_Return);
        QTRY_VERIFY(h.shows("login_screen"));
        QTRY_COMPARE(QApplication::focusWidget(), h.find<QLineEdit>("login_email_field"));
        QTest::keyClicks(QApplication::focusWidget(), "bo");
        // Compares only the end, so it holds whether or not the field comes up with a login
        // already in it.
        QVERIFY(h.find<QLineEdit>("login_email_field")->text().endsWith("bo"));
    }

    void pageStaysWhileItsScreenStays()
    {
        RootHarness h;
        h.start({.messengerWindow = true});
        QTRY_VERIFY(h.shows("login_screen"));
        auto *field = h.find<QLineEdit>("login_email_field");
        field->setText("typed");
        // Uses up the start's own notifications, so the single one counted below can only come
        // from the link.
        h.settle();
        QSignalSpy changes(&h.session(), &SessionController::changed);
        h.links.deliver(QUrl("velmoro://friends?invite=abc"));
        // The one change shows that the root had a reason to look at its screen again; the checks
        // that follow show it kept the page.
        QCOMPARE(changes.size(), 1);
        // The same pointer means the same widget. A page made anew would also have lost the typed
        // text.
        QCOMPARE(h.find<QLineEdit>("login_email_field"), field);
        QCOMPARE(field->text(), "typed");
    }

    void registrationOpensOnboardingUntilClosed()
    {
        RootHarness h;
        h.f.backend.route("POST", "/register/launcherPC", FakeReply::json(accountReply("newbie")));
        h.start();
        QTRY_VERIFY(h.shows("welcome_screen"));
        h.click("welcome_create_account_button");
        QTRY_VERIFY(h.shows("register_screen"));
        h.find<QLineEdit>("register_username_field")->setText("newbie");
        h.find<QLineEdit>("register_email_field")->setText("New@Example.com");
        h.find<QLineEdit>("register_password_field")->setText("secret-1");
        h.click("register_submit_button");
        QTRY_VERIFY(h.shows("home_shell"));
        // The session marks the onboarding; the registration screen is gone by
        // the time the registration ends, so its callback does not run.
        QTRY_VERIFY(h.session().characterOnboarding());
        QVERIFY(h.shows("character_page"));
        h.click("character_close_button");
        // Closing takes effect within the click, so both marks, the root's own and the session's,
        // are checked without a wait.
        QVERIFY(!h.root->localOnboarding());
        QVERIFY(!h.session().characterOnboarding());
        QTRY_VERIFY(h.shows("profile_page"));
    }

    void linksWhileRunning()
    {
        RootHarness h;
        h.start();
        QTRY_VERIFY(h.shows("welcome_screen"));
        h.settle();
        QSignalSpy changes(&h.session(), &SessionController::changed);
        h.links.deliver(QUrl("velmoro://join?inviteId=9"));
        // A join link handed over by the operating system is not taken as a game invite: it causes
        // no notification and leaves no pending id.
        QCOMPARE(changes.size(), 0);
        QVERIFY(!h.session().gameLaunch().pendingGameInviteId());
        h.links.deliver(QUrl("velmoro://friends?invite=abc"));
        QCOMPARE(h.session().friendsProfile().pendingFriendInviteToken(), std::optional<QString>("abc"));
        h.links.deliver(QUrl("https://velmoro.net/en/friends/add/?invite=abc"));
        QCOMPARE(changes.size(), 1); // the same token again changes nothing
    }

    void linksAtStart_data()
    {
        QTest::addColumn<QString>("initialLink");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<LauncherStartValues>("values");
        QTest::addColumn<QString>("friendToken"); // empty: none
        QTest::addColumn<QString>("gameInvite");  // empty: none
        const QString friendLink = "velmoro://friends?invite=abc";
        QTest::newRow("friend link from the source") << friendLink << false << LauncherStartValues{} << "abc"
                                                     << "";
        // The same token arrives both ways, from the link source and from the start values, and
        // must still end as the one pending token.
        QTest::newRow("same friend link on the command line")
            << friendLink << false << LauncherStartValues{.friendInviteToken = QString("abc")} << "abc"
            << "";
        QTest::newRow("game link from the source is not an invite")
            << "velmoro://join?inviteId=9" << false << LauncherStartValues{} << ""
            << "";
        // The invite comes from the start values and not from the link: the row above has the same
        // link alone and expects none.
        QTest::newRow("game invite on the command line waits for sign-in")
            << "velmoro://join?inviteId=9" << false << LauncherStartValues{.gameInviteId = QString("9")} << ""
            << "9";
        // The link is set here as well, so the empty token comes from the failure, and the start
        // must still reach the welcome screen.
        QTest::newRow("failing source") << friendLink << true << LauncherStartValues{} << ""
                                        << "";
    }
    void linksAtStart()
    {
        QFETCH(QString, initialLink);
        QFETCH(bool, failing);
        QFETCH(LauncherStartValues, values);
        QFETCH(QString, friendToken);
        QFETCH(QString, gameInvite);
        RootHarness h;
        // Set before start(), since that is when the root asks the source for its first link.
        h.links.initial = QUrl(initialLink);
        h.links.failInitial = failing;
        h.start(values);
        QTRY_VERIFY(h.shows("welcome_screen"));
        // Asked exactly once in every row, so a failing source is not tried again.
        QCOMPARE(h.links.initialRequests, 1);
        QCOMPARE(h.session().friendsProfile().pendingFriendInviteToken().value_or(QString()), friendToken);
        QCOMPARE(h.session().gameLaunch().pendingGameInviteId().value_or(QString()), gameInvite);
    }

    void languageChangeUpdatesThePageInPlace()
    {
        RootHarness h;
        h.start();
        QTRY_VERIFY(h.shows("welcome_screen"));
        // Kept to compare after the change: the same widget must carry the new language, not a
        // page made in its place.
        QWidget *page = h.find("welcome_screen");
        velmoro::testing::awaitTask(h.session().updateLanguage("uk"));
        QCOMPARE(h.root->localizations().languageCode(), "uk");
        QCOMPARE(h.root->locale().language(), QLocale::Ukrainian);
        QCOMPARE(h.find("welcome_screen"), page);
        // The expected text is built from Ukrainian strings made here, so it does not depend on
        // what the root itself now holds.
        QCOMPARE(h.find<QLabel>("welcome_title")->text(), AppStrings("uk").welcomeTitle());
    }

    void demoSignInFillsAndSubmitsOnce()
    {
        RootHarness h;
        h.f.backend.route("POST", "/login/launcherPC", FakeReply::json(accountReply("demo")));
        // Asked for before the root starts. The test clicks nothing after that: the root has to
        // get to the form, fill it in and submit it on its own.
        h.start({}, [](VelmoroLauncherApp &root) { root.signInWhenShown("demo", "velmoro-demo"); });
        QTRY_VERIFY(h.shows("home_shell"));
        const auto requests = h.f.backend.requestsTo("/login/launcherPC");
        QCOMPARE(requests.size(), 1);
        // The fake route accepts whatever password it is sent, so the one used is read from the
        // recorded request.
        QCOMPARE(requests.first().json().value("password", ""), "velmoro-demo");
    }
};

// Widgets need a QApplication, which this main function makes before it runs the tests.
QTEST_MAIN(AppRootTest)
#include "test_app_root.moc"

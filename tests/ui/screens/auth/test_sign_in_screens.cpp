// The sign-in and registration forms over a session on the fake backend:
// the checks and their order, what is sent, the awaited registration and the
// unawaited sign-in, saved sign-in data, and the messenger window's route.
#include "await_task.h"
#include "keyboard_walk.h"
#include "session_fixture.h"
#include "ui/screens/auth/login_screen.h"
#include "ui/screens/auth/register_screen.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/auth_form_widgets.h"
#include "ui/widgets/page_route_stack.h"

#include <QApplication>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace velmoro;
using velmoro::testing::FakeReply;
using velmoro::testing::SessionFixture;
using Json = nlohmann::ordered_json;

namespace {

// Drives the sign-in and registration forms through their widgets, found by object name, against a
// session whose backend gives scripted replies. A test builds a Forms, usually scripts a route,
// shows a screen, then types and clicks or presses keys. Results are read from the error texts,
// the requests received, the session's state, the focus or the page stack. Delayed replies hold
// the session busy long enough to check what the form does meanwhile. Expected validation texts
// come from the English strings, so a change of wording does not break the tests.
const AppStrings english(QStringLiteral("en"));

// A successful answer for both sign-in and registration. A delay above zero holds back the
// headers, which keeps the request pending and the session busy for that long.
FakeReply accountReply(int delayMs = 0)
{
    FakeReply reply = FakeReply::json(Json{{"type", "success"}, {"userId", "7"}, {"login", "ann"}, {"token", "t"}});
    reply.delayBeforeHeadersMs = delayMs;
    return reply;
}

// One signed-out session and a screen shown in its own window.
struct Forms {
    // Declared before the screen so that it is destroyed after it: members go in reverse order,
    // and the screen was built on a session from this fixture.
    SessionFixture f;
    std::unique_ptr<QWidget> screen;

    // Called repeatedly within one test, before and after the screen is made; the tests count on
    // getting the same signed-out or signed-in session back each time.
    SessionController &session() { return f.start(false); }
    // Builds the screen on the session, passing the remaining arguments (the callbacks) on. Forms
    // owns the screen, so the returned reference lasts until the next show or the end of the
    // Forms.
    template <typename Screen, typename... Args> Screen &show(Args &&...args)
    {
        auto *made = new Screen(session(), std::forward<Args>(args)...);
        screen.reset(made);
        made->resize(760, 700);
        made->show();
        return *made;
    }
    // The type counts as well as the key: a widget with the right name but another class is not
    // found. The key is printed before null is returned, so the test output names the widget.
    template <typename T = QWidget> T *find(const QString &key) const
    {
        T *found = screen->findChild<T *>(key);
        if (!found)
            qWarning("no %s", qPrintable(key));
        return found;
    }
    // Sets the text as a whole, replacing what was there, and needs no focus or active window,
    // unlike the key presses some tests send.
    void type(const QString &key, const QString &text) const { find<QLineEdit>(key)->setText(text); }
    void click(const QString &key) const { find<QPushButton>(key)->click(); }
    // The validation text shown under the field with this key, "" when none.
    QString errorOf(const QString &key) const
    {
        // The error text belongs to the form field around the line edit, so the lookup goes from
        // the line edit to its parent.
        auto *field = qobject_cast<VelmoroAuthField *>(find<QLineEdit>(key)->parentWidget());
        return field->errorText().value_or(QString());
    }
    int sent(const QByteArray &path) const { return int(f.backend.requestsTo(path).size()); }
};

} // namespace

class SignInScreensTest : public QObject {
    Q_OBJECT
private slots:
    void signInChecks_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("loginError");
        QTest::addColumn<QString>("passwordError");
        const QString required = english.validationLoginRequired();
        const QString short4 = english.validationPasswordShort(4);
        // The login is judged without its outer spaces, so three spaces count as empty and give
        // the "required" text, not a length error.
        QTest::newRow("login of spaces") << "   "
                                         << "abcd" << required << "";
        QTest::newRow("three-character password") << "ann"
                                                  << "abc"
                                                  << "" << short4;
        // The checks do not stop at the first failure: an empty form shows an error under both
        // fields after a single press.
        QTest::newRow("both fail, each shows its own") << ""
                                                       << "" << required << short4;
        QTest::newRow("four characters pass") << "ann"
                                              << "abcd"
                                              << ""
                                              << "";
        // Four spaces count as four characters and reach the minimum; with trimming the password
        // would be empty and fail.
        QTest::newRow("password of spaces is not trimmed") << "ann"
                                                           << "    "
                                                           << ""
                                                           << "";
    }
    void signInChecks()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, loginError);
        QFETCH(QString, passwordError);
        Forms forms;
        forms.f.backend.route("POST", "/login/launcherPC", accountReply());
        forms.show<LoginScreen>([] {});
        forms.type("login_email_field", login);
        forms.type("login_password_field", password);
        forms.click("login_submit_button");
        // No wait is needed here: the checks run during the click, so the error texts are already
        // in place.
        QCOMPARE(forms.errorOf("login_email_field"), loginError);
        QCOMPARE(forms.errorOf("login_password_field"), passwordError);
        // Derived from the expected texts, so the table needs no extra column. The row "abc"
        // expects a password error, which makes this false and requires that no request is sent.
        const bool valid = loginError.isEmpty() && passwordError.isEmpty();
        if (valid) {
            QTRY_COMPARE(forms.sent("/login/launcherPC"), 1);
        } else {
            // A request that must not happen cannot be waited for, so a stray one gets 100 ms to
            // arrive before the count is taken.
            QTest::qWait(100);
            QCOMPARE(forms.sent("/login/launcherPC"), 0);
        }
    }

    void registrationChecks_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        const QString login = QStringLiteral("register_username_field");
        const QString email = QStringLiteral("register_email_field");
        const QString password = QStringLiteral("register_password_field");
        QTest::newRow("login of two") << login << "ab" << english.validationLoginShort();
        QTest::newRow("login of sixteen") << login << "abcdefghijklmnop" << english.validationLoginLong();
        // Sixteen characters with a space among them break two rules; the length error is the one
        // shown. The next row, "a b", has an allowed length of three, so there the space is
        // reported.
        QTest::newRow("length before spaces") << login << "abcdefg ijklmnop" << english.validationLoginLong();
        QTest::newRow("space inside") << login << "a b" << english.validationLoginSpaces();
        QTest::newRow("tab inside") << login << "ab\tc" << english.validationLoginSpaces();
        // Seven characters as typed but three after trimming. The outer spaces go before the
        // checks, or this row would fail as a login with spaces.
        QTest::newRow("spaces around three letters") << login << "  abc  "
                                                     << "";
        QTest::newRow("shortest address") << email << "a@b.c"
                                          << "";
        QTest::newRow("no dot after the at") << email << "a@bc" << english.validationEmail();
        QTest::newRow("space in the address") << email << "a b@c.d" << english.validationEmail();
        QTest::newRow("nothing before the at") << email << "@b.c" << english.validationEmail();
        QTest::newRow("address with outer spaces") << email << "  a@b.c "
                                                   << "";
        QTest::newRow("six letters") << password << "abcdef"
                                     << "";
        QTest::newRow("five letters") << password << "abcde" << english.validationPasswordShort(6);
        // Unlike the login and the address, the password is not trimmed silently: a space at
        // either end is refused, although seven characters are long enough.
        QTest::newRow("leading space") << password << " abcdef" << english.validationPasswordSpaces();
        QTest::newRow("trailing space") << password << "abcdef " << english.validationPasswordSpaces();
        // With its spaces this is five characters, below the minimum of six, so both rules are
        // broken and the length error is shown.
        QTest::newRow("short wins over spaces") << password << " abc " << english.validationPasswordShort(6);
    }
    void registrationChecks()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, error);
        Forms forms;
        forms.f.backend.route("POST", "/register/launcherPC", accountReply());
        forms.show<RegisterScreen>([] {}, [] {});
        // All three fields first get valid values, then the row's text replaces one of them, so
        // that text alone can cause an error.
        forms.type("register_username_field", "newbie");
        forms.type("register_email_field", "new@example.com");
        forms.type("register_password_field", "secret-1");
        forms.type(key, text);
        forms.click("register_submit_button");
        // The error must stand under the row's field and nowhere else; the other two fields are
        // expected to show none.
        for (const char *field : {"register_username_field", "register_email_field", "register_password_field"})
            QCOMPARE(forms.errorOf(field), key == QLatin1String(field) ? error : QString());
        if (error.isEmpty()) {
            QTRY_COMPARE(forms.sent("/register/launcherPC"), 1);
        } else {
            QTest::qWait(100);
            QCOMPARE(forms.sent("/register/launcherPC"), 0);
        }
    }

    // A failed field stays red while the player types again, until a check passes.
    void errorStaysUntilNextCheck()
    {
        Forms forms;
        forms.show<LoginScreen>([] {});
        forms.click("login_submit_button");
        auto *login = forms.find<QLineEdit>("login_email_field");
        QVERIFY(login->property("invalid").toBool());
        forms.type("login_email_field", "ann");
        QVERIFY(login->property("invalid").toBool());
        QCOMPARE(forms.errorOf("login_email_field"), english.validationLoginRequired());
        // The password is still empty, so the form as a whole fails again. The login's mark goes
        // all the same, because each field is judged by itself.
        forms.click("login_submit_button");
        QVERIFY(!login->property("invalid").toBool());
        QCOMPARE(forms.errorOf("login_email_field"), QString());
    }

    // The sign-in is handed over and not waited for: the form stays usable
    // while busy, a second press sends nothing, and nothing navigates after.
    // By keyboard: Tab walks the fields, the submit button and the register
    // link, each with the focus ring (round the fields from outside, their one
    // mark); Enter on the button signs in.
    void signInByKeyboard()
    {
        Forms forms;
        forms.f.backend.route("POST", "/login/launcherPC", accountReply());
        int registerCalls = 0;
        LoginScreen &screen = forms.show<LoginScreen>([&] { ++registerCalls; });
        theme::applyLauncherTheme(&screen);
        // Keyboard focus needs an active window; without it the Tab presses and the ring checks
        // below would have nothing to act on.
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        forms.type("login_email_field", "ann");
        forms.type("login_password_field", "secret-1");
        // The password field is not focused yet: how a field looks without the focus.
        const QImage plain = velmoro::testing::leftEdge(forms.find<QLineEdit>("login_password_field"));
        QStringList wanted{"login_email_field", "login_password_field", "login_submit_button", "login_register_link"};
        QStringList reached;
        // Tab goes round in a circle, so the walk is capped at 20 presses in case a control is
        // never reached. Widgets outside the list and repeated visits are passed over.
        for (int i = 0; i < 20 && reached.size() < wanted.size(); ++i) {
            QWidget *focused = velmoro::testing::tabOnce(&screen);
            if (focused && wanted.contains(focused->objectName()) && !reached.contains(focused->objectName())) {
                QVERIFY2(theme::focusRingShown(focused), qPrintable(focused->objectName()));
                // A field's ring lies outside it, clear of the typed text, and is its one mark.
                if (qobject_cast<QLineEdit *>(focused)) {
                    QVERIFY2(velmoro::testing::ringGoesRound(velmoro::testing::focusRingRect(&screen), focused),
                             qPrintable(focused->objectName()));
                    // Compared with the unfocused picture of the password field for both fields,
                    // so the two must look alike at their left edge. The retry allows for a
                    // repaint that comes slightly later.
                    QTRY_VERIFY2(velmoro::testing::leftEdge(focused) == plain, qPrintable(focused->objectName()));
                }
                reached.append(focused->objectName());
            }
        }
        // Compared as sets: every control must be reached, but the order in which Tab reaches them
        // is not checked.
        QCOMPARE(QSet<QString>(reached.begin(), reached.end()), QSet<QString>(wanted.begin(), wanted.end()));
        auto *submit = forms.find<QPushButton>("login_submit_button");
        // The walk may have ended on another control, so the focus is put back on the button
        // before Enter is pressed.
        submit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(submit, Qt::Key_Return);
        QTRY_VERIFY(forms.session().isSignedIn());
        QCOMPARE(registerCalls, 0);
    }

    // By keys, a footer link's ring goes round it from outside, off its text.
    void footerLinksRingOutside_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QString>("link");
        QTest::newRow("Register") << false << "login_register_link";
        QTest::newRow("Log in") << true << "register_back_to_login_link";
    }
    void footerLinksRingOutside()
    {
        QFETCH(bool, registration);
        QFETCH(QString, link);
        Forms forms;
        // The two screens have different types, so one branch is cast to the common base to give
        // the conditional a single type. Forms keeps the screen alive behind the reference.
        QWidget &screen = registration ? static_cast<QWidget &>(forms.show<RegisterScreen>([] {}, [] {}))
                                       : forms.show<LoginScreen>([] {});
        theme::applyLauncherTheme(&screen);
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        auto *target = forms.find<QPushButton>(link);
        QVERIFY(velmoro::testing::tabTo(target, &screen, 20));
        QTRY_VERIFY(theme::focusRingShown(target));
        QVERIFY(velmoro::testing::ringGoesRound(velmoro::testing::focusRingRect(&screen), target));
    }

    // A refused sign-in hands the focus to the field to correct, so typing
    // goes on at once: the password, or the login when it was emptied; a
    // focus the player put on the form meanwhile stays.
    void refusedSignInFocusesTheFieldToCorrect_data()
    {
        QTest::addColumn<bool>("clearLogin");
        QTest::addColumn<bool>("playerFocusesLogin");
        QTest::addColumn<QString>("focused");
        // The backend refuses in all three rows; they differ in what the player does while the
        // answer is pending. With nothing changed, the password is the field to correct.
        QTest::newRow("wrong password") << false << false << "login_password_field";
        QTest::newRow("login emptied meanwhile") << true << false << "login_email_field";
        QTest::newRow("the player's focus stays") << false << true << "login_email_field";
    }
    void refusedSignInFocusesTheFieldToCorrect()
    {
        QFETCH(bool, clearLogin);
        QFETCH(bool, playerFocusesLogin);
        QFETCH(QString, focused);
        Forms forms;
        FakeReply refused = FakeReply::json(Json{{"type", "error"}, {"message", "Wrong password"}});
        // The delay leaves room to empty the login or move the focus after the request has gone
        // out but before the refusal arrives.
        refused.delayBeforeHeadersMs = 200;
        forms.f.backend.route("POST", "/login/launcherPC", refused);
        LoginScreen &screen = forms.show<LoginScreen>([] {});
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        forms.type("login_email_field", "ann");
        forms.type("login_password_field", "wrong-1");
        auto *password = forms.find<QLineEdit>("login_password_field");
        password->setFocus();
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(forms.session().busy());
        if (clearLogin)
            forms.type("login_email_field", "");
        if (playerFocusesLogin)
            forms.find<QLineEdit>("login_email_field")->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!forms.session().busy());
        QVERIFY(forms.find("login_error_banner")->isVisible());
        // The focus may move a little after the session stops being busy, so this is awaited
        // rather than compared once.
        QTRY_COMPARE(QApplication::focusWidget(), forms.find<QLineEdit>(focused));
        // Typed into whatever has the focus, without naming the field. The final x shows that keys
        // land in the expected field, whether they add to the old text or replace it.
        QTest::keyClicks(QApplication::focusWidget(), "x");
        QVERIFY(forms.find<QLineEdit>(focused)->text().endsWith('x'));
    }

    // The 400 ms reply keeps the sign-in pending while the checks below run, so they see the busy
    // form and not the result.
    void signInIsNotAwaited()
    {
        Forms forms;
        forms.f.backend.route("POST", "/login/launcherPC", accountReply(400));
        int registerCalls = 0;
        forms.show<LoginScreen>([&] { ++registerCalls; });
        auto *password = forms.find<QLineEdit>("login_password_field");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        forms.type("login_email_field", "ann");
        forms.type("login_password_field", "secret-1");
        forms.click("login_submit_button");
        auto *button = forms.find<AuthGradientButton>("login_submit_button");
        QVERIFY(forms.session().busy());
        QVERIFY(button->isLoading());
        // While busy the button has no callback, so the second click below has nothing to run. The
        // fields stay enabled all the while.
        QVERIFY(!button->hasCallback());
        QVERIFY(forms.find<QLineEdit>("login_email_field")->isEnabled());
        button->click();
        forms.click("login_register_link"); // ignored while busy
        // Both conditions are awaited together, since being signed in does not by itself mean that
        // the session has finished its work.
        QTRY_VERIFY(forms.session().isSignedIn() && !forms.session().busy());
        QVERIFY(!button->isLoading());
        // One request in spite of two presses of the button: the second was dropped, not queued
        // until the first ended.
        QCOMPARE(forms.sent("/login/launcherPC"), 1);
        QCOMPARE(registerCalls, 0);
    }

    // The registration is awaited: onRegistered runs after it ends, and only
    // when it succeeded; a refusal shows the service's words as plain text.
    void registrationIsAwaited_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }
    void registrationIsAwaited()
    {
        QFETCH(bool, accepted);
        Forms forms;
        FakeReply reply = accepted ? accountReply(400)
                                   : FakeReply::json(Json{{"type", "error_message"}, {"message", "<b>Taken</b>"}});
        // Set here for both replies, because the refusal is built without a delay and would
        // otherwise end too soon for the busy check.
        reply.delayBeforeHeadersMs = 400;
        forms.f.backend.route("POST", "/register/launcherPC", reply);
        int registered = 0;
        forms.show<RegisterScreen>([] {}, [&] { ++registered; });
        forms.type("register_username_field", " newbie ");
        forms.type("register_email_field", " New@Example.com ");
        forms.type("register_password_field", "secret-1");
        forms.click("register_submit_button");
        QVERIFY(forms.session().busy());
        // Still zero while the answer is pending, which shows that the click alone does not report
        // a registration.
        QCOMPARE(registered, 0);
        QTRY_VERIFY(!forms.session().busy());
        QTRY_COMPARE(registered, accepted ? 1 : 0);
        const Json body = forms.f.backend.requestsTo("/register/launcherPC").first().json();
        QCOMPARE(QString::fromStdString(body.dump()).contains("new@example.com"), true);
        auto *banner = forms.find<AuthMessageBanner>("register_error_banner");
        QCOMPARE(banner->isVisible(), !accepted);
        if (!accepted) {
            QCOMPARE(banner->message(), QStringLiteral("<b>Taken</b>"));
            // A QLabel left to detect the format itself would take the tags for markup and show a
            // bold word; plain text shows them as characters.
            QCOMPARE(banner->findChild<QLabel *>("auth_message_text")->textFormat(), Qt::PlainText);
        }
    }

    void savedCredentialsFilledOnce_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("fills");
        QTest::newRow("login and password") << "secret-1" << true;
        // Without a password nothing is filled in, not even the login that was saved.
        QTest::newRow("no password") << "" << false;
    }
    void savedCredentialsFilledOnce()
    {
        QFETCH(QString, password);
        QFETCH(bool, fills);
        Forms forms;
        forms.session();
        // The save is awaited before the screen is made, so the data is already stored when the
        // form first appears.
        velmoro::testing::awaitTask(forms.f.credentials->save({.login = "ann", .password = password}));
        forms.show<LoginScreen>([] {});
        auto *screen = static_cast<LoginScreen *>(forms.screen.get());
        // Waiting until loading and the saved-session check are over makes the "no password" row
        // meaningful: a false afterwards is final, not merely early.
        QTRY_VERIFY(forms.session().credentialsLoaded() && !forms.session().checkingSavedSession());
        QTRY_COMPARE(screen->savedCredentialsApplied(), fills);
        QCOMPARE(forms.find<QLineEdit>("login_email_field")->text(), fills ? "ann" : "");
        QCOMPARE(forms.find<QLineEdit>("login_password_field")->text(), fills ? password : "");
        // Typing afterwards survives later redraws.
        forms.type("login_email_field", "bob");
        // Changing the language makes the form redraw. The typed "bob" must survive it, and the
        // Ukrainian placeholder below proves that the redraw took place.
        velmoro::testing::awaitTask(forms.session().updateLanguage("uk"));
        QCOMPARE(forms.find<QLineEdit>("login_email_field")->text(), QStringLiteral("bob"));
        QCOMPARE(forms.find<QLineEdit>("login_email_field")->placeholderText(), AppStrings("uk").loginOrEmail());
    }

    // The messenger window: no callbacks; "Register" pushes the registration
    // page, "Log in" pops it, and a registration pops back to the first page.
    void messengerWindowRoute()
    {
        Forms forms;
        forms.f.backend.route("POST", "/register/launcherPC", accountReply(100));
        // An empty function, not a lambda that does nothing: with no callback to call, the screen
        // opens the registration on its own page stack.
        auto &login = forms.show<LoginScreen>(std::function<void()>{});
        PageRouteStack *routes = login.routes();
        forms.click("login_register_link");
        QCOMPARE(routes->count(), 2);
        QCOMPARE(routes->top()->objectName(), QStringLiteral("register_screen"));
        forms.click("register_back_to_login_link");
        QTRY_COMPARE(routes->count(), 1);
        // The popped page may be destroyed later than the count drops. Waiting for that ensures
        // the lookups after the second opening find the new page's fields and not the old ones.
        QTRY_VERIFY(!forms.screen->findChild<RegisterScreen *>());

        forms.click("login_register_link");
        QCOMPARE(routes->count(), 2);
        forms.type("register_username_field", "newbie");
        forms.type("register_email_field", "new@example.com");
        forms.type("register_password_field", "secret-1");
        forms.click("register_submit_button");
        QTRY_VERIFY(forms.session().isSignedIn());
        // No callback was given for a finished registration either, so the return to the first
        // page comes from the screen's own route.
        QTRY_COMPARE(routes->count(), 1);
        QCOMPARE(routes->top()->objectName(), QStringLiteral("auth_scaffold"));
    }
};

QTEST_MAIN(SignInScreensTest)
#include "test_sign_in_screens.moc"

// The account client against the fake backend: request shapes, local
// checks, refusal tables, failures and the sign-out that cannot hang.
#include "await_task.h"
#include "core/backend/auth_api.h"
#include "core/backend/auth_rules.h"
#include "fake_backend.h"
#include "sample_users.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using namespace velmoro;
using velmoro::testing::awaitTask;
using velmoro::testing::FakeBackend;
using velmoro::testing::FakeReply;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// The account client is driven over real HTTP against a fake backend, and the requests it sends,
// the users it builds and the exceptions it throws are checked. A test usually sets a canned reply
// on a path, builds a client on the backend's base URL, awaits one call, and then reads back what
// the backend recorded. Refusals pass through one helper that turns a thrown exception into an
// optional value. The backend object is shared by the tests, so its recorded requests are cleared
// before each run. The metatype declarations let failure kinds and JSON values travel as columns
// of the data tables.
Q_DECLARE_METATYPE(velmoro::AuthFailureKind)
Q_DECLARE_METATYPE(nlohmann::ordered_json)

namespace {

// Runs the callable and hands back a copy of the AuthException it threw, or nullopt when it
// finished normally. An exception of another type is not caught here and reaches the test
// framework as a failure. Callers check the optional before they read it wherever a missing error
// is a possible outcome.
template <typename F> std::optional<AuthException> authErrorOf(F &&run)
{
    try {
        run();
    } catch (const AuthException &e) {
        return e;
    }
    return std::nullopt;
}

// The token holds '+', '/' and '=' on purpose: in a query string they must be percent-encoded,
// while in a JSON body they must arrive unchanged. The sign-out and email tests compare both
// forms.
LauncherUser player()
{
    return velmoro::testing::sampleUser({.userId = "42", .login = "demo", .accessToken = "tok+en/="});
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one named the same plus _data,
// which fills its table of rows. The backend is started once for the whole class, and each test
// sets the routes it needs.
class AuthApiTest : public QObject {
    Q_OBJECT
    FakeBackend backend;

private slots:
    // The base URL is useful only once the backend is listening. A failed QVERIFY here makes Qt
    // Test skip the test functions instead of letting each one fail on its own connection.
    void initTestCase() { QVERIFY(backend.start()); }
    // Qt Test calls this before each test function and before each data row, so value(0) and the
    // request counts below refer to the current row alone.
    void init() { backend.clearRequests(); }

    void signInSendsBodyAndReadsPlayer()
    {
        // The reply mixes loose types: a numeric user id, "no" and "yes" as flags, padded
        // mixed-case names, and a permissions list with null, an empty string and a number. The
        // checks below show how each is normalised.
        backend.route("POST", "/login/launcherPC", FakeReply::json(Json::parse(R"({
            "type":"success","userId":7,"token":"t-1","isAdmin":"no",
            "rights":{" Games.Moderate ":"yes","chat":false},"permissions":[" Play ",null,"",3]})")));
        AuthApi api(backend.baseUrl());
        // The login is trimmed before sending, but the password is not: four spaces satisfy the
        // four-character minimum and go out as four spaces.
        const LauncherUser user = awaitTask(api.signIn("  demo  ", "    "));
        const auto request = backend.requestsTo("/login/launcherPC").value(0);
        // Raw bytes are compared, so key order, spacing and the two fixed source fields are part
        // of the expected request.
        QCOMPARE(request.body,
                 QByteArray(R"({"login":"demo","password":"    ","source":"launcher_pc","channel":"desktop"})"));
        QCOMPARE(user.userId(), "7");
        QCOMPARE(user.login(), "demo");
        // The reply carries neither a login nor a display name, so both come from the trimmed
        // login that was typed in.
        QCOMPARE(user.displayName(), "demo");
        QVERIFY(!user.email());
        QCOMPARE(user.accessToken(), "t-1");
        // No role is named in the reply and isAdmin is "no", yet the role is not a plain one:
        // games.moderate is the right granted there.
        QCOMPARE(user.role(), "Moderator");
        QCOMPARE(user.isAdmin(), false);
        // " Play " is trimmed and lowercased, null and the empty string are dropped, and the
        // number 3 becomes the text "3".
        QCOMPARE(user.permissions(), QStringList({"play", "3"}));
        // Two entries mean that a right set to false is kept, not filtered out. The names are
        // trimmed and lowercased like the permissions, and the order of the reply is preserved.
        QCOMPARE(user.rights().size(), 2);
        QCOMPARE(user.rights().first(), qMakePair(QString("games.moderate"), true));
        QCOMPARE(user.authenticatedAt().timeSpec(), Qt::UTC);
    }

    void registerSendsNormalisedBody()
    {
        // The reply has no email and a padded role, so the email checked below must come from the
        // call's own argument and the role must be trimmed.
        backend.route("POST", "/register/launcherPC",
                      FakeReply::json({{"type", "success"}, {"userId", "9"}, {"token", "t"}, {"role", " Tester "}}));
        AuthApi api(backend.baseUrl());
        // The argument order is email, language, password, login, which differs from the order of
        // the keys in the body. All four are strings, so a swapped pair would still compile.
        const LauncherUser user = awaitTask(api.registerAccount("  New@Mail.Test ", "uk", "secret1", " newbie "));
        QCOMPARE(
            backend.requestsTo("/register/launcherPC").value(0).body,
            QByteArray(
                R"({"login":"newbie","email":"new@mail.test","password":"secret1","defaultLanguage":"uk",)"
                R"("registrationSource":"launcher_pc","registrationChannel":"desktop","source":"launcher_pc","channel":"desktop"})"));
        QCOMPARE(user.email().value_or(""), "new@mail.test");
        QCOMPARE(user.role(), "Tester");
    }

    void localChecksSendNothing_data()
    {
        // One table serves both calls. Sign-in rows leave the email empty because signIn takes no
        // email.
        QTest::addColumn<bool>("isSignIn");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank login") << true << ""
                                     << "  "
                                     << "pass"
                                     << "Введите логин или email.";
        // Three characters against a sign-in minimum of four. Registration has its own, stricter
        // minimum of six, tested further down.
        QTest::newRow("short password") << true << ""
                                        << "demo"
                                        << "abc"
                                        << "Пароль должен быть не короче 4 символов.";
        QTest::newRow("bad email") << false << "a@b"
                                   << "demo"
                                   << "secret1"
                                   << "Введите корректный email.";
        QTest::newRow("email with space") << false << "a b@c.d"
                                          << "demo"
                                          << "secret1"
                                          << "Введите корректный email.";
        // With its blanks the text is four characters long, but after trimming only two are left,
        // below the minimum of three. The length is therefore measured on the trimmed login.
        QTest::newRow("short login") << false << "a@b.c"
                                     << " ab "
                                     << "secret1"
                                     << "Логин должен быть не короче 3 символов.";
        // Sixteen characters, one over the limit of fifteen.
        QTest::newRow("long login") << false << "a@b.c" << QString(16, 'x') << "secret1"
                                    << "Логин должен быть не длиннее 15 символов.";
        // Four characters are within the length limits, so the inner space is what causes the
        // refusal.
        QTest::newRow("login with space") << false << "a@b.c"
                                          << "ab c"
                                          << "secret1"
                                          << "Логин не должен содержать пробелы.";
        QTest::newRow("short reg password") << false << "a@b.c"
                                            << "demo"
                                            << "12345"
                                            << "Пароль должен быть не короче 6 символов.";
        // Seven characters are long enough, so this row reaches the rule about outer blanks.
        // Registration refuses such a password instead of trimming it.
        QTest::newRow("outer blank") << false << "a@b.c"
                                     << "demo"
                                     << " secret"
                                     << "Пароль не должен начинаться или заканчиваться пробелом.";
    }
    void localChecksSendNothing()
    {
        QFETCH(bool, isSignIn);
        QFETCH(QString, email);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, message);
        AuthApi api(backend.baseUrl());
        const auto error = authErrorOf([&] {
            if (isSignIn)
                awaitTask(api.signIn(login, password));
            else
                awaitTask(api.registerAccount(email, "en", password, login));
        });
        // This check has to come first, because the next two lines dereference the optional.
        QVERIFY(error);
        QCOMPARE(error->kind(), AuthFailureKind::validation);
        QCOMPARE(error->message(), message);
        // init() emptied the list before this row, so a single recorded request would mean the
        // input had left the client before it was checked.
        QVERIFY(backend.requests().isEmpty());
    }

    void refusals_data()
    {
        // The reply is kept as raw JSON text, so a row can choose whether a code is a number or a
        // string. Both spellings must lead to the same refusal.
        QTest::addColumn<bool>("isSignIn");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<AuthFailureKind>("kind");
        QTest::addColumn<QString>("message");
        const auto rejected = AuthFailureKind::authRejected;
        const auto wrong = AuthFailureKind::incorrectPassword;
        // An error without a code counts as a wrong password when signing in.
        QTest::newRow("login error without code")
            << true << QByteArray(R"({"type":"error"})") << wrong << "Неверный пароль.";
        QTest::newRow("login 0 as number")
            << true << QByteArray(R"({"type":"error","error":0})") << rejected << "Такой пользователь не найден.";
        // Codes are matched as text, not by numeric value: "00" differs from "0" and falls through
        // to the wrong-password default.
        QTest::newRow("login 00 is not 0")
            << true << QByteArray(R"({"type":"error","error":"00"})") << wrong << "Неверный пароль.";
        QTest::newRow("login 2") << true << QByteArray(R"({"type":"error","error":"2"})") << rejected
                                 << "Слишком много попыток. Попробуйте авторизоваться позже.";
        QTest::newRow("login two factor")
            << true << QByteArray(R"({"type":"error","error":-220})") << rejected
            << "Для аккаунта включена двухфакторная авторизация. Сейчас лаунчер ее не поддерживает.";
        // The server's text is matched without regard to case and replaced by the launcher's own
        // wording. The kind also changes from authRejected to incorrectPassword.
        QTest::newRow("login message wrong password")
            << true << QByteArray(R"({"type":"error_message","message":"WRONG PASSWORD!"})") << wrong
            << "Неверный пароль.";
        // Here the text sits in the error field instead of message, so that field must be read
        // when message is absent. Ignoring case has to work for Cyrillic letters too.
        QTest::newRow("login russian wrong password")
            << true << QByteArray(R"({"type":"error_message","error":"Неверный ПАРОЛЬ"})") << wrong
            << "Неверный пароль.";
        // The same reply as in the sign-in row above, but registration does not treat it as a
        // wrong password: the server's text is passed on as it is.
        QTest::newRow("register keeps message")
            << false << QByteArray(R"({"type":"error_message","message":"WRONG PASSWORD!"})") << rejected
            << "WRONG PASSWORD!";
        QTest::newRow("captcha") << false << QByteArray(R"({"type":"error_message","message":"Google check"})")
                                 << rejected << "Необходимо пройти captcha. Откройте velmoro.net и повторите попытку.";
        QTest::newRow("message missing") << true << QByteArray(R"({"type":"error_message"})") << rejected
                                         << "Ошибка авторизации.";
        // Code 0 depends on the call: at sign-in it means that no such user exists, at
        // registration that the login is already taken.
        QTest::newRow("register taken") << false << QByteArray(R"({"type":"error","error":"0"})") << rejected
                                        << "Игрок с таким логином уже зарегистрирован, измените его.";
        // The wait is rounded up to whole seconds: 4001 ms is 4.001 s and is shown as 5, so the
        // player is not told to retry too early.
        QTest::newRow("register retry 4001")
            << false << QByteArray(R"({"type":"error","error":-10,"time_ms":4001})") << rejected
            << "Слишком много попыток регистрации. Попробуйте через 5 сек.";
        QTest::newRow("register retry 1") << false << QByteArray(R"({"type":"error","error":"-10","time_ms":"1"})")
                                          << rejected << "Слишком много попыток регистрации. Попробуйте через 1 сек.";
        // Waits far beyond a day read as "later", never as a count of centuries.
        for (const char *huge : {"1e23", "\"1e300\"", "9.3e21"})
            QTest::newRow(qPrintable(QStringLiteral("register retry %1").arg(huge)))
                << false << QByteArray(R"({"type":"error","error":-10,"time_ms":)") + huge + "}" << rejected
                << "Слишком много попыток регистрации. Попробуйте позже.";
        // Text that is not a number gives no usable wait, so the message without a count is used.
        QTest::newRow("register retry none") << false << QByteArray(R"({"type":"error","error":-10,"time_ms":"soon"})")
                                             << rejected << "Слишком много попыток регистрации. Попробуйте позже.";
        // An unknown type together with an unknown code still ends in a refusal with a general
        // text.
        QTest::newRow("register unknown") << false << QByteArray(R"({"type":"nope","error":77})") << rejected
                                          << "Регистрация не выполнена. Проверьте поля и попробуйте еще раз.";
    }
    void refusals()
    {
        QFETCH(bool, isSignIn);
        QFETCH(QByteArray, reply);
        QFETCH(AuthFailureKind, kind);
        QFETCH(QString, message);
        // The reply is put on the path the current row will call. Json::parse throws on malformed
        // text, so the rows must hold valid JSON.
        backend.route("POST", isSignIn ? "/login/launcherPC" : "/register/launcherPC",
                      FakeReply::json(Json::parse(reply)));
        AuthApi api(backend.baseUrl());
        const auto error = authErrorOf([&] {
            // These inputs pass the local checks, so the error can come only from the reply.
            if (isSignIn)
                awaitTask(api.signIn("demo", "password"));
            else
                awaitTask(api.registerAccount("a@b.c", "en", "secret1", "demo"));
        });
        QVERIFY(error);
        QCOMPARE(error->kind(), kind);
        QCOMPARE(error->message(), message);
    }

    // The retry text's edges: rounding up, the one-day limit, and values no
    // count of seconds holds (compared before any conversion, so UBSan stays quiet).
    void retryTextEdges_data()
    {
        // The column holds a JSON value, not text, which keeps the difference between the number
        // 1000 and the string "1000".
        QTest::addColumn<Json>("timeMs");
        QTest::addColumn<QString>("seconds"); // empty: the "later" text
        QTest::newRow("zero") << Json(0) << QString();
        QTest::newRow("negative") << Json(-5000) << QString();
        // 0.25 ms is far below a second but above zero, so rounding up gives 1.
        QTest::newRow("fraction of a ms") << Json(0.25) << "1";
        // Numeric text is accepted with its fraction: 1000.5 ms is 1.0005 s, which rounds up to 2.
        QTest::newRow("fractional text") << Json("1000.5") << "2";
        // The limit is inclusive: 86400000 ms is exactly 86400 s and still shows a count, while
        // one millisecond more gives the "later" text.
        QTest::newRow("exactly a day") << Json(86400000) << "86400";
        QTest::newRow("a day and a ms") << Json(86400001) << QString();
        QTest::newRow("a day and a second") << Json(86401000) << QString();
        QTest::newRow("1e23") << Json(1e23) << QString();
        QTest::newRow("beyond 64 bits as text") << Json("9.3e21") << QString();
        QTest::newRow("inf") << Json("inf") << QString();
        QTest::newRow("-inf") << Json("-inf") << QString();
        // NaN fails every ordered comparison, so a test for only "too small" or "too large" would
        // let it through. It must end in the "later" text as well.
        QTest::newRow("nan") << Json("nan") << QString();
    }
    void retryTextEdges()
    {
        QFETCH(Json, timeMs);
        QFETCH(QString, seconds);
        // The rule is called directly, without a request, so the JSON value reaches it with the
        // type the row gave it.
        const QString text = auth_rules::retryLaterMessage(Json{{"error", -10}, {"time_ms", timeMs}});
        QCOMPARE(text,
                 seconds.isEmpty()
                     ? QStringLiteral("Слишком много попыток регистрации. Попробуйте позже.")
                     : QStringLiteral("Слишком много попыток регистрации. Попробуйте через %1 сек.").arg(seconds));
    }

    void requestFailuresAreServiceUnavailable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The body claims success, so this row shows that the HTTP status decides before the body
        // is looked at.
        QTest::newRow("500") << 500 << QByteArray(R"({"type":"success"})");
        QTest::newRow("not json") << 200 << QByteArray("<html>");
        // Valid JSON, but a reply has to be an object.
        QTest::newRow("array") << 200 << QByteArray("[]");
        QTest::newRow("success without token") << 200 << QByteArray(R"({"type":"success","userId":"1"})");
        // Status 0 is this table's own marker for "nobody listens", not an HTTP status.
        QTest::newRow("refused connection") << 0 << QByteArray();
    }
    void requestFailuresAreServiceUnavailable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        backend.route("POST", "/login/launcherPC", FakeReply::text(body, status, "application/json"));
        QUrl base = backend.baseUrl();
        QTcpServer closed;
        if (status == 0) {
            // Listening for a moment makes the system pick a free port. Once the socket is closed
            // nothing answers there, so the connection is refused at once and the test needs no
            // timeout.
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            base.setPort(closed.serverPort());
            closed.close();
        }
        AuthApi api(base);
        const auto error = authErrorOf([&] { awaitTask(api.signIn("demo", "password")); });
        QVERIFY(error);
        QCOMPARE(error->kind(), AuthFailureKind::serviceUnavailable);
        // Only the start and the end of the text are compared, so the support address between them
        // can follow the configured base URL.
        QVERIFY(error->message().startsWith("У нас технические проблемы. Пожалуйста, обратитесь в поддержку: "));
        QVERIFY(error->message().endsWith("/support"));
    }

    void tokenCheck()
    {
        backend.route("GET", "/loginToken", FakeReply::json({{"type", "success"}, {"login", ""}, {"isAdmin", true}}));
        AuthApi api(backend.baseUrl());
        // The user id and token are trimmed before they are sent. The saved email survives because
        // the reply has none, but the saved login is not used when the reply's login is empty.
        const LauncherUser user = awaitTask(
            api.validateToken({.userId = " 42 ", .accessToken = " a+b ", .login = "saved", .email = "e@x.y"}));
        const auto request = backend.requestsTo("/loginToken").value(0);
        // '+' must become %2B, since a bare plus in a query is commonly read as a space and the
        // token would then no longer match.
        QCOMPARE(request.rawQuery, QByteArray("userId=42&token=a%2Bb"));
        QCOMPARE(user.login(), "42"); // empty login in the reply: the user id
        QCOMPARE(user.displayName(), "42");
        QCOMPARE(user.accessToken(), "a+b");
        QCOMPARE(user.email().value_or(""), "e@x.y");
        QCOMPARE(user.role(), "Admin");
    }

    void tokenCheckRefusals_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<int>("status");
        QTest::addColumn<AuthFailureKind>("kind");
        QTest::newRow("blank token") << "  " << 200 << AuthFailureKind::invalidSession;
        QTest::newRow("refused") << "t" << 200 << AuthFailureKind::invalidSession;
        // The body is the same refusal as in the row above, but a 503 must not be reported as an
        // expired session: the saved token may still be good.
        QTest::newRow("service down") << "t" << 503 << AuthFailureKind::serviceUnavailable;
    }
    void tokenCheckRefusals()
    {
        QFETCH(QString, token);
        QFETCH(int, status);
        QFETCH(AuthFailureKind, kind);
        // The reply speaks of a captcha, yet the player should read that the session has expired.
        // The server's text is not passed on for a token check.
        backend.route("GET", "/loginToken",
                      FakeReply::json({{"type", "error_message"}, {"message", "captcha"}}, status));
        AuthApi api(backend.baseUrl());
        const auto error = authErrorOf([&] { awaitTask(api.validateToken({.userId = "1", .accessToken = token})); });
        QVERIFY(error);
        QCOMPARE(error->kind(), kind);
        if (kind == AuthFailureKind::invalidSession)
            QCOMPARE(error->message(), "Сессия устарела. Войдите в аккаунт заново.");
    }

    void signOutCannotHang()
    {
        // The padding makes the body much longer than the three bytes sent before the stall, so
        // the client is left waiting in the middle of a reply.
        FakeReply stalled = FakeReply::json({{"type", "success"}, {"pad", std::string(100, 'x')}});
        stalled.stallAfterBodyBytes = 3;
        backend.route("GET", "/logout", stalled);
        AuthApi api(backend.baseUrl(), 300ms);
        QElapsedTimer clock;
        clock.start();
        // Returning normally is part of the check: the timeout must not surface as an exception,
        // because that would fail the test here.
        awaitTask(api.signOut(player()));
        QVERIFY(clock.elapsed() < 10000); // bounded by its 300 ms, not hung
        const auto request = backend.requestsTo("/logout").value(0);
        // The sample token's '+', '/' and '=' appear as %2B, %2F and %3D.
        QCOMPARE(request.rawQuery, QByteArray("userId=42&access_token=tok%2Ben%2F%3D"));
        QVERIFY(request.header("user-agent") != "VelmoroLauncher/1.0");
        awaitTask(api.signOut(std::nullopt)); // nobody signed in: just returns
        // The count is still one, so signing out with no user sent no request.
        QCOMPARE(backend.requestsTo("/logout").size(), 1);
    }

    void emailBindingAndPassword()
    {
        // Flags are read loosely here too: "YES" and 1 count as true, and the absent
        // emailChangeUsed counts as false.
        backend.route(
            "GET", "/email/bind/check",
            FakeReply::json(
                {{"type", "success"}, {"email", "a@b.c"}, {"isConfirmedEmail", "YES"}, {"pendingEmailChange", 1}}));
        backend.route("POST", "/email/bind/send", FakeReply::json({{"type", "error"}, {"error", 7}}));
        backend.route("POST", "/changePassword", FakeReply::json({{"type", "error"}, {"error", "2"}}));
        AuthApi api(backend.baseUrl());
        const auto binding = awaitTask(api.fetchEmailBinding(player()));
        QCOMPARE(binding.email(), "a@b.c");
        QVERIFY(binding.isConfirmedEmail());
        QVERIFY(!binding.emailChangeUsed());
        QVERIFY(binding.pendingEmailChange());

        auto error = authErrorOf([&] { awaitTask(api.sendEmailBinding(" New@B.C ", player())); });
        QCOMPARE(error->message(), "Вы уже изменяли почту один раз. Повторная смена запрещена.");
        // In a JSON body the token stays as it is, without percent-encoding, while the new address
        // is trimmed and lowercased.
        QCOMPARE(backend.requestsTo("/email/bind/send").value(0).body,
                 QByteArray(R"({"userId":"42","accessToken":"tok+en/=","newEmail":"new@b.c"})"));

        // The new password comes first and the old one second. Code 2 means a wrong old password
        // here, whereas at sign-in it means too many attempts.
        error = authErrorOf([&] { awaitTask(api.changePassword("newpass1", "old", player())); });
        QCOMPARE(error->kind(), AuthFailureKind::authRejected);
        QCOMPARE(error->message(), "Старый пароль неправильный.");
        // The kind is validation, which sets this local refusal apart from the authRejected one
        // that the server caused just above.
        error = authErrorOf([&] { awaitTask(api.changePassword("12345", "old", player())); });
        QCOMPARE(error->kind(), AuthFailureKind::validation);
        QCOMPARE(error->message(), "Новый пароль должен быть длиннее 6 символов.");
        error = authErrorOf([&] { awaitTask(api.changePassword("newpass1", "", player())); });
        QCOMPARE(error->message(), "Введите старый пароль.");
    }
};

// Supplies a main() with a QCoreApplication and no GUI, enough for the event loop that networking
// needs. The moc file is included below because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(AuthApiTest)
#include "test_auth_api.moc"

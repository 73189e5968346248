// Demo account service: sign-in, registration, the saved-session check,
// sign-out, the e-mail binding and the password change, over a small set of
// accounts kept in memory. Seeded accounts:
//   "demo"   / "velmoro-demo"   (moderator, so the review queue is usable)
//   "player" / "player-demo"
#include "demo_registry.h"

#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <memory>

namespace velmoro::demo {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeReply;
using testing::FakeRequest;

// Accounts are built by position, so the order of the fields matters. registerAccount() passes a
// sixth value, which sets confirmedEmail to false; the seeded "demo" entry stops at the role and
// keeps the default, true.
struct Account {
    QString userId;
    QString login;
    QString email;
    QString password;
    QString role;
    bool confirmedEmail = true;
    // Set by bindSend() and not reset in this service, so an account gets one e-mail change for as
    // long as the state lives.
    bool emailChangeUsed = false;
    bool pendingEmailChange = false;
};

// One account can hold several tokens at once, since each sign-in adds a new entry and leaves the
// earlier ones alone.
struct AccountsState {
    QList<Account> accounts;
    QHash<QString, QString> tokens; // token -> user id
    // Starts above the seeded ids 1001 and 1002, so a registered account cannot collide with them.
    int nextUserId = 1101;
};

// The JSON library expects UTF-8 in its strings, which is what toStdString() produces.
std::string text(const QString &value)
{
    return value.toStdString();
}

// Reads a field as text whatever its type. A missing or null field gives an empty string, and a
// value that is no string gives its JSON form, so 42 becomes "42". A body that is no object ends
// up like a missing field, because find() then returns end().
QString bodyText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return {};
    return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
}

// The codes have no common meaning; each endpoint numbers its own refusals. Code 1 is a wrong
// password in signIn(), a too short one in registerAccount() and an unknown session in the token
// checks.
Json refusal(const Json &code)
{
    return Json{{"type", "error"}, {"error", code}};
}

Json success()
{
    return Json{{"type", "success"}};
}

// Gives the first match in list order, or null. The pointer leads into state.accounts, so changes
// through it are kept, but appending an account may move the list and leave it dangling.
Account *findBy(AccountsState &state, const std::function<bool(const Account &)> &match)
{
    for (Account &account : state.accounts)
        if (match(account))
            return &account;
    return nullptr;
}

// The token must belong to the user id that came with it. An unknown token looks up as an empty
// string, which would equal an empty user id, hence the second test.
Account *byToken(AccountsState &state, const QString &userId, const QString &token)
{
    if (state.tokens.value(token) != userId || userId.isEmpty())
        return nullptr;
    return findBy(state, [&](const Account &a) { return a.userId == userId; });
}

bool validEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    return pattern.match(email).hasMatch();
}

// Shared by the saved-session check and by sessionReply(), which adds the token, so both describe
// an account in the same way. Permissions and rights both follow from the role.
Json accountReply(const Account &account)
{
    Json reply = success();
    reply["userId"] = text(account.userId);
    reply["login"] = text(account.login);
    reply["role"] = text(account.role);
    reply["isAdmin"] = false;
    reply["permissions"] = account.role == QLatin1String("Moderator") ? Json::array({"games.moderate"}) : Json::array();
    reply["rights"] = Json{{"moderation", account.role == QLatin1String("Moderator")}};
    return reply;
}

// A new session; the token holds "+" and "/" so encodings are exercised.
Json sessionReply(AccountsState &state, const Account &account)
{
    const QString token = QString::number(QRandomGenerator::global()->generate64(), 16) + QStringLiteral("+demo/")
                          + QString::number(QRandomGenerator::global()->generate(), 16);
    // The token is recorded twice: here for the account endpoints, and in demo_sessions for other
    // pages such as the character page. Sign-out has to remove both entries.
    state.tokens.insert(token, account.userId);
    demo_sessions::remember(token, {account.userId, account.login, account.role == QLatin1String("Moderator")});
    Json reply = accountReply(account);
    reply["token"] = text(token);
    return reply;
}

// The account a sign-in names, by login or e-mail in any case.
Account *byLogin(AccountsState &state, const QString &loginOrEmail)
{
    const QString login = loginOrEmail.trimmed();
    return findBy(state, [&](const Account &a) {
        return a.login.compare(login, Qt::CaseInsensitive) == 0 || a.email.compare(login, Qt::CaseInsensitive) == 0;
    });
}

FakeReply signIn(AccountsState &state, const Json &body)
{
    Account *account = byLogin(state, bodyText(body, "login"));
    if (!account)
        return FakeReply::json(refusal(0));
    // Compared exactly as sent, with case and spaces, unlike the login.
    if (account->password != bodyText(body, "password"))
        return FakeReply::json(refusal(1));
    return FakeReply::json(sessionReply(state, *account));
}

FakeReply registerAccount(AccountsState &state, const Json &body)
{
    const QString login = bodyText(body, "login").trimmed();
    // Addresses are stored in lower case, so the plain comparisons here and in bindSend() are
    // enough to find a duplicate.
    const QString email = bodyText(body, "email").trimmed().toLower();
    const QString password = bodyText(body, "password");
    // The checks run in a fixed order and the first that fails picks the code: a login that is
    // taken answers 0 even if the password is too short as well.
    if (findBy(state, [&](const Account &a) { return a.login.compare(login, Qt::CaseInsensitive) == 0; }))
        return FakeReply::json(refusal(0));
    // 15 characters are still accepted, 16 are not.
    if (login.size() > 15)
        return FakeReply::json(refusal(5));
    if (!validEmail(email))
        return FakeReply::json(refusal(6));
    if (findBy(state, [&](const Account &a) { return a.email == email; }))
        return FakeReply::json(refusal(4));
    if (password.size() < 6)
        return FakeReply::json(refusal(1));
    Account account{QString::number(state.nextUserId++), login, email, password, QStringLiteral("Player"), false};
    state.accounts.append(account);
    // Registration also signs the player in, so the reply already holds a token.
    return FakeReply::json(sessionReply(state, account));
}

FakeReply tokenCheck(AccountsState &state, const FakeRequest &request)
{
    // The token's parameter is called "token" here, "accessToken" for the e-mail and password
    // requests, and "access_token" at sign-out.
    const Account *account =
        byToken(state, request.queryValue(QStringLiteral("userId")), request.queryValue(QStringLiteral("token")));
    if (!account)
        return FakeReply::json(refusal(1));
    return FakeReply::json(accountReply(*account));
}

FakeReply bindCheck(AccountsState &state, const FakeRequest &request)
{
    const Account *account =
        byToken(state, request.queryValue(QStringLiteral("userId")), request.queryValue(QStringLiteral("accessToken")));
    if (!account)
        return FakeReply::json(refusal(1));
    Json reply = success();
    reply["email"] = text(account->email);
    reply["isConfirmedEmail"] = account->confirmedEmail;
    reply["emailChangeUsed"] = account->emailChangeUsed;
    reply["pendingEmailChange"] = account->pendingEmailChange;
    return FakeReply::json(reply);
}

FakeReply bindSend(AccountsState &state, const Json &body)
{
    Account *account = byToken(state, bodyText(body, "userId"), bodyText(body, "accessToken"));
    if (!account)
        return FakeReply::json(refusal(1));
    const QString email = bodyText(body, "newEmail").trimmed().toLower();
    if (!validEmail(email))
        return FakeReply::json(refusal(5));
    // Has to come before the search for a taken address, which would otherwise find the account
    // itself and answer 4 in place of 6.
    if (email == account->email)
        return FakeReply::json(refusal(6));
    if (account->emailChangeUsed)
        return FakeReply::json(refusal(7));
    if (findBy(state, [&](const Account &a) { return a.email == email; }))
        return FakeReply::json(refusal(4));
    // Confirmation from both addresses is asked for only when the current one was confirmed.
    const bool both = account->confirmedEmail;
    // The new address replaces the old one at once, so the next sign-in by e-mail already needs
    // it; the pending flag is only reported by bindCheck().
    account->email = email;
    account->emailChangeUsed = true;
    account->pendingEmailChange = true;
    Json reply = success();
    reply["requiresOldAndNewConfirmation"] = both;
    return FakeReply::json(reply);
}

FakeReply changePassword(AccountsState &state, const Json &body)
{
    Account *account = byToken(state, bodyText(body, "userId"), bodyText(body, "accessToken"));
    if (!account)
        return FakeReply::json(refusal(1));
    if (bodyText(body, "oldPassword") != account->password)
        return FakeReply::json(refusal(2));
    const QString next = bodyText(body, "newPassword");
    if (next.size() < 6)
        return FakeReply::json(refusal(3));
    account->password = next;
    return FakeReply::json(success());
}

// The one account service of the program, for the pages that sign in on their own.
std::weak_ptr<AccountsState> &accountsOfTheProgram()
{
    // Weak, so this does not keep the accounts alive: the route handlers own them, and once the
    // last handler is gone lock() returns null.
    static std::weak_ptr<AccountsState> accounts;
    return accounts;
}

void registerAccounts(testing::FakeBackend &backend, const DemoContext &)
{
    // Each handler below captures a copy of this pointer, so they all work on the same accounts
    // and the state lives as long as any of them.
    auto state = std::make_shared<AccountsState>();
    accountsOfTheProgram() = state;
    state->accounts = {
        {QStringLiteral("1001"), QStringLiteral("demo"), QStringLiteral("demo@velmoro.test"),
         QStringLiteral("velmoro-demo"), QStringLiteral("Moderator")},
        {QStringLiteral("1002"), QStringLiteral("player"), QStringLiteral("player@velmoro.test"),
         QStringLiteral("player-demo"), QStringLiteral("Player"), false},
    };
    backend.route("POST", "/login/launcherPC", [state](const FakeRequest &r) { return signIn(*state, r.json()); });
    backend.route("POST", "/register/launcherPC",
                  [state](const FakeRequest &r) { return registerAccount(*state, r.json()); });
    backend.route("GET", "/loginToken", [state](const FakeRequest &r) { return tokenCheck(*state, r); });
    backend.route("GET", "/logout", [state](const FakeRequest &r) {
        // Ends this one session only; other tokens of the same account stay valid. An unknown
        // token is answered with success too.
        state->tokens.remove(r.queryValue(QStringLiteral("access_token")));
        demo_sessions::forget(r.queryValue(QStringLiteral("access_token")));
        return FakeReply::json(success());
    });
    backend.route("GET", "/email/bind/check", [state](const FakeRequest &r) { return bindCheck(*state, r); });
    backend.route("POST", "/email/bind/send", [state](const FakeRequest &r) { return bindSend(*state, r.json()); });
    backend.route("POST", "/changePassword",
                  [state](const FakeRequest &r) { return changePassword(*state, r.json()); });
}

// Constructed during static initialisation, which hands registerAccounts over under this name
// without a call elsewhere in the file.
const DemoModuleRegistration registration("accounts", registerAccounts);

} // namespace

// Gives nothing when no account service is alive, the login is blank or unknown, or the password
// differs; the caller cannot tell these cases apart.
std::optional<QString> demo_accounts::userIdForPassword(const QString &login, const QString &password)
{
    // Holding the shared pointer for the whole call keeps the account found below from being freed
    // while it is read.
    const std::shared_ptr<AccountsState> state = accountsOfTheProgram().lock();
    const Account *account = state && !login.trimmed().isEmpty() ? byLogin(*state, login) : nullptr;
    if (!account || account->password != password)
        return std::nullopt;
    return account->userId;
}
} // namespace velmoro::demo

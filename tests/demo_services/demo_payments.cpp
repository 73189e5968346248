// Demo payments service: a wallet per account (1250 Ormels to start), four
// top-up packages, and a stand-in checkout page at the web site's /balance
// address. The launcher opens that page in the browser without the player's
// session, so the page signs in on its own, as the web site does, and credits
// the chosen package to the account that signed in there.
#include "demo_registry.h"

#include <QHash>
#include <QUrlQuery>

#include <memory>

namespace velmoro::demo {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeReply;
using testing::FakeRequest;

// The id travels through the package list, the page address and the form, and is put into HTML as
// it stands, so keep it to plain characters. The price goes out unchanged as realMoneyAmount.
struct Package {
    const char *id;
    const char *title;
    qint64 amount;
    qint64 priceMinor;
};

// The launcher receives the packages in this order. A package without a title needs an empty
// string, not a null pointer, because packageList reads its first character.
const Package packages[] = {
    {"ormels-100", "Starter pouch", 100, 99},
    {"ormels-500", "Adventurer chest", 500, 449},
    {"ormels-1200", "Explorer vault", 1200, 999},
    {"ormels-2500", "", 2500, 1999}, // no title: the launcher names it by amount
};

// An account without an entry has the starting balance; entries appear with the first purchase and
// live in memory only.
struct PaymentsState {
    QHash<QString, qint64> balances; // user id -> Ormels
};

constexpr qint64 kStartingBalance = 1250;

// Reads a field as trimmed text whatever its JSON type: the number 42 gives "42", and a missing or
// null field gives an empty string.
QString bodyText(const Json &body, const char *key)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return {};
    return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump()).trimmed();
}

FakeReply balance(PaymentsState &state, const FakeRequest &request)
{
    // The launcher sends this body as ISO-8859-1 text; its ids are ASCII.
    const Json body = Json::parse(request.body.constBegin(), request.body.constEnd(), nullptr, false);
    // Parsing is told not to throw, so a malformed body arrives as a discarded value, fails
    // is_object and ends as "unauthorized", like a wrong token.
    const auto caller = body.is_object()
                            ? demo_sessions::callerFor(bodyText(body, "userId"), bodyText(body, "accessToken"))
                            : std::nullopt;
    if (!caller)
        return FakeReply::json(Json{{"type", "error"}, {"error", "unauthorized"}});
    // value() does not insert, so looking at a wallet leaves the table unchanged.
    const qint64 amount = state.balances.value(caller->userId, kStartingBalance);
    return FakeReply::json(Json{{"type", "success"}, {"balance", amount}, {"currency", "ORMELS"}});
}

FakeReply packageList()
{
    Json items = Json::array();
    for (const Package &package : packages) {
        Json item{{"id", package.id},
                  {"ormelsAmount", package.amount},
                  {"realMoneyAmount", package.priceMinor},
                  {"realMoneyCurrency", "USD"},
                  {"available", true}};
        // Tests for an empty title, in which case the key is left out altogether: ormels-2500 is
        // sent without one.
        if (*package.title)
            item["title"] = package.title;
        items.push_back(item);
    }
    return FakeReply::json(Json{{"type", "success"}, {"items", items}});
}

// Exact, case-sensitive match. The pointer leads into the static table, so it stays valid; an
// unknown or empty id gives null, which callers must check.
const Package *findPackage(const QString &id)
{
    for (const Package &package : packages)
        if (id == QLatin1String(package.id))
            return &package;
    return nullptr;
}

// The content is inserted as markup without escaping, so pass fixed text, numbers and table
// values, not text taken from a request.
QByteArray checkoutHtml(const QByteArray &content)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>Velmoro demo checkout</title></head>"
           "<body><h1>Velmoro demo checkout</h1>"
           + content + "</body></html>";
}

// The sign-in form of the checkout for one package, with a note above it.
QByteArray checkoutForm(const Package &package, const QByteArray &note)
{
    // The hidden packageId carries the choice from the page to the POST, since the server
    // remembers nothing in between. The action is an absolute path, so the form also works from
    // the language-prefixed pages.
    return checkoutHtml("<p>" + note
                        + "</p><form method=\"post\" action=\"/balance/checkout\">"
                          "<input type=\"hidden\" name=\"packageId\" value=\""
                        + QByteArray(package.id)
                        + "\">"
                          "<p><label>Login <input name=\"login\" autocomplete=\"username\"></label></p>"
                          "<p><label>Password <input name=\"password\" type=\"password\"></label></p>"
                          "<p><button type=\"submit\">Buy "
                        + QByteArray::number(package.amount) + " Ormels</button></p></form>");
}

FakeReply checkoutPage(const FakeRequest &request)
{
    const Package *package =
        findPackage(QUrlQuery(QString::fromUtf8(request.rawQuery)).queryItemValue(QStringLiteral("packageId")));
    if (!package)
        return FakeReply::text(checkoutHtml("<p>Choose a package in the launcher.</p>"), 200,
                               "text/html; charset=utf-8");
    return FakeReply::text(checkoutForm(*package, "Sign in with the Velmoro account to top up."), 200,
                           "text/html; charset=utf-8");
}

// Nothing is credited until both the package and the password have been checked. A failed sign-in
// shows the form again for the same package, so the player can simply retry.
FakeReply checkout(PaymentsState &state, const FakeRequest &request)
{
    // A browser form: "+" is a space.
    QByteArray body = request.body;
    // This must come before percent-decoding, or a real plus sign would be lost: "a%2Bb+c" becomes
    // "a%2Bb c" here and "a+b c" once decoded.
    body.replace('+', ' ');
    const QUrlQuery form(QString::fromUtf8(body));
    const auto field = [&](const char *name) { return form.queryItemValue(QLatin1String(name), QUrl::FullyDecoded); };
    const Package *package = findPackage(field("packageId"));
    if (!package)
        return FakeReply::text(checkoutHtml("<p>Choose a package in the launcher.</p>"), 200,
                               "text/html; charset=utf-8");
    const std::optional<QString> userId = demo_accounts::userIdForPassword(field("login"), field("password"));
    if (!userId)
        return FakeReply::text(checkoutForm(*package, "The login or the password is wrong. Try again."), 200,
                               "text/html; charset=utf-8");
    // The default makes a first purchase start from 1250, so 500 Ormels give 1750. The right side
    // is evaluated first, before [] can insert a zero entry that value() would then find.
    state.balances[*userId] = state.balances.value(*userId, kStartingBalance) + package->amount;
    return FakeReply::text(checkoutHtml("<p>Demo purchase done: " + QByteArray::number(package->amount)
                                        + " Ormels were added. Return to the launcher and refresh the wallet.</p>"),
                           200, "text/html; charset=utf-8");
}

void registerPayments(testing::FakeBackend &backend, const DemoContext &)
{
    // Both lambdas hold this one state, which keeps it alive as long as the routes and lets the
    // next balance request see a finished checkout.
    auto state = std::make_shared<PaymentsState>();
    backend.route("POST", "/balance", [state](const FakeRequest &r) { return balance(*state, r); });
    backend.route("GET", "/topup/packages", [](const FakeRequest &) { return packageList(); });
    // Same path as the wallet query above, told apart by the method: POST returns the balance as
    // JSON, GET shows the page.
    backend.route("GET", "/balance", checkoutPage);
    for (const char *language : {"ua", "ru", "kk", "pl", "fr", "de", "es", "tr", "pt", "sl", "sk", "cs", "et"})
        backend.route("GET", QByteArray("/") + language + "/balance", checkoutPage);
    backend.route("POST", "/balance/checkout", [state](const FakeRequest &r) { return checkout(*state, r); });
}

const DemoModuleRegistration registration("payments", registerPayments);

} // namespace
} // namespace velmoro::demo

// Demo payments service: a wallet per player (1250 Ormels to start), four
// top-up packages, and a stand-in checkout page at the web site's /balance
// address that credits the chosen package to the last wallet asked for.
#include "demo_registry.h"

#include <QHash>
#include <QUrlQuery>

#include <memory>

namespace velmoro::demo {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeReply;
using testing::FakeRequest;

struct Package {
    const char *id;
    const char *title;
    qint64 amount;
    qint64 priceMinor;
};

const Package packages[] = {
    {"ormels-100", "Starter pouch", 100, 99},
    {"ormels-500", "Adventurer chest", 500, 449},
    {"ormels-1200", "Explorer vault", 1200, 999},
    {"ormels-2500", "", 2500, 1999}, // no title: the launcher names it by amount
};

struct PaymentsState {
    QHash<QString, qint64> balances; // user id -> Ormels
    QString lastUserId;
};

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
    const QString userId = body.is_object() ? bodyText(body, "userId") : QString();
    if (userId.isEmpty() || bodyText(body, "accessToken").isEmpty())
        return FakeReply::json(Json{{"type", "error"}, {"error", "unauthorized"}});
    state.lastUserId = userId;
    const qint64 amount = state.balances.value(userId, 1250);
    state.balances.insert(userId, amount);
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
        if (*package.title)
            item["title"] = package.title;
        items.push_back(item);
    }
    return FakeReply::json(Json{{"type", "success"}, {"items", items}});
}

FakeReply checkoutPage(PaymentsState &state, const FakeRequest &request)
{
    const QString packageId =
        QUrlQuery(QString::fromUtf8(request.rawQuery)).queryItemValue(QStringLiteral("packageId"));
    QByteArray message = "Choose a package in the launcher.";
    for (const Package &package : packages) {
        if (packageId == QLatin1String(package.id) && !state.lastUserId.isEmpty()) {
            state.balances[state.lastUserId] = state.balances.value(state.lastUserId, 1250) + package.amount;
            message = "Demo purchase done: " + QByteArray::number(package.amount)
                      + " Ormels were added. Return to the launcher and refresh the wallet.";
        }
    }
    return FakeReply::text(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>Velmoro demo checkout</title></head>"
        "<body><h1>Velmoro demo checkout</h1><p>"
            + message + "</p></body></html>",
        200, "text/html; charset=utf-8");
}

void registerPayments(testing::FakeBackend &backend, const DemoContext &)
{
    auto state = std::make_shared<PaymentsState>();
    backend.route("POST", "/balance", [state](const FakeRequest &r) { return balance(*state, r); });
    backend.route("GET", "/topup/packages", [](const FakeRequest &) { return packageList(); });
    backend.route("GET", "/balance", [state](const FakeRequest &r) { return checkoutPage(*state, r); });
    for (const char *path : {"/ua/balance", "/ru/balance", "/pl/balance", "/de/balance", "/fr/balance", "/es/balance"})
        backend.route("GET", path, [state](const FakeRequest &r) { return checkoutPage(*state, r); });
}

const DemoModuleRegistration registration("payments", registerPayments);

} // namespace
} // namespace velmoro::demo

/*
 * Fetches a user's wallet balance and the top-up packages from the payments service. A public
 * fetch sends its request through `_postJson` or `_getJson`, `_decode` reduces the HTTP reply to a
 * JSON object, and `_balanceFrom` or `_packagesFrom` checks the reply's own "type" before building
 * values. Failures leave as `PaymentsApiException`: network for transport errors, server for a bad
 * status, invalid JSON, a refusal or a balance that is not whole. An unusable package is merely
 * left out of the list.
 */
#include "core/backend/payments_api.h"

#include "core/backend/backend_config.h"
#include "core/utils/lenient_json.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace velmoro {

using Json = nlohmann::ordered_json;

namespace {

const QString balancePath = QStringLiteral("/balance");
const QString packagesPath = QStringLiteral("/topup/packages");

// An accepted HTTP status is not enough: a reply without "type" counts as refused, like one with
// any other type.
bool isPaymentSuccess(const Json &reply)
{
    return lenient::textForm(lenient::present(reply, "type")) == QStringLiteral("success");
}

QString serverError(const Json &reply)
{
    if (auto error = lenient::readText(lenient::present(reply, "error")))
        return *error;
    return lenient::readText(lenient::present(reply, "message")).value_or(QStringLiteral("unknown"));
}

// Every transport failure, at any step, is a network failure.
[[noreturn]] void throwNetwork(const TransportError &error)
{
    throw PaymentsApiException(error.message(), PaymentsFailure::network);
}

std::optional<QString> firstText(const Json &entry, std::initializer_list<const char *> keys)
{
    return lenient::readText(lenient::firstPresent(entry, keys));
}

// Gives nothing unless the entry has an id, a whole amount of at least 1 and a whole price.
std::optional<LauncherTopUpPackage> packageFrom(const Json &entry)
{
    const QString id = lenient::readText(lenient::present(entry, "id")).value_or(QString());
    const auto amount =
        PaymentsApi::parseWholeOrmels(lenient::firstPresent(entry, {"ormelsAmount", "amount", "ormels"}));
    // The price goes unscaled into `priceMinor`, so it must arrive whole: 499 is kept, while 4.99
    // reads as nothing and drops the package.
    const auto price = PaymentsApi::parseWholeOrmels(lenient::firstPresent(entry, {"realMoneyAmount", "price"}));
    const auto available = entry.find("available");
    // Only a boolean false withdraws a package; a missing "available" or one of another type
    // leaves it listed.
    const bool withdrawn = available != entry.end() && available->is_boolean() && !available->get<bool>();
    if (id.isEmpty() || !amount || *amount < 1 || !price || withdrawn)
        return std::nullopt;
    LauncherTopUpPackage::Fields fields;
    fields.id = id;
    fields.amount = *amount;
    fields.priceMinor = *price;
    // An amount of 500 without a title is shown as "500 ORMELS".
    fields.title = lenient::readText(lenient::present(entry, "title"))
                       .value_or(QString::number(*amount) + QStringLiteral(" ORMELS"));
    fields.currency = lenient::readText(lenient::present(entry, "realMoneyCurrency")).value_or(QStringLiteral("USD"));
    fields.googleProductId = firstText(entry, {"googlePlayProductId", "googleProductId"});
    fields.appleProductId = firstText(entry, {"appleProductId", "appStoreProductId"});
    return LauncherTopUpPackage(std::move(fields));
}

} // namespace

QUrl PaymentsApi::defaultBaseUri()
{
    return LauncherBackendConfig::paymentsBackendUri();
}

PaymentsApi::PaymentsApi(QUrl baseUri, std::chrono::milliseconds timeout)
    : m_http(std::move(baseUri), timeout)
{}

// Never rounds: 100, 100.0 and the text " 100 " give 100, while 100.5 and the texts "100.0" and
// "1e3" give nothing.
std::optional<qint64> PaymentsApi::parseWholeOrmels(const Json *value)
{
    if (value && value->is_number_integer()) {
        // `is_number_integer` also holds for unsigned values, and one above the signed maximum
        // would turn negative in the conversion below.
        if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value->get<qint64>();
    }
    if (value && value->is_number_float()) {
        const double number = value->get<double>();
        // The bound lies just under 2^63, about 9.22e18, so the conversion to qint64 stays in
        // range.
        if (std::isfinite(number) && number == std::trunc(number) && std::abs(number) < 9.2e18)
            return qint64(number);
        return std::nullopt;
    }
    // Stricter than `toLongLong`, which would also take a leading plus sign.
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
    const QString text = lenient::textForm(value).value_or(QString()).trimmed();
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    // The pattern does not limit the length, so overflow shows up here: "9223372036854775808", one
    // past the maximum, gives nothing.
    bool ok = false;
    const qint64 parsed = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

Json PaymentsApi::_decode(const HttpReply &raw, const QString &endpoint)
{
    JsonObjectReply reply = acceptJsonObject(raw);
    switch (reply.rejection) {
    case ReplyRejection::none:
        // The explicit move matters: returning a member of a local would otherwise copy the whole
        // JSON tree.
        return std::move(reply.object);
    case ReplyRejection::badStatus:
        throw PaymentsApiException(
            QStringLiteral("Payments service returned HTTP %1 for %2.").arg(reply.status).arg(endpoint),
            PaymentsFailure::server);
    case ReplyRejection::notJson:
        throw PaymentsApiException(reply.parseError, PaymentsFailure::server);
    // Leaves the switch for the throw below it, so every path either returns an object or throws.
    case ReplyRejection::notObject:
        break;
    }
    throw PaymentsApiException(QStringLiteral("Payments service returned invalid JSON for %1.").arg(endpoint),
                               PaymentsFailure::server);
}

QCoro::Task<Json> PaymentsApi::_postJson(Json body)
{
    // UTF-8, the only encoding of JSON: Latin-1 would turn every character
    // outside it into "?". The media type has no charset parameter.
    const std::string text = body.dump();
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    HttpReply raw;
    try {
        raw = co_await m_http.postBytes(balancePath, bytes, "application/json");
    } catch (const TransportError &error) {
        // `throwNetwork` does not return, so `raw` holds a reply once the try block is passed.
        // Decoding stays outside it, as its errors are server failures.
        throwNetwork(error);
    }
    co_return _decode(raw, balancePath);
}

QCoro::Task<Json> PaymentsApi::_getJson()
{
    HttpReply raw;
    try {
        raw = co_await m_http.get(packagesPath);
    } catch (const TransportError &error) {
        throwNetwork(error);
    }
    co_return _decode(raw, packagesPath);
}

LauncherWalletBalance PaymentsApi::_balanceFrom(const Json &reply)
{
    if (!isPaymentSuccess(reply)) {
        throw PaymentsApiException(QStringLiteral("Payments service refused the balance request: ")
                                       + serverError(reply),
                                   PaymentsFailure::server);
    }
    // A missing or fractional balance is an error and is never shown as 0.
    const auto balance = parseWholeOrmels(lenient::present(reply, "balance"));
    if (!balance) {
        throw PaymentsApiException(QStringLiteral("Payments service returned a non-integer ormel balance."),
                                   PaymentsFailure::server);
    }
    return LauncherWalletBalance(
        *balance, lenient::readText(lenient::present(reply, "currency")).value_or(QStringLiteral("ORMELS")));
}

QList<LauncherTopUpPackage> PaymentsApi::_packagesFrom(const Json &reply)
{
    if (!isPaymentSuccess(reply)) {
        throw PaymentsApiException(QStringLiteral("Payments service refused the package list: ") + serverError(reply),
                                   PaymentsFailure::server);
    }
    const Json *entries = lenient::present(reply, "items");
    // "packages" is looked at only when "items" is absent; the two lists are never joined.
    if (!entries)
        entries = lenient::present(reply, "packages");
    QList<LauncherTopUpPackage> read;
    for (const Json *entry : lenient::collectionValues(entries)) {
        if (!entry->is_object())
            continue;
        if (auto package = packageFrom(*entry))
            read.append(std::move(*package));
    }
    // Largest first, ties in the service's order. The positions are sorted and
    // each package moved once: std::stable_sort over the packages themselves
    // swaps their optional texts through std::rotate, where GCC sees a
    // "maybe uninitialized" value in every build.
    std::vector<qsizetype> order(read.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Amounts 100, 500, 100 give the order 1, 0, 2. The comparison must stay strict, because `>=`
    // would break the ordering the sort requires.
    std::stable_sort(order.begin(), order.end(),
                     [&read](qsizetype a, qsizetype b) { return read.at(a).amount() > read.at(b).amount(); });
    QList<LauncherTopUpPackage> packages;
    packages.reserve(read.size());
    // Each position occurs once in `order`, so no package is moved from twice; `read` must not be
    // used afterwards.
    for (const qsizetype at : order)
        packages.append(std::move(read[at]));
    return packages;
}

QCoro::Task<LauncherWalletBalance> PaymentsApi::fetchBalance(LauncherUser user)
{
    Json body = Json::object();
    // Both credentials travel in the JSON body of the POST, not in the address.
    body["userId"] = user.userId().toStdString();
    body["accessToken"] = user.accessToken().toStdString();
    const Json reply = co_await _postJson(std::move(body));
    co_return _balanceFrom(reply);
}

QCoro::Task<QList<LauncherTopUpPackage>> PaymentsApi::fetchTopUpPackages()
{
    const Json reply = co_await _getJson();
    co_return _packagesFrom(reply);
}

} // namespace velmoro

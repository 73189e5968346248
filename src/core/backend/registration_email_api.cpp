/*
 * Sends one registration-mail request and turns the answer into a delivery status. The three texts
 * become a JSON body, the reply must first prove to be a usable JSON object, and only then is its
 * status text mapped. Transport failures and unusable replies leave as RegistrationEmailException,
 * while a reply that reports a skipped or failed mail is an ordinary return value.
 */
#include "core/backend/registration_email_api.h"

#include "core/backend/backend_config.h"
#include "core/utils/lenient_json.h"

namespace velmoro {

using Json = nlohmann::ordered_json;

namespace {

Json requestBody(const QString &email, const QString &login, const QString &password)
{
    Json body = Json::object();
    // Email and login lose outer blanks, but the password goes out unchanged, because blanks can
    // be part of it.
    body["email"] = email.trimmed().toLower().toStdString();
    body["login"] = login.trimmed().toStdString();
    body["password"] = password.toStdString();
    return body;
}

Json acceptedReply(const HttpReply &raw)
{
    JsonObjectReply reply = acceptJsonObject(raw);
    switch (reply.rejection) {
    case ReplyRejection::none:
        return std::move(reply.object);
    case ReplyRejection::badStatus:
        throw RegistrationEmailException(QStringLiteral("Launcher backend returned HTTP %1.").arg(reply.status));
    case ReplyRejection::notJson:
        throw RegistrationEmailException(reply.parseError);
    case ReplyRejection::notObject:
        // Leads to the throw below the switch, which also covers an enum value without a case.
        break;
    }
    throw RegistrationEmailException(QStringLiteral("Launcher backend returned an invalid response."));
}

} // namespace

QUrl RegistrationEmailApi::defaultBaseUri()
{
    return LauncherBackendConfig::launcherBackendUri();
}

RegistrationEmailApi::RegistrationEmailApi(QUrl baseUri, std::chrono::milliseconds timeout)
    : m_http(std::move(baseUri), timeout)
{}

RegistrationEmailStatus RegistrationEmailApi::statusFrom(const Json &reply)
{
    // A missing status becomes empty text and so ends as failed. The match is exact: "queued"
    // without a reason gives failed with "unknown".
    const QString status = lenient::textForm(lenient::present(reply, "status")).value_or(QString());
    const auto reason = lenient::textForm(lenient::present(reply, "reason"));
    if (status == QLatin1String("sent"))
        return {RegistrationEmailDelivery::sent, std::nullopt};
    if (status == QLatin1String("skipped") || status == QLatin1String("disabled"))
        return {RegistrationEmailDelivery::skipped, reason.value_or(QStringLiteral("disabled"))};
    return {RegistrationEmailDelivery::failed, reason.value_or(QStringLiteral("unknown"))};
}

QCoro::Task<RegistrationEmailStatus> RegistrationEmailApi::sendRegistrationPassword(QString email, QString login,
                                                                                    QString password)
{
    HttpReply raw;
    try {
        raw = co_await m_http.postJson(QStringLiteral("/v1/registration-email"), requestBody(email, login, password));
    } catch (const TransportError &error) {
        // Rewrapped so that callers handle one exception type for both transport and reply
        // failures.
        throw RegistrationEmailException(error.message());
    }
    co_return statusFrom(acceptedReply(raw));
}

} // namespace velmoro

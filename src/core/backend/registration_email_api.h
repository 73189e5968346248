#pragma once
// Asks the launcher backend to mail a newly registered player the login and
// password. The backend mails the password, so it travels in the body: only
// over https (plain http only to loopback, see JsonRequestClient), and the
// body is never logged.

#include "core/net/json_request.h"
#include "core/utils/velmoro_error.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace velmoro {

enum class RegistrationEmailDelivery { sent, skipped, failed };

struct RegistrationEmailStatus {
    RegistrationEmailDelivery delivery = RegistrationEmailDelivery::failed;
    std::optional<QString> reason;
};

class RegistrationEmailException : public VelmoroError {
public:
    explicit RegistrationEmailException(QString message)
        : VelmoroError(message)
    {}
};

class RegistrationEmailApi {
public:
    static QUrl defaultBaseUri();
    static constexpr std::chrono::milliseconds defaultTimeout{8000};

    explicit RegistrationEmailApi(QUrl baseUri = defaultBaseUri(), std::chrono::milliseconds timeout = defaultTimeout);

    const QUrl &baseUri() const { return m_http.baseUrl(); }

    QCoro::Task<RegistrationEmailStatus> sendRegistrationPassword(QString email, QString login, QString password);

    static RegistrationEmailStatus statusFrom(const nlohmann::ordered_json &reply);

private:
    JsonRequestClient m_http;
};

} // namespace velmoro

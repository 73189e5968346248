#pragma once
// Client of the payments service: the player's Ormel balance and the top-up
// packages on offer. Its texts are English and only logged.

#include "core/models/launcher_top_up_package.h"
#include "core/models/launcher_user.h"
#include "core/models/launcher_wallet_balance.h"
#include "core/net/json_request.h"
#include "core/utils/velmoro_error.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace velmoro {

enum class PaymentsFailure { network, server };

class PaymentsApiException : public VelmoroError {
public:
    PaymentsApiException(QString message, PaymentsFailure failure)
        : VelmoroError(message)
        , m_failure(failure)
    {}
    PaymentsFailure failure() const { return m_failure; }

private:
    PaymentsFailure m_failure;
};

class PaymentsApi {
public:
    static QUrl defaultBaseUri();
    static constexpr std::chrono::milliseconds defaultTimeout{6000};

    explicit PaymentsApi(QUrl baseUri = defaultBaseUri(), std::chrono::milliseconds timeout = defaultTimeout);

    const QUrl &baseUri() const { return m_http.baseUrl(); }

    QCoro::Task<LauncherWalletBalance> fetchBalance(LauncherUser user);
    // Largest amount first; equal amounts keep the service's order.
    QCoro::Task<QList<LauncherTopUpPackage>> fetchTopUpPackages();

    // An integer, a finite whole real, or a trimmed text of an optional minus
    // and ASCII digits that fits 64 bits.
    static std::optional<qint64> parseWholeOrmels(const nlohmann::ordered_json *value);

    static LauncherWalletBalance _balanceFrom(const nlohmann::ordered_json &reply);
    static QList<LauncherTopUpPackage> _packagesFrom(const nlohmann::ordered_json &reply);

private:
    QCoro::Task<nlohmann::ordered_json> _postJson(nlohmann::ordered_json body);
    QCoro::Task<nlohmann::ordered_json> _getJson();
    static nlohmann::ordered_json _decode(const HttpReply &reply, const QString &endpoint);

    JsonRequestClient m_http;
};

} // namespace velmoro

#pragma once
// Client of the moderation endpoints of the games service: the pending
// queue, one review read again before work on it, and the launch descriptor
// that authorises starting a review. Every call is a GET; every failure is a
// ModerationApiException with a kind the session turns into its own text.

#include "core/models/launcher_user.h"
#include "core/models/moderation_launch_descriptor.h"
#include "core/models/moderation_queue.h"
#include "core/models/moderation_review.h"
#include "core/net/json_request.h"
#include "core/utils/velmoro_error.h"

#include <QCoro/QCoroTask>

#include <stdexcept>

namespace velmoro {

enum class ModerationApiFailure {
    service,
    accessDenied,
    notFound,
    reviewUnavailable,
    snapshotUnavailable,
    invalidResponse
};

class ModerationApiException : public VelmoroError {
public:
    ModerationApiException(ModerationApiFailure failure, const QString &message)
        : VelmoroError(message)
        , m_failure(failure)
    {}
    ModerationApiFailure failure() const { return m_failure; }

private:
    ModerationApiFailure m_failure;
};

class ModerationApi {
public:
    using Json = nlohmann::ordered_json;
    static constexpr std::chrono::milliseconds timeout{12000};

    // Defaults to the games service address, like LauncherApi.
    explicit ModerationApi(QUrl baseAddress = defaultBaseUri());
    static QUrl defaultBaseUri();

    QCoro::Task<ModerationQueue> fetchPending(LauncherUser user);
    // The review again; it must name the same game and version.
    QCoro::Task<ModerationReview> fetchReview(ModerationReview review, LauncherUser user);
    // The descriptor must match the review and name the moderation connect endpoint.
    QCoro::Task<ModerationLaunchDescriptor> fetchLaunch(ModerationReview review, LauncherUser user);

    // The queue reply: access flag, reviews newest first, role and total.
    static ModerationQueue parseQueuePayload(const Json &reply);
    // Throws the failure a refused reply stands for; returns for a success.
    static void checkEnvelope(const Json &reply);

private:
    QCoro::Task<Json> getJson(QString path, QueryItems query);
    static QueryItems reviewQuery(const ModerationReview &review, const LauncherUser &user);

    JsonRequestClient m_http;
};

} // namespace velmoro

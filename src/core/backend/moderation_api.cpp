/*
 * Asks the games service for the moderation queue, a single review or its launch descriptor. The
 * three fetch methods go through getJson, which handles transport errors, then the HTTP status and
 * JSON shape, and last the service's own envelope, and gives back an object that passed them all.
 * Refusals leave through fail as a ModerationApiException whose failure kind tells callers what
 * happened. The single-review and launch requests also check that the answer belongs to the review
 * that was asked for.
 */
#include "core/backend/moderation_api.h"

#include "core/backend/launcher_api.h"
#include "core/backend/moderation_json_readers.h"
#include "core/utils/lenient_json.h"

#include <algorithm>

namespace velmoro {

using lenient::firstPresent;
using lenient::present;
using lenient::readText;
using Json = nlohmann::ordered_json;
using Failure = ModerationApiFailure;

namespace {

// Shared by the HTTP status check and the envelope check, so a denial carries the same text
// whichever way it arrives.
const QString kAccessDenied = QStringLiteral("MODERATION_ACCESS_DENIED");

// Being noreturn, it lets callers use a pointer right after testing it and lets switch cases end
// without a break.
[[noreturn]] void fail(Failure failure, const QString &message)
{
    throw ModerationApiException(failure, message);
}

// Throws for whatever status it is given: 401 and 403 as denied access, 404 as not found, and the
// rest, such as 500, as a service failure naming the number.
[[noreturn]] void rejectStatus(int status)
{
    if (status == 401 || status == 403)
        fail(Failure::accessDenied, kAccessDenied);
    if (status == 404)
        fail(Failure::notFound, QStringLiteral("MODERATION_ENDPOINT_NOT_FOUND"));
    fail(Failure::service, QStringLiteral("Games service returned HTTP %1.").arg(status));
}

// A review without a submission time counts as 0, which puts it behind the dated ones in the
// newest-first order.
qint64 submittedMillis(const ModerationReviewPtr &review)
{
    return review->submittedAt() ? review->submittedAt()->toMSecsSinceEpoch() : 0;
}

// Accepts reviews as an object or as a list and hands reviewFromJson the entry's key: the object
// key, or the list position as text. Items that are no objects are skipped but keep their
// position, so in a list of null and one review the review gets key "1". A null or scalar value
// gives an empty list.
QList<ModerationReviewPtr> reviewsOf(const Json *value)
{
    QList<ModerationReviewPtr> reviews;
    auto add = [&reviews](const Json &item, const QString &key) {
        if (item.is_object())
            reviews.append(std::make_shared<const ModerationReview>(moderation_json::reviewFromJson(item, key)));
    };
    if (value && value->is_object()) {
        for (const auto &[key, item] : value->items())
            add(item, QString::fromStdString(key));
    } else if (value && value->is_array()) {
        for (size_t index = 0; index < value->size(); ++index)
            add((*value)[index], QString::number(index));
    }
    // Newest first; the stable sort keeps reviews with equal times in the order of the reply.
    std::stable_sort(reviews.begin(), reviews.end(),
                     [](const auto &a, const auto &b) { return submittedMillis(a) > submittedMillis(b); });
    return reviews;
}

} // namespace

QUrl ModerationApi::defaultBaseUri()
{
    return LauncherApi::baseUri();
}

ModerationApi::ModerationApi(QUrl baseAddress)
    : m_http(std::move(baseAddress), timeout)
{}

void ModerationApi::checkEnvelope(const Json &reply)
{
    // The type is compared in lower case, and a reply without a type is accepted like a successful
    // one.
    const QString type = readText(present(reply, "type")).value_or(QString()).toLower();
    if (type.isEmpty() || type == QLatin1String("success"))
        return;
    const auto errorText = readText(present(reply, "error"));
    // The error text doubles as the code when no code is readable: an "error" of "Forbidden" with
    // no "code" becomes "forbidden" and is reported as denied access.
    const QString code = readText(present(reply, "code")).value_or(errorText.value_or(QString())).toLower();
    // Matched against the lower-cased code, so entries added here must be in lower case.
    static const QStringList denied = {QStringLiteral("0"),
                                       QStringLiteral("1"),
                                       QStringLiteral("unauthorized"),
                                       QStringLiteral("forbidden"),
                                       QStringLiteral("access_denied"),
                                       QStringLiteral("moderation_access_denied"),
                                       QStringLiteral("not_moderator")};
    if (denied.contains(code))
        fail(Failure::accessDenied, kAccessDenied);
    if (code == QLatin1String("review_not_found"))
        fail(Failure::reviewUnavailable, QStringLiteral("REVIEW_NOT_FOUND"));
    if (code == QLatin1String("submission_snapshot_unavailable"))
        fail(Failure::snapshotUnavailable, QStringLiteral("SUBMISSION_SNAPSHOT_UNAVAILABLE"));
    // A refused review reference keeps the service's error text in its original case; the
    // lower-cased code is used only when there is none.
    if (code == QLatin1String("missing_review_reference") || code == QLatin1String("invalid_review_reference"))
        fail(Failure::invalidResponse, errorText.value_or(code));
    // For other codes the message comes first, then the error text, then a fixed sentence, so the
    // exception has a text even for a bare error envelope.
    fail(Failure::service,
         readText(present(reply, "message"))
             .value_or(errorText.value_or(QStringLiteral("Games service rejected the moderation request."))));
}

// Path and query are taken by value because a coroutine can outlive its caller's temporaries while
// it is suspended.
QCoro::Task<Json> ModerationApi::getJson(QString path, QueryItems query)
{
    HttpReply raw;
    try {
        raw = co_await m_http.get(std::move(path), std::move(query));
    } catch (const TransportError &error) {
        // A transport failure becomes a service failure, so callers need not handle TransportError
        // from this request as well.
        fail(Failure::service, error.message());
    }
    JsonObjectReply reply = acceptJsonObject(raw);
    switch (reply.rejection) {
    case ReplyRejection::none:
        break;
    case ReplyRejection::badStatus:
        // No break is needed, as rejectStatus does not return; a version of it that could return
        // would fall into the next case.
        rejectStatus(reply.status);
    case ReplyRejection::notJson:
        fail(Failure::invalidResponse, reply.parseError);
    case ReplyRejection::notObject:
        fail(Failure::invalidResponse, QStringLiteral("Games service returned an invalid moderation response."));
    }
    // Runs on replies that passed the status check, catching errors sent as ordinary JSON. For a
    // bad status the body's code is not looked at.
    checkEnvelope(reply.object);
    // The object is a member of a local, which is not moved implicitly; the move avoids copying
    // the whole tree.
    co_return std::move(reply.object);
}

ModerationQueue ModerationApi::parseQueuePayload(const Json &reply)
{
    // The payload may be wrapped in "data" or "result". If the first of them present is no object,
    // the reply itself is read as the payload.
    const Json *nested = lenient::readObject(firstPresent(reply, {"data", "result"}));
    const Json &data = nested ? *nested : reply;
    namespace mj = moderation_json;
    // The payload's flags come before those of the outer reply, and the first present one decides:
    // "canModerate" false in the payload stands against a true one outside.
    const auto access = mj::flagRule(mj::firstPresentIn({{&data, "canModerate"},
                                                         {&data, "allowed"},
                                                         {&data, "hasAccess"},
                                                         {&reply, "canModerate"},
                                                         {&reply, "allowed"}}));
    // An optional without a value does not equal false, so only a flag that was read as false ends
    // here.
    if (access == false)
        return ModerationQueue::noAccess();
    const Json *reviews = mj::firstPresentIn({{&data, "reviews"}, {&reply, "reviews"}});
    const QString role =
        readText(mj::firstPresentIn({{&data, "role"}, {&data, "accessRole"}, {&reply, "role"}})).value_or(QString());
    const auto total = mj::wholeNumberRule(mj::firstPresentIn({{&data, "total"}, {&reply, "total"}}));
    // The total is passed on as the service gave it and is not checked against the list, which may
    // be shorter because reviewsOf skips unusable items.
    return ModerationQueue(true, role, reviewsOf(reviews), total);
}

// The game id and version id together name the review; both the review and the launch request use
// this same query.
QueryItems ModerationApi::reviewQuery(const ModerationReview &review, const LauncherUser &user)
{
    return {{QStringLiteral("userId"), user.userId()},
            {QStringLiteral("accessToken"), user.accessToken()},
            {QStringLiteral("gameId"), review.gameId()},
            {QStringLiteral("versionId"), review.versionId()}};
}

QCoro::Task<ModerationQueue> ModerationApi::fetchPending(LauncherUser user)
{
    QueryItems query;
    query.append({QString::fromLatin1("userId"), user.userId()});
    query.append({QString::fromLatin1("accessToken"), user.accessToken()});
    co_return parseQueuePayload(co_await getJson(QStringLiteral("/launcher/moderation/pending"), std::move(query)));
}

// The review and the user are copied into the coroutine, since the review is needed again after
// the wait to check the answer.
QCoro::Task<ModerationReview> ModerationApi::fetchReview(ModerationReview review, LauncherUser user)
{
    // The reply has to stay a named local, because the object pointer below points into it.
    const Json reply = co_await getJson(QStringLiteral("/launcher/moderation/review"), reviewQuery(review, user));
    const Json *object = lenient::readObject(present(reply, "review"));
    if (!object)
        fail(Failure::invalidResponse, QStringLiteral("Games service returned no moderation review."));
    Json copy = *object;
    // Missing ids are filled in from the request, so a reply that leaves them out still passes the
    // comparison below. A key holding null counts as contained and is not filled.
    if (!copy.contains("gameId"))
        copy["gameId"] = review.gameId().toStdString();
    if (!copy.contains("versionId"))
        copy["versionId"] = review.versionId().toStdString();
    ModerationReview fetched = moderation_json::reviewFromJson(copy);
    // Refuses a review of another game or version: asked for version 3, an answer naming version 4
    // is not passed on.
    if (fetched.gameId() != review.gameId() || fetched.versionId() != review.versionId())
        fail(Failure::invalidResponse, QStringLiteral("Games service returned a different moderation review."));
    co_return fetched;
}

QCoro::Task<ModerationLaunchDescriptor> ModerationApi::fetchLaunch(ModerationReview review, LauncherUser user)
{
    const Json reply = co_await getJson(QStringLiteral("/launcher/moderation/launch"), reviewQuery(review, user));
    const Json *object = lenient::readObject(present(reply, "launch"));
    if (!object)
        fail(Failure::invalidResponse, QStringLiteral("Games service returned no moderation launch descriptor."));
    ModerationLaunchDescriptor descriptor = moderation_json::launchDescriptorFromJson(*object);
    // Unlike in fetchReview, nothing is filled in from the request, so the descriptor has to match
    // the review with its own data before it is handed out for a launch.
    if (!descriptor.matches(review))
        fail(Failure::invalidResponse,
             QStringLiteral("Games service returned a mismatched moderation launch descriptor."));
    co_return descriptor;
}

} // namespace velmoro

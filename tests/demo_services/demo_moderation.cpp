// Demo moderation endpoints of the games service: a queue with two submitted
// versions (one new game, one update with changes worked out from snapshots),
// the review read-back and the launch descriptor. Any signed-in player may
// moderate here; the connect poll itself lives in the games module.
#include "demo_registry.h"

#include <QDateTime>

#include <memory>

namespace velmoro::demo {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeReply;
using testing::FakeRequest;

constexpr qint64 kHour = 3600LL * 1000;

Json developer()
{
    return Json{{"id", "demo-creator"}, {"login", "DemoStudio"}, {"realName", "Demo Studio"}};
}

Json newGameReview(qint64 now)
{
    return Json{{"versionId", "mod-v-201"},
                {"gameId", "moss-garden"},
                {"versionName", "0.9.0"},
                {"description", "First submission: a calm gardening world."},
                {"status", 1},
                {"submittedAt", now - 2 * kHour},
                {"isNewGame", true},
                {"snapshotAvailable", true},
                {"game", Json{{"name", "Moss Garden"}, {"developer", developer()}}},
                {"snapshot", Json{{"name", "Moss Garden"},
                                  {"smallDescription", "Grow a quiet garden."},
                                  {"fullDescription", "Plant, water and trade rare mosses with neighbours."},
                                  {"categoryIds", Json::array({"11"})},
                                  {"screens", Json::array()},
                                  {"localizedContent", Json{{"EN", Json::object()}}},
                                  {"v2Bundle", Json{{"documents", Json::array({"world", "items"})}}}}}};
}

Json updateReview(qint64 now)
{
    return Json{{"versionId", "mod-v-202"},
                {"gameId", "forge-keep"},
                {"versionName", "1.3.0"},
                {"description", "Night raids and a new tower."},
                {"status", 1},
                {"submittedAt", now - 26 * kHour},
                {"isNewGame", false},
                {"game", Json{{"name", "Forge Keep"}, {"developer", developer()}}},
                {"baseSnapshot", Json{{"name", "Forge Keep"},
                                      {"smallDescription", "Build a fortress with friends."},
                                      {"categoryIds", Json::array({"11"})}}},
                {"snapshot", Json{{"name", "Forge Keep"},
                                  {"smallDescription", "Build and defend a fortress with friends."},
                                  {"categoryIds", Json::array({"11", "10"})},
                                  {"screens", Json::array()}}}};
}

Json reviews()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Json all = Json::object();
    all["mod-v-201"] = newGameReview(now);
    all["mod-v-202"] = updateReview(now);
    return all;
}

bool signedIn(const FakeRequest &request)
{
    return !request.queryValue(QStringLiteral("userId")).trimmed().isEmpty()
           && !request.queryValue(QStringLiteral("accessToken")).trimmed().isEmpty();
}

// The review named by the query, or null when the queue has no such entry.
Json findReview(const FakeRequest &request)
{
    const Json all = reviews();
    const std::string versionId = request.queryValue(QStringLiteral("versionId")).trimmed().toStdString();
    const std::string gameId = request.queryValue(QStringLiteral("gameId")).trimmed().toStdString();
    if (versionId.empty() || gameId.empty())
        return Json{{"type", "error"}, {"code", "missing_review_reference"}, {"error", "missing_review_reference"}};
    const auto it = all.find(versionId);
    if (it == all.end() || (*it)["gameId"] != gameId)
        return nullptr;
    return *it;
}

Json refused(const char *code)
{
    return Json{{"type", "error"}, {"code", code}};
}

void registerModeration(testing::FakeBackend &backend, const DemoContext &)
{
    backend.route("GET", "/launcher/moderation/pending", [](const FakeRequest &request) {
        if (!signedIn(request))
            return FakeReply::json(refused("unauthorized"));
        return FakeReply::json(
            Json{{"type", "success"},
                 {"data", Json{{"canModerate", true}, {"role", "moderator"}, {"total", 2}, {"reviews", reviews()}}}});
    });
    backend.route("GET", "/launcher/moderation/review", [](const FakeRequest &request) {
        if (!signedIn(request))
            return FakeReply::json(refused("unauthorized"));
        const Json review = findReview(request);
        if (review.is_null())
            return FakeReply::json(refused("review_not_found"));
        if (review.contains("type"))
            return FakeReply::json(review);
        return FakeReply::json(Json{{"type", "success"}, {"review", review}});
    });
    backend.route("GET", "/launcher/moderation/launch", [](const FakeRequest &request) {
        if (!signedIn(request))
            return FakeReply::json(refused("unauthorized"));
        const Json review = findReview(request);
        if (review.is_null())
            return FakeReply::json(refused("review_not_found"));
        if (review.contains("type"))
            return FakeReply::json(review);
        return FakeReply::json(Json{{"type", "success"},
                                    {"launch", Json{{"reviewId", review["versionId"]},
                                                    {"gameId", review["gameId"]},
                                                    {"gameVersionId", review["versionId"]},
                                                    {"connectEndpoint", "/launcher/moderation/connect"}}}});
    });
}

const DemoModuleRegistration registration("moderation", registerModeration);

} // namespace
} // namespace velmoro::demo

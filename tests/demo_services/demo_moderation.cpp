// Demo moderation endpoints of the games service: a queue with two submitted
// versions (one new game, one update with changes worked out from snapshots),
// the review read-back and the launch descriptor, for moderator accounts
// only; the connect poll itself lives in the games module.
#include "demo_registry.h"

#include <QDateTime>

#include <memory>

namespace velmoro::demo {
namespace {

using Json = nlohmann::ordered_json;
using testing::FakeReply;
using testing::FakeRequest;

// Milliseconds, the unit of currentMSecsSinceEpoch, so 2 * kHour is 7,200,000 and can be
// subtracted directly from a timestamp.
constexpr qint64 kHour = 3600LL * 1000;

// Where the demo's pictures are served (set at registration).
QString &moderationArtBase()
{
    // A function-local static is built on first call, so it does not depend on the order in which
    // file-level objects are initialised. It is returned by reference because registerModeration
    // assigns to it.
    static QString base;
    return base;
}

// Builds the absolute address of a picture from its bare name: "moss-1" becomes the base followed
// by /demo/moderation/art/moss-1.png. The name must also stand in the art table of
// registerModeration, or the address has no picture route behind it.
std::string moderationArtUrl(const char *name)
{
    // The outer QString(...) makes the joined text a real QString, which toStdString needs if
    // string concatenation is set to yield a builder object.
    return QString(moderationArtBase() + QStringLiteral("/demo/moderation/art/") + QLatin1String(name) + ".png")
        .toStdString();
}

Json developer()
{
    return Json{{"id", "demo-creator"}, {"login", "DemoStudio"}, {"realName", "Demo Studio"}};
}

// A first submission has nothing to be compared with, so it carries a snapshot but no
// baseSnapshot. The versionId must equal the key that reviews() files it under, since findReview
// looks up by key while the launch route answers with this field.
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
                                  {"icon", moderationArtUrl("moss-icon")},
                                  {"screens", Json::array({moderationArtUrl("moss-1"), moderationArtUrl("moss-2"),
                                                           moderationArtUrl("moss-3")})},
                                  {"localizedContent", Json{{"EN", Json::object()}}},
                                  {"v2Bundle", Json{{"documents", Json::array({"world", "items"})}}}}}};
}

// An update carries both snapshots, and the changes are the difference between them: here the
// short description is reworded and category "10" joins "11", while the name stays the same. The
// icon and the screens appear only in the new snapshot.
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
                                  {"icon", moderationArtUrl("forge-icon")},
                                  {"screens", Json::array({moderationArtUrl("forge-1")})}}}};
}

// The queue is rebuilt on each call and nothing is stored, so requests cannot alter it and the two
// entries keep the same apparent age, 2 and 26 hours, however long the demo runs. The result is an
// object keyed by version id, not an array.
Json reviews()
{
    // One clock reading serves both entries, which keeps them exactly 24 hours apart.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Json all = Json::object();
    all["mod-v-201"] = newGameReview(now);
    all["mod-v-202"] = updateReview(now);
    return all;
}

// Moderating needs the account's right, not just any live session.
enum class ModerationAccess { signedOut, player, moderator };

// Sorts the caller into three levels, because the routes answer a signed-out caller and an
// ordinary player differently.
ModerationAccess moderationAccess(const FakeRequest &request)
{
    // The token must be a live session of this very user id; a missing user id reads as signed
    // out.
    const auto caller = demo_sessions::callerFor(request.queryValue(QStringLiteral("userId")),
                                                 request.queryValue(QStringLiteral("accessToken")));
    if (!caller)
        return ModerationAccess::signedOut;
    return caller->moderator ? ModerationAccess::moderator : ModerationAccess::player;
}

// The review named by the query, or null when the queue has no such entry.
Json findReview(const FakeRequest &request)
{
    const Json all = reviews();
    const std::string versionId = request.queryValue(QStringLiteral("versionId")).trimmed().toStdString();
    const std::string gameId = request.queryValue(QStringLiteral("gameId")).trimmed().toStdString();
    // Besides a review or null there is a third result: an error object with a "type" key, ready
    // to be sent as it is. The routes tell it from a review by that key, so a review must never
    // get a top-level "type" of its own.
    if (versionId.empty() || gameId.empty())
        return Json{{"type", "error"}, {"code", "missing_review_reference"}, {"error", "missing_review_reference"}};
    const auto it = all.find(versionId);
    // Both ids have to agree: mod-v-201 together with forge-keep counts as not found. The end
    // check comes first because the iterator may not be dereferenced otherwise.
    if (it == all.end() || (*it)["gameId"] != gameId)
        return nullptr;
    return *it;
}

Json refused(const char *code)
{
    return Json{{"type", "error"}, {"code", code}};
}

// Pictures are drawn once here and served as fixed replies, while the three launcher routes work
// out their answer on each request. Their lambdas capture nothing; what they share is the art base
// and the session table.
void registerModeration(testing::FakeBackend &backend, const DemoContext &context)
{
    // The trailing slash is removed because moderationArtUrl adds its own, which would otherwise
    // give a double slash.
    moderationArtBase() = context.baseUrl.toString(QUrl::StripTrailingSlash);
    // These names are the ones the two reviews pass to moderationArtUrl, so a new picture needs an
    // entry here as well as a mention in a snapshot. Colours are 0xAARRGGBB, all fully opaque.
    const struct {
        const char *name;
        QSize size;
        QRgb from, to;
    } art[] = {{"moss-icon", {128, 128}, 0xFF3F9D5A, 0xFF1E5B3A},  {"moss-1", {480, 270}, 0xFF7CC6E8, 0xFF3F9D5A},
               {"moss-2", {480, 270}, 0xFFF2C16B, 0xFF8E5B2E},     {"moss-3", {480, 270}, 0xFF9FD3A8, 0xFF2F6D8C},
               {"forge-icon", {128, 128}, 0xFFB8643A, 0xFF4A2A1C}, {"forge-1", {480, 270}, 0xFF3A3F5C, 0xFFC2703D}};
    for (const auto &picture : art)
        backend.route("GET", QByteArray("/demo/moderation/art/") + picture.name + ".png",
                      FakeReply::bytes(demo_art::drawnPicturePng(picture.size, picture.from, picture.to)));
    backend.route("GET", "/launcher/moderation/pending", [](const FakeRequest &request) {
        const ModerationAccess access = moderationAccess(request);
        if (access == ModerationAccess::signedOut)
            return FakeReply::json(refused("unauthorized"));
        // A player gets a success that says canModerate is false, not an error; the review and
        // launch routes refuse the same caller with "forbidden".
        if (access == ModerationAccess::player)
            return FakeReply::json(Json{{"type", "success"}, {"data", Json{{"canModerate", false}}}});
        // The total is written out by hand and has to follow the number of entries in reviews().
        return FakeReply::json(
            Json{{"type", "success"},
                 {"data", Json{{"canModerate", true}, {"role", "moderator"}, {"total", 2}, {"reviews", reviews()}}}});
    });
    backend.route("GET", "/launcher/moderation/review", [](const FakeRequest &request) {
        if (const ModerationAccess access = moderationAccess(request); access != ModerationAccess::moderator)
            return FakeReply::json(refused(access == ModerationAccess::signedOut ? "unauthorized" : "forbidden"));
        const Json review = findReview(request);
        if (review.is_null())
            return FakeReply::json(refused("review_not_found"));
        // Here the "type" key marks the missing-reference error from findReview, which is passed
        // on unchanged instead of being wrapped as a review.
        if (review.contains("type"))
            return FakeReply::json(review);
        return FakeReply::json(Json{{"type", "success"}, {"review", review}});
    });
    backend.route("GET", "/launcher/moderation/launch", [](const FakeRequest &request) {
        if (const ModerationAccess access = moderationAccess(request); access != ModerationAccess::moderator)
            return FakeReply::json(refused(access == ModerationAccess::signedOut ? "unauthorized" : "forbidden"));
        const Json review = findReview(request);
        if (review.is_null())
            return FakeReply::json(refused("review_not_found"));
        if (review.contains("type"))
            return FakeReply::json(review);
        // The version id serves as both reviewId and gameVersionId. The review is const, so
        // reading a key with [] requires that it exists; both builders set versionId and gameId.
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

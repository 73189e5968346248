#include "core/models/moderation_launch_descriptor.h"

#include "core/models/moderation_json.h"

namespace velmoro {

using namespace moderation_json;
using lenient::firstPresent;
using lenient::present;

ModerationLaunchDescriptor ModerationLaunchDescriptor::fromJson(const Json &l)
{
    const Json &q = objectOrEmpty(present(l, "connectRequest"));
    auto reviewId = text(firstPresent(l, {"reviewId", "versionId"}));
    if (!reviewId) {
        reviewId = text(present(l, "gameVersionId"));
    }
    return ModerationLaunchDescriptor({
        .reviewId = reviewId.value_or(QString()),
        .gameId = text(firstPresentIn({{&l, "gameId"}, {&q, "gameId"}})).value_or(QString()),
        .gameVersionId =
            text(firstPresentIn({{&l, "gameVersionId"}, {&l, "versionId"}, {&q, "gameVersionId"}})).value_or(QString()),
        .connectEndpoint = text(present(l, "connectEndpoint")).value_or(kConnectEndpoint),
    });
}

bool ModerationLaunchDescriptor::matches(const ModerationReview &review) const
{
    // An empty reply must never authorise a review that lacks its ids.
    if (!review.hasValidReference()) {
        return false;
    }
    return m_fields.reviewId == review.versionId() && m_fields.gameId == review.gameId()
           && m_fields.gameVersionId == review.versionId() && m_fields.connectEndpoint == kConnectEndpoint;
}

} // namespace velmoro

#include "core/models/moderation_launch_descriptor.h"

namespace velmoro {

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

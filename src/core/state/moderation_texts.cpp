/*
 * Picks the localized text for a moderation service failure: three failures have wording of their
 * own, the others share the general one.
 */
#include "core/state/moderation_texts.h"

#include "core/backend/moderation_api.h"

namespace velmoro {

QString moderationFailureText(const ModerationApiException &error, const AppStrings &texts)
{
    switch (error.failure()) {
    case ModerationApiFailure::accessDenied:
        return texts.moderationAccessDenied();
    case ModerationApiFailure::reviewUnavailable:
        return texts.moderationReviewUnavailable();
    case ModerationApiFailure::snapshotUnavailable:
        return texts.moderationSnapshotUnavailable();
    case ModerationApiFailure::notFound:
    case ModerationApiFailure::service:
    case ModerationApiFailure::invalidResponse:
        // With no default label, compilers can warn about an enumerator left out here.
        break;
    }
    return texts.moderationLoadFailed();
}

} // namespace velmoro

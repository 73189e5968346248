#pragma once
// The moderation service's refusals as the player reads them; the queue, the
// review page and the review launch say the same.

#include "core/l10n/launcher_localizations.h"

#include <QString>

namespace velmoro {

class ModerationApiException;

// Access, review and snapshot refusals by name; anything else is a load failure.
QString moderationFailureText(const ModerationApiException &error, const AppStrings &texts);

} // namespace velmoro

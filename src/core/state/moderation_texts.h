#pragma once
// What the moderation screens say when the moderation service refuses or fails.

#include "core/l10n/launcher_localizations.h"

#include <QString>

namespace velmoro {

class ModerationApiException;

QString moderationFailureText(const ModerationApiException &error, const AppStrings &texts);

} // namespace velmoro

#pragma once
// What the version dialog and the world-type dialog offer, worked out once
// before they open. Pure functions, so the rules are tested without widgets.

#include "core/models/launcher_game_version.h"
#include "core/state/session_controller.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmoro::game_version_choice {

// Negative when `a` is newer (sorts first). The key is productionAt, else
// date, in epoch milliseconds; undated versions use their id as a number (0
// when it is none or not a whole decimal number).
qint64 sortKey(const LauncherGameVersion &version);
int compareNewestFirst(const LauncherGameVersion &a, const LauncherGameVersion &b);

struct VersionChoices {
    QList<LauncherGameVersion> sorted;
    // The newest production version only; older ones are not offered.
    std::optional<LauncherGameVersion> production;
    QList<LauncherGameVersion> development;
    std::optional<QString> newestDevelopmentCore;
    std::optional<QString> latestCoreVersion;
    // The newest DEV build runs an older core than the latest one.
    bool outdatedCore = false;
};
VersionChoices choicesOf(const GameVersionPickerData &data);

// The allowed types that are "default" or "flat", each once, in the request's
// order; both when none of them is allowed.
QStringList offeredWorldTypes(const QStringList &allowed);

// dd.MM.yyyy from the date's own fields (no time-zone conversion).
QString formatDate(const QDateTime &moment);

} // namespace velmoro::game_version_choice

#pragma once

#include "core/models/moderation_diff_entry.h"

#include <nlohmann/json.hpp>

#include <QList>

namespace velmoro::moderation_changes {

// Entries of a change list the service sent, as an object of fields or a
// list of items; anything else gives none.
QList<ModerationDiffEntry> fromExplicitList(const nlohmann::ordered_json *changes);

// Entries for the tracked keys whose display texts differ between the
// published snapshot `base` and the submitted `current` one.
QList<ModerationDiffEntry> fromSnapshots(const nlohmann::ordered_json &base, const nlohmann::ordered_json &current);

} // namespace velmoro::moderation_changes

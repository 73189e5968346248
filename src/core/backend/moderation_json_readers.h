#pragma once
// Readers of the moderation replies of the games service into the moderation
// values. Their value rules differ from the other readers: the text "null"
// counts as nothing, reals round to whole numbers, and dates may be seconds,
// milliseconds or ISO 8601 texts. No reader fails on the content.

#include "core/models/moderation_content_summary.h"
#include "core/models/moderation_developer.h"
#include "core/models/moderation_diff_entry.h"
#include "core/models/moderation_game.h"
#include "core/models/moderation_launch_descriptor.h"
#include "core/models/moderation_review.h"
#include "core/utils/lenient_json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace velmoro::moderation_json {

using Json = lenient::Json;

using lenient::firstPresentIn;

// Trimmed text form; empty or the text "null" give nothing.
std::optional<QString> textRule(const Json *value);
// Integer, rounded real, or a text that parses as a whole number.
std::optional<qint64> wholeNumberRule(const Json *value);
// Boolean or a true/1/yes/false/0/no text.
std::optional<bool> flagRule(const Json *value);
// The value when it is an object, else nullptr.
const Json *objectRule(const Json *value);
// `objectRule` that falls back to an empty object.
const Json &objectOrEmpty(const Json *value);
// Seconds or milliseconds since 1970 when positive, else an ISO 8601 text; local time.
std::optional<QDateTime> dateRule(const Json *value);
// Texts for change lists: "" when missing, trimmed strings, reals keep ".0", objects and lists as JSON.
QString displayText(const Json *value);
// An image address: an object's originalUrl/thumbnailUrl/url/src, else the value itself, by the text rule.
std::optional<QString> mediaAddressRule(const Json *value);
// Number of entries of an object or items of a list, else 0.
int count(const Json *value);
// A non-empty object or list, or a value the text rule reads.
bool hasValue(const Json *value);

// Entries of a change list the service sent, as an object of fields or a
// list of items; anything else gives none.
QList<ModerationDiffEntry> changesFromExplicitList(const Json *changes);
// Entries for the tracked keys whose display texts differ between the
// published snapshot `base` and the submitted `current` one.
QList<ModerationDiffEntry> changesFromSnapshots(const Json &base, const Json &current);

// Counts taken from a submission snapshot object.
ModerationContentSummary contentSummaryFromSnapshot(const Json &snapshot);

// The first non-empty candidate object decides; none when it names neither
// an id nor a login. `creatorFallback` may be nullptr.
std::optional<ModerationDeveloper> developerFromSources(const std::vector<const Json *> &candidates,
                                                        const Json *creatorFallback);

// Reads the game object `game` and the snapshot `snapshot` (both objects,
// possibly empty); the snapshot's texts win over the game's.
ModerationGame gameFromSources(std::optional<ModerationDeveloper> developer, std::optional<QString> fallbackName,
                               const Json &game, const Json &snapshot);

// One review; `fallbackId` is the key the review stood under in the queue.
ModerationReview reviewFromJson(const Json &review, const std::optional<QString> &fallbackId = std::nullopt);

// The launch reply; missing ids stay empty.
ModerationLaunchDescriptor launchDescriptorFromJson(const Json &reply);

} // namespace velmoro::moderation_json

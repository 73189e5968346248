/*
 * Turns already parsed moderation replies into model values, trying alternative key names for most
 * of them. Small rule functions read one value each and give nothing or a default when it does not
 * fit; the builders further down combine them. `reviewFromJson` picks out the nested objects once,
 * puts an empty object in place of an absent one, and hands them to the developer, game, change
 * and summary builders. Where sources are listed, their order is their precedence. The pointers
 * and references passed between these functions point into the caller's JSON, which must stay
 * alive during the call.
 */
#include "core/backend/moderation_json_readers.h"

#include <algorithm>
#include <limits>

namespace velmoro::moderation_json {

using lenient::firstPresent;
using lenient::present;

// The word is compared case-sensitively, so a name such as "Null" is still read as text.
std::optional<QString> textRule(const Json *value)
{
    return lenient::readTextRejectingNullWord(value, Qt::CaseSensitive);
}

std::optional<qint64> wholeNumberRule(const Json *value)
{
    return lenient::readWholeNumberOrRounded(value);
}

std::optional<bool> flagRule(const Json *value)
{
    return lenient::readFlag(value);
}

const Json *objectRule(const Json *value)
{
    return lenient::readObject(value);
}

// The fallback is a function-local static, so the returned reference stays valid and callers may
// bind it to a `const Json &`. Otherwise it refers into the value passed in.
const Json &objectOrEmpty(const Json *value)
{
    static const Json empty = Json::object();
    const Json *found = objectRule(value);
    return found ? *found : empty;
}

std::optional<QDateTime> dateRule(const Json *value)
{
    return lenient::readLocalDateTimeFromEpochOrIso(value);
}

// `changesFromSnapshots` compares these results, so this form decides what counts as a change: a
// missing key, a JSON null and a blank string all give "" and are therefore equal.
QString displayText(const Json *value)
{
    if (!value || value->is_null()) {
        return QString();
    }
    if (value->is_string()) {
        return lenient::textForm(value).value_or(QString()).trimmed();
    }
    if (value->is_structured()) { // shown as its JSON encoding in a diff entry
        return lenient::jsonEncoding(value).value_or(QString());
    }
    return lenient::textForm(value).value_or(QString());
}

// An object with none of the four keys gives nothing; its JSON text is never taken for an address.
std::optional<QString> mediaAddressRule(const Json *value)
{
    if (value && value->is_object()) {
        return textRule(lenient::firstPresent(*value, {"originalUrl", "thumbnailUrl", "url", "src"}));
    }
    return textRule(value);
}

int count(const Json *value)
{
    if (value && (value->is_object() || value->is_array())) {
        // Clamped before the cast, because a size above the int range would not survive the
        // conversion.
        return static_cast<int>(std::min<size_t>(value->size(), std::numeric_limits<int>::max()));
    }
    return 0;
}

bool hasValue(const Json *value)
{
    // `{}` and `[]` count as no value. Plain values go through the text rule, so a blank string or
    // the text "null" does not count as an icon either.
    if (value && (value->is_object() || value->is_array())) {
        return !value->empty();
    }
    return textRule(value).has_value();
}

namespace {

QString moderationTextOrEmpty(const std::optional<QString> &value)
{
    return value.value_or(QString());
}

QList<ModerationDiffEntry> moderationChangesFromObject(const Json &changes)
{
    QList<ModerationDiffEntry> entries;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const Json &value = it.value();
        // `{"name": {"from": "A", "to": "B"}}` gives name, "A", "B", while `{"name": "B"}` gives
        // name, "", "B". With only a "from" side, the new value shown is the whole object as JSON.
        const Json *after = firstPresent(value, {"to", "after", "newValue", "new"});
        const Json *before = firstPresent(value, {"from", "before", "oldValue", "old"});
        // A plain value, or an object without an "after" side, is the new value.
        entries.push_back(ModerationDiffEntry(QString::fromStdString(it.key()), displayText(before),
                                              displayText(after ? after : &value)));
    }
    return entries;
}

QList<ModerationDiffEntry> moderationChangesFromList(const Json &changes)
{
    QList<ModerationDiffEntry> entries;
    for (const Json &item : changes) {
        if (!item.is_object()) {
            continue;
        }
        // An item that names no field is dropped, since its entry would have nothing to stand
        // under.
        const auto field = textRule(firstPresent(item, {"field", "key", "name"}));
        if (!field) {
            continue;
        }
        // Unlike in the object form, a missing new side stays "" here and the item itself is not
        // shown in its place.
        entries.push_back(ModerationDiffEntry(*field, displayText(firstPresent(item, {"from", "before", "oldValue"})),
                                              displayText(firstPresent(item, {"to", "after", "newValue"}))));
    }
    return entries;
}

QList<ModerationDiffEntry> moderationReviewChanges(const Json &r, const Json &c, const Json &d, const Json &base,
                                                   const Json &current)
{
    // A list sent by the service wins. The snapshots are compared whenever it yields no entry,
    // which includes a list that was sent but whose items were all dropped.
    auto entries = changesFromExplicitList(firstPresentIn({{&c, "changes"}, {&d, "changes"}, {&r, "changes"}}));
    if (entries.isEmpty()) {
        entries = changesFromSnapshots(base, current);
    }
    return entries;
}

std::optional<ModerationDeveloper> moderationReviewDeveloper(const Json &r, const Json &g, const Json &s)
{
    // Sources run from the review to the game to the snapshot. "creator" is passed separately
    // because it is read as a bare id and not as a developer object.
    return developerFromSources({present(r, "developer"), present(r, "creatorInfo"), present(g, "developer"),
                                 present(g, "creatorInfo"), present(s, "developer"), present(s, "creatorInfo")},
                                firstPresentIn({{&r, "creator"}, {&g, "creator"}}));
}

} // namespace

QList<ModerationDiffEntry> changesFromExplicitList(const Json *changes)
{
    if (changes && changes->is_object()) {
        return moderationChangesFromObject(*changes);
    }
    if (changes && changes->is_array()) {
        return moderationChangesFromList(*changes);
    }
    return {};
}

QList<ModerationDiffEntry> changesFromSnapshots(const Json &base, const Json &current)
{
    QList<ModerationDiffEntry> entries;
    // Without a submitted snapshot there is nothing to compare; going on would list every field of
    // `base` as removed. An empty `base` is allowed: a submitted name "Maze" then gives name, "",
    // "Maze".
    if (!current.is_object() || current.empty()) {
        return entries;
    }
    // Only these keys are compared, and entries come out in this order whatever the order in the
    // JSON.
    static const char *const kTrackedKeys[] = {"name",      "defaultLanguage", "smallDescription", "fullDescription",
                                               "isPrivate", "published",       "localizedContent", "categoryIds",
                                               "icon",      "screens",         "v2Bundle"};
    for (const char *key : kTrackedKeys) {
        // `contains` must come first: `operator[]` on a const Json may not be used with a missing
        // key.
        const Json *before = base.is_object() && base.contains(key) ? &base[key] : nullptr;
        const Json *after = current.contains(key) ? &current[key] : nullptr;
        if (!before && !after) {
            continue;
        }
        const QString beforeText = displayText(before);
        const QString afterText = displayText(after);
        // Lists are compared by their JSON encoding, so the same category ids in another order
        // count as a change.
        if (beforeText != afterText) {
            entries.push_back(ModerationDiffEntry(QString::fromLatin1(key), beforeText, afterText));
        }
    }
    return entries;
}

ModerationContentSummary contentSummaryFromSnapshot(const Json &s)
{
    const Json *bundle = objectRule(firstPresent(s, {"v2Bundle", "bundle"}));
    int documents = 0;
    // A bundle `{"documents": [a, b]}` gives 2. With neither key, the bundle's own entries are
    // counted, so one with three other keys gives 3. A bundle that is not an object gives 0.
    if (bundle) {
        const Json *listed = firstPresent(*bundle, {"documents", "items"});
        documents = count(listed ? listed : bundle);
    }
    return ModerationContentSummary({
        .categoryCount = count(firstPresent(s, {"categoryIds", "categories"})),
        .screenCount = count(present(s, "screens")),
        .localizationCount = count(firstPresent(s, {"localizedContent", "localizations"})),
        .documentCount = documents,
        .hasIcon = hasValue(present(s, "icon")),
    });
}

std::optional<ModerationDeveloper> developerFromSources(const std::vector<const Json *> &candidates,
                                                        const Json *creatorFallback)
{
    const Json *chosen = nullptr;
    // The search stops at the first non-empty object, even if that object names no id or login.
    // Later candidates are not merged into it.
    for (const Json *candidate : candidates) {
        const Json *found = objectRule(candidate);
        if (found && !found->empty()) {
            chosen = found;
            break;
        }
    }
    const Json &p = objectOrEmpty(chosen);
    // The creator is used only when the object has no id value at all. An id that is present but
    // refused by the text rule, such as "null", does not bring it in.
    const Json *idValue = firstPresent(p, {"id", "userId", "creatorId"});
    auto id = textRule(idValue ? idValue : creatorFallback);
    auto login = textRule(firstPresent(p, {"login", "username", "displayName"}));
    if (!id && !login) {
        return std::nullopt;
    }
    // The model needs both, so one stands in for the other: `{"username": "ada"}` without a
    // creator gives id and login "ada". After this step both optionals are set and may be
    // dereferenced.
    if (!id) {
        id = login;
    } else if (!login) {
        login = id;
    }
    return ModerationDeveloper({
        .id = *id,
        .login = *login,
        .realName = textRule(firstPresent(p, {"realName", "name"})),
        .avatarUrl = mediaAddressRule(firstPresent(p, {"avatar", "avatarUrl"})),
    });
}

ModerationGame gameFromSources(std::optional<ModerationDeveloper> developer, std::optional<QString> fallbackName,
                               const Json &g, const Json &s)
{
    // The name prefers the game object, while descriptions, icon and screens prefer the snapshot.
    // A source is chosen by presence before its text is read, so a game name of "null" leads to
    // `fallbackName` even when the snapshot has a name.
    auto name = textRule(firstPresentIn({{&g, "name"}, {&g, "title"}, {&s, "name"}, {&s, "title"}}));
    QStringList screens;
    // Screens come from one source, never a mix. Those without a readable address are skipped, so
    // this list can be shorter than `screenCount`, which counts every entry.
    for (const Json *item : lenient::collectionValues(firstPresentIn({{&s, "screens"}, {&g, "screens"}}))) {
        if (auto address = mediaAddressRule(item)) {
            screens.push_back(*address);
        }
    }
    return ModerationGame({
        .name = name ? *name : fallbackName.value_or(QString()),
        .smallDescription =
            textRule(firstPresentIn({{&s, "smallDescription"}, {&g, "smallDescription"}})).value_or(QString()),
        .fullDescription = textRule(firstPresentIn({{&s, "fullDescription"},
                                                    {&g, "fullDescription"},
                                                    {&s, "smallDescription"},
                                                    {&g, "smallDescription"},
                                                    {&g, "description"}}))
                               .value_or(QString()),
        .iconUrl = mediaAddressRule(firstPresentIn({{&s, "icon"}, {&g, "icon"}})),
        .screens = std::move(screens),
        .developer = std::move(developer),
    });
}

ModerationReview reviewFromJson(const Json &r, const std::optional<QString> &fallbackId)
{
    const Json &v = objectOrEmpty(firstPresent(r, {"gameVersion", "versionInfo", "pendingVersion"}));
    const Json &g = objectOrEmpty(firstPresent(r, {"game", "gameInfo"}));
    const Json &s = objectOrEmpty(firstPresent(r, {"snapshot", "currentSnapshot", "contentSnapshot", "content"}));
    const Json &b =
        objectOrEmpty(firstPresent(r, {"baseSnapshot", "baseline", "previousSnapshot", "publishedSnapshot"}));
    const Json *diff = objectRule(present(r, "diff"));
    const Json &d = objectOrEmpty(diff);
    const Json *summary = objectRule(firstPresent(r, {"changeSummary", "changesSummary"}));
    // With no change summary, the diff object takes its place, so the type, the new-game flag and
    // the changes are looked up there.
    const Json &c = summary ? *summary : d;

    // All keys of the review itself come before those of the nested version, so a plain "id" on
    // the review beats a "versionId" inside the version. "date" serves as an id here and also as
    // the last source of `submittedAt`.
    auto versionId = textRule(firstPresentIn({{&r, "versionId"},
                                              {&r, "gameVersionId"},
                                              {&r, "date"},
                                              {&r, "id"},
                                              {&v, "versionId"},
                                              {&v, "gameVersionId"},
                                              {&v, "date"},
                                              {&v, "id"}}));
    // A queue entry without a readable id takes its key: under "v7" it becomes version "v7". With
    // no key either, the id ends up empty.
    if (!versionId && fallbackId) {
        versionId = fallbackId->trimmed();
    }
    // Lower-cased so that "New" also matches the comparison with "new" below.
    const QString reviewType =
        moderationTextOrEmpty(textRule(firstPresentIn({{&r, "reviewType"}, {&c, "type"}}))).toLower();
    const auto isNewGame = flagRule(firstPresentIn({{&r, "isNewGame"}, {&c, "isNewGame"}}));

    // A readable `isNewGame` flag beats the review type: false together with type "new" stays
    // false. `submittedAt` and `snapshotAvailable` keep their optional, so an absent flag can be
    // told from false. An absent snapshot is an empty object here, giving zero counts and no
    // compared changes.
    return ModerationReview({
        .versionId = moderationTextOrEmpty(versionId),
        .gameId = moderationTextOrEmpty(
            textRule(firstPresentIn({{&r, "gameId"}, {&v, "gameId"}, {&g, "id"}, {&g, "gameId"}, {&s, "gameId"}}))),
        .versionName = moderationTextOrEmpty(
            textRule(firstPresentIn({{&r, "versionName"}, {&r, "version"}, {&v, "versionName"}, {&v, "version"}}))),
        .description = moderationTextOrEmpty(textRule(firstPresentIn({{&r, "description"}, {&v, "description"}}))),
        .status = lenient::toInt(wholeNumberRule(firstPresentIn({{&r, "status"}, {&v, "status"}}))),
        .submittedAt =
            dateRule(firstPresentIn({{&r, "submittedAt"}, {&r, "submittedDate"}, {&v, "submittedAt"}, {&r, "date"}})),
        .isNewGame = isNewGame.value_or(reviewType == QLatin1String("new")),
        .snapshotAvailable = flagRule(present(r, "snapshotAvailable")),
        .game =
            gameFromSources(moderationReviewDeveloper(r, g, s), textRule(firstPresent(r, {"gameName", "name"})), g, s),
        .changes = moderationReviewChanges(r, c, d, b, s),
        .contentSummary = contentSummaryFromSnapshot(s),
    });
}

ModerationLaunchDescriptor launchDescriptorFromJson(const Json &l)
{
    const Json &q = objectOrEmpty(present(l, "connectRequest"));
    auto reviewId = textRule(firstPresent(l, {"reviewId", "versionId"}));
    // This second attempt follows the reading of the text, so it also covers a `reviewId` that is
    // present but refused. A reply with only `gameVersionId` "v7" gives "v7" for both the review
    // and the version.
    if (!reviewId) {
        reviewId = textRule(present(l, "gameVersionId"));
    }
    // An absent endpoint is filled with the expected constant, so a later comparison can differ
    // only when the service sent another one.
    return ModerationLaunchDescriptor({
        .reviewId = reviewId.value_or(QString()),
        .gameId = textRule(firstPresentIn({{&l, "gameId"}, {&q, "gameId"}})).value_or(QString()),
        .gameVersionId = textRule(firstPresentIn({{&l, "gameVersionId"}, {&l, "versionId"}, {&q, "gameVersionId"}}))
                             .value_or(QString()),
        .connectEndpoint =
            textRule(present(l, "connectEndpoint")).value_or(ModerationLaunchDescriptor::kConnectEndpoint),
    });
}

} // namespace velmoro::moderation_json

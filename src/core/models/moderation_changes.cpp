/*
 * Builds change entries in two ways: from an explicit change list, shaped as an object or an
 * array, or by comparing two snapshots key by key. Both ways turn values into text with
 * displayText(), so a missing side and a null one both end up as "".
 */
#include "core/models/moderation_changes.h"

#include "core/models/moderation_json.h"

namespace velmoro::moderation_changes {

using namespace moderation_json;
using lenient::firstPresent;

namespace {

QString toText(const std::string &key)
{
    return QString::fromStdString(key);
}

QList<ModerationDiffEntry> fromObject(const Json &changes)
{
    QList<ModerationDiffEntry> entries;
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        const Json &value = it.value();
        // {"name": {"from": "A", "to": "B"}} gives name, "A", "B", while {"name": "B"} gives name,
        // "", "B".
        const Json *after = firstPresent(value, {"to", "after", "newValue", "new"});
        const Json *before = firstPresent(value, {"from", "before", "oldValue", "old"});
        // A plain value, or an object without an "after" side, is the new value.
        entries.push_back(
            ModerationDiffEntry(toText(it.key()), displayText(before), displayText(after ? after : &value)));
    }
    return entries;
}

QList<ModerationDiffEntry> fromList(const Json &changes)
{
    QList<ModerationDiffEntry> entries;
    for (const Json &item : changes) {
        if (!item.is_object()) {
            continue;
        }
        // An item without a readable name is dropped, but a named item with neither side still
        // gives an entry with two empty texts.
        const auto field = text(firstPresent(item, {"field", "key", "name"}));
        if (!field) {
            continue;
        }
        entries.push_back(ModerationDiffEntry(*field, displayText(firstPresent(item, {"from", "before", "oldValue"})),
                                              displayText(firstPresent(item, {"to", "after", "newValue"}))));
    }
    return entries;
}

} // namespace

QList<ModerationDiffEntry> fromExplicitList(const Json *changes)
{
    if (changes && changes->is_object()) {
        return fromObject(*changes);
    }
    if (changes && changes->is_array()) {
        return fromList(*changes);
    }
    return {};
}

QList<ModerationDiffEntry> fromSnapshots(const Json &base, const Json &current)
{
    QList<ModerationDiffEntry> entries;
    // Without this exit, an empty submission would list the tracked keys that have a text in
    // `base` as removed.
    if (!current.is_object() || current.empty()) {
        return entries;
    }
    static const char *const kTrackedKeys[] = {"name",      "defaultLanguage", "smallDescription", "fullDescription",
                                               "isPrivate", "published",       "localizedContent", "categoryIds",
                                               "icon",      "screens",         "v2Bundle"};
    for (const char *key : kTrackedKeys) {
        // contains() has to come first, because operator[] on a const object requires the key to
        // exist. A `base` that is not an object leaves the before side empty.
        const Json *before = base.is_object() && base.contains(key) ? &base[key] : nullptr;
        const Json *after = current.contains(key) ? &current[key] : nullptr;
        if (!before && !after) {
            continue;
        }
        const QString beforeText = displayText(before);
        const QString afterText = displayText(after);
        // Display texts are compared, not JSON values, so " A " and "A" count as unchanged, as do
        // null and a missing key.
        if (beforeText != afterText) {
            entries.push_back(ModerationDiffEntry(QString::fromLatin1(key), beforeText, afterText));
        }
    }
    return entries;
}

} // namespace velmoro::moderation_changes

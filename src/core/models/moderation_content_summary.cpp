/*
 * Reduces a submitted snapshot to counts and an icon flag, looking some parts up under alternative
 * names and counting a missing part as zero.
 */
#include "core/models/moderation_content_summary.h"

#include "core/models/moderation_json.h"

namespace velmoro {

using namespace moderation_json;
using lenient::firstPresent;
using lenient::present;

ModerationContentSummary ModerationContentSummary::fromSnapshot(const Json &s)
{
    const Json *bundle = object(firstPresent(s, {"v2Bundle", "bundle"}));
    int documents = 0;
    if (bundle) {
        // A bundle with neither list is counted by its own entries, so {"a": 1, "b": 2} gives 2
        // documents.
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

} // namespace velmoro

/*
 * Assembles a submitted game from two JSON sources by taking the first present value in an ordered
 * list of places. The order differs by field: the name prefers `g`, while the descriptions, icon
 * and screenshots prefer `s`.
 */
#include "core/models/moderation_game.h"

#include "core/models/moderation_json.h"

namespace velmoro {

using namespace moderation_json;
using lenient::firstPresent;
using lenient::present;

ModerationGame ModerationGame::fromSources(std::optional<ModerationDeveloper> developer,
                                           std::optional<QString> fallbackName, const Json &g, const Json &s)
{
    auto name = text(firstPresentIn({{&g, "name"}, {&g, "title"}, {&s, "name"}, {&s, "title"}}));
    QStringList screens;
    // Items that give no address are left out, so positions here may not match those in the source
    // list.
    for (const Json *item : lenient::collectionValues(firstPresentIn({{&s, "screens"}, {&g, "screens"}}))) {
        if (auto address = mediaAddress(item)) {
            screens.push_back(*address);
        }
    }
    // The full description falls back to the small one, so a lone {"smallDescription": "x"} in `s`
    // fills both fields with "x".
    return ModerationGame({
        .name = name ? *name : fallbackName.value_or(QString()),
        .smallDescription =
            text(firstPresentIn({{&s, "smallDescription"}, {&g, "smallDescription"}})).value_or(QString()),
        .fullDescription = text(firstPresentIn({{&s, "fullDescription"},
                                                {&g, "fullDescription"},
                                                {&s, "smallDescription"},
                                                {&g, "smallDescription"},
                                                {&g, "description"}}))
                               .value_or(QString()),
        .iconUrl = mediaAddress(firstPresentIn({{&s, "icon"}, {&g, "icon"}})),
        .screens = std::move(screens),
        .developer = std::move(developer),
    });
}

} // namespace velmoro

/*
 * Picks a developer from several candidate values: the first non-empty object is used alone,
 * without merging in later candidates, and a separate creator value can supply the id.
 */
#include "core/models/moderation_developer.h"

#include "core/models/moderation_json.h"

namespace velmoro {

using namespace moderation_json;
using lenient::firstPresent;

std::optional<ModerationDeveloper> ModerationDeveloper::fromSources(const std::vector<const Json *> &candidates,
                                                                    const Json *creatorFallback)
{
    const Json *chosen = nullptr;
    for (const Json *candidate : candidates) {
        const Json *found = object(candidate);
        if (found && !found->empty()) {
            chosen = found;
            break;
        }
    }
    // With no usable candidate this is an empty object, and an id from `creatorFallback` then
    // serves as the login too.
    const Json &p = objectOrEmpty(chosen);
    const Json *idValue = firstPresent(p, {"id", "userId", "creatorId"});
    auto id = text(idValue ? idValue : creatorFallback);
    auto login = text(firstPresent(p, {"login", "username", "displayName"}));
    if (!id && !login) {
        return std::nullopt;
    }
    // At least one of the two is set here, so {"login": "dev1"} without a fallback gives "dev1"
    // for both.
    if (!id) {
        id = login;
    } else if (!login) {
        login = id;
    }
    return ModerationDeveloper({
        .id = *id,
        .login = *login,
        .realName = text(firstPresent(p, {"realName", "name"})),
        .avatarUrl = mediaAddress(firstPresent(p, {"avatar", "avatarUrl"})),
    });
}

} // namespace velmoro

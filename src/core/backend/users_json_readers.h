#pragma once
// Readers of the users service replies. Relative image paths resolve against
// the user image address; placeholder paths (".../null", "thumbnailnull.png")
// give no image, and one address that does not parse leaves only its own
// field empty.

#include "core/models/launcher_friend.h"
#include "core/models/launcher_privacy_settings.h"
#include "core/models/launcher_profile_settings.h"
#include "core/models/launcher_user_image.h"
#include "core/models/launcher_user_profile.h"

#include <QUrl>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>

namespace velmoro::users_json {

using Json = nlohmann::ordered_json;
using FriendPresenceMap = std::map<QString, LauncherFriendPresence>;

std::optional<QString> absoluteUrl(const Json *value, const QUrl &imageBase);
std::optional<LauncherUserImage> imageFromJson(const Json *value, const QUrl &imageBase);
LauncherPrivacySettings privacySettingsFromJson(const Json &reply);
LauncherProfileSettings settingsFromJson(const Json &reply, const QUrl &imageBase);
LauncherUserProfile profileFromJson(const Json &reply, const QUrl &imageBase);

LauncherFriendRelationship relationshipFromString(const std::optional<QString> &text);
// Presence entries of an object by user id; a later entry for the same id wins.
FriendPresenceMap presenceFromPayload(const Json *value);
// One friend, request or search entry; none without an object or a user id.
std::optional<LauncherFriend> friendFromRelation(const Json *value, const std::optional<QString> &fallbackId,
                                                 std::optional<LauncherFriendRelationship> relationship,
                                                 const FriendPresenceMap &presence, const QUrl &imageBase);
// Friend entries of an object (each key as fallback id); anything else gives none.
QList<LauncherFriend> friendsFromEntries(const Json *value, std::optional<LauncherFriendRelationship> relationship,
                                         const FriendPresenceMap &presence, const QUrl &imageBase);

} // namespace velmoro::users_json

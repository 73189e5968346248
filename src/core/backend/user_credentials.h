#pragma once
// The signed-in player's id and access token as the games and users services
// take them: as query items on GET, as the leading keys of a POST body.

#include "core/models/launcher_user.h"
#include "core/net/json_request.h"

#include <nlohmann/json.hpp>

namespace velmoro {

inline QueryItems userQuery(const LauncherUser &user)
{
    return {{QStringLiteral("userId"), user.userId()}, {QStringLiteral("accessToken"), user.accessToken()}};
}

inline nlohmann::ordered_json userBody(const LauncherUser &user)
{
    return nlohmann::ordered_json{{"userId", user.userId().toStdString()},
                                  {"accessToken", user.accessToken().toStdString()}};
}

} // namespace velmoro

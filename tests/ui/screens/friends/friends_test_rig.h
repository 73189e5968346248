#pragma once
// A signed-in player over the fake backend, with helpers to serve the friends
// lists and to build the users service's entries.

#include "await_task.h"
#include "signed_in_rig.h"

#include "core/state/session_controller.h"

#include <nlohmann/json.hpp>

namespace friends_test {

using Json = nlohmann::ordered_json;
using velmoro::testing::FakeReply;
using velmoro::testing::FakeRequest;

inline Json person(const std::string &login, const Json &extra = Json::object())
{
    Json entry{{"login", login}};
    for (const auto &[key, value] : extra.items())
        entry[key] = value;
    return entry;
}

inline FakeReply delayed(FakeReply reply, int ms)
{
    reply.delayBeforeHeadersMs = ms;
    return reply;
}

struct FriendsRig : velmoro::testing::SignedInRig {
    FriendsRig()
    {
        f.backend.route("GET", "/games", FakeReply::json({{"games", Json::array()}}));
        serveFriends(Json::object(), Json::object(), Json::object());
        signIn();
    }

    // Lists keyed by user id, as the service sends them.
    void serveFriends(const Json &friends, const Json &incoming, const Json &outgoing, int delayMs = 0)
    {
        f.backend.route(
            "GET", "/friends",
            delayed(
                FakeReply::json(
                    {{"type", "success"}, {"list", friends}, {"requestsToMe", incoming}, {"requestsFromMe", outgoing}}),
                delayMs));
    }

    void loadFriends(const Json &friends, const Json &incoming, const Json &outgoing)
    {
        serveFriends(friends, incoming, outgoing);
        velmoro::testing::awaitTask(session->friendsProfile().refreshFriends());
    }

    void serveSuccess(const QByteArray &method, const QByteArray &path, int delayMs = 0)
    {
        f.backend.route(method, path, delayed(FakeReply::json({{"type", "success"}}), delayMs));
    }

    int requests(const QByteArray &path) const { return int(f.backend.requestsTo(path).size()); }
    // Requests for another player's profile (the sign-in also reads the player's own).
    int profileRequests(const QString &userId) const
    {
        int count = 0;
        for (const FakeRequest &request : f.backend.requestsTo("/profile"))
            count += request.queryValue("profileUserId") == userId ? 1 : 0;
        return count;
    }
};

} // namespace friends_test

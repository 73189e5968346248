#pragma once
// Signed-in players for the tests. Only the fields a test names differ from
// the sample; tokens with '+', '/' or '=' check that requests encode them.

#include "core/models/launcher_user.h"

namespace velmoro::testing {

struct SampleUser {
    QString userId = QStringLiteral("7");
    QString login;
    QString accessToken = QStringLiteral("tok");
};

inline LauncherUser sampleUser(const SampleUser &sample = {})
{
    LauncherUser::Fields fields;
    fields.userId = sample.userId;
    fields.login = sample.login;
    fields.accessToken = sample.accessToken;
    return LauncherUser(std::move(fields));
}

} // namespace velmoro::testing

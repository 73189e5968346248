#pragma once
// A signed-in player in English, as the UI tests start from: a rig routes
// what the sign-in loads (profile, wallet, friends), then calls signIn().
//
//   struct PageRig : SignedInRig {
//       PageRig() { f.backend.route("GET", "/profile", ...); signIn(); }
//   };

#include "session_fixture.h"

namespace velmoro::testing {

struct SignedInRig {
    SessionFixture f;
    SessionController *session = nullptr;

    // Starts the session in English without signing in (for rigs that sign in later or not at all).
    SessionController &startInEnglish()
    {
        session = &f.start(false);
        awaitTask(session->updateLanguage(QStringLiteral("en")));
        return *session;
    }

    bool signIn(const SampleUser &user = demoPlayer(), const QString &password = QStringLiteral("secret"))
    {
        if (!session)
            startInEnglish();
        return f.signIn(user, password);
    }
};

} // namespace velmoro::testing

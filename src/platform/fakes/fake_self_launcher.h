#pragma once
// Test stand-in for starting our own executable: records each start, can be told to fail.

#include "platform/self_launcher.h"

#include <QList>

namespace velmoro::testing {

class FakeSelfLauncher final : public SelfLauncher {
public:
    QList<QStringList> starts; // arguments of every attempted start, failed ones included
    bool fail = false;

    platform::ProcessStart startSelfDetached(const QStringList &arguments) override
    {
        starts.append(arguments);
        if (fail)
            return {false, 0, QStringLiteral("fake start failure")};
        return {true, 4242 + starts.size(), {}};
    }
};

} // namespace velmoro::testing

#pragma once
// Starting further processes of our own executable (messenger and notification
// windows). They always run detached and get options, never links.

#include "platform/process_start.h"

#include <QStringList>

namespace velmoro {

class SelfLauncher {
public:
    virtual ~SelfLauncher() = default;
    // Starts the running executable again, detached, with these arguments.
    // A refusal comes back with the system's reason; the caller decides
    // whether it is a failure of its own.
    virtual platform::ProcessStart startSelfDetached(const QStringList &arguments) = 0;
};

class SystemSelfLauncher final : public SelfLauncher {
public:
    platform::ProcessStart startSelfDetached(const QStringList &arguments) override;
};

} // namespace velmoro

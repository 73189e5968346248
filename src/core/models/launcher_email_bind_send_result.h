#pragma once

namespace velmoro {

// Reply to a request to bind an e-mail address.
class LauncherEmailBindSendResult {
public:
    explicit LauncherEmailBindSendResult(bool requiresOldAndNewConfirmation)
        : requiresOldAndNewConfirmation_(requiresOldAndNewConfirmation)
    {}

    // Both the old and the new address must confirm.
    bool requiresOldAndNewConfirmation() const { return requiresOldAndNewConfirmation_; }

private:
    bool requiresOldAndNewConfirmation_;
};

} // namespace velmoro

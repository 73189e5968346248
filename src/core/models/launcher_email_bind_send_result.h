#pragma once

namespace velmoro {

// Reply to a request to bind an e-mail address.
class LauncherEmailBindSendResult {
public:
    explicit LauncherEmailBindSendResult(bool requiresOldAndNewConfirmation)
        : m_requiresOldAndNewConfirmation(requiresOldAndNewConfirmation)
    {}

    // Both the old and the new address must confirm.
    bool requiresOldAndNewConfirmation() const { return m_requiresOldAndNewConfirmation; }

private:
    bool m_requiresOldAndNewConfirmation;
};

} // namespace velmoro

#pragma once

#include <QString>

namespace velmoro {

// E-mail binding state of the account.
class LauncherEmailBinding {
public:
    struct Fields {
        QString email; // "" when none
        bool isConfirmedEmail = false;
        bool emailChangeUsed = false;
        bool pendingEmailChange = false; // a new address waits for confirmation
    };

    explicit LauncherEmailBinding(Fields fields)
        : m_fields(std::move(fields))
    {}

    const QString &email() const { return m_fields.email; }
    bool isConfirmedEmail() const { return m_fields.isConfirmedEmail; }
    bool emailChangeUsed() const { return m_fields.emailChangeUsed; }
    bool pendingEmailChange() const { return m_fields.pendingEmailChange; }

private:
    Fields m_fields;
};

} // namespace velmoro

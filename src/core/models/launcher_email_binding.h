#pragma once

#include <QString>

namespace velmoro {

// E-mail binding state of the account.
class LauncherEmailBinding {
public:
  struct Fields {
    QString email;  // "" when none
    bool isConfirmedEmail = false;
    bool emailChangeUsed = false;
    bool pendingEmailChange = false;  // a new address waits for confirmation
  };

  explicit LauncherEmailBinding(Fields fields) : f_(std::move(fields)) {}

  const QString &email() const { return f_.email; }
  bool isConfirmedEmail() const { return f_.isConfirmedEmail; }
  bool emailChangeUsed() const { return f_.emailChangeUsed; }
  bool pendingEmailChange() const { return f_.pendingEmailChange; }

private:
  Fields f_;
};

} // namespace velmoro

#pragma once
// Starting further processes of our own executable (messenger and notification
// windows). They always run detached and get options, never links.

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace velmoro {

class ProcessStartException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SelfLauncher {
public:
    virtual ~SelfLauncher() = default;
    // Starts the running executable again, detached, with these arguments and
    // returns the new process id. Throws ProcessStartException when it cannot.
    virtual qint64 startSelfDetached(const QStringList &arguments) = 0;
};

class SystemSelfLauncher final : public SelfLauncher {
public:
    qint64 startSelfDetached(const QStringList &arguments) override;
};

} // namespace velmoro

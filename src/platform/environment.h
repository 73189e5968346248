#pragma once
// Environment variables of the process.

#include <QString>
#include <QStringList>

#include <optional>

namespace velmoro {

class Environment {
public:
    virtual ~Environment() = default;
    // The variable's value; absent when it is not set at all. A variable that is
    // set but empty gives an empty text. Names match without regard to case on
    // Windows, exactly elsewhere.
    virtual std::optional<QString> value(const QString &name) const = 0;
};

// The environment of the running process.
const Environment &systemEnvironment();

// Looks a name up in "NAME=value" entries; the first matching entry wins.
std::optional<QString> findEnvironmentEntry(const QStringList &entries, const QString &name,
                                            Qt::CaseSensitivity sensitivity);

} // namespace velmoro

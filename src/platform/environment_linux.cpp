/*
 * Answers lookups from the process environment through one shared, stateless object.
 */
#include "platform/environment.h"

#include <QtGlobal>

namespace velmoro {
namespace {

class PosixEnvironment final : public Environment {
public:
    std::optional<QString> value(const QString &name) const override
    {
        const QByteArray key = name.toLocal8Bit();
        // Tested separately because qEnvironmentVariable alone gives an unset variable as a null
        // text, which would count as present.
        if (!qEnvironmentVariableIsSet(key.constData()))
            return std::nullopt;
        return qEnvironmentVariable(key.constData());
    }
};

} // namespace

const Environment &systemEnvironment()
{
    static const PosixEnvironment environment;
    return environment;
}

} // namespace velmoro

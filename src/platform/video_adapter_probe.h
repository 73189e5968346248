#pragma once
// The helper process that lists the machine's video adapters. It prints a
// JSON list (or a single object) of adapters with "Name" and "DriverVersion"
// on standard output and exits with 0; anything else means "unknown".

#include <QString>
#include <QStringList>

namespace velmoro::platform {

struct ProbeCommand {
    QString program;
    QStringList arguments;
};

ProbeCommand videoAdapterProbeCommand();

} // namespace velmoro::platform

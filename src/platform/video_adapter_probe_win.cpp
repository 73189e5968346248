/*
 * Builds the PowerShell command that lists the video adapters as JSON.
 */
#include "platform/video_adapter_probe.h"

namespace velmoro::platform {

ProbeCommand videoAdapterProbeCommand()
{
    // Stop makes a failed query end the command with a nonzero exit code, and NoProfile keeps
    // profile scripts from adding output to the JSON.
    return {QStringLiteral("powershell.exe"),
            {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-ExecutionPolicy"),
             QStringLiteral("Bypass"), QStringLiteral("-Command"),
             QStringLiteral("$ErrorActionPreference = 'Stop'; @(Get-CimInstance Win32_VideoController | "
                            "Select-Object Name, DriverVersion, AdapterRAM, Status) | ConvertTo-Json -Compress")}};
}

} // namespace velmoro::platform

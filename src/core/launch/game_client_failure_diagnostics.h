#pragma once
// Explains why the game failed: reads the end of the game log, asks the
// system for its video adapters when graphics or a native crash are likely,
// sorts the failure into a kind by fixed word lists and status codes, and
// appends a diagnosis block to the game log. Never fails.

#include "core/launch/game_client_failure_diagnosis.h"
#include "platform/video_adapter_probe.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

namespace velmoro {

class GameClientFailureDiagnostics {
public:
    struct Options {
        platform::ProbeCommand probe = platform::videoAdapterProbeCommand();
        std::chrono::milliseconds probeLimit{4000};
        std::chrono::milliseconds settleDelay{150}; // lets the game log reach the disk
    };

    GameClientFailureDiagnostics() = default;
    explicit GameClientFailureDiagnostics(Options options)
        : m_options(std::move(options))
    {}

    QCoro::Task<GameClientFailureDiagnosis> diagnose(QString capturedOutput, std::optional<qint64> exitCode,
                                                     QString logPath) const;

    QCoro::Task<WindowsGraphicsInfo> inspectWindowsGraphics() const;

    static GameClientFailureDiagnosis classify(std::optional<qint64> exitCode,
                                               const std::optional<WindowsGraphicsInfo> &graphicsInfo,
                                               const QString &logPath, const QString &evidenceText);
    // Whether the evidence calls for the adapter probe.
    static bool needsGraphicsProbe(const QString &evidenceText, std::optional<qint64> exitCode);
    static bool isLikelyNativeWindowsCrash(std::optional<qint64> exitCode);
    // The last 256 KiB of the log as UTF-8; empty on any failure.
    static QString readLogTail(const QString &logPath);
    static void appendDiagnosis(const QString &logPath, const GameClientFailureDiagnosis &diagnosis);
    // Parses the probe's standard output; throws on output that is not JSON.
    static QList<WindowsGraphicsAdapter> parseAdapters(const QByteArray &standardOutput);

private:
    Options m_options;
};

} // namespace velmoro

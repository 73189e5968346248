#pragma once
// A running game: the Java process, its two output captures feeding the game
// log, and the hand-over file that goes away when the game ends.

#include "core/launch/game_output_capture.h"

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QProcess>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

namespace velmoro {

class GameClientProcess : public QObject {
    Q_OBJECT
public:
    // Takes over a process that is set up but not started, and the game log
    // opened for writing.
    GameClientProcess(std::unique_ptr<QProcess> process, std::unique_ptr<QFile> gameLog, QString authFilePath);
    ~GameClientProcess() override;

    qint64 processId() const { return m_pid; }
    bool hasExited() const { return m_exitCode.has_value(); }
    // On Linux a game ended by a signal reports 128 + the signal number.
    std::optional<qint64> exitCodeIfExited() const { return m_exitCode; }
    // Completes with the exit code once the game has ended.
    QCoro::Task<qint64> exitCode();
    // The exit code when the game ends within `limit`, else nothing.
    QCoro::Task<std::optional<qint64>> waitForExit(std::chrono::milliseconds limit);
    void kill();

    const QString &capturedOutput() const { return m_stdout.captured(); }
    const QString &capturedError() const { return m_stderr.captured(); }

    // Writes a launcher line into the game log (before the game's lines).
    void writeLogLine(const QString &line);

signals:
    void exited(qint64 exitCode);
    void waitEnded(); // internal: an exit wait's limit or the exit

private:
    void onFinished(int code, QProcess::ExitStatus status);

    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QFile> m_log;
    QString m_authFilePath;
    GameOutputCapture m_stdout;
    GameOutputCapture m_stderr;
    qint64 m_pid = 0;
    std::optional<qint64> m_exitCode;

    friend class GameClientLauncher;
};

// The exit code as the diagnosis reads it: on Linux 128 + signal for a game
// killed by a signal; on Windows the status value unchanged.
qint64 normalizedExitCode(int exitCode, QProcess::ExitStatus status);

} // namespace velmoro

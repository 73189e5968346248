/*
 * Joins a QProcess to the game log and to coroutines that wait for its end. Output bytes go
 * through one capture per channel, which calls writeLogLine for each finished line. When the
 * process ends, onFinished drains the captures, closes the log, removes the session file and only
 * then publishes the exit code. Both waiting methods rely on that order.
 */
#include "core/launch/game_client_process.h"

#include "core/launch/game_auth_file.h"

#include <QTimer>

#include <QCoro/QCoroSignal>

namespace velmoro {

// A normal exit with 3 stays 3, while a Linux game ended by signal 9 gives 128 + 9 = 137.
qint64 normalizedExitCode(int exitCode, QProcess::ExitStatus status)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(status);
    return exitCode;
#else
    // QProcess reports the signal number as the code of a crashed process.
    return status == QProcess::CrashExit ? 128 + qint64(exitCode) : qint64(exitCode);
#endif
}

GameClientProcess::GameClientProcess(std::unique_ptr<QProcess> process, std::unique_ptr<QFile> gameLog,
                                     QString authFilePath)
    : m_process(std::move(process))
    , m_log(std::move(gameLog))
    , m_authFilePath(std::move(authFilePath))
    , m_stdout([this](const QString &line) { writeLogLine(line); })
    , m_stderr([this](const QString &line) { writeLogLine(line); })
{
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this,
            [this] { m_stdout.feed(m_process->readAllStandardOutput()); });
    connect(m_process.get(), &QProcess::readyReadStandardError, this,
            [this] { m_stderr.feed(m_process->readAllStandardError()); });
    connect(m_process.get(), &QProcess::finished, this, &GameClientProcess::onFinished);
}

GameClientProcess::~GameClientProcess()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Forgetting a running game must not end it: QProcess would kill its
        // child on destruction, so the handle is released instead.
        m_process->disconnect(this);
        (void)m_process.release();
    }
}

void GameClientProcess::writeLogLine(const QString &line)
{
    if (m_log && m_log->isOpen()) {
        // Flushed line by line, so the log is readable while the game runs.
        m_log->write((line + QLatin1Char('\n')).toUtf8());
        m_log->flush();
    }
}

void GameClientProcess::onFinished(int code, QProcess::ExitStatus status)
{
    // Reads what is still buffered, then finish() emits a last line without a line end. Both must
    // happen before the log closes, or those lines would be missing from it.
    m_stdout.feed(m_process->readAllStandardOutput());
    m_stderr.feed(m_process->readAllStandardError());
    m_stdout.finish();
    m_stderr.finish();
    if (m_log)
        m_log->close();
    game_auth::remove(m_authFilePath);
    // Set before the signal, because a resumed waitForExit returns this field.
    m_exitCode = normalizedExitCode(code, status);
    emit exited(*m_exitCode);
}

QCoro::Task<qint64> GameClientProcess::exitCode()
{
    // The signal fires once, so waiting for it after the exit would never complete.
    if (m_exitCode)
        co_return *m_exitCode;
    const auto code = co_await qCoro(this, &GameClientProcess::exited);
    co_return code;
}

QCoro::Task<std::optional<qint64>> GameClientProcess::waitForExit(std::chrono::milliseconds limit)
{
    if (m_exitCode)
        co_return m_exitCode;
    // A precise timer: the early-exit check must not end before its time.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &GameClientProcess::waitEnded);
    // Limit and exit both end in waitEnded, so one await covers either. The timer is this
    // connection's context, which drops the connection when the coroutine ends.
    connect(this, &GameClientProcess::exited, &timer, [this] { emit waitEnded(); });
    timer.start(limit);
    co_await qCoro(this, &GameClientProcess::waitEnded);
    co_return m_exitCode;
}

void GameClientProcess::kill()
{
    // The clean-up is left to onFinished, which runs once the process has really ended.
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->kill();
}

} // namespace velmoro

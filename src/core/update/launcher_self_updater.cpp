/*
 * Hands an update package to a separate process and then ends the launcher, so that its files can
 * be replaced. apply picks the Windows installer or a script written to a fresh temporary folder,
 * and both go through start, which throws if the process cannot be launched. The exit is therefore
 * reached only after a successful start. Paths, process id and the launching function come from an
 * Environment whose gaps the constructor fills from the running process.
 */
#include "core/update/launcher_self_updater.h"

#include "core/update/launcher_update_archive.h"
#include "core/update/launcher_update_script.h"
#include "platform/process_exit.h"
#include "platform/process_start.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace velmoro {

namespace {

// Starts a program that is to outlive the launcher, so its standard streams go to the null device
// instead of staying tied to this process. `error` may be null and is written only on failure.
bool startDetachedProcess(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const platform::ProcessStart start = platform::startDetached(process);
    if (!start.started && error)
        *error = start.error;
    return start.started;
}

} // namespace

LauncherSelfUpdater::LauncherSelfUpdater()
    : LauncherSelfUpdater(Environment{})
{}

LauncherSelfUpdater::LauncherSelfUpdater(Environment environment)
    : m_environment(std::move(environment))
{
    // Qt knows this path only once the QCoreApplication exists, so an updater relying on the
    // default must be created after it.
    if (m_environment.executablePath.isEmpty())
        m_environment.executablePath = QCoreApplication::applicationFilePath();
    if (m_environment.processId == 0)
        m_environment.processId = QCoreApplication::applicationPid();
    if (m_environment.temporaryFolder.isEmpty())
        m_environment.temporaryFolder = QDir::tempPath();
    // A value that is set but empty is kept: the variable is then not read, and installerArguments
    // leaves out the log.
    if (!m_environment.localAppData && qEnvironmentVariableIsSet("LOCALAPPDATA"))
        m_environment.localAppData = qEnvironmentVariable("LOCALAPPDATA");
    if (!m_environment.startDetached)
        m_environment.startDetached = startDetachedProcess;
}

QStringList LauncherSelfUpdater::installerArguments(const std::optional<QString> &localAppData)
{
    // Nobody is there to answer a dialog once the launcher is gone, so the installer runs without
    // windows or prompts.
    QStringList arguments = {QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                             QStringLiteral("/NORESTART"), QStringLiteral("/CLOSEAPPLICATIONS")};
    if (localAppData && !localAppData->trimmed().isEmpty()) {
        const QString logs = QDir(*localAppData).filePath(QStringLiteral("Velmoro/logs"));
        // The log folder is created here, ahead of the installer's start. On Windows, D:/data
        // gives /LOG=D:\data\Velmoro\logs\installer.log.
        QDir().mkpath(logs);
        arguments << QStringLiteral("/LOG=") + QDir::toNativeSeparators(logs + QStringLiteral("/installer.log"));
    }
    return arguments;
}

void LauncherSelfUpdater::apply(const QString &packageFile, const LauncherUpdateInfo &info) const
{
    if (isWindowsInstallerPackage(info.package, packageFile))
        startInstaller(packageFile);
    else
        startReplacementScript(packageFile);
    // Must come last: an exception from either branch skips it and leaves the launcher running.
    platform::exitProcessNow(0);
}

void LauncherSelfUpdater::start(const QString &program, const QStringList &arguments) const
{
    QString error;
    if (!m_environment.startDetached(program, arguments, &error))
        throw LauncherUpdateException(QStringLiteral("Could not start %1: %2").arg(program, error));
}

void LauncherSelfUpdater::startInstaller(const QString &packageFile) const
{
    start(packageFile, installerArguments(m_environment.localAppData));
}

QString LauncherSelfUpdater::writeScript(const QByteArray &bytes, const QString &fileName) const
{
    // Qt replaces the XXXXXX with random characters, so each update gets its own folder.
    QTemporaryDir folder(
        QDir(m_environment.temporaryFolder).filePath(QStringLiteral("velmoro-launcher-update-XXXXXX")));
    if (!folder.isValid())
        throw LauncherUpdateException(QStringLiteral("Could not create the update script folder: ")
                                      + folder.errorString());
    folder.setAutoRemove(false); // the script runs after this process has ended
    const QString path = folder.filePath(fileName);
    QFile file(path);
    // NewOnly refuses to overwrite an existing file. The size check and the flush bring out a
    // short or failed write before the script is started; the file is closed on return, ahead of
    // that start.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw LauncherUpdateException(QStringLiteral("Could not write the update script: ") + file.errorString());
    return QDir::toNativeSeparators(path);
}

void LauncherSelfUpdater::startReplacementScript(const QString &packageFile) const
{
    // A package the script would refuse fails here, while we can still say so.
    update_archive::ensureConfined(packageFile);
    // Absolute native paths are passed on, so the script does not depend on its working directory.
    // The install folder is the one that holds the executable.
    const QString executable = QDir::toNativeSeparators(m_environment.executablePath);
    const QString installDir = QDir::toNativeSeparators(QFileInfo(m_environment.executablePath).absolutePath());
    const QString archive = QDir::toNativeSeparators(QFileInfo(packageFile).absoluteFilePath());
#if defined(Q_OS_WIN)
    const QString script =
        writeScript(update_script::windowsScriptBytes(), QStringLiteral("velmoro-launcher-update.ps1"));
    start(QStringLiteral("powershell.exe"), update_script::windowsArguments(script, executable, installDir, archive));
#else
    const QString script = writeScript(update_script::posixScriptBytes(), QStringLiteral("velmoro-launcher-update.sh"));
    // The shell is given the script as an argument, so the file needs no execute permission. The
    // launcher's process id is passed along here as well.
    start(QStringLiteral("/bin/sh"),
          update_script::posixArguments(script, executable, installDir, archive, m_environment.processId));
#endif
}

} // namespace velmoro

/*
 * Brings a Java 17 runtime on disk in line with a downloaded manifest and proves that it starts. A
 * call first tries the cached path, then joins or starts a single shared run. That run fetches and
 * checks the manifest, downloads the files that do not match, hashes them all again, and finally
 * launches the executable to read its version. The path is cached only after all these steps pass.
 * Cancelling goes through a token shared with the download and through the flight that callers
 * join.
 */
#include "core/install/java_runtime_manager.h"

#include "core/install/install_check.h"
#include "core/install/launcher_data_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace velmoro {

namespace {

constexpr auto kProbeLimit = std::chrono::seconds(20);
const QString kDefaultExecutable = QStringLiteral("bin/java.exe");

// Backslashes become slashes before cleanPath, which treats only slashes as separators outside
// Windows. The folder and a manifest path such as "bin\java.exe" therefore join the same way on
// each platform.
QString localFile(const QString &folder, const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(folder + u'/' + QString(path).replace(u'\\', u'/')));
}

// Runs before any runtime file is fetched, so a manifest without its own executable costs no
// download. Case is ignored and an entry's backslashes count as slashes: "Bin\Java.exe" satisfies
// the executable "bin/java.exe".
void validateManifest(const JavaRuntimeManifest &manifest)
{
    if (manifest.files.isEmpty())
        throw JavaRuntimeException(QStringLiteral("Java 17 manifest contains no files."));
    const QString executable = manifest.executablePath();
    for (const auto &file : manifest.files) {
        if (QString(file.path).replace(u'\\', u'/').toLower() == executable.toLower())
            return;
    }
    throw JavaRuntimeException(QStringLiteral("Java 17 manifest does not contain its executable: ") + executable);
}

QString resolveExecutable(const QString &folder, const QString &executablePath)
{
    // The manifest's own path is tried first. The default joins the list only when it differs, so
    // the same file is not looked up twice.
    QStringList candidates{executablePath};
    if (executablePath != kDefaultExecutable)
        candidates.append(kDefaultExecutable);
    for (const QString &candidate : candidates) {
        const QString path = localFile(folder, candidate);
        if (QFileInfo::exists(path))
            return path;
    }
    throw JavaRuntimeException(QStringLiteral("Java executable not found after runtime verification: %1 or %2")
                                   .arg(executablePath, kDefaultExecutable));
}

// Downloads carry no permission bits; elsewhere than Windows the runtime's
// executable needs its execute bits before the probe can start it.
void prepareRuntimeFiles(const QString &folder, const QString &executable)
{
    if (QFileInfo(folder).isDir() && !QFileInfo::exists(executable))
        throw JavaRuntimeException(QStringLiteral("Runtime executable not found: ") + executable);
#ifndef Q_OS_WIN
    QFile file(executable);
    const auto exec = QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // Permissions are changed only when one of the four bits is missing, so a file that is already
    // executable passes even where this user may not change its mode.
    if ((file.permissions() & exec) != exec && !file.setPermissions(file.permissions() | exec))
        throw JavaRuntimeException(QStringLiteral("Runtime executable cannot be made executable: ") + executable);
#endif
}

} // namespace

void checkJava17Output(const QString &executable, int exitCode, const QString &output)
{
    if (exitCode != 0)
        throw JavaRuntimeException(
            QStringLiteral("Java 17 validation failed with code %1: %2").arg(exitCode).arg(output));
    // Captures the major number, which must be followed by a dot, white space or a quote. Text
    // such as version "17.0.9" gives 17 and passes; version "1.8.0" gives 1 and is refused. Only
    // the first match in the output counts.
    static const QRegularExpression version(QStringLiteral("(?:version\\s+\"?|openjdk\\s+)(\\d+)(?:[.\\s\"])"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = version.match(output);
    if (match.hasMatch() && match.captured(1) == QStringLiteral("17"))
        return;
    throw JavaRuntimeException(QStringLiteral("Downloaded runtime is not Java 17: ")
                               + (output.isEmpty() ? executable : output));
}

JavaRuntimeManager::JavaRuntimeManager(std::shared_ptr<LauncherDataStore> store, RuntimePlatform platform,
                                       ProcessRunner runJavaProcess, ApiFactory apiFactory)
    : m_store(std::move(store))
    , m_platform(std::move(platform))
    , m_runJavaProcess(std::move(runJavaProcess))
    , m_apiFactory(std::move(apiFactory))
{}

// Built on first use and then kept, so the factory runs once and later runs share the same object.
RuntimeManifestApi &JavaRuntimeManager::runtimeApi()
{
    if (!m_api)
        m_api = m_apiFactory ? m_apiFactory() : std::make_unique<RuntimeManifestApi>();
    return *m_api;
}

QCoro::Task<std::optional<QString>> JavaRuntimeManager::ensureJava17(DownloadTaskCallback progress, AppStrings strings)
{
    // co_return of a non-const lvalue moves from it (QCoro picks U&&): return a copy.
    if (m_cachedJavaPath && QFileInfo::exists(*m_cachedJavaPath))
        co_return std::optional<QString>(m_cachedJavaPath);
    // Later callers join the run in flight; one that was cancelled is left to end.
    auto starter = [this, progress = std::move(progress), strings = std::move(strings)]() mutable {
        // The run works on this object's members across its waits, so the manager must outlive it.
        return this->run(std::move(progress), std::move(strings));
    };
    auto joined = m_flight.run(std::move(starter));
    co_return co_await joined;
}

// Both steps are needed: the token stops the work under way, and marking the flight keeps later
// callers from joining a run that is about to end as cancelled.
void JavaRuntimeManager::cancelCurrentDownload()
{
    if (m_token)
        m_token->cancel();
    m_flight.markCancelled();
}

QCoro::Task<> JavaRuntimeManager::waitForIdle()
{
    return m_flight.waitForIdle();
}

DownloadTaskBuilder JavaRuntimeManager::taskBuilder(const AppStrings &strings) const
{
    return {QStringLiteral("runtime-java17"), strings.javaRuntimeTitle(),
            QStringLiteral("17 %1/%2").arg(m_platform.os, m_platform.arch)};
}

QCoro::Task<std::optional<QString>> JavaRuntimeManager::run(DownloadTaskCallback progress, AppStrings strings)
{
    auto token = std::make_shared<DownloadCancelToken>();
    m_token = token;
    // Forgotten before the work starts, so a run that fails in installation leaves no old path
    // behind.
    m_cachedJavaPath.reset();
    const DownloadTaskBuilder task = taskBuilder(strings);
    const auto report = [&](const DownloadTask &record) {
        if (progress)
            progress(record);
    };
    std::exception_ptr failure;
    try {
        qint64 totalSize = 0;
        const QString executable = co_await install(token, progress, strings, totalSize);
        m_cachedJavaPath = executable;
        DownloadTask::Changes counts;
        counts.bytesDownloaded = totalSize;
        counts.totalBytes = totalSize;
        report(task(strings, DownloadStatus::complete, strings.ready(), 1).copyWith(counts));
    } catch (...) {
        // Held instead of thrown on at once, so that the token and the flight are released on
        // success and failure alike before the failure is reported.
        failure = std::current_exception();
    }
    // Clears the member only while it still holds this run's token; one set by another run must
    // stay reachable for cancelling.
    if (m_token == token)
        m_token.reset();
    m_flight.release();
    if (!failure)
        co_return std::optional<QString>(m_cachedJavaPath);
    try {
        std::rethrow_exception(failure);
    } catch (const DownloadCancelledException &) {
        report(task(strings, DownloadStatus::cancelled, strings.cancelled(), 0));
    } catch (const std::exception &error) {
        DownloadTask::Changes changes;
        changes.errorMessage = QString::fromUtf8(error.what());
        report(task(strings, DownloadStatus::failed, strings.failed(), 0).copyWith(changes));
    } catch (...) {
        report(task(strings, DownloadStatus::failed, strings.failed(), 0));
    }
    std::rethrow_exception(failure);
}

// The reference parameters belong to the frame of run, which waits for this task and so keeps them
// alive. totalSize is written only once the probe has passed.
QCoro::Task<QString> JavaRuntimeManager::install(DownloadCancelTokenPtr token, const DownloadTaskCallback &progress,
                                                 const AppStrings &strings, qint64 &totalSize)
{
    const QString folder = m_store->javaRuntimeDirectory();
    if (!QDir().mkpath(folder))
        throw JavaRuntimeException(QStringLiteral("Cannot create folder: ") + folder);
    const DownloadTaskBuilder task = taskBuilder(strings);
    if (progress)
        progress(task(strings, DownloadStatus::queued, strings.waiting(), 0));
    const JavaRuntimeManifest manifest = co_await runtimeApi().fetchJava17Manifest(m_platform);
    // The manifest request is not given the token, so a cancel during it takes effect here.
    token->throwIfCancelled();
    validateManifest(manifest);
    const QList<MissingFile> entries = localEntries(folder, manifest.files);
    const QList<MissingFile> missing = co_await missingEntries(entries);
    if (!missing.isEmpty()) {
        co_await downloadMissingFiles(token, missing, downloadingTasks(progress, strings, task), poolOptions);
        token->throwIfCancelled();
    }
    if (progress)
        progress(task(strings, DownloadStatus::verifying, strings.verifying(), 0.98));
    // Checks the full list again, not just the downloaded entries, so a file that matched at first
    // but has changed since is caught too.
    if (const auto bad = co_await firstUnverified(entries))
        throw JavaRuntimeException(QStringLiteral("Runtime verification failed: ") + bad->file.path);
    const QString executable = resolveExecutable(folder, manifest.executablePath());
    prepareRuntimeFiles(folder, executable);
    co_await probe(folder, executable);
    totalSize = manifest.totalSize;
    co_return executable;
}

QCoro::Task<> JavaRuntimeManager::probe(const QString &folder, const QString &executable)
{
    ProcessResult result;
    const QStringList arguments{QString::fromLatin1("-version")};
    try {
        // Start and timeout failures become JavaRuntimeException with the executable's path or the
        // start error; other exceptions pass through unchanged.
        auto running = m_runJavaProcess(executable, arguments, folder, kProbeLimit);
        result = co_await running;
    } catch (const ProcessTimeoutException &) {
        throw JavaRuntimeException(QStringLiteral("Java 17 validation timed out: ") + executable);
    } catch (const ProcessStartException &error) {
        throw JavaRuntimeException(QStringLiteral("Java 17 could not be started: ") + error.message());
    }
    // Java prints its "-version" text to standard error, so that comes first; standard output is
    // added so the version is found on either stream.
    const QString output = QString(result.standardError + u'\n' + result.standardOutput).trimmed();
    checkJava17Output(executable, result.exitCode, output);
}

} // namespace velmoro

/*
 * Owns the launcher's folder layout, its settings file and the moving or clearing of downloaded
 * content. Two roots are kept: a fixed one for settings and screenshots, and an install root for
 * clients, runtimes and downloads that follows the settings. Reading or writing settings therefore
 * also switches the install root and creates its folders. Paths are held with forward slashes and
 * turned native on the way out. Moves and removals run on a pool thread, and their failures come
 * back as text to be thrown again by the waiting coroutine.
 */
#include "core/install/launcher_data_store.h"

#include "core/install/folder_migration.h"
#include "core/install/install_path_rules.h"
#include "core/install/launcher_settings_file.h"
#include "core/l10n/launcher_localizations.h"
#include "core/utils/bounded_read.h"
#include "core/utils/json_parse.h"
#include "core/utils/lenient_json.h"
#include "core/utils/whole_file_write.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <optional>

namespace velmoro {

using Json = nlohmann::ordered_json;

namespace {

// Expects forward slashes. A root that already ends in one, such as "/", gets no second: "/" and
// "clients" give "/clients".
QString join(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? QString(folder + name) : folder + u'/' + name;
}

QString internal(const QString &path)
{
    return QDir::fromNativeSeparators(path);
}

void makeFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw LauncherDataStoreException(QStringLiteral("Cannot create folder: ") + QDir::toNativeSeparators(path));
}

// Carries the out-of-space case as a flag beside the message, so a caller can tell a full disk
// from other write failures without reading the text.
LauncherDataStoreException writeFailure(const QString &what, const whole_file::WriteResult &result)
{
    return LauncherDataStoreException(what + QStringLiteral(": ") + result.systemText,
                                      result.fault == whole_file::WriteFault::noSpace);
}

// Why a settings file could not be used: its content is broken (replace it)
// or it could not be read or applied right now (keep it).
enum class ReadProblem { none, badContent, unavailable };

// root is filled only when problem is none; check problem before using it.
struct ParsedSettings {
    ReadProblem problem = ReadProblem::none;
    std::optional<Json> root;
};

// Our own file is a few hundred bytes; anything near this is not ours.
constexpr qint64 kMaxSettingsFileBytes = 1024 * 1024;

ParsedSettings parseSettingsFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {ReadProblem::unavailable, std::nullopt};
    const QByteArray bytes = readAtMost(file, kMaxSettingsFileBytes);
    // A read that breaks off must count as unavailable. Judged by its partial bytes it would look
    // like broken content, and readSettings would replace the player's file.
    if (file.error() != QFileDevice::NoError)
        return {ReadProblem::unavailable, std::nullopt};
    // The parser refuses bytes that are not UTF-8 as well.
    auto parsed = json_parse::parse(bytes, kMaxSettingsFileBytes);
    // Valid JSON of another kind, such as a list, is bad content too, since the settings are
    // looked up by key.
    if (!parsed.ok() || !parsed.value.is_object())
        return {ReadProblem::badContent, std::nullopt};
    return {ReadProblem::none, std::move(parsed.value)};
}

// A stored value turned into text and trimmed; objects and lists count as empty.
QString presentText(const Json &root, const char *key)
{
    return lenient::textForm(lenient::present(root, key)).value_or(QString()).trimmed();
}

// Runs blocking file work on a pool thread and hands its failure text back,
// since only QException types cross QtConcurrent.
template <typename Work> QString failureOf(Work &&work)
{
    // An empty result means success, and that is what the waiting callers test for.
    try {
        work();
        return {};
    } catch (const LauncherDataStoreException &error) {
        return error.message();
    }
}

// "settings.json." and six letters or digits: the temporary names writeSettings uses.
bool isSettingsTemporaryName(const QString &name)
{
    static const QString stem = QStringLiteral("settings.json.");
    // The stem has 14 characters, so a match has exactly 20. "settings.json.aB3xYz" passes;
    // "settings.json.bak" has 17 and is left alone.
    if (name.size() != stem.size() + 6 || !name.startsWith(stem))
        return false;
    for (qsizetype at = stem.size(); at < name.size(); ++at) {
        const char16_t c = name.at(at).unicode();
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

// A crash between writing and renaming leaves the unique temporary file of a
// settings write behind. Only old ones go: another launcher process may be
// writing right now.
void removeStaleSettingsTemporaries(const QString &root)
{
    // Every store opens here at start: names are checked by hand, since a
    // name filter (and a pattern) would be compiled on each opening.
    QDirIterator entries(root, QDir::Files | QDir::Hidden | QDir::System);
    std::optional<QDateTime> staleBefore;
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (!isSettingsTemporaryName(entry.fileName()) || entry.isSymLink())
            continue;
        // The clock is read only once a matching name turns up, and one cutoff then serves the
        // whole pass. A file last changed 59 seconds earlier stays; one changed 61 seconds earlier
        // is removed.
        if (!staleBefore)
            staleBefore = QDateTime::currentDateTimeUtc().addSecs(-60);
        if (entry.lastModified() < *staleBefore)
            QFile::remove(entry.filePath());
    }
}

} // namespace

// Both roots start out equal. m_root then stays as it is, while m_installRoot changes through
// setInstallPath and migrateInstallPath.
LauncherDataStore::LauncherDataStore(QString rootDirectory)
    : m_root(internal(rootDirectory))
    , m_installRoot(m_root)
{
    removeStaleSettingsTemporaries(m_root);
}

QString LauncherDataStore::defaultRootDirectory()
{
    const QString home = install_paths::homeVariable();
    // Without a usable home the system's temporary folder itself becomes the root, with no
    // subfolder added.
    if (home.trimmed().isEmpty())
        return QDir::toNativeSeparators(QDir::tempPath());
    return QDir::toNativeSeparators(join(internal(home), QStringLiteral("Velmoro")));
}

QString LauncherDataStore::normalizeInstallPath(const QString &path)
{
    return QDir::toNativeSeparators(install_paths::normalizeNative(path, defaultRootDirectory(),
                                                                   install_paths::homeVariable(), QDir::currentPath()));
}

QString LauncherDataStore::rootDirectory() const
{
    return QDir::toNativeSeparators(m_root);
}
QString LauncherDataStore::installRootDirectory() const
{
    return QDir::toNativeSeparators(m_installRoot);
}
QString LauncherDataStore::settingsFile() const
{
    return QDir::toNativeSeparators(join(m_root, "settings.json"));
}
QString LauncherDataStore::screenshotsDirectory() const
{
    return screenshotsDirectoryIn(m_root);
}
QString LauncherDataStore::screenshotsDirectoryIn(const QString &rootDirectory)
{
    return QDir::toNativeSeparators(join(internal(rootDirectory), "screenshots"));
}
QString LauncherDataStore::runtimesDirectory() const
{
    return QDir::toNativeSeparators(join(m_installRoot, "runtimes"));
}
QString LauncherDataStore::clientsDirectory() const
{
    return QDir::toNativeSeparators(join(m_installRoot, "clients"));
}
QString LauncherDataStore::downloadsDirectory() const
{
    return QDir::toNativeSeparators(join(m_installRoot, "downloads"));
}

// Built on the default root and not on m_root, so stores opened on different roots share one
// session file.
QString LauncherDataStore::savedSessionFile() const
{
    return QDir::toNativeSeparators(join(internal(defaultRootDirectory()), "auth_session.json"));
}

QString LauncherDataStore::javaRuntimeDirectory() const
{
    return QDir::toNativeSeparators(join(m_installRoot, "runtimes/java17/windows/x64"));
}

QString LauncherDataStore::gameClientDirectory() const
{
    return QDir::toNativeSeparators(join(m_installRoot, "clients/velmoro"));
}

QString LauncherDataStore::launcherUpdatesDirectory() const
{
    return QDir::toNativeSeparators(join(m_installRoot, "downloads/launcher"));
}

// The name depends on the language, so the same install root gives another path after a language
// change.
QString LauncherDataStore::warningFile(const QString &languageCode) const
{
    const AppStrings strings(normalizeLanguageCode(languageCode));
    return QDir::toNativeSeparators(join(m_installRoot, strings.warningFileName()));
}

void LauncherDataStore::setInstallPath(const QString &path)
{
    m_installRoot = internal(normalizeInstallPath(path));
}

// May be called again at any time: existing folders are accepted, and a warning file already there
// is kept with whatever text it holds. It works on the current m_installRoot, so a new install
// path has to be set first.
void LauncherDataStore::ensureBaseLayout(const QString &languageCode)
{
    for (const QString &folder :
         {m_root, m_installRoot, join(m_installRoot, "runtimes"), join(m_installRoot, "clients"),
          join(m_installRoot, "clients/velmoro"), join(m_installRoot, "downloads"), join(m_root, "screenshots"),
          join(m_installRoot, "downloads/launcher")})
        makeFolder(folder);
    const AppStrings strings(normalizeLanguageCode(languageCode));
    const QString warning = join(m_installRoot, strings.warningFileName());
    if (QFileInfo::exists(warning))
        return;
    QSaveFile file(warning);
    (void)file.open(QIODevice::WriteOnly);
    const QByteArray body = strings.warningFileBody().toUtf8();
    if (const auto written = whole_file::writeAndCommit(file, {body}); !written)
        throw writeFailure(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(warning), written);
}

// Switches the install root as well as building the values, so a layout or write that follows
// lands in the default folder and not in one set earlier.
LauncherSettings LauncherDataStore::useDefaults(const QString &language)
{
    LauncherSettings defaults = LauncherSettings::defaults(rootDirectory(), language);
    setInstallPath(defaults.installPath());
    return defaults;
}

// A missing or broken file is replaced by defaults on disk. A file that cannot be read, or whose
// install folder cannot be made, stays untouched and defaults serve this run only. Otherwise the
// stored values are applied and returned.
QCoro::Task<LauncherSettings> LauncherDataStore::readSettings(QString languageCode)
{
    const QString language = normalizeLanguageCode(languageCode);
    ensureBaseLayout(language);
    if (!QFileInfo::exists(join(m_root, "settings.json"))) {
        LauncherSettings defaults = useDefaults(language);
        co_await writeSettings(defaults);
        co_return defaults;
    }
    const ParsedSettings parsed = parseSettingsFile(join(m_root, "settings.json"));
    if (parsed.problem == ReadProblem::badContent) {
        LauncherSettings defaults = useDefaults(language);
        co_await writeSettings(defaults);
        co_return defaults;
    }
    if (parsed.problem == ReadProblem::unavailable) {
        LauncherSettings defaults = useDefaults(language); // the file may be readable later: keep it
        ensureBaseLayout(language);
        co_return defaults;
    }
    const Json &root = *parsed.root;
    const QString storedPath = presentText(root, "installPath");
    const QString storedLanguage = presentText(root, "languageCode");
    // Blank stored values fall back one by one: an installPath of two spaces trims to nothing and
    // gives the root directory, while a stored language beside it is still used.
    const LauncherSettings settings = launcher_settings_file::fromJson(root).copyWith(
        normalizeLanguageCode(storedLanguage.isEmpty() ? language : storedLanguage),
        storedPath.isEmpty() ? rootDirectory() : storedPath);
    try {
        setInstallPath(settings.installPath());
        ensureBaseLayout(settings.languageCode());
    } catch (const LauncherDataStoreException &) {
        // A stored install folder that cannot be made now (a drive that is
        // absent) must not cost the player their settings: defaults for this run.
        LauncherSettings defaults = useDefaults(language);
        ensureBaseLayout(language);
        co_return defaults;
    }
    co_return settings;
}

// Saving has a side effect: the install root moves to the path in the settings. The layout comes
// before the file is opened because m_root must exist to hold the temporary file.
QCoro::Task<> LauncherDataStore::writeSettings(LauncherSettings settings)
{
    const LauncherSettings normalized = settings.copyWith(normalizeLanguageCode(settings.languageCode()));
    setInstallPath(normalized.installPath());
    ensureBaseLayout(normalized.languageCode());
    // A unique temporary file in the same folder, renamed over the old one:
    // readers never see a gap and two writing processes cannot interleave.
    QSaveFile file(join(m_root, "settings.json"));
    // Without this fallback a folder that refuses the temporary file makes the save fail, instead
    // of the old file being overwritten in place.
    file.setDirectWriteFallback(false);
    const QByteArray bytes = launcher_settings_file::toFileBytes(normalized);
    (void)file.open(QIODevice::WriteOnly);
    if (const auto written = whole_file::writeAndCommit(file, {bytes}); !written)
        throw writeFailure(QStringLiteral("Cannot write settings"), written);
    co_return;
}

// Moves the content and switches the install root, but does not save the new path; that takes a
// separate writeSettings. The root changes only after all moves have succeeded, so after a failure
// this store still points to its earlier install root.
QCoro::Task<> LauncherDataStore::migrateInstallPath(QString languageCode, QString newPath, QString previousPath)
{
    const QString target = internal(normalizeInstallPath(newPath));
    const QString source = internal(normalizeInstallPath(previousPath));
    const QString warningName = AppStrings(normalizeLanguageCode(languageCode)).warningFileName();
    // Two spellings of one folder, for example through a link, need no move; moving would make
    // source and destination the same files.
    if (target != source && !install_paths::sameFolder(target, source)) {
        for (const char *name : {"clients", "runtimes", "downloads"}) {
            // Refuses a move that would carry a folder into itself. From "/games/a" the target
            // "/games/a/clients/new" is rejected, but "/games/a/new" is allowed because it lies
            // beside the moved folders. The second test covers the reverse nesting.
            if (install_paths::isInside(target, join(source, name))
                || install_paths::isInside(source, join(target, name)))
                throw LauncherDataStoreException(
                    QStringLiteral("The install folder cannot lie inside the folder it moves from: ")
                    + QDir::toNativeSeparators(target));
        }
        // The paths are captured by value, so the pool thread does not touch the store's members
        // while the coroutine waits.
        auto moving = QtConcurrent::run([source, target, warningName] {
            return failureOf([&] {
                makeFolder(target);
                for (const char *name : {"clients", "runtimes", "downloads"})
                    folder_migration::movePath(join(source, name), join(target, name));
                // Moved before ensureBaseLayout runs, which would otherwise find no warning file
                // in the target and write a fresh one.
                folder_migration::movePath(join(source, warningName), join(target, warningName));
            });
        });
        const QString failure = co_await moving;
        if (!failure.isEmpty())
            throw LauncherDataStoreException(failure);
    }
    m_installRoot = target;
    ensureBaseLayout(languageCode);
}

QCoro::Task<> LauncherDataStore::clearDownloadedContent(QString languageCode)
{
    // A copy fixes the folder to clear, even if the install root changes while the removal runs.
    // The warning file, settings and screenshots are not among the removed names.
    const QString root = m_installRoot;
    auto clearing = QtConcurrent::run([root] {
        return failureOf([&] {
            for (const char *name : {"clients", "runtimes", "downloads"})
                folder_migration::removeEntity(join(root, name));
        });
    });
    const QString failure = co_await clearing;
    if (!failure.isEmpty())
        throw LauncherDataStoreException(failure);
    // Puts the empty folders back, so the directories the getters name exist again for the next
    // download.
    ensureBaseLayout(languageCode);
}

} // namespace velmoro

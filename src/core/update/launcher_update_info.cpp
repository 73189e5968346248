/*
 * Turns the backend's JSON answer into LauncherUpdateInfo and derives from it where the package
 * may come from and where it is stored. fromJson fills missing fields with defaults and leaves the
 * package empty when the answer has none. The address is checked while reading, whereas names are
 * kept as received and reduced to single path parts later, in destinationFile.
 */
#include "core/update/launcher_update_info.h"

#include "core/install/runtime_manifest.h"
#include "core/net/address_policy.h"
#include "core/utils/lenient_json.h"

#include <QDir>
#include <QStringList>

namespace velmoro {

namespace launcher_update {

// The address is put into the message for the user, so its password is removed first.
void ensureAllowedUri(const QUrl &uri)
{
    if (address_policy::isAllowed(uri))
        return;
    throw LauncherUpdateException(QStringLiteral("Launcher update URL must use HTTPS or localhost: ")
                                  + uri.toString(QUrl::RemovePassword));
}

// A missing value, null or any other text counts as false, so an unclear answer does not announce
// an update.
bool boolValue(const nlohmann::ordered_json *value)
{
    if (!value || value->is_null())
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    const QString text = lenient::textForm(value).value_or(QString()).toLower();
    return text == QStringLiteral("1") || text == QStringLiteral("true") || text == QStringLiteral("yes");
}

// Backslashes count as separators on every platform: "..\x/setup.zip" gives "setup.zip", while
// "dir/" ends in an empty part and gives the fallback.
QString safeFileName(const QString &name, const QString &fallback)
{
    const QString last =
        QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')).last().trimmed();
    if (last.isEmpty() || last == QStringLiteral(".") || last == QStringLiteral(".."))
        return fallback;
    return last;
}

// Channel, version and file name come from the backend, so each is cut down to one path part
// before joining. A channel of "../../beta" becomes "beta", and an empty version becomes
// "unknown", which keeps the result below updatesDirectory.
QString destinationFile(const QString &updatesDirectory, const LauncherUpdateInfo &info,
                        const RuntimePlatform &platform)
{
    const QString fileName =
        safeFileName(info.package ? info.package->fileName : QString(), QStringLiteral("launcher-update.bin"));
    const QStringList parts = {updatesDirectory,
                               safeFileName(info.channel, QStringLiteral("stable")),
                               safeFileName(info.currentVersion, QStringLiteral("unknown")),
                               platform.os,
                               platform.arch,
                               fileName};
    return QDir::toNativeSeparators(parts.join(QLatin1Char('/')));
}

} // namespace launcher_update

namespace {

std::optional<QString> text(const nlohmann::ordered_json &object, std::initializer_list<const char *> keys)
{
    return lenient::textForm(lenient::firstPresent(object, keys));
}

LauncherUpdatePackage readPackage(const nlohmann::ordered_json &object, const QUrl &baseUri)
{
    LauncherUpdatePackage package;
    package.downloadUri = resolveDownloadUri(baseUri, text(object, {"download_url"}).value_or(QStringLiteral("null")));
    // The check follows the resolving, because the final address is the one that will be
    // requested.
    launcher_update::ensureAllowedUri(package.downloadUri);
    package.fileName = text(object, {"file_name", "path"}).value_or(QStringLiteral("launcher-update.bin"));
    package.kind = text(object, {"kind", "installer_type"}).value_or(QStringLiteral("zip")).toLower();
    // A missing size becomes 0, which the manager treats as unknown and does not compare.
    const auto *size = lenient::present(object, "size");
    package.size = size ? lenientInteger(*size) : 0;
    package.sha256 = text(object, {"sha256"}).value_or(QStringLiteral("null")).toLower();
    package.installMode = text(object, {"install_mode"}).value_or(QStringLiteral("self_replace"));
    return package;
}

} // namespace

LauncherUpdateInfo LauncherUpdateInfo::fromJson(const nlohmann::ordered_json &object, const QUrl &baseUri)
{
    LauncherUpdateInfo info;
    info.channel = text(object, {"channel"}).value_or(QStringLiteral("stable"));
    info.currentVersion = text(object, {"current_version"}).value_or(QString());
    info.updateAvailable = launcher_update::boolValue(lenient::present(object, "update_available"));
    info.mandatory = launcher_update::boolValue(lenient::present(object, "mandatory"));
    // The package is read even when updateAvailable is false, so a disallowed address makes the
    // whole answer fail in that case too.
    if (const auto *package = lenient::readObject(lenient::firstPresent(object, {"artifact", "package"})))
        info.package = readPackage(*package, baseUri);
    return info;
}

// The file name is tested first and is enough by itself, even without package data. Otherwise
// either field decides: kind "exe" or install mode "installer". installMode is lower-cased here
// because readPackage keeps it as received.
bool isWindowsInstallerPackage(const std::optional<LauncherUpdatePackage> &package, const QString &packageFile)
{
    if (packageFile.trimmed().toLower().endsWith(QStringLiteral(".exe")))
        return true;
    if (!package)
        return false;
    return package->kind.trimmed().toLower() == QStringLiteral("exe")
           || package->installMode.trimmed().toLower() == QStringLiteral("installer");
}

} // namespace velmoro

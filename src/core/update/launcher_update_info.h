#pragma once
// The update endpoint's answer and the rules applied while reading it:
// allowed addresses, safe destination names, the installer test.

#include "core/utils/velmoro_error.h"

#include "core/install/runtime_platform.h"

#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

namespace velmoro {

class LauncherUpdateException : public VelmoroError {
public:
    explicit LauncherUpdateException(const QString &message)
        : VelmoroError(message)
    {}
};

struct LauncherUpdatePackage {
    QString fileName;
    QString kind; // lower case
    qint64 size = 0;
    QString sha256; // lower case
    QUrl downloadUri;
    QString installMode;
};

struct LauncherUpdateInfo {
    QString channel;
    QString currentVersion;
    bool updateAvailable = false;
    bool mandatory = false;
    std::optional<LauncherUpdatePackage> package;

    // Reads the answer; a package address that is neither https nor http on a
    // loopback host throws LauncherUpdateException.
    static LauncherUpdateInfo fromJson(const nlohmann::ordered_json &object, const QUrl &baseUri);
};

namespace launcher_update {

// Throws "Launcher update URL must use HTTPS or localhost: " + address.
void ensureAllowedUri(const QUrl &uri);
// The backend's value when true-like: a boolean, or the lower-cased text 1, true or yes.
bool boolValue(const nlohmann::ordered_json *value);

// The last part of a "/"- or "\"-separated name, trimmed; "", "." and ".." give `fallback`.
QString safeFileName(const QString &name, const QString &fallback);
// <updates>/<channel>/<version>/<os>/<arch>/<safe file name>, native separators.
QString destinationFile(const QString &updatesDirectory, const LauncherUpdateInfo &info,
                        const RuntimePlatform &platform);

} // namespace launcher_update

bool isWindowsInstallerPackage(const std::optional<LauncherUpdatePackage> &package, const QString &packageFile);

} // namespace velmoro

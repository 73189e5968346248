#pragma once
// Applies a verified update package: starts the silent installer, or a script
// that replaces the installed files once this process has ended, and then
// ends the process with exit code 0.

#include "core/update/launcher_update_info.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace velmoro {

class LauncherSelfUpdater {
public:
    // What the updater takes from the running process; tests replace it.
    struct Environment {
        QString executablePath;              // the running runner; empty: this process's executable
        qint64 processId = 0;                // 0: this process
        QString temporaryFolder;             // empty: the system temporary folder
        std::optional<QString> localAppData; // none: read LOCALAPPDATA
        // Starts a detached process; false when the system refuses.
        std::function<bool(const QString &program, const QStringList &arguments, QString *error)> startDetached;
    };

    LauncherSelfUpdater();
    explicit LauncherSelfUpdater(Environment environment);

    // Starts the installer or the script and ends the process. A failure to
    // start throws and the process keeps running.
    void apply(const QString &packageFile, const LauncherUpdateInfo &info) const;

    // Writes the script into a new folder "velmoro-launcher-update-*" of the
    // temporary folder and returns its path.
    QString writeScript(const QByteArray &bytes, const QString &fileName) const;

    static QStringList installerArguments(const std::optional<QString> &localAppData);

private:
    void startInstaller(const QString &packageFile) const;
    void startReplacementScript(const QString &packageFile) const;
    void start(const QString &program, const QStringList &arguments) const;

    Environment m_environment;
};

} // namespace velmoro

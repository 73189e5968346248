#pragma once
// Every folder and file the launcher keeps on the player's disk, and the
// settings file. Two roots: the data root (settings, saved session,
// screenshots) and the install root the player may choose (runtime, client,
// update downloads).

#include "core/utils/velmoro_error.h"

#include "core/models/launcher_settings.h"

#include <QString>

#include <stdexcept>

#include <QCoro/QCoroTask>

namespace velmoro {

class LauncherDataStoreException : public VelmoroError {
public:
    explicit LauncherDataStoreException(const QString &message, bool noSpace = false)
        : VelmoroError(message)
        , m_noSpace(noSpace)
    {}

    // The disk took no more bytes: the player can act on that, so it is told apart.
    bool noSpace() const { return m_noSpace; }

private:
    bool m_noSpace;
};

class LauncherDataStore {
public:
    explicit LauncherDataStore(QString rootDirectory = defaultRootDirectory());

    // HOME (else USERPROFILE) + "Velmoro"; the temporary folder when that is blank.
    static QString defaultRootDirectory();
    // "~", "~/..." and relative paths made absolute (install_path_rules.h).
    static QString normalizeInstallPath(const QString &path);

    // All paths use the platform's native separators.
    QString rootDirectory() const;
    QString installRootDirectory() const;
    QString settingsFile() const;
    QString screenshotsDirectory() const;
    // The same folder for a store at `rootDirectory`, without opening one there.
    static QString screenshotsDirectoryIn(const QString &rootDirectory);
    QString savedSessionFile() const;
    QString runtimesDirectory() const;
    QString javaRuntimeDirectory() const;
    QString clientsDirectory() const;
    QString gameClientDirectory() const;
    QString downloadsDirectory() const;
    QString launcherUpdatesDirectory() const;
    QString warningFile(const QString &languageCode) const;

    void setInstallPath(const QString &path);
    // Creates the folders and the warning file for the language; throws
    // LauncherDataStoreException when a folder cannot be made.
    void ensureBaseLayout(const QString &languageCode);

    QCoro::Task<LauncherSettings> readSettings(QString languageCode);
    // Replaces the file atomically; every failure goes to the caller.
    QCoro::Task<> writeSettings(LauncherSettings settings);
    // Moves clients, runtimes and downloads (and the warning file) to the new root.
    QCoro::Task<> migrateInstallPath(QString languageCode, QString newPath, QString previousPath);
    // Deletes clients, runtimes and downloads of the install root; the data root stays.
    QCoro::Task<> clearDownloadedContent(QString languageCode);

private:
    QString m_root;        // "/"-separated internally
    QString m_installRoot; // "/"-separated internally

    LauncherSettings useDefaults(const QString &language);
};

} // namespace velmoro

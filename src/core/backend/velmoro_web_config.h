#pragma once
// Addresses of the platform's web pages that the launcher opens. Links that
// carry the signed-in query hold the access token: never log or show them.

#include "core/models/launcher_user.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace velmoro {

class VelmoroWebConfig {
public:
    // Web address override, else the web site host.
    static QUrl baseUri();
    static std::optional<QUrl> _parseBaseUri();

    static QUrl balanceUri(const QString &languageCode, const QString &packageId);
    static QUrl legalUri(const QString &languageCode, const QString &pageName);
    static QUrl supportUri(const QString &languageCode);
    // `user` may be null (nobody signed in).
    static QUrl characterUri(const QString &languageCode, bool onboarding, const LauncherUser *user);
    static QUrl creatorGameEditUri(const QString &gameId, const QString &languageCode, const LauncherUser *user);
    static QUrl creatorGameVersionsUri(const QString &gameId, const QString &languageCode, const LauncherUser *user);

    // "ua" for Ukrainian, none for English, the primary code for the others.
    static std::optional<QString> _webLanguageSegment(const QString &languageCode);

    // The same links on another base address (tests, overrides).
    struct Links;
};

struct VelmoroWebConfig::Links {
    QUrl base;
    using Query = QList<QPair<QString, QString>>;
    QUrl build(const QString &languageCode, const QStringList &pageSegments, const std::optional<Query> &query) const;
    QUrl balance(const QString &languageCode, const QString &packageId) const;
    QUrl legal(const QString &languageCode, const QString &pageName) const;
    QUrl character(const QString &languageCode, bool onboarding, const LauncherUser *user) const;
    QUrl creatorGame(const QString &gameId, const QString &page, const QString &languageCode,
                     const LauncherUser *user) const;
};

} // namespace velmoro

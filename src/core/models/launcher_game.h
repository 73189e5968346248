/*
 * Describes one game as a value without setters. A caller fills Fields and moves it into the
 * constructor, which may override the status; from then on the data is read through accessors or
 * through the localized descriptions, which choose among several texts. A change means building
 * another object, as copyWith does. LauncherGamePtr shares a game as const, so its holders can
 * read the same object without changing it.
 */
#pragma once

#include "core/models/game_status.h"
#include "core/models/launcher_game_category.h"
#include "core/models/launcher_game_creator.h"
#include "core/models/launcher_game_image.h"
#include "core/models/launcher_game_server.h"
#include "core/models/launcher_game_version.h"
#include "core/models/localized_value.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <optional>

namespace velmoro {

// Servers by the catalogue's server key, in the order received.
using LauncherGameServers = QList<QPair<QString, LauncherGameServer>>;

// One game of the catalogue (or a game made from a moderation review).
class LauncherGame {
public:
    // The defaults describe a public, published and ready game, so a caller sets only what differs
    // or is known.
    struct Fields {
        QString id;
        QString title;
        // Last fallback for both localized descriptions. It is not optional, so they have a text
        // to return, though it may be empty.
        QString description;
        QString version;
        // The value given here is not final: with isPrivate true or published false, status()
        // returns unavailable after construction.
        GameStatus status = GameStatus::ready;
        int installedSizeMb = 0;
        int onlinePlayers = 0;
        // The one field that copyWith replaces.
        qint64 favorites = 0;
        QString lastPlayedLabel;
        // Empty when no icon address was given; the accessor hands out the optional itself, so
        // test it before reading.
        std::optional<QString> iconUrl;
        std::optional<QString> iconThumbnailUrl;
        std::optional<QString> url;
        // Absent and empty differ: an absent text falls back to description, an empty one is used
        // as it is.
        std::optional<QString> smallDescription;
        std::optional<QString> fullDescription;
        // Searched by language code before smallDescription; a translation that is found wins over
        // it.
        TranslationMap translatedSmallDescription;
        TranslationMap translatedFullDescription;
        QList<LauncherGameCategory> categories;
        QList<LauncherGameImage> screenshots;
        // Held separately from the version text above; setting one does not update the other.
        std::optional<LauncherGameVersion> mainVersion;
        std::optional<QDateTime> firstPublishDate;
        std::optional<QString> creator;
        std::optional<LauncherGameCreator> creatorInfo;
        // Finding a server by key means walking the list, and the type itself does not rule out a
        // repeated key.
        LauncherGameServers servers;
        qint64 visits = 0;
        std::optional<QString> controlMapUrl;
        // This flag alone makes the game unavailable, even when published is true.
        bool isPrivate = false;
        // Stays true unless set, so a game built without this flag keeps the status it was given.
        bool published = true;
        // The player's role in this game as the games service gives it (owner,
        // admin, developer, tester or ""); "moderation" for a review's game.
        QString accessRole;
    };

    explicit LauncherGame(Fields fields);

    // Accessors that return a reference point into this object. Keep the game alive, for example
    // through its LauncherGamePtr, or copy the value to use it longer.
    const QString &id() const { return m_fields.id; }
    const QString &title() const { return m_fields.title; }
    const QString &description() const { return m_fields.description; }
    const QString &version() const { return m_fields.version; }
    // May differ from the status in the Fields that were passed in, because the constructor can
    // override it.
    GameStatus status() const { return m_fields.status; }
    int installedSizeMb() const { return m_fields.installedSizeMb; }
    int onlinePlayers() const { return m_fields.onlinePlayers; }
    qint64 favorites() const { return m_fields.favorites; }
    const QString &lastPlayedLabel() const { return m_fields.lastPlayedLabel; }
    const std::optional<QString> &iconUrl() const { return m_fields.iconUrl; }
    const std::optional<QString> &iconThumbnailUrl() const { return m_fields.iconThumbnailUrl; }
    const std::optional<QString> &url() const { return m_fields.url; }
    const std::optional<QString> &smallDescription() const { return m_fields.smallDescription; }
    const std::optional<QString> &fullDescription() const { return m_fields.fullDescription; }
    const TranslationMap &translatedSmallDescription() const { return m_fields.translatedSmallDescription; }
    const TranslationMap &translatedFullDescription() const { return m_fields.translatedFullDescription; }
    const QList<LauncherGameCategory> &categories() const { return m_fields.categories; }
    const QList<LauncherGameImage> &screenshots() const { return m_fields.screenshots; }
    const std::optional<LauncherGameVersion> &mainVersion() const { return m_fields.mainVersion; }
    const std::optional<QDateTime> &firstPublishDate() const { return m_fields.firstPublishDate; }
    const std::optional<QString> &creator() const { return m_fields.creator; }
    const std::optional<LauncherGameCreator> &creatorInfo() const { return m_fields.creatorInfo; }
    const LauncherGameServers &servers() const { return m_fields.servers; }
    qint64 visits() const { return m_fields.visits; }
    const std::optional<QString> &controlMapUrl() const { return m_fields.controlMapUrl; }
    bool isPrivate() const { return m_fields.isPrivate; }
    bool published() const { return m_fields.published; }
    const QString &accessRole() const { return m_fields.accessRole; }

    // The translation for the language, else the full text, else `description`.
    QString localizedFullDescription(const QString &languageCode) const;
    // The translation for the language, else the short text, else `description`.
    QString localizedSmallDescription(const QString &languageCode) const;

    // The only copy the system makes of a game: after a favourite toggle.
    LauncherGame copyWith(qint64 favorites) const;

private:
    // Changed only during construction by the class's own code. It is not const, so that a game
    // can still be moved and assigned as a whole.
    Fields m_fields;
};

using LauncherGamePtr = std::shared_ptr<const LauncherGame>;

} // namespace velmoro

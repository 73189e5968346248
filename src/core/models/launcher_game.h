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
  struct Fields {
    QString id;
    QString title;
    QString description;
    QString version;
    GameStatus status = GameStatus::ready;
    int installedSizeMb = 0;
    int onlinePlayers = 0;
    qint64 favorites = 0;
    QString lastPlayedLabel;
    std::optional<QString> iconUrl;
    std::optional<QString> iconThumbnailUrl;
    std::optional<QString> url;
    std::optional<QString> smallDescription;
    std::optional<QString> fullDescription;
    TranslationMap translatedSmallDescription;
    TranslationMap translatedFullDescription;
    QList<LauncherGameCategory> categories;
    QList<LauncherGameImage> screenshots;
    std::optional<LauncherGameVersion> mainVersion;
    std::optional<QDateTime> firstPublishDate;
    std::optional<QString> creator;
    std::optional<LauncherGameCreator> creatorInfo;
    LauncherGameServers servers;
    qint64 visits = 0;
    std::optional<QString> controlMapUrl;
    bool isPrivate = false;
    bool published = true;
    // The player's role in this game as the games service gives it (owner,
    // admin, developer, tester or ""); "moderation" for a review's game.
    QString accessRole;
  };

  explicit LauncherGame(Fields fields);

  const QString &id() const { return f_.id; }
  const QString &title() const { return f_.title; }
  const QString &description() const { return f_.description; }
  const QString &version() const { return f_.version; }
  GameStatus status() const { return f_.status; }
  int installedSizeMb() const { return f_.installedSizeMb; }
  int onlinePlayers() const { return f_.onlinePlayers; }
  qint64 favorites() const { return f_.favorites; }
  const QString &lastPlayedLabel() const { return f_.lastPlayedLabel; }
  const std::optional<QString> &iconUrl() const { return f_.iconUrl; }
  const std::optional<QString> &iconThumbnailUrl() const { return f_.iconThumbnailUrl; }
  const std::optional<QString> &url() const { return f_.url; }
  const std::optional<QString> &smallDescription() const { return f_.smallDescription; }
  const std::optional<QString> &fullDescription() const { return f_.fullDescription; }
  const TranslationMap &translatedSmallDescription() const {
    return f_.translatedSmallDescription;
  }
  const TranslationMap &translatedFullDescription() const { return f_.translatedFullDescription; }
  const QList<LauncherGameCategory> &categories() const { return f_.categories; }
  const QList<LauncherGameImage> &screenshots() const { return f_.screenshots; }
  const std::optional<LauncherGameVersion> &mainVersion() const { return f_.mainVersion; }
  const std::optional<QDateTime> &firstPublishDate() const { return f_.firstPublishDate; }
  const std::optional<QString> &creator() const { return f_.creator; }
  const std::optional<LauncherGameCreator> &creatorInfo() const { return f_.creatorInfo; }
  const LauncherGameServers &servers() const { return f_.servers; }
  qint64 visits() const { return f_.visits; }
  const std::optional<QString> &controlMapUrl() const { return f_.controlMapUrl; }
  bool isPrivate() const { return f_.isPrivate; }
  bool published() const { return f_.published; }
  const QString &accessRole() const { return f_.accessRole; }

  // The translation for the language, else the full text, else `description`.
  QString localizedFullDescription(const QString &languageCode) const;
  // The translation for the language, else the short text, else `description`.
  QString localizedSmallDescription(const QString &languageCode) const;

  // The only copy the system makes of a game: after a favourite toggle.
  LauncherGame copyWith(qint64 favorites) const;

private:
  Fields f_;
};

using LauncherGamePtr = std::shared_ptr<const LauncherGame>;

} // namespace velmoro

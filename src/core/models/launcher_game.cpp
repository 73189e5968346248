#include "core/models/launcher_game.h"

namespace velmoro {

namespace {

QString firstOf(const std::optional<QString> &translated, const std::optional<QString> &own,
                const QString &fallback) {
  if (translated) {
    return *translated;
  }
  return own ? *own : fallback;
}

} // namespace

LauncherGame::LauncherGame(Fields fields) : f_(std::move(fields)) {
  // A private or unpublished game can never be played from the catalogue.
  if (!f_.published || f_.isPrivate) {
    f_.status = GameStatus::unavailable;
  }
}

QString LauncherGame::localizedFullDescription(const QString &languageCode) const {
  return firstOf(localizedValue(f_.translatedFullDescription, languageCode), f_.fullDescription,
                 f_.description);
}

QString LauncherGame::localizedSmallDescription(const QString &languageCode) const {
  return firstOf(localizedValue(f_.translatedSmallDescription, languageCode),
                 f_.smallDescription, f_.description);
}

LauncherGame LauncherGame::copyWith(qint64 favorites) const {
  Fields next = f_;
  next.favorites = favorites;
  return LauncherGame(std::move(next));
}

} // namespace velmoro

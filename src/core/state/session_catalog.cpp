#include "core/state/session_controller.h"

namespace velmoro {

QCoro::Task<> SessionController::refreshGames(bool) { co_return; }
QList<LauncherGamePtr> SessionController::discoverableGames() const { return {}; }
QList<LauncherGamePtr> SessionController::newGames() const { return {}; }
QList<LauncherGamePtr> SessionController::myGames() const { return {}; }
QList<LauncherGamePtr> SessionController::discoverableGamesOf(const QList<LauncherGamePtr> &) { return {}; }
QList<LauncherGamePtr> SessionController::mergeGames(const QList<LauncherGamePtr> &catalog, const QList<LauncherGamePtr> &) { return catalog; }
bool SessionController::isGameOwner(const LauncherGame &) const { return false; }
bool SessionController::canEditGameInfo(const LauncherGame &) const { return false; }
bool SessionController::canSelectGameVersion(const LauncherGame &) const { return false; }
bool SessionController::isLaunchingGame(const QString &) const { return false; }
bool SessionController::isFavoriteGame(const QString &) const { return false; }
QCoro::Task<bool> SessionController::toggleFavorite(LauncherGamePtr) { co_return false; }
QCoro::Task<> SessionController::refreshFavoriteState(LauncherGamePtr) { co_return; }
QCoro::Task<LauncherGamePtr> SessionController::fetchGameDetail(LauncherGamePtr game) { co_return game; }
QCoro::Task<std::optional<GameVersionPickerData>> SessionController::loadGameVersionPicker(LauncherGamePtr) { co_return std::nullopt; }
QCoro::Task<QList<LauncherGameVersion>> SessionController::fetchGameVersions(LauncherGamePtr) { co_return {}; }
QCoro::Task<std::optional<QString>> SessionController::fetchLatestGameCoreVersion() { co_return std::nullopt; }
QUrl SessionController::characterSetupUri(bool) const { return {}; }
QUrl SessionController::creatorGameEditUri(const LauncherGame &) const { return {}; }
QUrl SessionController::creatorGameVersionsUri(const LauncherGame &) const { return {}; }
QCoro::Task<> SessionController::loadGameCatalog(LauncherUser) { co_return; }

} // namespace velmoro

#pragma once
// The whole state of one window process's session, and the only object through
// which the screens act on it. Screens read the fields through the accessors,
// call the operations and listen to `changed()`; no operation throws to a screen
// unless its comment says so: failures arrive as texts in the message fields.
//
// The class is split by feature, one source file each:
//   session_controller.cpp   construction, flags, settings, language, dispose
//   session_sign_in.cpp      saved session, sign-in, registration, sign-out
//   session_catalog.cpp      catalogue, favourites, versions, web links
//   session_messenger.cpp    messenger link; the windows it starts go through windows()
//
// Features with controllers of their own, owned and exposed by the session:
//   wallet_moderation_controller  wallet, top-up, moderation queue
//   game_launch_controller        launch road, running game, game invites, review launch, downloads
//   friends_profile_controller    profile, e-mail, password, friends, invites

#include "core/backend/saved_credentials.h"
#include "core/l10n/launcher_localizations.h"
#include "core/models/launcher_game.h"
#include "core/models/launcher_game_category.h"
#include "core/models/launcher_game_server.h"
#include "core/models/launcher_game_version.h"
#include "core/models/launcher_settings.h"
#include "core/models/launcher_top_up_package.h"
#include "core/models/launcher_user.h"
#include "core/models/launcher_wallet_balance.h"
#include "core/models/launcher_world_generation_request.h"
#include "core/models/messenger_game_invite.h"
#include "core/models/messenger_notification_event.h"
#include "core/models/moderation_review.h"
#include "core/startup/launcher_window_processes.h"
#include "core/state/controller.h"
#include "core/state/friends_profile_controller.h"
#include "core/state/game_launch_controller.h"
#include "core/state/generation.h"
#include "core/state/session_feature.h"
#include "core/state/wallet_moderation_controller.h"
#include "platform/process_start.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QProcess;

namespace velmoro {

class AuthException;
class BackendClients;
class CredentialStore;
class DesktopPlatformBootstrap;
class DesktopWindowService;
class LauncherDataStore;
class MessengerController;
class ModerationApiException;
class SystemMemoryService;

// What the version picker shows.
struct GameVersionPickerData {
    QList<LauncherGameVersion> versions;
    // Asked for only when the player may edit the game.
    std::optional<QString> latestCoreVersion;
};

class SessionController : public Controller {
    Q_OBJECT
public:
    // Everything the session uses and does not own; all must outlive it.
    struct Services {
        BackendClients &clients;
        std::shared_ptr<LauncherDataStore> dataStore;
        CredentialStore &credentialStore;
        DesktopPlatformBootstrap &platformBootstrap;
        // Absent where no window is minimised around a game (tests).
        DesktopWindowService *windowService = nullptr;
        SystemMemoryService &systemMemoryService;
        // Local time; tests pass a fixed one.
        std::function<QDateTime()> clock = {};
        // The messenger and notification window processes; their clock is the one above when unset.
        LauncherWindowProcesses::Services windows = {};
    };

    SessionController(Services services, bool backgroundBootstrapsEnabled);
    ~SessionController() override;

    // ---- fields -------------------------------------------------------------
    bool backgroundBootstrapsEnabled() const { return m_backgroundBootstrapsEnabled; }
    const std::optional<LauncherUser> &user() const { return m_user; }
    bool isSignedIn() const { return m_user.has_value(); }
    // The profile and friends: profile settings, e-mail, password, friends, invitations.
    FriendsProfileController &friendsProfile() const { return *m_friendsProfile; }
    // The signed-in player's messenger; null while signed out.
    MessengerController *messenger() const { return m_messenger.get(); }
    // The wallet and the moderation queue.
    WalletModerationController &walletModeration() const { return *m_walletModeration; }
    const QList<LauncherGamePtr> &games() const { return m_games; }
    const QList<LauncherGamePtr> &catalogNewGames() const { return m_catalogNewGames; }
    const QList<LauncherGamePtr> &favoriteGames() const { return m_favoriteGames; }
    const QList<LauncherGameCategory> &categories() const { return m_categories; }
    const QSet<QString> &favoriteGameIds() const { return m_favoriteGameIds; }
    const std::optional<LauncherSettings> &settings() const { return m_settings; }
    const std::optional<SavedCredentials> &savedCredentials() const { return m_savedCredentials; }
    bool credentialsLoaded() const { return m_credentialsLoaded; }
    bool checkingSavedSession() const { return m_checkingSavedSession; }
    bool connectionUnavailable() const { return m_connectionUnavailable; }
    bool busy() const { return m_busy; }
    bool gamesRefreshing() const { return m_gamesRefreshing; }
    quint64 gamesGeneration() const { return m_gamesGeneration.value(); }
    bool characterOnboarding() const { return m_characterOnboarding; }
    // The launch and its downloads: launch road, running game, game invites, download tasks.
    GameLaunchController &gameLaunch() const { return *m_gameLaunch; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &successMessage() const { return m_successMessage; }
    const QString &languageCode() const { return m_languageCode; }
    bool disposed() const { return isDisposed(); }
    // Moves on at every sign-in, sign-out and user switch; a call that began in
    // another era is stale.
    quint64 userEra() const { return m_userGeneration.value(); }
    // The source of the memory plan the game settings dialog shows.
    const SystemMemoryService &systemMemoryService() const { return m_services.systemMemoryService; }

    // Texts in the current language, made anew on every call.
    AppStrings strings() const;
    // Local time: the services' clock, or the system's.
    QDateTime now() const;

    // ---- flags and one-shot messages ------------------------------------------
    void clearErrorMessage();
    void clearSuccessMessage();
    void clearCharacterOnboarding();

    // ---- local environment, saved session, sign-in, settings ------------------
    // Called once per process by the root; never awaited.
    QCoro::Task<> initializeLocalEnvironment();
    // Throws an error of the store read or of the restore, after resetting the check flag.
    QCoro::Task<> restoreSavedCredentials(bool autoSignIn = false);
    // Each returns whether the player is signed in afterwards with no error.
    QCoro::Task<bool> signIn(QString identifier, QString password);
    QCoro::Task<bool> registerAccount(QString email, QString password, QString login);
    // Throws an error of the session store once `busy` is off (the player stays signed in).
    QCoro::Task<> signOut();
    QCoro::Task<bool> updateSettings(LauncherSettings settings);
    QCoro::Task<> updateLanguage(QString code);
    // The signed-in player's launcher data: catalogue, settings, profile, friends, wallet,
    // messenger, downloads. A game invitation loads it again for a game not listed yet.
    QCoro::Task<> loadLauncherData();

    // ---- catalogue, favourites, versions --------------------------------------
    QCoro::Task<> refreshGames(bool silent = false);
    QList<LauncherGamePtr> discoverableGames() const;
    QList<LauncherGamePtr> newGames() const;
    QList<LauncherGamePtr> myGames() const;
    static QList<LauncherGamePtr> discoverableGamesOf(const QList<LauncherGamePtr> &games);
    static QList<LauncherGamePtr> mergeGames(const QList<LauncherGamePtr> &catalog,
                                             const QList<LauncherGamePtr> &creatorGames);
    bool isGameOwner(const LauncherGame &game) const;
    bool canEditGameInfo(const LauncherGame &game) const;
    bool canSelectGameVersion(const LauncherGame &game) const;
    bool isFavoriteGame(const QString &gameId) const;
    QCoro::Task<bool> toggleFavorite(LauncherGamePtr game);
    QCoro::Task<> refreshFavoriteState(LauncherGamePtr game);
    // Never fails: the given game when the detail cannot be read.
    QCoro::Task<LauncherGamePtr> fetchGameDetail(LauncherGamePtr game);
    // Throws when the versions request fails.
    QCoro::Task<std::optional<GameVersionPickerData>> loadGameVersionPicker(LauncherGamePtr game);
    // Throw StateError when signed out.
    QCoro::Task<QList<LauncherGameVersion>> fetchGameVersions(LauncherGamePtr game);
    QCoro::Task<std::optional<QString>> fetchLatestGameCoreVersion();
    // These carry the access token: never log or show them.
    QUrl characterSetupUri(bool onboarding = false) const;
    QUrl creatorGameEditUri(const LauncherGame &game) const;
    QUrl creatorGameVersionsUri(const LauncherGame &game) const;

    // ---- messenger link and its windows ------------------------------------------
    int unreadMessages() const;
    // The messenger and notification window processes this session starts.
    LauncherWindowProcesses &windows() { return m_windows; }
    const LauncherWindowProcesses &windows() const { return m_windows; }
    // A refusal shows as the error message.
    QCoro::Task<> openMessengerWindow();
    // Hands the messenger's event to the notification windows while the session lives.
    QCoro::Task<> showDesktopMessengerNotification(MessengerNotificationEvent event);
    bool canInviteCurrentGame() const;
    QCoro::Task<> sendCurrentGameInvite();

protected:
    void onDispose() override;

private:
    friend class SessionFeature;

    // session_controller.cpp
    // Takes a feature the session owns: disposed with it, reset at sign-out, its changes forwarded.
    void adoptFeature(SessionFeature &feature);
    void setBusy(bool busy);
    void setCheckingSavedSession(bool checking);
    LauncherSettings normalizedRuntimeSettings(const LauncherSettings &settings) const;
    void clearAuthenticatedState();

    // session_sign_in.cpp
    QCoro::Task<> restoreSessionFromToken();
    // A saved session that failed to restore: a refused one ends (the saved login stays for the form),
    // any other failure shows its text.
    QCoro::Task<> endRefusedSession();
    void reportRestoreFailure(const AuthException *error);
    // A coroutine: the wrong-password case deletes the saved file first.
    QCoro::Task<> handleAuthException(AuthException error, bool clearOnIncorrectPassword);
    QCoro::Task<> saveCredentials(QString identifier, QString password, std::optional<LauncherUser> user);
    QCoro::Task<> sendRegistrationEmail(QString email, QString login, QString password);
    // Sign-in and registration: a fresh user ticket, cleared messages, busy.
    Generation::Ticket beginAccountAttempt();
    // Their shared ending: reports `failure` (if the attempt is still current), clears busy,
    // and answers whether the attempt completed and is still current.
    QCoro::Task<bool> finishAccountAttempt(Generation::Ticket ticket, bool completed, std::exception_ptr failure,
                                           bool clearOnIncorrectPassword);

    // session_catalog.cpp
    QCoro::Task<> loadGameCatalog(LauncherUser user);
    // The one favourite step: set, lists and (with updateCounter) the counters; never notifies.
    void setFavoriteState(const LauncherGamePtr &game, bool favorite, bool updateCounter = true);
    // `user` is still the signed-in record and no sign-in or sign-out came between.
    bool holdsUserRecord(const LauncherUser &user, quint64 userTicket) const;

    // session_messenger.cpp
    void ensureMessengerController();
    void releaseMessengerController();

    Services m_services;
    const bool m_backgroundBootstrapsEnabled;
    // The features adopted so far, in adoption order; owned by the fields below.
    QList<SessionFeature *> m_features;
    ControllerPtr<WalletModerationController> m_walletModeration;
    ControllerPtr<GameLaunchController> m_gameLaunch;
    ControllerPtr<FriendsProfileController> m_friendsProfile;

    std::optional<LauncherUser> m_user;
    // Shared so this header needs no messenger definition; freed through the
    // controller deleter, never under its own running coroutines.
    std::shared_ptr<MessengerController> m_messenger;
    QList<LauncherGamePtr> m_games;
    QList<LauncherGamePtr> m_catalogNewGames;
    QList<LauncherGamePtr> m_favoriteGames;
    QList<LauncherGameCategory> m_categories;
    QSet<QString> m_favoriteGameIds;
    std::optional<LauncherSettings> m_settings;
    std::optional<SavedCredentials> m_savedCredentials;
    bool m_credentialsLoaded = false;
    bool m_checkingSavedSession = false;
    bool m_connectionUnavailable = false;
    bool m_busy = false;
    bool m_gamesRefreshing = false;
    Generation m_gamesGeneration;
    bool m_characterOnboarding = false;
    LauncherWindowProcesses m_windows;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_successMessage;
    QString m_languageCode;
    // A new sign-in, sign-out or user switch: loads of the earlier user are dropped.
    Generation m_userGeneration;
};

} // namespace velmoro

#pragma once
// Interface texts in fourteen languages. Ukrainian, Russian and English are
// written into every named text; the other languages look the English text
// (or, for templates, the template id) up in the compiled-in catalogues and
// fall back to English.

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/l10n/launcher_translation_catalog.h"
#include "core/models/download_status.h"
#include "core/models/game_status.h"

namespace velmoro {

// The supported codes in their fixed order: uk, ru, en, then the catalogue languages.
const QStringList &supportedLanguageCodes();

// Trims, lower-cases, keeps the language subtag; "ua" -> "uk", "cz" -> "cs";
// anything unsupported (the empty text included) -> "en".
QString normalizeLanguageCode(const QString &tag);

// The normalised language of the operating system's locale for the current user.
QString systemLanguageCode();

// The platform web site's support page; the same address in every language.
QString supportPageAddress();

// The text source for one language. Cheap to build; build one per use.
class AppStrings {
public:
    explicit AppStrings(const QString &languageCode);

    const QString &languageCode() const { return m_languageCode; }

    // The text of a triple for this language: the written variant for uk, ru
    // and en; for the others the catalogue entry of the English variant, else
    // the English variant.
    QString pick(const QString &uk, const QString &ru, const QString &en) const;

    // The display name of a language, in that language (independent of this object's language).
    QString languageName(const QString &code) const;

    // ---- plain texts ----

    // Start, sign-in and registration
    QString checkingSessionTitle() const;
    QString checkingSessionSubtitle() const;
    QString connectionUnavailableTitle() const;
    QString connectionUnavailableBody() const;
    QString connectionUnavailableAdvice() const;
    QString tryAgain() const;
    QString welcomeTitle() const;
    QString welcomeSubtitle() const;
    QString welcomeDetectedLanguage() const;
    QString welcomeReturningTitle() const;
    QString welcomeAlreadyAccount() const;
    QString welcomeTryFirstTime() const;
    QString welcomeFirstTimeTitle() const;
    QString welcomeFirstTimeBody() const;
    QString welcomeCreateAccount() const;
    QString welcomeBackToChoice() const;
    QString loginTitle() const;
    QString loginOrEmail() const;
    QString password() const;
    QString logIn() const;
    QString noAccountYet() const;
    QString register_() const; // "Register" (the name is a keyword)
    QString registerSubtitle() const;
    QString login() const;
    QString email() const;
    QString alreadyHaveAccount() const;
    QString logInShort() const;
    QString validationLoginRequired() const;
    QString validationLoginShort() const;
    QString validationLoginLong() const;
    QString validationLoginSpaces() const;
    QString validationEmail() const;
    QString validationPasswordSpaces() const;
    QString incorrectPassword() const;
    QString sessionExpired() const;
    QString launcherBackendUnavailable() const;
    QString registrationEmailSent() const;
    QString registrationEmailFailed() const;
    QString registrationCreatedSecure() const;

    // Navigation and common controls
    QString navHome() const;
    QString navLibrary() const;
    QString navCatalog() const;
    QString navLauncher() const;
    QString navFriends() const;
    QString friends() const;
    QString navMessenger() const;
    QString navCharacter() const;
    QString navProfile() const;
    QString navModeration() const;
    QString screenshots() const;
    QString logOut() const;
    QString close() const;
    QString save() const;
    QString cancel() const;
    QString edit() const;
    QString delete_() const; // "Delete" (the name is a keyword)
    QString add() const;
    QString create() const;
    QString refresh() const;
    QString goBack() const;
    QString search() const;
    QString clearSearch() const;
    QString you() const;
    QString imageFiles() const;

    // Games and catalogue
    QString gamesTitle() const;
    QString gamesSubtitle() const;
    QString popularGames() const;
    QString newGames() const;
    QString favorites() const;
    QString myGames() const;
    QString catalogSubtitle() const;
    QString catalogNoCategories() const;
    QString catalogNoGames() const;
    QString catalogEmptyTitle() const;
    QString catalogEmptyHint() const;
    QString catalogAllGames() const;

    // Game page
    QString play() const;
    QString controls() const;
    QString favorited() const;
    QString editGameInfo() const;
    QString created() const;
    QString visits() const;
    QString gameDescription() const;
    QString gamePublished() const;
    QString gamePrivate() const;
    QString gameUnpublished() const;
    QString runningServers() const;
    QString gameCoreVersion() const;
    QString changes() const;
    QString outdatedGameCoreTitle() const;
    QString openDeveloperVersions() const;
    QString selectGameVersion() const;
    QString selectGameVersionSubtitle() const;
    QString productionVersionsTitle() const;
    QString productionVersionsSubtitle() const;
    QString noProductionVersion() const;
    QString developmentVersionsTitle() const;
    QString developmentVersionsSubtitle() const;
    QString noDevelopmentVersions() const;
    QString noGameVersions() const;
    QString selectWorldType() const;
    QString selectWorldTypeSubtitle() const;
    QString generateWorld() const;
    QString openScreenshotGallery() const;
    QString screenshotsFromThisGame() const;

    // Play and the running game
    QString gameLaunched() const;
    QString moderationGameLaunched() const;
    QString playFailedNoJava() const;
    QString playFailedNoJar() const;
    QString launcherUpdateBlocked() const;
    QString gameServerCrashed() const;
    QString allGameServersBusy() const;
    QString gameCoreVersionUnsupported() const;
    QString runningGameBannerAction() const;

    // Game failure
    QString gameLaunchFailedTitle() const;
    QString gameFailureOpenLogFolder() const;
    QString gameFailureNoVideoAdapters() const;
    QString gameFailureGraphicsUnavailableReason() const;
    QString gameFailureGraphicsUnavailableAction() const;
    QString gameFailureGraphicsDriverReason() const;
    QString gameFailureGraphicsDriverAction() const;
    QString gameFailureOutOfMemoryReason() const;
    QString gameFailureOutOfMemoryAction() const;
    QString gameFailureMissingDependencyReason() const;
    QString gameFailureMissingDependencyAction() const;
    QString gameFailureJavaReason() const;
    QString gameFailureJavaAction() const;
    QString gameFailureCorruptClientReason() const;
    QString gameFailureCorruptClientAction() const;
    QString gameFailureNetworkReason() const;
    QString gameFailureNetworkAction() const;
    QString gameFailureAccessDeniedReason() const;
    QString gameFailureAccessDeniedAction() const;
    QString gameFailureNativeCrashReason() const;
    QString gameFailureNativeCrashAction() const;
    QString gameFailureUnknownReason() const;
    QString gameFailureUnknownAction() const;

    // Downloads, installation and updates
    QString javaRuntimeTitle() const;
    QString gameClientTitle() const;
    QString launcherUpdateTitle() const;
    QString launcherUpdateInstalling() const;
    QString waiting() const;
    QString queued() const;
    QString downloading() const;
    QString verifying() const;
    QString ready() const;
    QString complete() const;
    QString failed() const;
    QString cancelled() const;
    QString downloadSheetTitle() const;
    QString downloadSheetItem() const;
    QString downloadSheetVersion() const;
    QString downloadSheetStatus() const;
    QString downloadSheetSpeed() const;
    QString downloadSheetRemaining() const;
    QString downloadSheetCancel() const;
    QString downloadsSettingsTitle() const;
    QString downloadsSubtitle() const;
    QString downloadsSettingsDescription() const;
    QString reinstallFiles() const;
    QString reinstallStarted() const;
    QString reinstallBlockedByRunningGame() const;

    // Settings
    QString gameSettings() const;
    QString language() const;
    QString chooseLanguage() const;
    QString installPath() const;
    QString chooseFolder() const;
    QString automaticMemory() const;
    QString maxMemory() const;
    QString settingsSaveFailed() const;
    QString settingsSaveNoSpace() const;
    QString appSettings() const;
    QString profileSubtitle() const;
    QString accountAndPrivacy() const;
    QString legalAndSupport() const;
    QString supportCenter() const;
    QString emailSupport() const;
    QString termsOfUse() const;
    QString privacyPolicy() const;
    QString cookiePolicy() const;
    QString licenseAgreement() const;
    QString parentalControl() const;

    // Profile
    QString profileSettings() const;
    QString profileInfo() const;
    QString realName() const;
    QString profileDescription() const;
    QString birthDate() const;
    QString day() const;
    QString month() const;
    QString year() const;
    QString gender() const;
    QString genderUnspecified() const;
    QString genderMale() const;
    QString genderFemale() const;
    QString profileMedia() const;
    QString changeAvatar() const;
    QString changeHeader() const;
    QString cropAvatarRequirements() const;
    QString cropHeaderRequirements() const;
    QString cropImage() const;
    QString cropReplaceImage() const;
    QString cropPreview() const;
    QString undo() const;
    QString redo() const;
    QString cropInvalidImage() const;
    QString avatarUpdated() const;
    QString headerUpdated() const;
    QString profileSecurity() const;
    QString emailNotConfirmed() const;
    QString emailConfirmed() const;
    QString emailChangePending() const;
    QString emailChangeUsed() const;
    QString confirmEmail() const;
    QString changeEmail() const;
    QString emailConfirmationSent() const;
    QString emailConfirmationSentForChange() const;
    QString changePassword() const;
    QString oldPassword() const;
    QString newPassword() const;
    QString passwordChanged() const;
    QString profileLoginError() const;
    QString profileLoginAllowedError() const;
    QString profileRealNameError() const;
    QString profileStatusError() const;
    QString profileBirthIncompleteError() const;
    QString profileBirthInvalidError() const;
    QString profileSaved() const;
    QString profilePrivacy() const;
    QString privateProfile() const;
    QString privacyPresence() const;
    QString privacyFriendRequests() const;
    QString privacyMessages() const;
    QString privacyGroupInvites() const;
    QString privacyGameInvites() const;
    QString privacyEveryone() const;
    QString privacyFriendsOnly() const;
    QString privacyNobody() const;
    QString privacySaved() const;
    QString editProfile() const;
    QString showProfile() const;
    QString readyToPlay() const;
    QString playTime() const;
    QString userId() const;
    QString lastActive() const;
    QString online() const;

    // Friends
    QString friendsSubtitle() const;
    QString friendSearchHint() const;
    QString addFriend() const;
    QString accept() const;
    QString decline() const;
    QString cancelRequest() const;
    QString removeFriend() const;
    QString viewProfile() const;
    QString writeMessage() const;
    QString incomingRequests() const;
    QString outgoingRequests() const;
    QString noIncomingRequests() const;
    QString noOutgoingRequests() const;
    QString noFriends() const;
    QString noFriendsFound() const;
    QString friendInvite() const;
    QString friendInviteBody() const;
    QString copyLink() const;
    QString linkCopied() const;
    QString friendInviteTitle() const;
    QString inviteInvalid() const;
    QString friendRequestSent() const;
    QString friendRequestAccepted() const;
    QString friendRequestDeclined() const;
    QString friendRequestCancelled() const;
    QString friendRemoved() const;
    QString friendsLoadFailed() const;
    QString friendActionFailed() const;

    // Messenger
    QString dialogs() const;
    QString searchDialogs() const;
    QString newDialog() const;
    QString openInSeparateWindow() const;
    QString noDialogs() const;
    QString noDialogsHint() const;
    QString nothingFound() const;
    QString nothingFoundHint() const;
    QString velmoroSupport() const;
    QString officialAccount() const;
    QString selectDialog() const;
    QString noMessages() const;
    QString loadOlder() const;
    QString directDialog() const;
    QString conference() const;
    QString findFriend() const;
    QString friendsOnlyHint() const;
    QString defaultConferenceTitle() const;
    QString conferenceName() const;
    QString conferenceDescription() const;
    QString conferenceInfo() const;
    QString manageConference() const;
    QString members() const;
    QString addFriends() const;
    QString owner() const;
    QString admin() const;
    QString member() const;
    QString makeAdmin() const;
    QString removeAdmin() const;
    QString typeMessage() const;
    QString send() const;
    QString reply() const;
    QString copyMessage() const;
    QString pin() const;
    QString unpin() const;
    QString edited() const;
    QString pending() const;
    QString failedToSend() const;
    QString deletedMessage() const;
    QString todayLabel() const;
    QString yesterdayLabel() const;
    QString yesterday() const;
    QString gameInvite() const;
    QString inviteToGame() const;
    QString joinGame() const;
    QString inviteExpired() const;
    QString openDialog() const;

    // Moderation
    QString moderationTitle() const;
    QString moderationSubtitle() const;
    QString moderationEmptyTitle() const;
    QString moderationEmptyBody() const;
    QString moderationLoadFailed() const;
    QString moderationOpenReview() const;
    QString moderationNewGame() const;
    QString moderationGameUpdate() const;
    QString moderationUnknownDeveloper() const;
    QString moderationNoDescription() const;
    QString gameId() const;
    QString gameVersionId() const;
    QString moderationBackToQueue() const;
    QString moderationReviewLoadFailed() const;
    QString moderationGameDetails() const;
    QString moderationSubmitted() const;
    QString moderationDeveloperDetails() const;
    QString moderationReviewMode() const;
    QString moderationReviewModeDescription() const;
    QString moderationLaunch() const;
    QString moderationLaunching() const;
    QString moderationContentTitle() const;
    QString moderationIncluded() const;
    QString moderationNotIncluded() const;
    QString moderationIcon() const;
    QString moderationDocuments() const;
    QString moderationLocalizations() const;
    QString moderationCategories() const;
    QString moderationScreenshots() const;
    QString moderationDiffTitle() const;
    QString moderationNoChanges() const;
    QString moderationBefore() const;
    QString moderationAfter() const;
    QString moderationMissingValue() const;
    QString moderationAccessDenied() const;
    QString moderationReviewUnavailable() const;
    QString moderationSnapshotUnavailable() const;
    QString moderationVersionUnavailable() const;

    // Wallet and top-up
    QString balance() const;
    QString balanceLoading() const;
    QString currentBalance() const;
    QString topUpOrmels() const;
    QString topUpOrmelsSubtitle() const;
    QString choosePackage() const;
    QString recommended() const;
    QString topUpContinue() const;
    QString topUpPackagesEmpty() const;
    QString topUpPackagesOffline() const;
    QString topUpPackagesServiceDown() const;
    QString ormelsPurchaseRules() const;

    // Character page and screenshot gallery
    QString characterSubtitle() const;
    QString skipCharacterSetup() const;
    QString characterOpenBrowser() const;
    QString characterWebUnsupported() const;
    QString screenshotUnknownGame() const;

    // ---- texts with arguments ----

    // Start, sign-in and registration
    // Body, advice and support address, two line breaks between the parts.
    QString connectionUnavailableMessage() const;
    // Template "welcomeReturningSubtitleSaved" for a non-empty login, else "welcomeReturningSubtitleEmpty".
    QString welcomeReturningSubtitle(const QString &login) const;
    QString validationPasswordShort(qint64 chars) const;
    // Ends with the support page address; the whole English text is the catalogue key.
    QString technicalProblems() const;

    // Game page
    QString onlinePlayersCount(qint64 count) const;
    QString gameStatus(GameStatus status) const;
    QString serverNumber(const QString &id) const;
    QString serverOnline(qint64 online, qint64 slotCount) const;
    QString latestVersion(const QString &version) const;
    QString statusLine(const QString &status) const;
    QString outdatedGameCoreMessage(const QString &current, const QString &latest) const;
    // 0 draft, 1 in review, 2 accepted, 3 rejected, 10 main; anything else "Version".
    QString gameVersionStatus(std::optional<qint64> status) const;
    // "flat", "largeBiomes", "amplified"; any other id is the default type.
    QString worldTypeName(const QString &worldTypeId) const;
    QString worldTypeDescription(const QString &worldTypeId) const;

    // Play and the running game
    QString gameAlreadyRunning(const QString &title) const;
    QString runningGameBannerTitle(const QString &title) const;

    // Game failure: "Cause", reason, "What to do", action, then the technical
    // details block when any of exit code, video adapters or log path is given.
    QString gameFailureDetails(const QString &action, const std::optional<QString> &exitCode, const QString &logPath,
                               const QString &reason, const std::optional<QString> &videoAdapters) const;

    // Downloads
    QString downloadStatus(DownloadStatus status) const;

    // Settings
    QString memoryAutoDescription(qint64 selectedMb, qint64 maxMb, std::optional<qint64> totalMb) const;
    QString warningFileName() const;
    QString warningFileBody() const;

    // Profile
    QString playingGame(const QString &title) const;

    // Friends
    QString friendInvitePrompt(const QString &login) const;

    // Messenger
    QString selectedFriends(qint64 count) const;
    QString memberCount(qint64 count) const;
    QString replyTo(const QString &login) const;
    // Several message notices collapsed into one.
    QString newMessagesCount(qint64 count) const;

    // Moderation
    QString moderationPendingCount(qint64 count) const;
    QString moderationChangeCount(qint64 count) const;

private:
    QString _template(const QString &templateId, const QString &uk, const QString &ru, const QString &en,
                      const TemplateValues &values = {}) const;
    const QString &_written(const QString &uk, const QString &ru, const QString &en) const;

    QString m_languageCode;
};

// The language scope of one window: screens read their texts through it and
// retranslate on languageChanged, which fires only when the code really changes.
class LauncherLocalizations : public QObject {
    Q_OBJECT
public:
    explicit LauncherLocalizations(const QString &languageCode = QStringLiteral("en"), QObject *parent = nullptr);

    const QString &languageCode() const { return m_languageCode; }
    void setLanguageCode(const QString &languageCode);

    // Built anew on each call from the normalised code.
    AppStrings strings() const;

    // The scope placed nearest above a context: the context itself, or a direct
    // child of it or of one of its ancestors. Null when none was placed.
    static LauncherLocalizations *of(const QObject *context);

signals:
    void languageChanged(const QString &languageCode);

private:
    QString m_languageCode;
};

} // namespace velmoro

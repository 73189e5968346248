#pragma once
// The profile and settings page of the shell's `settings` section: the
// player's card (cover, avatar, names, status), a few figures about the
// account and its friends, the entries to the character, friends, settings
// and sign-out, and on wide windows the state of the launcher's own files.
// It keeps no state of its own: refreshFromSession() brings every part up to
// date in place.

#include "ui/screens/profile/downloads_settings_block.h"
#include "ui/screens/profile/profile_pictures.h"
#include "ui/screens/profile/profile_preview_card.h"
#include "ui/screens/profile/profile_settings_row.h"
#include "ui/screens/profile/profile_stats_card.h"
#include "ui/widgets/section_page.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

namespace velmoro {

class DesktopPageHeader;
class NetworkImageCache;
class SessionController;
class ShellPageFrame;

class ProfilePage : public ShellSectionPage {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openCharacter;
        std::function<void()> openFriends;
        NetworkImageCache *images = nullptr;
        // The game settings dialog; completes when it has closed.
        std::function<QCoro::Task<>(QWidget *context, SessionController &session)> gameSettings;
    };
    ProfilePage(SessionController &session, bool isDesktop, Actions actions, QWidget *parent = nullptr);
    void refreshFromSession() override;
    void setDesktop(bool desktop) override;
    bool isDesktop() const { return m_desktop; }

private:
    ProfilePreviewCard *buildCard(QWidget *content);
    QWidget *buildEntries(QWidget *content);
    DownloadsSettingsBlock *buildDownloads(QWidget *content);
    void openGameSettings();
    void openAppSettings();

    SessionController &m_session;
    Actions m_actions;
    bool m_desktop;
    bool m_initialised = false;
    ShellPageFrame *m_frame;
    DesktopPageHeader *m_header;
    ProfilePreviewCard *m_card;
    ProfileStatsCard *m_stats;
    QWidget *m_entries;
    ProfileSettingsRow *m_character;
    ProfileSettingsRow *m_friends;
    ProfileSettingsRow *m_language;
    ProfileSettingsRow *m_appSettings;
    ProfileSettingsRow *m_gameSettings;
    ProfileSettingsRow *m_logOut;
    DownloadsSettingsBlock *m_downloads;
    QPointer<QWidget> m_appSettingsPage; // while the narrow form shows it
};

} // namespace velmoro

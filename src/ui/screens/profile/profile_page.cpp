/*
 * Builds the profile page once and then updates it in place. The constructor creates every part
 * and ends in setDesktop(), which adapts margins and frame to the wide or narrow form and calls
 * refreshFromSession(); that method reads the session again and pushes texts, names, busy state
 * and visibility into the parts. User actions go the other way, through callbacks that start tasks
 * with startGuarded(). Many of these callbacks hold a pointer to the session, so it has to outlive
 * the page.
 */
#include "ui/screens/profile/profile_page.h"

#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "ui/screens/profile/app_settings_page.h"
#include "ui/screens/profile/profile_image_upload.h"
#include "ui/screens/profile/profile_page_parts.h"
#include "ui/screens/profile/profile_settings_editor.h"
#include "ui/theme/focus_moves.h"
#include "ui/widgets/adaptive_mobile_route.h"
#include "ui/widgets/page_frame.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// The narrow form keeps 16 pixels at the sides of the figures and the entries.
class ProfileSideHolder : public QWidget {
public:
    ProfileSideHolder(QWidget *child, QWidget *parent)
        : QWidget(parent)
    {
        m_row = new QHBoxLayout(this);
        m_row->addWidget(child);
        // Replaces the layout's default margins, which come from the style, until the page sets
        // the real form.
        setDesktop(true);
    }
    void setDesktop(bool desktop)
    {
        const int side = desktop ? 0 : 16;
        m_row->setContentsMargins(side, 0, side, 0);
    }

private:
    QHBoxLayout *m_row;
};

// Gives the entry rows a shared rounded background, with the fill and border taken from
// paintProfileCard()'s default arguments.
class ProfileEntriesCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { paintProfileCard(this, 8); }
};

} // namespace

ProfilePage::ProfilePage(SessionController &session, bool isDesktop, Actions actions, QWidget *parent)
    : ShellSectionPage(parent)
    , m_session(session)
    , m_actions(std::move(actions))
    , m_desktop(isDesktop)
{
    setObjectName(QStringLiteral("profile_page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_frame = new ShellPageFrame(this);
    outer->addWidget(m_frame);
    QVBoxLayout *column = m_frame->column();
    QWidget *content = m_frame->widget();

    m_header = new DesktopPageHeader(nullptr, content);
    m_header->setObjectName(QStringLiteral("profile_page_header"));
    column->addWidget(m_header);

    m_card = buildCard(content);
    column->addWidget(m_card);
    column->addSpacing(10);

    m_stats = new ProfileStatsCard(m_actions.images, content);
    // The holders have to be direct children of `content`: setDesktop() searches only that level
    // when it changes the side margins.
    auto *statsHolder = new ProfileSideHolder(m_stats, content);
    statsHolder->setObjectName(QStringLiteral("profile_stats_holder"));
    column->addWidget(statsHolder);
    column->addSpacing(10);

    auto *entriesHolder = new ProfileSideHolder(buildEntries(content), content);
    entriesHolder->setObjectName(QStringLiteral("profile_entries_holder"));
    column->addWidget(entriesHolder);

    m_downloads = buildDownloads(content);
    column->addSpacing(10);
    column->addWidget(m_downloads);
    column->addStretch(1);

    // This has to come last, because it runs refreshFromSession(), which uses every part created
    // above. `m_desktop` already equals `isDesktop` here, so it is the unset `m_initialised` that
    // lets this first call through.
    setDesktop(isDesktop);
}

// The callbacks do not test busy() themselves; refreshFromSession() passes the busy state to the
// card. `showProfile` opens nothing here, it only starts a refresh of the profile.
ProfilePreviewCard *ProfilePage::buildCard(QWidget *content)
{
    SessionController *s = &m_session;
    return new ProfilePreviewCard(
        m_actions.images,
        {.changeCover =
             [this, s] {
                 startGuarded(pickAndUploadProfileImage(this, *s, ProfileImageTarget::header),
                              QStringLiteral("profile cover upload"));
             },
         .changeAvatar =
             [this, s] {
                 startGuarded(pickAndUploadProfileImage(this, *s, ProfileImageTarget::avatar),
                              QStringLiteral("profile avatar upload"));
             },
         .editProfile =
             [this, s] {
                 startGuarded(showProfileSettingsDialog(this, *s), QStringLiteral("profile settings editor"));
             },
         .showProfile =
             [s] { startGuarded(s->friendsProfile().refreshUserProfile(), QStringLiteral("profile refresh")); }},
        content);
}

// Creates the rows in the order they appear. Both settings rows are built here whatever the form,
// and refreshFromSession() decides which of them shows, so switching form needs no rebuilding.
QWidget *ProfilePage::buildEntries(QWidget *content)
{
    m_entries = new ProfileEntriesCard(content);
    m_entries->setObjectName(QStringLiteral("profile_entries_card"));
    auto *rows = new QVBoxLayout(m_entries);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    // The lambda captures by reference and is used only inside this method; the row's action is
    // moved into the connection, which lives as long as the row and the page.
    const auto addRow = [&](ProfileGlyph glyph, QRgb tile, const char *key, std::function<void()> action) {
        auto *row = new ProfileSettingsRow(glyph, tile, m_entries);
        row->setObjectName(QLatin1String(key));
        connect(row, &QAbstractButton::clicked, this, std::move(action));
        rows->addWidget(row);
        return row;
    };
    m_character = addRow(ProfileGlyph::person, profileGreen, "profile_entry_character", [this] {
        // Calling an empty std::function throws, so an entry whose action was not supplied does
        // nothing when clicked.
        if (m_actions.openCharacter)
            m_actions.openCharacter();
    });
    m_friends = addRow(ProfileGlyph::users, profileOrange, "profile_entry_friends", [this] {
        if (m_actions.openFriends)
            m_actions.openFriends();
    });
    // On the desktop the language and game settings entries open the same dialog.
    m_language = addRow(ProfileGlyph::globe, profileBlue, "profile_entry_language", [this] { openGameSettings(); });
    m_appSettings =
        addRow(ProfileGlyph::settings, profileBlue, "profile_entry_app_settings", [this] { openAppSettings(); });
    m_gameSettings =
        addRow(ProfileGlyph::settings, profileBlue, "profile_entry_game_settings", [this] { openGameSettings(); });
    m_logOut = addRow(ProfileGlyph::logOut, profileRed, "profile_entry_log_out", [this] {
        // The row is disabled while the session is busy, but only as of the last refresh; this
        // asks again at the moment of the click.
        if (!m_session.busy())
            startGuarded(m_session.signOut(), QStringLiteral("sign out"));
    });
    m_logOut->setLast(true);
    theme::setDestructive(m_logOut);
    return m_entries;
}

// The callbacks go straight to the session's game launch part and use nothing of the page, so they
// capture only the session.
DownloadsSettingsBlock *ProfilePage::buildDownloads(QWidget *content)
{
    SessionController *s = &m_session;
    return new DownloadsSettingsBlock(
        [s] { startGuarded(s->gameLaunch().reinstallDownloadedFiles(), QStringLiteral("reinstall downloaded files")); },
        [s](const QString &taskId) {
            startGuarded(s->gameLaunch().cancelDownload(taskId), QStringLiteral("cancel download"));
        },
        content);
}

void ProfilePage::setDesktop(bool desktop)
{
    // The shell calls this on every redraw, followed by refreshFromSession().
    if (desktop == m_desktop && m_initialised)
        return;
    m_initialised = true;
    m_desktop = desktop;
    // The app settings page belongs to the narrow form only.
    if (desktop && m_appSettingsPage)
        closeAdaptiveMobileRoute(m_appSettingsPage);
    m_frame->setDesktop(desktop);
    // ProfileSideHolder has no Q_OBJECT, so findChildren() cannot pick it out by type;
    // dynamic_cast does that among the plain widgets.
    for (auto *holder : m_frame->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (auto *side = dynamic_cast<ProfileSideHolder *>(holder))
            side->setDesktop(desktop);
    // Which parts are visible depends on `m_desktop`, so the new value has to be stored before
    // this call.
    refreshFromSession();
}

// Safe to repeat at any time after construction: it sets every text again, so a change of language
// shows up without rebuilding the page.
void ProfilePage::refreshFromSession()
{
    const AppStrings texts = m_session.strings();
    const profile_page::ShownNames names =
        profile_page::shownNames(m_session.user(), m_session.friendsProfile().profile());
    const bool busy = m_session.busy();

    m_header->setVisible(m_desktop);
    m_header->setTexts(texts.navProfile(), texts.profileSubtitle());
    m_card->setContent(texts, names, m_session.friendsProfile().profile(), m_desktop, busy);
    m_stats->setContent(texts, m_session.friendsProfile().profile(), names.userIdText, m_desktop);

    m_character->setText(texts.navCharacter());
    m_friends->setText(texts.friends());
    m_language->setText(texts.language());
    m_appSettings->setText(texts.appSettings());
    m_gameSettings->setText(texts.gameSettings());
    // The settings entry of the other form takes the focus from the one that
    // goes: hidden with the focus, it would pass it down the list, to Log out.
    QWidget *going = m_desktop ? m_appSettings : m_gameSettings;
    QWidget *coming = m_desktop ? m_gameSettings : m_appSettings;
    // Going narrow, the language row disappears too, so focus on either it or the game settings
    // moves to the app settings. On a repeated refresh in the same form `going` is already hidden,
    // so the focus stays where the player put it.
    const bool handOver = going->isVisible() && (going->hasFocus() || (!m_desktop && m_language->hasFocus()));
    // The order matters: the arriving row is shown first so it can take the focus, and only then
    // are the others hidden.
    coming->setVisible(true);
    if (handOver)
        coming->setFocus(Qt::OtherFocusReason);
    m_language->setVisible(m_desktop);
    going->setVisible(false);
    m_logOut->setText(texts.logOut());
    m_logOut->setEnabled(!busy);

    m_downloads->setVisible(m_desktop);
    // The hidden block is not kept up to date in the narrow form; switching to the desktop
    // refreshes the page and fills it then.
    if (m_desktop) {
        SessionController *s = &m_session;
        m_downloads->setContent(
            texts, m_session.gameLaunch().downloads(),
            [s](const DownloadTask &task) { return s->gameLaunch().canCancelDownload(task); }, busy);
    }
}

// Shared by the language and game settings rows; without a supplied action nothing happens.
void ProfilePage::openGameSettings()
{
    if (m_actions.gameSettings)
        startGuarded(m_actions.gameSettings(this, m_session), QStringLiteral("game settings dialog"));
}

// The factory given to the route may run when this page is already gone, so it reaches the page
// through a QPointer. The new page is remembered so that setDesktop() can close it when the window
// becomes wide.
void ProfilePage::openAppSettings()
{
    SessionController *s = &m_session;
    QPointer<ProfilePage> self(this);
    startGuarded(showAdaptiveMobileRoute(this,
                                         [s, self](QWidget *parent) -> QWidget * {
                                             auto *page = new MobileAppSettingsPage(*s, parent);
                                             // The new page is also the connection's context, so
                                             // the connection ends with it and the captured
                                             // pointer is not used afterwards.
                                             QObject::connect(page, &MobileAppSettingsPage::backRequested, page,
                                                              [page] { closeAdaptiveMobileRoute(page); });
                                             if (self)
                                                 self->m_appSettingsPage = page;
                                             return page;
                                         }),
                 QStringLiteral("app settings page"));
}

} // namespace velmoro

/*
 * Builds, places and paints the player's card. No layout manager is used: setContent() stores the
 * texts and mode and hands the pictures to the cover and avatar, then place() sets the geometry of
 * each child, as it does again after a resize. place() and heightForWidth() draw on the same two
 * geometry helpers, so a size changed there changes in both. Button presses leave the card through
 * the callbacks in Actions.
 */
#include "ui/screens/profile/profile_preview_card.h"

#include "ui/screens/profile/profile_page_parts.h"
#include "ui/screens/profile/profile_pictures.h"
#include "ui/theme/launcher_theme.h"

#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace velmoro {

ProfilePreviewCard::ProfilePreviewCard(NetworkImageCache *images, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("profile_preview_card"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_cover = new ProfileCoverView(images, this);
    m_cover->setObjectName(QStringLiteral("profile_cover"));
    m_changeCover = new QPushButton(this);
    m_changeCover->setObjectName(QStringLiteral("profile_change_cover_button"));
    m_changeCover->setCursor(Qt::PointingHandCursor);
    m_changeCover->setIcon(profileGlyphPixmap(ProfileGlyph::camera, theme::profileOnCoverText, 18));
    m_changeCover->setIconSize(QSize(18, 18));
    m_changeCover->setFont(theme::launcherFont(14, QFont::Bold));
    m_changeCover->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                       " padding: 7px 12px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:disabled { background: %3; color: %4; }")
            .arg(QColor::fromRgba(theme::profileCoverButton).name(QColor::HexArgb),
                 QColor::fromRgba(theme::profileCoverButtonHover).name(QColor::HexArgb),
                 QColor::fromRgba(theme::profileCoverButtonDisabled).name(QColor::HexArgb),
                 QColor::fromRgba(theme::profileCoverButtonDisabledText).name(QColor::HexArgb)));
    connect(m_changeCover, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so an action that was not supplied is skipped.
        if (!m_busy && m_actions.changeCover)
            m_actions.changeCover();
    });
    m_avatar = new ProfileAvatarButton(images, this);
    connect(m_avatar, &QAbstractButton::clicked, this, [this] {
        if (!m_busy && m_actions.changeAvatar)
            m_actions.changeAvatar();
    });
    // The three labels share a child widget, so place() can move them as a group and position them
    // from its own top left corner.
    m_copy = new QWidget(this);
    m_name = profileLabel(m_copy, 26, QFont::ExtraBold, profileInk, "profile_display_name");
    m_login = profileLabel(m_copy, 15, QFont::Normal, profileGrey, "profile_login");
    m_status = profileLabel(m_copy, 15, QFont::Normal, theme::profileBodyText, "profile_status");
    m_status->setWordWrap(true);
    m_edit = profileButton(this, "profile_edit_button", profileOrange, profileInk);
    // Unlike the cover and avatar, the edit and show buttons do not depend on m_busy and stay
    // usable during a running operation.
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_actions.editProfile)
            m_actions.editProfile();
    });
    m_show = profileButton(this, "profile_show_button", theme::profileSecondaryButton, profileInk);
    connect(m_show, &QPushButton::clicked, this, [this] {
        if (m_actions.showProfile)
            m_actions.showProfile();
    });
}

void ProfilePreviewCard::setContent(const AppStrings &texts, const profile_page::ShownNames &names,
                                    const LauncherUserProfilePtr &profile, bool desktop, bool busy)
{
    // The mode must be stored before place() and heightForWidth() run, because both take the
    // cover's proportions from it.
    m_desktop = desktop;
    m_busy = busy;
    // The full texts are kept here because the name and login labels may hold shortened ones.
    m_nameText = names.displayName;
    m_loginText = QStringLiteral("@") + names.login;
    m_statusText = profile_page::statusLine(profile ? profile->status() : QString(), texts);
    std::optional<QString> cover;
    std::optional<QString> avatar;
    // Without a profile or a picture the optional stays empty, which leads the views to their
    // fallbacks.
    if (profile && profile->header())
        cover = profile->header()->bestUrl();
    if (profile && profile->avatar())
        avatar = profile->avatar()->bestUrl();
    m_cover->setSource(cover);
    m_avatar->setContent(avatar, names.displayName, !desktop);
    m_avatar->setEnabled(!busy);
    m_changeCover->setEnabled(!busy);
    // Outside desktop mode only the camera icon remains, and the tooltip still carries the words.
    // The button's size hint changes with the text, so this comes before place().
    m_changeCover->setText(desktop ? texts.changeHeader() : QString());
    m_changeCover->setToolTip(texts.changeHeader());
    m_edit->setText(texts.editProfile());
    m_show->setText(texts.showProfile());
    updateGeometry();
    // New content need not change the card's size, so a resize event cannot be relied on to place
    // the children.
    place();
    update();
}

bool ProfilePreviewCard::isCompact() const
{
    // The paddings take 36 pixels, so a card 655 wide is compact (619) and one 656 wide is not
    // (620).
    return profile_page::isCompactWidth(width() - 2 * profile_page::cardSidePadding);
}

namespace {

struct ProfileCardGeometry {
    int coverHeight;
    int avatarSide;
    int avatarTop;
    bool compact;
};

// A desktop card 1000 wide gets a cover of 250 and an avatar of 112 starting at 222, overlapping
// the cover by 28. A sheet-style card 392 wide gets a cover of 160 and an avatar of 96 starting at
// 132.
ProfileCardGeometry profileCardGeometry(int width, bool desktop)
{
    const bool compact = profile_page::isCompactWidth(width - 2 * profile_page::cardSidePadding);
    const int cover = int(std::lround(width / (desktop ? 4.0 : 2.45)));
    const int side = compact ? 96 : 112;
    return {cover, side, cover - 28, compact};
}

int profileCopyHeight(const QLabel *status, int width)
{
    // The name takes 34 and the login 22, which is why place() starts the status at 56. The width
    // is held at 1 or more because a narrow card can make it negative.
    return 34 + 22 + std::max(20, status->heightForWidth(std::max(1, width)));
}

} // namespace

int ProfilePreviewCard::heightForWidth(int width) const
{
    const ProfileCardGeometry g = profileCardGeometry(width, m_desktop);
    const int inner = width - 2 * profile_page::cardSidePadding;
    // The compact card stacks everything: 392 wide outside desktop mode with a status 20 high
    // gives 132 + 96 + 10 + 76 + 14 + 40 + 18 = 386. In the wide card the names and buttons sit
    // beside the avatar and add no height.
    if (g.compact)
        return g.avatarTop + g.avatarSide + 10 + profileCopyHeight(m_status, inner) + 14 + 40 + 18;
    return g.avatarTop + g.avatarSide + 18;
}

QSize ProfilePreviewCard::sizeHint() const
{
    const int width = std::max(this->width(), 320);
    return {width, heightForWidth(width)};
}

void ProfilePreviewCard::resizeEvent(QResizeEvent *)
{
    place();
}

void ProfilePreviewCard::place()
{
    const int w = width();
    const int pad = profile_page::cardSidePadding;
    const int inner = w - 2 * pad;
    const ProfileCardGeometry g = profileCardGeometry(w, m_desktop);
    m_cover->setGeometry(0, 0, w, g.coverHeight);
    const QSize coverButton = m_changeCover->sizeHint();
    m_changeCover->setGeometry(w - 16 - coverButton.width(), g.coverHeight - 14 - coverButton.height(),
                               coverButton.width(), coverButton.height());
    m_avatar->setGeometry(pad, g.avatarTop, g.avatarSide, g.avatarSide);
    // True only when the mode has flipped, so the style is not rebuilt on each resize. isHidden()
    // does not depend on the parent being on screen, as isVisible() would.
    if (m_show->isHidden() != g.compact) {
        // The compact card's single button carries a white label.
        styleProfileButton(m_edit, profileOrange, g.compact ? theme::profileOnCoverText : profileInk);
        m_show->setVisible(!g.compact);
    }

    int copyX = pad;
    int copyW = inner;
    int copyY = 0;
    if (g.compact) {
        copyY = g.avatarTop + g.avatarSide + 10;
        const int copyH = profileCopyHeight(m_status, copyW);
        m_copy->setGeometry(copyX, copyY, copyW, copyH);
        m_edit->setGeometry(pad, copyY + copyH + 14, inner, 40);
    } else {
        const int rowBottom = g.avatarTop + g.avatarSide;
        const int editW = std::max(130, m_edit->sizeHint().width());
        const int showW = std::max(130, m_show->sizeHint().width());
        copyX = pad + g.avatarSide + 18;
        // The two buttons wrap under each other when they would squeeze the names.
        const bool stacked = inner - g.avatarSide - 36 - (editW + 10 + showW) < 180;
        const int buttonsW = stacked ? std::max(editW, showW) : editW + 10 + showW;
        copyW = inner - g.avatarSide - 18 - 18 - buttonsW;
        const int copyH = profileCopyHeight(m_status, copyW);
        // The names end level with the avatar but start at least 8 below the cover. A status 20
        // high meets both exactly: for a cover of 250 the row ends at 334, and 334 - 76 = 258.
        copyY = std::max(g.coverHeight + 8, rowBottom - copyH);
        m_copy->setGeometry(copyX, copyY, copyW, copyH);
        const int buttonsX = w - pad - buttonsW;
        if (stacked) {
            // Two rows of 40 with a gap of 10 between them, the lower one ending level with the
            // avatar.
            m_edit->setGeometry(buttonsX, rowBottom - 90, buttonsW, 40);
            m_show->setGeometry(buttonsX, rowBottom - 40, buttonsW, 40);
        } else {
            m_edit->setGeometry(buttonsX, rowBottom - 40, editW, 40);
            m_show->setGeometry(buttonsX + editW + 10, rowBottom - 40, showW, 40);
        }
    }
    m_name->setGeometry(0, 0, copyW, 34);
    m_login->setGeometry(0, 34, copyW, 22);
    m_status->setGeometry(0, 56, copyW, std::max(20, m_status->heightForWidth(std::max(1, copyW))));
    setProfileElided(m_name, m_nameText, copyW);
    setProfileElided(m_login, m_loginText, copyW);
    m_status->setText(m_statusText);
    // The avatar overlaps the cover and the button lies on it, so both must stay above it to be
    // seen and pressed.
    m_avatar->raise();
    m_changeCover->raise();
}

void ProfilePreviewCard::paintEvent(QPaintEvent *)
{
    paintProfileCard(this, m_desktop ? 8 : 0);
}

} // namespace velmoro

/*
 * Builds the profile page and the widgets on it: a cover and avatar card, a figures card, a list
 * of entries and a download block. refreshFromSession() reads the session and pushes names,
 * pictures, counts and tasks down through the parts' setContent(), while clicks travel back up
 * through callbacks. setDesktop() switches between the wide and the narrow form and ends in such a
 * refresh. Pictures are looked up in a shared cache while painting, and a view repaints itself
 * when the cache reports its address as ready.
 */
#include "ui/pages/profile_page.h"

#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "ui/pages/game_settings_dialog.h"
#include "ui/pages/wallet_top_up.h"
#include "ui/profile/app_settings_page.h"
#include "ui/profile/profile_image_upload.h"
#include "ui/profile/profile_settings_editor.h"
#include "ui/shell/shell_chrome.h"
#include "ui/theme/launcher_artwork.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/avatar_painter.h"
#include "ui/widgets/network_image_cache.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace velmoro {

namespace {

// Colours are written as 0xAARRGGBB. The leading FF matters, because fromRgba() reads the alpha
// byte and a value without it would be invisible.
constexpr QRgb profileInk = 0xFF1D1E24;
constexpr QRgb profileGrey = 0xFF8D8F99;
constexpr QRgb profileOrange = 0xFFFFA500;
constexpr QRgb profileGreen = 0xFF14C93F;
constexpr QRgb profileBlue = 0xFF374BFF;
constexpr QRgb profileRed = 0xFFEA445A;

// Glyphs that the shell already has are handed to its painter and return from the first switch;
// the others are drawn by hand in the second one. A glyph named in neither draws nothing.
void paintProfileGlyph(QPainter &painter, const QRectF &box, ProfileGlyph glyph, const QColor &colour)
{
    const auto shell = [&](ShellIcon icon) { shell_chrome::paintIcon(painter, box, icon, colour); };
    switch (glyph) {
    case ProfileGlyph::settings:
        return shell(ShellIcon::settings);
    case ProfileGlyph::person:
        return shell(ShellIcon::person);
    case ProfileGlyph::users:
        return shell(ShellIcon::users);
    case ProfileGlyph::logOut:
        return shell(ShellIcon::logOut);
    case ProfileGlyph::gamepad:
        return shell(ShellIcon::gamepad);
    case ProfileGlyph::download:
        return shell(ShellIcon::download);
    case ProfileGlyph::restart:
        return shell(ShellIcon::refresh);
    default:
        break;
    }
    const double s = std::min(box.width(), box.height());
    // The hand-drawn glyphs live in the largest centred square, and at() turns fractions of it
    // into pixels. In a 20 x 24 box at the origin, s is 20, the square starts 2 pixels down and
    // at(0.5, 0.5) is (10, 12).
    const QRectF r(box.center().x() - s / 2, box.center().y() - s / 2, s, s);
    const auto at = [&](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The line width follows the glyph's size but stays at 1.5 or more: at 24 pixels it is 2, at
    // 12 pixels it is 1.5 and not 1.
    painter.setPen(QPen(colour, std::max(1.5, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case ProfileGlyph::camera:
        painter.drawRoundedRect(QRectF(at(0.1, 0.3), at(0.9, 0.82)), s * 0.08, s * 0.08);
        painter.drawLine(at(0.34, 0.3), at(0.4, 0.18));
        painter.drawLine(at(0.4, 0.18), at(0.6, 0.18));
        painter.drawLine(at(0.6, 0.18), at(0.66, 0.3));
        painter.drawEllipse(QRectF(at(0.36, 0.4), at(0.64, 0.68)));
        break;
    case ProfileGlyph::globe:
        painter.drawEllipse(QRectF(at(0.12, 0.12), at(0.88, 0.88)));
        painter.drawEllipse(QRectF(at(0.34, 0.12), at(0.66, 0.88)));
        painter.drawLine(at(0.12, 0.5), at(0.88, 0.5));
        break;
    case ProfileGlyph::idCard:
        painter.drawRoundedRect(QRectF(at(0.08, 0.2), at(0.92, 0.8)), s * 0.08, s * 0.08);
        painter.drawEllipse(QRectF(at(0.2, 0.34), at(0.42, 0.56)));
        painter.drawLine(at(0.52, 0.4), at(0.8, 0.4));
        painter.drawLine(at(0.52, 0.58), at(0.74, 0.58));
        break;
    case ProfileGlyph::clock:
        painter.drawEllipse(QRectF(at(0.12, 0.12), at(0.88, 0.88)));
        painter.drawLine(at(0.5, 0.28), at(0.5, 0.5));
        painter.drawLine(at(0.5, 0.5), at(0.66, 0.6));
        break;
    default:
        break;
    }
    painter.restore();
}

// Draws at twice the requested side and marks the pixmap with a ratio of 2, so an icon of side 18
// has 36 x 36 pixels yet still takes up 18 x 18 in the layout, and stays sharp on dense screens.
QPixmap profileGlyphPixmap(ProfileGlyph glyph, QRgb colour, int side)
{
    QPixmap pixmap(side * 2, side * 2);
    // Has to be set before the painter opens, because the painter takes its coordinate scale from
    // it; the glyph is drawn in a box of side by side, not twice that.
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintProfileGlyph(painter, QRectF(0, 0, side, side), glyph, QColor::fromRgba(colour));
    return pixmap;
}

// Gives a null image without a cache or an address, and also when the cache returns one, so
// callers must be able to paint without a picture.
QImage profileCachedImage(NetworkImageCache *images, const QString &url, double width, double ratio)
{
    if (!images || url.trimmed().isEmpty())
        return {};
    return images->image(url, NetworkImageCache::decodeWidth(width, ratio));
}

// Repaints the view when the picture it currently wants arrives. The address is asked for at that
// moment and not stored on connecting, because the view's source may have changed since. With the
// view as context object, the connection ends when the view is destroyed, so currentUrl may refer
// to the view.
void profileWhenImageLands(NetworkImageCache *images, QWidget *view, std::function<QString()> currentUrl)
{
    if (!images)
        return;
    QObject::connect(images, &NetworkImageCache::imageReady, view, [view, currentUrl](const QString &url) {
        if (url == currentUrl())
            view->update();
    });
}

void paintProfileCard(QWidget *widget, int radius, QRgb fill = 0xFFFFFFFF, QRgb border = 0)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // A border of 0 means no outline.
    painter.setPen(border ? QPen(QColor::fromRgba(border), 1) : Qt::NoPen);
    painter.setBrush(QColor::fromRgba(fill));
    // The half pixel inset puts a one pixel outline onto whole pixels; on the widget's edge it
    // would be smeared over two and cut off by half.
    const QRectF box = QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (radius > 0)
        painter.drawRoundedRect(box, radius, radius);
    else
        painter.drawRect(box);
}

QLabel *profileLabel(QWidget *parent, int pixelSize, QFont::Weight weight, QRgb colour, const char *key = nullptr)
{
    auto *label = new QLabel(parent);
    if (key)
        label->setObjectName(QLatin1String(key));
    // Names, statuses and error texts are shown through these labels, so markup in them must
    // appear as typed and not be interpreted.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::launcherFont(pixelSize, weight));
    // name() writes the colour as #rrggbb and drops the alpha, so this works for opaque colours,
    // which is what the callers pass.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(colour).name()));
    return label;
}

// Cuts the text to the width and puts the full text in the tool tip only if something was cut. The
// label then no longer holds the full string, so the caller has to keep it and pass it again after
// a resize. A negative width counts as 0.
void setProfileElided(QLabel *label, const QString &text, int width)
{
    label->setText(QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, std::max(0, width)));
    label->setToolTip(label->text() == text ? QString() : text);
}

// Kept apart from profileButton() because place() calls it again to recolour the edit button when
// the card changes form.
void styleProfileButton(QPushButton *button, QRgb background, QRgb foreground)
{
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                                         " padding: 0 18px; }"
                                         "QPushButton:disabled { background: #D9DAE0; color: #8F919A; }")
                              .arg(QColor::fromRgba(background).name(), QColor::fromRgba(foreground).name()));
}

QPushButton *profileButton(QWidget *parent, const char *key, QRgb background, QRgb foreground)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(key));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(40);
    button->setFont(theme::launcherFont(15, QFont::Bold));
    styleProfileButton(button, background, foreground);
    return button;
}

// The horizontal line fixes its height alone, so the layout can stretch it across the column; the
// vertical one is a fixed 42 pixels tall.
QWidget *profileDivider(QWidget *parent, bool vertical = false)
{
    auto *line = new QWidget(parent);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: #ECEDF1;"));
    if (vertical)
        line->setFixedSize(1, 42);
    else
        line->setFixedHeight(1);
    return line;
}

} // namespace

// ---- pictures ---------------------------------------------------------------------------

ProfileImageView::ProfileImageView(NetworkImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
{
    profileWhenImageLands(images, this, [this] { return m_url; });
}

void ProfileImageView::setSource(const std::optional<QString> &url)
{
    // A missing address and a blank one both become the empty string, for which currentImage()
    // gives a null image. Trimming before the comparison also keeps stray spaces from counting as
    // a change.
    const QString next = url.value_or(QString()).trimmed();
    if (next == m_url)
        return;
    m_url = next;
    update();
}

QImage ProfileImageView::currentImage() const
{
    // Asked again on each call with the present width and screen ratio, so a resize or a move to
    // another screen needs no bookkeeping here.
    return profileCachedImage(m_images, m_url, width(), devicePixelRatioF());
}

void ProfileCoverView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage picture = currentImage();
    // The bundled picture stands in whenever the cache has nothing to give, whatever the reason.
    if (picture.isNull())
        picture = artwork::image(artwork::authBackgroundSmall);
    if (!picture.isNull())
        painter.drawPixmap(0, 0, artwork::coverScaled(picture, size()));
    // Painted after the picture so that it darkens it, from fully clear at the top to 120 of 255
    // at the bottom.
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 120));
    painter.fillRect(rect(), shade);
}

ProfileAvatarButton::ProfileAvatarButton(NetworkImageCache *images, QWidget *parent)
    : QAbstractButton(parent)
    , m_images(images)
{
    setObjectName(QStringLiteral("profile_avatar"));
    setCursor(Qt::PointingHandCursor);
    profileWhenImageLands(images, this, [this] { return m_url; });
}

void ProfileAvatarButton::setContent(const std::optional<QString> &url, const QString &name, bool roundedSquare)
{
    m_url = url.value_or(QString()).trimmed();
    m_initial = initialOf(name);
    m_roundedSquare = roundedSquare;
    update();
}

void ProfileAvatarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The bottom keeps 3 pixels free and not 2, because the shadow is the same shape moved down by
    // 2 and must still fit inside the widget.
    const QRectF outer = QRectF(rect()).adjusted(2, 2, -2, -3);
    const auto shape = [&](const QRectF &box) {
        QPainterPath path;
        if (m_roundedSquare)
            path.addRoundedRect(box, 24, 24);
        else
            path.addEllipse(box);
        return path;
    };
    // A soft shadow, the white border, then the picture or the letter.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 36));
    painter.drawPath(shape(outer.translated(0, 2)));
    painter.setBrush(Qt::white);
    painter.drawPath(shape(outer));
    const QRectF inner = outer.adjusted(4, 4, -4, -4);
    const QPainterPath clip = shape(inner);
    // This tint is the letter's background; a picture, clipped to the same shape, covers it.
    painter.setBrush(QColor::fromRgba(0xFFFFE2A8));
    painter.drawPath(clip);
    QImage picture = profileCachedImage(m_images, m_url, inner.width(), devicePixelRatioF());
    // The logo replaces a picture whose download failed. While one is still on its way, the
    // picture is null but not failed, and the letter is drawn.
    if (picture.isNull() && !m_url.isEmpty() && m_images && m_images->failed(m_url))
        picture = artwork::image(artwork::logo);
    if (!picture.isNull()) {
        painter.save();
        painter.setClipPath(clip);
        painter.drawPixmap(inner.topLeft(), artwork::coverScaled(picture, inner.size().toSize()));
        painter.restore();
        return;
    }
    if (m_initial.isEmpty())
        return;
    painter.setPen(QColor::fromRgba(profileInk));
    // The letter grows with the avatar: 0.38 of 112 gives 43 pixels and 0.38 of 96 gives 36. The
    // lower bound keeps the font size valid for a widget without width.
    painter.setFont(theme::launcherFont(std::max(1, int(std::lround(0.38 * width()))), QFont::ExtraBold));
    painter.drawText(inner, Qt::AlignCenter, m_initial);
}

// ---- profile card -------------------------------------------------------------------------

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
    m_changeCover->setIcon(profileGlyphPixmap(ProfileGlyph::camera, 0xFFFFFFFF, 18));
    m_changeCover->setIconSize(QSize(18, 18));
    m_changeCover->setFont(theme::launcherFont(14, QFont::Bold));
    m_changeCover->setStyleSheet(QStringLiteral(
        "QPushButton { background: rgba(20, 22, 28, 150); color: white; border: none; border-radius: 10px;"
        " padding: 7px 12px; }"
        "QPushButton:hover { background: rgba(20, 22, 28, 200); }"
        "QPushButton:disabled { background: rgba(20, 22, 28, 70); color: rgba(255, 255, 255, 120); }"));
    // An action may be left unset, and its button then does nothing. The two picture changes are
    // also held back while the session is busy, whereas editing and showing the profile below stay
    // available.
    connect(m_changeCover, &QPushButton::clicked, this, [this] {
        if (!m_busy && m_actions.changeCover)
            m_actions.changeCover();
    });
    m_avatar = new ProfileAvatarButton(images, this);
    connect(m_avatar, &QAbstractButton::clicked, this, [this] {
        if (!m_busy && m_actions.changeAvatar)
            m_actions.changeAvatar();
    });
    m_copy = new QWidget(this);
    m_name = profileLabel(m_copy, 26, QFont::ExtraBold, profileInk, "profile_display_name");
    m_login = profileLabel(m_copy, 15, QFont::Normal, profileGrey, "profile_login");
    m_status = profileLabel(m_copy, 15, QFont::Normal, 0xFF4A4C55, "profile_status");
    m_status->setWordWrap(true);
    m_edit = profileButton(this, "profile_edit_button", profileOrange, profileInk);
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_actions.editProfile)
            m_actions.editProfile();
    });
    m_show = profileButton(this, "profile_show_button", 0xFFDCE6FF, profileInk);
    connect(m_show, &QPushButton::clicked, this, [this] {
        if (m_actions.showProfile)
            m_actions.showProfile();
    });
}

// Takes everything the card shows in one call. The full name and login are stored because place()
// elides them to the width of the moment and runs again on resizes. The profile may be null: the
// picture addresses then stay unset and the status line is made from an empty string.
void ProfilePreviewCard::setContent(const AppStrings &texts, const profile_page::ShownNames &names,
                                    const LauncherUserProfilePtr &profile, bool desktop, bool busy)
{
    m_desktop = desktop;
    m_busy = busy;
    m_nameText = names.displayName;
    m_loginText = QStringLiteral("@") + names.login;
    m_statusText = profile_page::statusLine(profile ? profile->status() : QString(), texts);
    std::optional<QString> cover;
    std::optional<QString> avatar;
    if (profile && profile->header())
        cover = profile->header()->bestUrl();
    if (profile && profile->avatar())
        avatar = profile->avatar()->bestUrl();
    m_cover->setSource(cover);
    // The last argument picks the shape: a circle on the desktop, a rounded square in the narrow
    // form.
    m_avatar->setContent(avatar, names.displayName, !desktop);
    m_avatar->setEnabled(!busy);
    m_changeCover->setEnabled(!busy);
    // The narrow form shows the camera icon alone, so the tool tip carries the wording in both
    // forms.
    m_changeCover->setText(desktop ? texts.changeHeader() : QString());
    m_changeCover->setToolTip(texts.changeHeader());
    m_edit->setText(texts.editProfile());
    m_show->setText(texts.showProfile());
    // Tells the parent layout that the card's wanted height may have changed. A change of form
    // need not bring a resize event, so place() is called directly as well.
    updateGeometry();
    place();
    update();
}

bool ProfilePreviewCard::isCompact() const
{
    // Judges the width between the side paddings, not the full width, exactly as
    // profileCardGeometry() does; the two must stay in step.
    return profile_page::isCompactWidth(width() - 2 * profile_page::cardSidePadding);
}

namespace {

struct ProfileCardGeometry {
    int coverHeight;
    int avatarSide;
    int avatarTop;
    bool compact;
};

// Shared by heightForWidth() and place(), so the height the card asks for and the arrangement
// inside it follow the same rules. At 800 wide the desktop cover is 800 / 4 = 200 high and the
// avatar starts at 172, overlapping it by 28. In the narrow form a width of 392 gives 392 / 2.45 =
// 160 and 132.
ProfileCardGeometry profileCardGeometry(int width, bool desktop)
{
    const bool compact = profile_page::isCompactWidth(width - 2 * profile_page::cardSidePadding);
    const int cover = int(std::lround(width / (desktop ? 4.0 : 2.45)));
    const int side = compact ? 96 : 112;
    return {cover, side, cover - 28, compact};
}

int profileCopyHeight(const QLabel *status, int width)
{
    // Adds up the rows that place() lays out: 34 for the name, 22 for the login and at least 20
    // for the wrapped status, so 76 or more. The width is kept at 1 or above because a label
    // cannot wrap into nothing.
    return 34 + 22 + std::max(20, status->heightForWidth(std::max(1, width)));
}

} // namespace

int ProfilePreviewCard::heightForWidth(int width) const
{
    const ProfileCardGeometry g = profileCardGeometry(width, m_desktop);
    const int inner = width - 2 * profile_page::cardSidePadding;
    // The compact card stacks its parts: avatar, a gap of 10, the texts, a gap of 14, the 40 pixel
    // button and 18 below. An avatar top of 132 with texts of 76 gives 132 + 96 + 10 + 76 + 14 +
    // 40 + 18 = 386. These gaps are repeated in place() and have to change together.
    if (g.compact)
        return g.avatarTop + g.avatarSide + 10 + profileCopyHeight(m_status, inner) + 14 + 40 + 18;
    // In the wide form the texts and buttons sit beside the avatar, so the avatar's lower edge
    // sets the height; at 800 wide that is 172 + 112 + 18 = 302.
    return g.avatarTop + g.avatarSide + 18;
}

QSize ProfilePreviewCard::sizeHint() const
{
    // The height depends on the width, so the hint is worked out for the width the card has now.
    // The floor of 320 covers a card that has not been laid out yet and is still very narrow.
    const int width = std::max(this->width(), 320);
    return {width, heightForWidth(width)};
}

void ProfilePreviewCard::resizeEvent(QResizeEvent *)
{
    place();
}

// Arranges the children by hand, since the avatar overlaps the cover and the texts share a row
// with buttons that may stack. The cover, its button and the avatar come first; then the compact
// or the wide branch settles the frame for the texts and the buttons, and the three labels are
// fitted into that frame at the end.
void ProfilePreviewCard::place()
{
    const int w = width();
    const int pad = profile_page::cardSidePadding;
    const int inner = w - 2 * pad;
    const ProfileCardGeometry g = profileCardGeometry(w, m_desktop);
    m_cover->setGeometry(0, 0, w, g.coverHeight);
    // The size hint is read on each run because the narrow form removes the button's text, which
    // makes it smaller.
    const QSize coverButton = m_changeCover->sizeHint();
    m_changeCover->setGeometry(w - 16 - coverButton.width(), g.coverHeight - 14 - coverButton.height(),
                               coverButton.width(), coverButton.height());
    m_avatar->setGeometry(pad, g.avatarTop, g.avatarSide, g.avatarSide);
    // Entered when the button's own state disagrees with the form, so the style sheet is not set
    // again on each resize. isHidden() is used because isVisible() would also be false while the
    // card itself is not on screen.
    if (m_show->isHidden() != g.compact) {
        // The compact card's single button carries a white label.
        styleProfileButton(m_edit, profileOrange, g.compact ? 0xFFFFFFFF : profileInk);
        m_show->setVisible(!g.compact);
    }

    int copyX = pad;
    int copyW = inner;
    int copyY = 0;
    if (g.compact) {
        // The 10 here and the 14 under the texts are the gaps counted in heightForWidth().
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
        // Lines the texts up with the avatar's lower edge but keeps them 8 pixels clear of the
        // cover. The avatar is 112 here, so rowBottom is coverHeight + 84: texts of the minimum
        // height 76 land exactly on coverHeight + 8, and taller ones are held there and grow
        // downward.
        copyY = std::max(g.coverHeight + 8, rowBottom - copyH);
        m_copy->setGeometry(copyX, copyY, copyW, copyH);
        const int buttonsX = w - pad - buttonsW;
        if (stacked) {
            // Two rows of 40 with 10 between them: the upper runs from 90 to 50 above the avatar's
            // lower edge, the other from 40 down to that edge.
            m_edit->setGeometry(buttonsX, rowBottom - 90, buttonsW, 40);
            m_show->setGeometry(buttonsX, rowBottom - 40, buttonsW, 40);
        } else {
            m_edit->setGeometry(buttonsX, rowBottom - 40, editW, 40);
            m_show->setGeometry(buttonsX + editW + 10, rowBottom - 40, showW, 40);
        }
    }
    // Positions from here on are relative to m_copy. The rows start at 0, 34 and 56, the same
    // heights that profileCopyHeight() adds up.
    m_name->setGeometry(0, 0, copyW, 34);
    m_login->setGeometry(0, 34, copyW, 22);
    m_status->setGeometry(0, 56, copyW, std::max(20, m_status->heightForWidth(std::max(1, copyW))));
    // Elided from the stored full strings and not from the labels, so a card that grows wider
    // shows more of the name again.
    setProfileElided(m_name, m_nameText, copyW);
    setProfileElided(m_login, m_loginText, copyW);
    m_status->setText(m_statusText);
    // The avatar and the camera button overlap the cover, and m_copy was created after both of
    // them, so it would otherwise be stacked above them.
    m_avatar->raise();
    m_changeCover->raise();
}

void ProfilePreviewCard::paintEvent(QPaintEvent *)
{
    // Radius 0 makes paintProfileCard() draw a plain rectangle, so the narrow form has square
    // corners.
    paintProfileCard(this, m_desktop ? 8 : 0);
}

// ---- figures --------------------------------------------------------------------------

ProfileFriendAvatar::ProfileFriendAvatar(NetworkImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
{
    setFixedSize(40, 40);
    profileWhenImageLands(images, this, [this] { return m_url; });
}

void ProfileFriendAvatar::setFriend(const AppStrings &texts, const LauncherFriend &friendEntry)
{
    // The statistics card reuses these widgets for other friends, so everything that depends on
    // the friend, the object name and tool tip included, is set again here.
    setObjectName(QStringLiteral("profile_friend_avatar_") + friendEntry.userId());
    m_url = friendEntry.avatar() ? friendEntry.avatar()->bestUrl().value_or(QString()) : QString();
    m_initial = initialOf(friendEntry.login());
    m_playing = profile_page::isPlaying(friendEntry);
    setToolTip(profile_page::friendPresenceLabel(texts, friendEntry));
    update();
}

void ProfileFriendAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, 40, 40);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFFE4E5EA));
    painter.drawEllipse(circle);
    const QImage picture = profileCachedImage(m_images, m_url, 40, devicePixelRatioF());
    if (!picture.isNull()) {
        QPainterPath clip;
        clip.addEllipse(circle);
        painter.save();
        painter.setClipPath(clip);
        painter.drawPixmap(0, 0, artwork::coverScaled(picture, QSize(40, 40)));
        painter.restore();
    } else {
        painter.setPen(QColor::fromRgba(0xFF5B5D66));
        painter.setFont(theme::launcherFont(16, QFont::Bold));
        painter.drawText(circle, Qt::AlignCenter, m_initial);
    }
    // The dot is drawn last and after the clip is lifted, so it lies on top of the picture. It
    // spans 27 to 39 on both axes, one pixel short of the widget's edge.
    if (m_playing) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(QColor::fromRgba(profileGreen));
        painter.drawEllipse(QRectF(40 - 13, 40 - 13, 12, 12));
    }
}

ProfileStatsCard::ProfileStatsCard(NetworkImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
{
    // Both forms are built once and kept. setContent() shows the one that applies and fills only
    // that one, so the hidden form may hold old values until it is shown again.
    setObjectName(QStringLiteral("profile_stats_card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_desktopPart = new QWidget(this);
    auto *column = new QVBoxLayout(m_desktopPart);
    column->setContentsMargins(18, 6, 18, 14);
    column->setSpacing(0);
    m_lines[0] = addLine(column, ProfileGlyph::idCard, "profile_stat_user_id");
    m_lines[1] = addLine(column, ProfileGlyph::users, "profile_stat_friends");
    m_lines[2] = addLine(column, ProfileGlyph::clock, "profile_stat_last_active");
    m_lines[3] = addLine(column, ProfileGlyph::gamepad, "profile_stat_play_time");
    m_friendsRow = new QWidget(m_desktopPart);
    m_friendsRow->setObjectName(QStringLiteral("profile_friend_avatars"));
    m_friendsLayout = new QHBoxLayout(m_friendsRow);
    m_friendsLayout->setContentsMargins(0, 12, 0, 0);
    m_friendsLayout->setSpacing(8);
    // Has to remain the last item: it pushes the avatars to the left, and setContent() inserts new
    // ones in front of it.
    m_friendsLayout->addStretch(1);
    column->addWidget(m_friendsRow);
    outer->addWidget(m_desktopPart);

    m_narrowPart = new QWidget(this);
    auto *row = new QHBoxLayout(m_narrowPart);
    row->setContentsMargins(10, 14, 10, 14);
    row->setSpacing(0);
    m_metrics[0] = addMetric(row, "profile_metric_friends");
    row->addWidget(profileDivider(m_narrowPart, true));
    m_metrics[1] = addMetric(row, "profile_metric_online");
    row->addWidget(profileDivider(m_narrowPart, true));
    m_metrics[2] = addMetric(row, "profile_metric_user_id");
    outer->addWidget(m_narrowPart);
}

// Builds one row with its divider below. m_desktopPart must exist before the first call, because
// it is the parent and so the owner of both; the returned Line just points at them for later
// updates.
ProfileStatsCard::Line ProfileStatsCard::addLine(QVBoxLayout *column, ProfileGlyph glyph, const char *key)
{
    Line line{};
    line.row = new QWidget(m_desktopPart);
    line.row->setObjectName(QLatin1String(key));
    auto *row = new QHBoxLayout(line.row);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(12);
    auto *icon = new QLabel(line.row);
    icon->setPixmap(profileGlyphPixmap(glyph, 0xFF5B5D66, 22));
    icon->setFixedSize(22, 22);
    row->addWidget(icon);
    line.label = profileLabel(line.row, 15, QFont::Normal, 0xFF4A4C55);
    row->addWidget(line.label, 1);
    line.value = profileLabel(line.row, 15, QFont::Bold, profileInk);
    // The value gets a name of its own derived from the row's, for example
    // profile_stat_friends_value for profile_stat_friends.
    line.value->setObjectName(QLatin1String(key) + QStringLiteral("_value"));
    row->addWidget(line.value);
    column->addWidget(line.row);
    line.divider = profileDivider(m_desktopPart);
    column->addWidget(line.divider);
    return line;
}

ProfileStatsCard::Metric ProfileStatsCard::addMetric(QHBoxLayout *row, const char *key)
{
    auto *box = new QWidget(m_narrowPart);
    box->setObjectName(QLatin1String(key));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(3);
    Metric metric{};
    metric.value = profileLabel(box, 17, QFont::Black, profileInk);
    metric.value->setObjectName(QLatin1String(key) + QStringLiteral("_value"));
    metric.value->setAlignment(Qt::AlignCenter);
    metric.caption = profileLabel(box, 11, QFont::Normal, profileGrey);
    metric.caption->setAlignment(Qt::AlignCenter);
    column->addWidget(metric.value);
    column->addWidget(metric.caption);
    // The boxes have a stretch of 1 and the dividers none, so the boxes share the width that is
    // left evenly.
    row->addWidget(box, 1);
    return metric;
}

void ProfileStatsCard::setContent(const AppStrings &texts, const LauncherUserProfilePtr &profile,
                                  const QString &userIdText, bool desktop)
{
    // A null profile counts as one without friends: the count reads 0 and the avatar row is
    // hidden.
    const QList<LauncherFriend> friends = profile ? profile->friends() : QList<LauncherFriend>();
    m_desktopPart->setVisible(desktop);
    m_narrowPart->setVisible(!desktop);
    const QString friendCount = QString::number(friends.size());
    if (desktop) {
        const QString labels[4] = {texts.userId(), texts.friends(), texts.lastActive(), texts.playTime()};
        const QString values[4] = {userIdText, friendCount, texts.online(), QStringLiteral("-")};
        for (int i = 0; i < 4; ++i) {
            m_lines[i].label->setText(labels[i]);
            m_lines[i].value->setText(values[i]);
        }
        // The last line keeps its divider only when friend avatars follow.
        m_lines[3].divider->setVisible(!friends.isEmpty());
        m_friendsRow->setVisible(!friends.isEmpty());
        // Avatars are kept between refreshes and adjusted from the end, so an unchanged number of
        // friends creates no widgets. With 3 avatars and 5 friends within the limit, two are
        // inserted at indexes 3 and 4, ahead of the stretch, and then all five are filled again.
        QList<ProfileFriendAvatar *> avatars = friendAvatars();
        const int shown = std::min<int>(friends.size(), profile_page::friendAvatarLimit);
        // Destroying a widget also takes it out of its layout, so friendAvatars() will not find it
        // next time.
        while (avatars.size() > shown)
            delete avatars.takeLast();
        while (avatars.size() < shown) {
            auto *avatar = new ProfileFriendAvatar(m_images, m_friendsRow);
            m_friendsLayout->insertWidget(avatars.size(), avatar);
            avatars.append(avatar);
        }
        for (int i = 0; i < shown; ++i)
            avatars[i]->setFriend(texts, friends[i]);
    } else {
        const QString values[3] = {friendCount, QString::number(profile_page::onlineCount(friends)), userIdText};
        const QString captions[3] = {texts.friends(), texts.online(), texts.userId()};
        const QRgb colours[3] = {profileInk, profileGreen, profileInk};
        for (int i = 0; i < 3; ++i) {
            m_metrics[i].value->setText(values[i]);
            m_metrics[i].value->setStyleSheet(
                QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(colours[i]).name()));
            m_metrics[i].caption->setText(captions[i]);
        }
    }
}

// The layout is the one record of the avatars and their order. Its trailing stretch has no widget,
// so the cast gives null there and skips it.
QList<ProfileFriendAvatar *> ProfileStatsCard::friendAvatars() const
{
    QList<ProfileFriendAvatar *> avatars;
    for (int i = 0; i < m_friendsLayout->count(); ++i)
        if (auto *avatar = qobject_cast<ProfileFriendAvatar *>(m_friendsLayout->itemAt(i)->widget()))
            avatars.append(avatar);
    return avatars;
}

void ProfileStatsCard::paintEvent(QPaintEvent *)
{
    paintProfileCard(this, 8);
}

// ---- entries ---------------------------------------------------------------------------------

ProfileSettingsRow::ProfileSettingsRow(ProfileGlyph glyph, QRgb tile, QWidget *parent)
    : QAbstractButton(parent)
    , m_glyph(glyph)
    , m_tile(tile)
{
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(50);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ProfileSettingsRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Later drawing inherits this opacity, so a disabled row fades as a whole, tile and text
    // alike.
    painter.setOpacity(isEnabled() ? 1.0 : 0.45);
    if (underMouse() && isEnabled())
        painter.fillRect(rect(), QColor(0, 0, 0, 8));
    const QRectF tile(14, (height() - 30) / 2.0, 30, 30);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(m_tile));
    painter.drawRoundedRect(tile, 7, 7);
    paintProfileGlyph(painter, tile.adjusted(5, 5, -5, -5), m_glyph, Qt::white);
    // Leaves 40 pixels on the right for the chevron. In a row 300 wide the tile ends at 44, the
    // text runs from 58 to 260 and the chevron from 270 to 283.
    const QRectF textBox(tile.right() + 14, 0, width() - tile.right() - 14 - 40, height());
    painter.setPen(QColor::fromRgba(profileInk));
    painter.setFont(theme::launcherFont(15, QFont::Bold));
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(painter.font()).elidedText(text(), Qt::ElideRight, int(textBox.width())));
    // The chevron, a little faded.
    painter.save();
    // Multiplied with the current opacity and not set outright, so on a disabled row the chevron
    // comes to 0.45 * 0.65, about 0.29.
    painter.setOpacity(painter.opacity() * 0.65);
    shell_chrome::paintIcon(painter, QRectF(width() - 30, (height() - 13) / 2.0, 13, 13), ShellIcon::chevron,
                            QColor::fromRgba(profileInk));
    painter.restore();
    // The separator begins under the text and not under the tile. The row marked as last leaves it
    // out, because no row follows.
    if (!m_last)
        painter.fillRect(QRectF(textBox.left(), height() - 1, width() - textBox.left(), 1), QColor(0xEC, 0xED, 0xF1));
}

// ---- downloads -------------------------------------------------------------------------------

DownloadTaskSettingsCard::DownloadTaskSettingsCard(std::function<void(const QString &)> onCancel, QWidget *parent)
    : QWidget(parent)
    , m_onCancel(std::move(onCancel))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    m_title = profileLabel(this, 15, QFont::Black, profileInk);
    m_title->setMinimumWidth(40);
    // A long title must not widen the card or push the status out, so its own width is ignored: it
    // takes what the status leaves, down to 40 pixels.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_title, 1);
    m_status = profileLabel(this, 13, QFont::Black, profileOrange);
    top->addWidget(m_status);
    column->addLayout(top);
    m_progress = new QProgressBar(this);
    // Thousandths move the bar in finer steps than whole percents; setTask() scales the progress
    // to match.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(7);
    column->addWidget(m_progress);
    auto *labels = new QHBoxLayout;
    m_speed = profileLabel(this, 13, QFont::Bold, profileGrey);
    m_remaining = profileLabel(this, 13, QFont::Bold, profileGrey);
    labels->addWidget(m_speed);
    labels->addStretch(1);
    labels->addWidget(m_remaining);
    column->addLayout(labels);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setFont(theme::launcherFont(13, QFont::Bold));
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: #EA445A; background: transparent;"
                                           " border: 1px solid #EA445A; border-radius: 8px; padding: 4px 12px; }"
                                           "QPushButton:hover { background: #FDECEE; }"));
    // The id is read when the click happens, because a later setTask() may have given this card a
    // different task.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel(m_taskId);
    });
    actions->addWidget(m_cancel);
    column->addLayout(actions);
    m_error = profileLabel(this, 13, QFont::Normal, profileRed);
    m_error->setWordWrap(true);
    column->addWidget(m_error);
}

// Refills the whole card, object names included, because the downloads block matches cards to
// tasks by position and the task at a position can change.
void DownloadTaskSettingsCard::setTask(const AppStrings &texts, const DownloadTask &task, bool canCancel)
{
    m_taskId = task.id();
    setObjectName(QStringLiteral("download_task_card_") + task.id());
    m_cancel->setObjectName(QStringLiteral("download_task_cancel_") + task.id());
    const QColor colour = profile_page::downloadStatusColour(task.status());
    // Progress arrives many times a second: restyle only when the status colour changes.
    if (colour != m_colour || m_status->styleSheet().isEmpty()) {
        m_colour = colour;
        m_status->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(m_colour.name()));
        m_progress->setStyleSheet(
            QStringLiteral("QProgressBar { background: #E6E7EC; border: none; border-radius: 3px; }"
                           "QProgressBar::chunk { background: %1; border-radius: 3px; }")
                .arg(m_colour.name()));
    }
    m_title->setText(task.title());
    m_status->setText(texts.downloadStatus(task.status()));
    // Progress outside 0 to 1 is clamped to the ends of the bar: 0.4567 becomes 457 and 1.3
    // becomes 1000.
    m_progress->setValue(int(std::lround(std::clamp(task.progress(), 0.0, 1.0) * 1000)));
    m_speed->setText(task.speedLabel());
    m_remaining->setText(task.remainingLabel());
    m_cancel->setText(texts.downloadSheetCancel());
    m_cancel->setVisible(canCancel);
    m_error->setVisible(task.errorMessage().has_value());
    m_error->setText(task.errorMessage().value_or(QString()));
}

void DownloadTaskSettingsCard::paintEvent(QPaintEvent *)
{
    paintProfileCard(this, 8, 0xFFF7F8FA, 0xFFE4E5EA);
}

DownloadsSettingsBlock::DownloadsSettingsBlock(std::function<void()> onReinstall,
                                               std::function<void(const QString &)> onCancel, QWidget *parent)
    : QWidget(parent)
    , m_onReinstall(std::move(onReinstall))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("downloads_settings_block"));
    auto *column = new QVBoxLayout(this);
    // The extra pixel makes room for the outline drawn in paintEvent(). placeHeader() subtracts
    // the same margin from both sides, so the two have to change together.
    column->setContentsMargins(padding + 1, padding + 1, padding + 1, padding + 1);
    column->setSpacing(0);
    // Has no layout of its own: placeHeader() positions the children and sets the height, because
    // the button moves between beside the texts and below them.
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("downloads_settings_header"));
    auto *tile = new QLabel(m_header);
    tile->setObjectName(QStringLiteral("downloads_settings_icon"));
    tile->setFixedSize(38, 38);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(profileGlyphPixmap(ProfileGlyph::download, profileOrange, 22));
    tile->setStyleSheet(QStringLiteral("background: #FFF1D6; border-radius: 9px;"));
    m_title = profileLabel(m_header, 17, QFont::ExtraBold, profileInk);
    m_subtitle = profileLabel(m_header, 13, QFont::Normal, profileGrey);
    m_subtitle->setWordWrap(true);
    m_reinstall = new QPushButton(m_header);
    m_reinstall->setObjectName(QStringLiteral("downloads_reinstall_button"));
    m_reinstall->setCursor(Qt::PointingHandCursor);
    m_reinstall->setIcon(profileGlyphPixmap(ProfileGlyph::restart, profileInk, 18));
    m_reinstall->setIconSize(QSize(18, 18));
    m_reinstall->setFixedHeight(40);
    m_reinstall->setFont(theme::launcherFont(14, QFont::Bold));
    m_reinstall->setStyleSheet(
        QStringLiteral("QPushButton { background: #FFA500; color: #1D1E24; border: none; border-radius: 10px;"
                       " padding: 0 16px; }"
                       "QPushButton:disabled { background: #D9DAE0; color: #8F919A; }"));
    connect(m_reinstall, &QPushButton::clicked, this, [this] {
        if (m_onReinstall)
            m_onReinstall();
    });
    column->addWidget(m_header);
    column->addSpacing(12);
    m_description = profileLabel(this, 14, QFont::Normal, 0xFF4A4C55);
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    column->addSpacing(14);
    m_ready = new QWidget(this);
    m_ready->setObjectName(QStringLiteral("downloads_ready_box"));
    m_ready->setAttribute(Qt::WA_StyledBackground);
    // The rule names the box, so the label inside it does not take on the background and the
    // rounded corners.
    m_ready->setStyleSheet(QStringLiteral("#downloads_ready_box { background: #F1F2F5; border-radius: 8px; }"));
    auto *readyRow = new QHBoxLayout(m_ready);
    readyRow->setContentsMargins(14, 14, 14, 14);
    m_readyLabel = profileLabel(m_ready, 15, QFont::Bold, profileInk);
    readyRow->addWidget(m_readyLabel);
    column->addWidget(m_ready);
    m_cardsColumn = new QVBoxLayout;
    m_cardsColumn->setSpacing(10);
    column->addLayout(m_cardsColumn);
}

void DownloadsSettingsBlock::setContent(const AppStrings &texts, const QList<DownloadTask> &tasks,
                                        const std::function<bool(const DownloadTask &)> &canCancel, bool busy)
{
    m_title->setText(texts.downloadsSettingsTitle());
    m_subtitle->setText(texts.downloadsSubtitle());
    m_reinstall->setText(texts.reinstallFiles());
    m_reinstall->setEnabled(!busy);
    m_description->setText(texts.downloadsSettingsDescription());
    m_readyLabel->setText(texts.ready());
    m_ready->setVisible(tasks.isEmpty());
    // Cards are matched to tasks by position: surplus ones go from the end, missing ones are
    // appended, and then each is filled again. While the number of tasks stays the same, progress
    // updates therefore keep the same widgets, and a cancel button does not vanish under the
    // pointer.
    while (m_cards.size() > tasks.size())
        delete m_cards.takeLast();
    while (m_cards.size() < tasks.size()) {
        // The callback is copied and not moved, since cards created later need it too.
        auto *card = new DownloadTaskSettingsCard(m_onCancel, this);
        m_cardsColumn->addWidget(card);
        m_cards.append(card);
    }
    // Without a canCancel function no card offers cancelling.
    for (int i = 0; i < tasks.size(); ++i)
        m_cards[i]->setTask(texts, tasks[i], canCancel && canCancel(tasks[i]));
    // New texts can change the subtitle's line count or the button's width, so the header is
    // arranged again even if the block kept its size.
    placeHeader();
}

void DownloadsSettingsBlock::resizeEvent(QResizeEvent *)
{
    placeHeader();
}

// Puts the reinstall button beside the texts, or across the full width below them when the block
// is compact. Beside, with 600 to fill and a 150 pixel button, the texts get 600 - 150 - 16 - 52 =
// 382; a one-line subtitle then gives a header 44 high. Below, the same texts make it 44 + 12 + 40
// = 96.
void DownloadsSettingsBlock::placeHeader()
{
    // The width inside the block's padding and border.
    const int width = this->width() - 2 * (padding + 1);
    m_beside = !profile_page::isCompactWidth(width);
    const int buttonW = std::max(150, m_reinstall->sizeHint().width());
    const int textX = 38 + 14;
    const int textW = std::max(1, (m_beside ? width - buttonW - 16 : width) - textX);
    // The subtitle wraps, so its height can be asked for only once the text width is settled, and
    // that width depends on where the button goes.
    const int subtitleH = m_subtitle->heightForWidth(textW);
    const int textH = 24 + 2 + std::max(18, subtitleH);
    // The header is at least as tall as the 38 pixel icon. The icon, the texts and a button beside
    // them are centred in this height.
    const int top = std::max(38, textH);
    int height = top;
    // Found by the object name given in the constructor. The result is used without a check, so
    // the two names must stay the same.
    m_header->findChild<QLabel *>(QStringLiteral("downloads_settings_icon"))->move(0, (top - 38) / 2);
    m_title->setGeometry(textX, (top - textH) / 2, textW, 24);
    m_subtitle->setGeometry(textX, (top - textH) / 2 + 26, textW, std::max(18, subtitleH));
    if (m_beside) {
        m_reinstall->setGeometry(width - buttonW, (top - 40) / 2, buttonW, 40);
    } else {
        m_reinstall->setGeometry(0, top + 12, width, 40);
        height = top + 12 + 40;
    }
    // Without a layout the header has no height to report, so the column around it learns it from
    // this call.
    m_header->setFixedHeight(height);
}

void DownloadsSettingsBlock::paintEvent(QPaintEvent *)
{
    paintProfileCard(this, 8, 0xFFFFFFFF, 0xFFE4E5EA);
}

// ---- page ---------------------------------------------------------------------------------------

namespace {

// The narrow form keeps 16 pixels at the sides of the figures and the entries.
class ProfileSideHolder : public QWidget {
public:
    // Adding the child to the layout makes this holder its parent, so the child moves, hides and
    // is destroyed together with the holder.
    ProfileSideHolder(QWidget *child, QWidget *parent)
        : QWidget(parent)
    {
        m_row = new QHBoxLayout(this);
        m_row->addWidget(child);
        // Replaces the layout's default margins with none; the page then sets the form that
        // applies.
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

// Supplies the backdrop for the entry rows, which paint no background of their own except a light
// tint under the pointer.
class ProfileEntriesCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override { paintProfileCard(this, 8); }
};

} // namespace

// Builds the whole column once, from top to bottom, for both forms. What differs between them is
// shown, hidden or given other margins later, by setDesktop() and refreshFromSession(), so the
// entries get their texts there and not here.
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

    // Captured as a plain pointer, so callbacks that need nothing but the session do not depend on
    // the page. The session has to outlive the page, as the m_session reference requires anyway.
    SessionController *s = &m_session;
    // The named initialisers have to follow the order in which the members of Actions are
    // declared, or the code does not compile.
    m_card = new ProfilePreviewCard(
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
         .showProfile = [s] { startGuarded(s->refreshUserProfile(), QStringLiteral("profile refresh")); }},
        content);
    column->addWidget(m_card);
    column->addSpacing(10);

    m_stats = new ProfileStatsCard(m_actions.images, content);
    auto *statsHolder = new ProfileSideHolder(m_stats, content);
    statsHolder->setObjectName(QStringLiteral("profile_stats_holder"));
    column->addWidget(statsHolder);
    column->addSpacing(10);

    m_entries = new ProfileEntriesCard(content);
    m_entries->setObjectName(QStringLiteral("profile_entries_card"));
    auto *rows = new QVBoxLayout(m_entries);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    // Rows appear in the order of these calls. Each is owned by m_entries, and the returned
    // pointer is kept so that refreshFromSession() can set its text and visibility.
    const auto addRow = [&](ProfileGlyph glyph, QRgb tile, const char *key, std::function<void()> action) {
        auto *row = new ProfileSettingsRow(glyph, tile, m_entries);
        row->setObjectName(QLatin1String(key));
        connect(row, &QAbstractButton::clicked, this, std::move(action));
        rows->addWidget(row);
        return row;
    };
    m_character = addRow(ProfileGlyph::person, profileGreen, "profile_entry_character", [this] {
        if (m_actions.openCharacter)
            m_actions.openCharacter();
    });
    m_friends = addRow(ProfileGlyph::users, profileOrange, "profile_entry_friends", [this] {
        if (m_actions.openFriends)
            m_actions.openFriends();
    });
    // On the desktop the language and game settings entries open the same dialog.
    m_language = addRow(ProfileGlyph::globe, profileBlue, "profile_entry_language", [this] { openGameSettings(); });
    // Entries for both forms are created here: the language and game settings show on the desktop,
    // the app settings in the narrow form. refreshFromSession() hides those that do not apply.
    m_appSettings =
        addRow(ProfileGlyph::settings, profileBlue, "profile_entry_app_settings", [this] { openAppSettings(); });
    m_gameSettings =
        addRow(ProfileGlyph::settings, profileBlue, "profile_entry_game_settings", [this] { openGameSettings(); });
    m_logOut = addRow(ProfileGlyph::logOut, profileRed, "profile_entry_log_out", [this] {
        // The row is disabled while the session is busy, but only as of the last refresh, so the
        // state is asked again at the click.
        if (!m_session.busy())
            startGuarded(m_session.signOut(), QStringLiteral("sign out"));
    });
    // Fixed here because this entry ends the list in both forms, whichever of the rows above it
    // are hidden.
    m_logOut->setLast(true);
    auto *entriesHolder = new ProfileSideHolder(m_entries, content);
    entriesHolder->setObjectName(QStringLiteral("profile_entries_holder"));
    column->addWidget(entriesHolder);

    m_downloads = new DownloadsSettingsBlock(
        [s] { startGuarded(s->reinstallDownloadedFiles(), QStringLiteral("reinstall downloaded files")); },
        [s](const QString &taskId) { startGuarded(s->cancelDownload(taskId), QStringLiteral("cancel download")); },
        content);
    column->addSpacing(10);
    column->addWidget(m_downloads);
    // Takes up the spare height, so the parts stay together at the top of a tall window.
    column->addStretch(1);

    // Comes last because it refreshes all the parts created above and would meet unset pointers
    // any earlier.
    setDesktop(isDesktop);
}

void ProfilePage::setDesktop(bool desktop)
{
    // The shell calls this on every redraw, followed by refreshFromSession().
    if (desktop == m_desktop && m_initialised)
        return;
    // The flag lets the constructor's call through although m_desktop already holds the same
    // value; without it the first margins and texts would not be set.
    m_initialised = true;
    // Has to be stored before the refresh below, which reads it to decide what to show.
    m_desktop = desktop;
    // The app settings page belongs to the narrow form only.
    if (desktop && m_appSettingsPage)
        closeAdaptiveMobileRoute(m_appSettingsPage);
    m_frame->setDesktop(desktop);
    // Holders are found by type, so another one placed directly in the content is handled without
    // a change here. The class has no Q_OBJECT macro, so qobject_cast could not tell it apart;
    // dynamic_cast can.
    for (auto *holder : m_frame->widget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (auto *side = dynamic_cast<ProfileSideHolder *>(holder))
            side->setDesktop(desktop);
    refreshFromSession();
}

// Pushes the session's present state into the parts. The page keeps no copy of names, downloads or
// the busy flag, so repeated calls do no harm, and a change in the session shows up at the next
// call.
void ProfilePage::refreshFromSession()
{
    const AppStrings texts = m_session.strings();
    // Worked out once from the user and the profile, so the card and the figures show the same
    // identity.
    const profile_page::ShownNames names = profile_page::shownNames(m_session.user(), m_session.profile());
    const bool busy = m_session.busy();

    m_header->setVisible(m_desktop);
    m_header->setTexts(texts.navProfile(), texts.profileSubtitle());
    m_card->setContent(texts, names, m_session.profile(), m_desktop, busy);
    m_stats->setContent(texts, m_session.profile(), names.userIdText, m_desktop);

    m_character->setText(texts.navCharacter());
    m_friends->setText(texts.friends());
    m_language->setText(texts.language());
    m_language->setVisible(m_desktop);
    m_appSettings->setText(texts.appSettings());
    m_appSettings->setVisible(!m_desktop);
    m_gameSettings->setText(texts.gameSettings());
    m_gameSettings->setVisible(m_desktop);
    m_logOut->setText(texts.logOut());
    m_logOut->setEnabled(!busy);

    m_downloads->setVisible(m_desktop);
    // The block is hidden in the narrow form, so its cards are left as they are; the refresh that
    // ends a switch to the desktop brings them up to date.
    if (m_desktop) {
        SessionController *s = &m_session;
        m_downloads->setContent(
            texts, m_session.downloads(), [s](const DownloadTask &task) { return s->canCancelDownload(task); }, busy);
    }
}

void ProfilePage::openGameSettings()
{
    startGuarded(showGameSettingsDialog(this, m_session), QStringLiteral("game settings dialog"));
}

// Opens the settings page of the narrow form through a builder function that is given the parent
// to use. The new page is remembered in m_appSettingsPage, which is how setDesktop() can close it
// when the window turns wide.
void ProfilePage::openAppSettings()
{
    SessionController *s = &m_session;
    // The builder may run when this page is already gone, so it reaches the page through a guarded
    // pointer and checks it first.
    QPointer<ProfilePage> self(this);
    startGuarded(showAdaptiveMobileRoute(this,
                                         [s, self](QWidget *parent) -> QWidget * {
                                             auto *page = new MobileAppSettingsPage(*s, parent);
                                             // The settings page is both sender and context, so
                                             // going back closes the route without needing the
                                             // profile page.
                                             QObject::connect(page, &MobileAppSettingsPage::backRequested, page,
                                                              [page] { closeAdaptiveMobileRoute(page); });
                                             if (self)
                                                 self->m_appSettingsPage = page;
                                             return page;
                                         }),
                 QStringLiteral("app settings page"));
}

} // namespace velmoro

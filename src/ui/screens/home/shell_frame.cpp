/*
 * Builds the navigation around the pages: a sidebar with balance and user tiles for wide windows,
 * and a header, bottom menu and back-swipe strip for narrow ones. The owner pushes the open
 * section or title in through the `refresh` methods, which read names, counts and the balance from
 * the session, while clicks leave through the callbacks given to the constructors or start session
 * tasks and dialogs. In the sidebar the rows' visibility decides how tightly they are laid out, so
 * a refresh sets texts and visibility first and fits the height last. The tiles paint their
 * pictures by hand beside ordinary labels, so their left margins and paint rectangles must agree.
 */
#include "ui/screens/home/shell_frame.h"

#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "ui/screens/home/shell_chrome.h"
#include "ui/theme/focus_moves.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/theme/wallet_icons.h"
#include "ui/widgets/avatar_painter.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/network_image_cache.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// The pixmap has twice the requested side in each direction and a pixel ratio of 2, so the icon
// stays sharp on dense screens while the painter works in logical units. A side of 18 gives 36 x
// 36 pixels painted through an 18 x 18 rectangle.
QIcon shellFrameIcon(ShellIcon icon, QRgb colour, int side)
{
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    shell_chrome::paintIcon(painter, QRectF(0, 0, side, side), icon, QColor::fromRgba(colour));
    return QIcon(pixmap);
}

QLabel *shellFrameGroupTitle(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(theme::launcherFont(12, QFont::Bold));
    // The 12px side padding lines the title up with the row icons, which `ShellNavItem` paints 12
    // from its left edge.
    label->setStyleSheet(QStringLiteral("color: %1; padding: 0 12px;").arg(QColor(theme::homeMutedInk).name()));
    return label;
}

// The narrow header's balance: a translucent white pill like the back button
// beside it, with the Ormel coin, the whole-number balance and a "+" disc.
class ShellHeaderBalancePill final : public QPushButton {
public:
    explicit ShellHeaderBalancePill(QWidget *parent)
        : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFont(theme::launcherFont(15, QFont::ExtraBold));
        setFixedHeight(pillHeight);
        // The fixed policy ties the pill to `sizeHint`, which follows the text, so the title
        // beside it gives way when the balance gets longer.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const int amount = fontMetrics().horizontalAdvance(text());
        // The fixed parts add up to 67, so an amount 40 wide makes a pill of 107 x 34.
        // `paintEvent` places its parts with the same constants; a part added there needs its
        // width added here too.
        return {padLeft + coinSide + gap + amount + gap + plusSide + padRight, pillHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        const double alpha = isDown() ? 0.36 : underMouse() ? 0.3 : 0.22;
        painter.setPen(Qt::NoPen);
        QColor tint = QColor::fromRgba(theme::mobileHeaderPillTint);
        // Adding 0.5 rounds to the nearest step: the idle 0.22 becomes 56 and the pressed 0.36
        // becomes 92. The alpha is replaced, so any alpha in the theme colour has no effect.
        tint.setAlpha(int(alpha * 255 + 0.5));
        painter.setBrush(tint);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        const double mid = box.center().y();
        const QRectF coin(padLeft, mid - coinSide / 2.0, coinSide, coinSide);
        wallet_paint::coin(painter, coin);
        const QRectF plus(box.right() - padRight - plusSide, mid - plusSide / 2.0, plusSide, plusSide);
        // The amount gets what lies between the coin and the disc, less a gap on both sides. In a
        // pill 107 wide it runs from 34 to 74, exactly the 40 that `sizeHint` measured, so eliding
        // starts once the pill is narrower than its hint.
        const QRectF amount(coin.right() + gap, box.top(), plus.left() - gap - coin.right() - gap, box.height());
        painter.setPen(Qt::white);
        painter.setFont(font());
        painter.drawText(amount, Qt::AlignCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, int(amount.width())));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(plus);
        shell_chrome::paintIcon(painter, plus.adjusted(3, 3, -3, -3), ShellIcon::plus,
                                QColor::fromRgba(theme::mobileHeaderOrange));
    }

private:
    static constexpr int pillHeight = 34;
    static constexpr int padLeft = 7;
    static constexpr int padRight = 8;
    static constexpr int coinSide = 20;
    static constexpr int plusSide = 18;
    static constexpr int gap = 7;
};

} // namespace

// ---- balance and user tiles ---------------------------------------------------

DesktopBalanceTile::DesktopBalanceTile(SessionController &session, HomeDialog topUp, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_topUp(std::move(topUp))
{
    setObjectName(QStringLiteral("desktop_balance_tile"));
    setCursor(Qt::PointingHandCursor);
    // The tile takes focus itself because it acts as a button: activating it reloads the balance,
    // while the plus button inside it opens the top-up dialog.
    setFocusPolicy(Qt::StrongFocus);
    theme::setFocusRingRadius(this, 12);
    auto *row = new QHBoxLayout(this);
    // The left margin of 64 keeps the texts clear of the coin, which `paintEvent` draws 42 wide at
    // 12 from the edge, with 10 between them.
    row->setContentsMargins(12 + 42 + 10, 10, 10, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_caption = new QLabel(this);
    m_caption->setFont(theme::launcherFont(12));
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("desktop_balance_value"));
    m_value->setFont(theme::launcherFont(15, QFont::ExtraBold));
    m_value->setTextFormat(Qt::PlainText);
    texts->addWidget(m_caption);
    texts->addWidget(m_value);
    row->addLayout(texts, 1);
    auto *plus = new QPushButton(this);
    plus->setObjectName(QStringLiteral("desktop_top_up_button"));
    plus->setFixedSize(34, 34);
    plus->setIcon(shellFrameIcon(ShellIcon::plus, theme::topUpPlusInk, 18));
    plus->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 17px; }")
                            .arg(QColor(theme::launcherOrange).name()));
    row->addWidget(plus);
    connect(plus, &QPushButton::clicked, this,
            [this] { startGuarded(m_topUp(this, m_session), QStringLiteral("top-up")); });
}

// Loading is tested first, so its text replaces an amount that is already known; a dash stands for
// a wallet that has not been received.
void DesktopBalanceTile::refreshFromSession()
{
    const AppStrings strings = m_session.strings();
    m_caption->setText(strings.balance());
    if (m_session.walletModeration().walletLoading())
        m_value->setText(strings.balanceLoading());
    else if (const auto &wallet = m_session.walletModeration().walletBalance())
        m_value->setText(wallet->formatted());
    else
        m_value->setText(QStringLiteral("—"));
    // The button is found by its object name, which must therefore stay the same as in the
    // constructor.
    findChild<QPushButton *>(QStringLiteral("desktop_top_up_button"))->setToolTip(strings.topUpOrmels());
    // The tile's own picture depends on the loading state too, and changing the labels does not
    // promise a repaint of the area around them.
    update();
}

void DesktopBalanceTile::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the tile cancels the click, as with an ordinary button. Clicks on the plus
    // button are handled by that button and do not reload the balance.
    if (rect().contains(event->position().toPoint()))
        refreshBalance();
}

void DesktopBalanceTile::keyPressEvent(QKeyEvent *event)
{
    if (theme::isActivationKey(*event))
        refreshBalance();
    else
        QWidget::keyPressEvent(event);
}

// Mouse and keyboard both end here. A request made while the wallet is already loading is dropped,
// so repeated clicks do not start parallel loads.
void DesktopBalanceTile::refreshBalance()
{
    if (!m_session.walletModeration().walletLoading())
        startGuarded(m_session.walletModeration().refreshWalletBalance(), QStringLiteral("wallet balance"));
}

void DesktopBalanceTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme::balanceTileFill));
    painter.drawRoundedRect(rect(), 12, 12);
    const QRectF box(12, (height() - 42) / 2.0, 42, 42);
    if (m_session.walletModeration().walletLoading()) {
        painter.setPen(QPen(QColor::fromRgba(theme::launcherOrange), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree: the arc starts at the top and covers
        // three quarters of the circle. Returning here leaves out the coin, which would otherwise
        // be painted over it.
        painter.drawArc(box.adjusted(10, 10, -10, -10), 90 * 16, 270 * 16);
        return;
    }
    // Our own coin: an orange disc with a ring and an "O".
    painter.setBrush(QColor::fromRgba(theme::balanceCoinFill));
    painter.drawEllipse(box.adjusted(3, 3, -3, -3));
    painter.setPen(QPen(QColor::fromRgba(theme::balanceCoinRing), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(8, 8, -8, -8));
    painter.setFont(theme::launcherFont(14, QFont::ExtraBold));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("O"));
}

DesktopUserTile::DesktopUserTile(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("desktop_user_tile"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12 + 42 + 10, 10, 10, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("desktop_user_name"));
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(theme::launcherFont(15, QFont::Bold));
    m_login = new QLabel(this);
    m_login->setObjectName(QStringLiteral("desktop_user_login"));
    m_login->setTextFormat(Qt::PlainText);
    m_login->setFont(theme::launcherFont(13));
    m_login->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::subtleText).name()));
    for (QLabel *label : {m_name, m_login}) {
        label->setMinimumWidth(10);
        // The ignored horizontal policy keeps a long name or login from asking for more width than
        // the tile has.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    texts->addWidget(m_name);
    texts->addWidget(m_login);
    row->addLayout(texts, 1);
}

void DesktopUserTile::setImageCache(NetworkImageCache *images)
{
    // Without this return, passing the same cache again would connect its signal a second time. A
    // null cache is accepted, and the tile then paints the initial.
    if (m_images == images)
        return;
    m_images = images;
    if (images)
        connect(images, &NetworkImageCache::imageReady, this, [this](const QString &url) {
            // The cache announces pictures by address, so the tile repaints just for the one it
            // currently shows.
            if (url == m_avatarUrl)
                update();
        });
}

// The labels receive texts already cut to the width the tile has at this moment, which is its own
// width less 74 for the avatar and margins, but at least 60. A tile 228 wide leaves 154 for the
// text. The full strings are kept as properties because the labels can no longer give them back.
void DesktopUserTile::setUser(const QString &name, const QString &login, const QString &avatarUrl)
{
    m_avatarUrl = avatarUrl.trimmed();
    const int width = std::max(60, this->width() - 12 - 42 - 10 - 10);
    m_name->setText(QFontMetrics(m_name->font()).elidedText(name, Qt::ElideRight, width));
    m_name->setToolTip(name);
    m_login->setText(QFontMetrics(m_login->font()).elidedText(login, Qt::ElideRight, width));
    m_initial = initialOf(name, QString());
    setProperty("fullName", name);
    setProperty("fullLogin", login);
    update();
}

// Returns the uncut name stored by `setUser`, not the text the label shows.
QString DesktopUserTile::nameText() const
{
    return property("fullName").toString();
}

QString DesktopUserTile::loginText() const
{
    return property("fullLogin").toString();
}

void DesktopUserTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme::userTileFill));
    painter.drawRoundedRect(rect(), 12, 12);
    const QRectF avatar(12, (height() - 42) / 2.0, 42, 42);
    // With an address and a cache there are three outcomes: the picture, a loading arc while it is
    // neither there nor marked as failed, or the launcher's mark after a failure. Without an
    // address or a cache the user's initial is painted instead.
    if (!m_avatarUrl.isEmpty() && m_images) {
        const QImage picture = m_images->image(m_avatarUrl, NetworkImageCache::decodeWidth(42, devicePixelRatioF()));
        if (!picture.isNull()) {
            paintCover(painter, avatar, -1, picture);
        } else if (!m_images->failed(m_avatarUrl)) {
            QPainterPath circle;
            circle.addEllipse(avatar);
            // The clip turns the square fill into a disc. It and the opacity stay set on the
            // painter, which does no harm as nothing more is drawn before the return.
            painter.setClipPath(circle);
            painter.fillRect(avatar, QColor::fromRgba(theme::userAvatarLoading));
            painter.setOpacity(0.45);
            painter.setPen(QPen(QColor::fromRgba(theme::homeInk), 2, Qt::SolidLine, Qt::RoundCap));
            painter.drawArc(avatar.adjusted(13, 13, -13, -13), 90 * 16, 270 * 16);
        } else {
            // The launcher's own mark stands in for a picture that did not load.
            const AvatarLook mark{QColor::fromRgba(theme::launcherOrange), Qt::white,
                                  theme::launcherFont(18, QFont::Black)};
            paintAvatar(painter, avatar, mark, QStringLiteral("V"), {});
        }
        return;
    }
    paintAvatar(painter, avatar,
                {QColor::fromRgba(theme::userAvatarFill), QColor::fromRgba(theme::userAvatarInk),
                 theme::launcherFont(18, QFont::Bold)},
                m_initial, {});
}

// ---- sidebar --------------------------------------------------------------------

DesktopSidebar::DesktopSidebar(SessionController &session, std::function<void(LauncherSection)> onSelect,
                               HomeDialogs dialogs, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_dialogs(std::move(dialogs))
{
    setObjectName(QStringLiteral("desktop_sidebar"));
    setFixedWidth(home_shell::sidebarWidth);
    auto *column = new QVBoxLayout(this);
    m_column = column;
    auto *logo = new QLabel(QStringLiteral("VELMORO"), this);
    m_logo = logo;
    logo->setObjectName(QStringLiteral("desktop_sidebar_logo"));
    logo->setStyleSheet(QStringLiteral("color: %1; padding-left: 8px;").arg(QColor(theme::launcherOrange).name()));
    column->addWidget(logo);

    auto *scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("desktop_sidebar_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the list. Building it also fills `m_rows`, `m_entries`,
    // the titles and the group gap, all of which `applyMetrics` uses.
    scroll->setWidget(buildNavList(std::move(onSelect)));
    // The stretch gives the list the spare height, so the tiles and the sign-out button stay at
    // the bottom and a low window scrolls the entries alone.
    column->addWidget(scroll, 1);

    m_balance = new DesktopBalanceTile(session, m_dialogs.topUp, this);
    column->addWidget(m_balance);
    m_user = new DesktopUserTile(this);
    column->addWidget(m_user);
    column->addWidget(buildSignOutButton());
    // Comes last because it touches the rows, both tiles and the sign-out button without checking
    // for null. These are starting values; the first resize chooses by the real height.
    applyMetrics(home_shell::sidebarMetrics(false));
}

// The two groups of entries: the library's sections, then the launcher's.
QWidget *DesktopSidebar::buildNavList(std::function<void(LauncherSection)> onSelect)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("desktop_sidebar_list"));
    list->setStyleSheet(QStringLiteral("#desktop_sidebar_list { background: white; }"));
    auto *entries = new QVBoxLayout(list);
    m_entries = entries;
    entries->setContentsMargins(0, 0, 0, 0);
    // Creates a row, connects it and records it in `m_rows`. Resizing, counting and scrolling into
    // view all walk that list, so an entry added by other means would be passed over by them.
    const auto item = [&](ShellIcon icon, const char *key, std::function<void()> action) {
        auto *row = new ShellNavItem(icon, list);
        if (key)
            row->setObjectName(QLatin1String(key));
        connect(row, &QAbstractButton::clicked, this, std::move(action));
        entries->addWidget(row);
        m_rows.append(row);
        return row;
    };
    // The callback is copied into each action, since the rows outlive this function and its
    // parameter.
    const auto open = [onSelect](LauncherSection section) { return [onSelect, section] { onSelect(section); }; };
    m_libraryTitle = shellFrameGroupTitle(list);
    entries->addWidget(m_libraryTitle);
    m_home = item(ShellIcon::house, "desktop_nav_home", open(LauncherSection::home));
    m_catalog = item(ShellIcon::search, "desktop_nav_catalog", open(LauncherSection::catalog));
    m_screenshots = item(ShellIcon::images, "screenshot_gallery_nav_item", open(LauncherSection::screenshots));
    m_moderation = item(ShellIcon::factCheck, "moderation_nav_item", open(LauncherSection::moderation));
    // Kept as a member because `applyMetrics` changes its height later.
    m_groupGap = new QSpacerItem(0, 16, QSizePolicy::Minimum, QSizePolicy::Fixed);
    entries->addSpacerItem(m_groupGap);
    m_launcherTitle = shellFrameGroupTitle(list);
    entries->addWidget(m_launcherTitle);
    // This entry opens a dialog and not a section, so `refresh` always passes false for its
    // selected state.
    m_gameSettings = item(ShellIcon::settings, "desktop_nav_game_settings", [this] {
        startGuarded(m_dialogs.gameSettings(this, m_session), QStringLiteral("game settings dialog"));
    });
    m_messages = item(ShellIcon::message, "desktop_nav_messenger", open(LauncherSection::messenger));
    m_friends = item(ShellIcon::users, "desktop_nav_friends", open(LauncherSection::friends));
    m_character = item(ShellIcon::person, "desktop_nav_character", open(LauncherSection::character));
    m_profile = item(ShellIcon::user, "desktop_nav_profile", open(LauncherSection::settings));
    entries->addStretch(1);
    return list;
}

QPushButton *DesktopSidebar::buildSignOutButton()
{
    m_signOut = new QPushButton(this);
    m_signOut->setObjectName(QStringLiteral("home_sign_out_button"));
    m_signOut->setIcon(shellFrameIcon(ShellIcon::logOut, theme::homeMutedInk, 18));
    m_signOut->setCursor(Qt::PointingHandCursor);
    theme::setDestructive(m_signOut);
    m_signOut->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 8px; font-weight: 600; }"
                       "QPushButton:disabled { color: %2; }")
            .arg(QColor(theme::signOutBorder).name(), QColor(theme::signOutDisabledText).name()));
    connect(m_signOut, &QPushButton::clicked, this,
            [this] { startGuarded(m_session.signOut(), QStringLiteral("sign out")); });
    return m_signOut;
}

// Asks whether a row would be visible within the list, so the count is right even while the window
// itself is hidden. Of the nine rows, seven count when both the screenshots and the moderation
// entries are hidden.
int DesktopSidebar::shownEntries() const
{
    int shown = 0;
    for (const ShellNavItem *row : m_rows)
        shown += row->isVisibleTo(m_scroll->widget()) ? 1 : 0;
    return shown;
}

// Stores the metrics and applies them to every part of the sidebar. `fitToHeight` compares against
// the stored copy, so sizes should be changed through here.
void DesktopSidebar::applyMetrics(const home_shell::SidebarMetrics &m)
{
    m_metrics = m;
    const bool compact = m.compact;
    m_column->setContentsMargins(16, m.marginTop, 16, m.marginBottom);
    m_column->setSpacing(m.spacing);
    m_logo->setFixedHeight(m.logoHeight);
    m_logo->setFont(theme::launcherFont(compact ? 20 : 24, QFont::Black));
    for (QLabel *title : {m_libraryTitle, m_launcherTitle}) {
        title->setFixedHeight(m.groupTitleHeight);
        title->setContentsMargins(0, compact ? 0 : 4, 0, 0);
    }
    for (ShellNavItem *row : m_rows)
        row->setRowSize(m.rowHeight, m.iconSize);
    m_entries->setSpacing(m.rowSpacing);
    m_groupGap->changeSize(0, m.groupGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    for (QWidget *tile : {static_cast<QWidget *>(m_balance), static_cast<QWidget *>(m_user)}) {
        tile->setFixedHeight(m.tileHeight);
        const QMargins margins = tile->layout()->contentsMargins();
        // Top and bottom margins change, but the left one is kept because it reserves the room for
        // the painted coin or avatar.
        tile->layout()->setContentsMargins(margins.left(), m.tileMargin, margins.right(), m.tileMargin);
    }
    m_signOut->setFixedHeight(m.signOutHeight);
    // A spacer that changes size after it was added does not tell its layout, so the layout has to
    // be invalidated afterwards for the new group gap to take effect.
    m_entries->invalidate();
}

// Picks the metrics for the current height and number of visible entries, then keeps the open
// entry in view. `resizeEvent` passes true and `refresh` passes false, which decides whether an
// entry already brought into view is scrolled to again.
void DesktopSidebar::fitToHeight(bool resized)
{
    const home_shell::SidebarMetrics metrics = home_shell::sidebarMetricsFor(height(), shownEntries());
    // Row height and compactness stand for the whole set here: metrics that differ in some other
    // field alone would not be applied.
    if (metrics.rowHeight != m_metrics.rowHeight || metrics.compact != m_metrics.compact)
        applyMetrics(metrics);
    ShellNavItem *open = nullptr;
    for (ShellNavItem *row : m_rows)
        if (row->selected() && row->isVisibleTo(m_scroll->widget()))
            open = row;
    // A newly opened entry, or any after a resize, is brought into view once the list has its layout;
    // otherwise the player's own scrolling stays.
    if (!open || (open == m_keptInView && !resized))
        return;
    m_keptInView = open;
    // The zero timer lets pending layout work run first, since the row's position may still be the
    // old one here. The guarded pointers cover the sidebar or the row being deleted before the
    // timer fires.
    QTimer::singleShot(0, this, [self = QPointer<DesktopSidebar>(this), row = QPointer<ShellNavItem>(open)] {
        if (self && row)
            self->m_scroll->ensureWidgetVisible(row, 0, 4);
    });
}

void DesktopSidebar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitToHeight(true);
}

// Called with the section now open; texts are fetched anew every time, so a change of language
// takes effect here too. Rows are shown or hidden before the final `fitToHeight`, whose choice of
// metrics depends on how many are visible.
void DesktopSidebar::refresh(LauncherSection section, bool hasScreenshots)
{
    const AppStrings s = m_session.strings();
    m_libraryTitle->setText(s.navLibrary().toUpper());
    m_launcherTitle->setText(s.navLauncher().toUpper());
    using S = LauncherSection;
    m_home->setState(s.pick(QStringLiteral("Головна"), QStringLiteral("Главная"), QStringLiteral("Home")),
                     section == S::home, 0);
    m_catalog->setState(s.pick(QStringLiteral("Каталог"), QStringLiteral("Каталог"), QStringLiteral("Catalog")),
                        section == S::catalog, 0);
    m_screenshots->setState(
        s.pick(QStringLiteral("Скриншоти"), QStringLiteral("Скриншоты"), QStringLiteral("Screenshots")),
        section == S::screenshots, 0);
    m_screenshots->setVisible(hasScreenshots);
    m_moderation->setState(
        s.pick(QStringLiteral("На перевірку"), QStringLiteral("На проверку"), QStringLiteral("To review")),
        section == S::moderation, m_session.walletModeration().moderationPendingCount());
    m_moderation->setVisible(m_session.walletModeration().canModerate());
    m_gameSettings->setState(
        s.pick(QStringLiteral("Налаштування гри"), QStringLiteral("Настройки игры"), QStringLiteral("Game settings")),
        false, 0);
    m_messages->setState(
        s.pick(QStringLiteral("Повідомлення"), QStringLiteral("Сообщения"), QStringLiteral("Messages")),
        section == S::messenger, m_session.unreadMessages());
    m_friends->setState(s.pick(QStringLiteral("Друзі"), QStringLiteral("Друзья"), QStringLiteral("Friends")),
                        section == S::friends, m_session.friendsProfile().incomingFriendRequests());
    m_character->setState(s.pick(QStringLiteral("Персонаж"), QStringLiteral("Персонаж"), QStringLiteral("Character")),
                          section == S::character, 0);
    m_profile->setState(s.pick(QStringLiteral("Профіль"), QStringLiteral("Профиль"), QStringLiteral("Profile")),
                        section == S::settings, 0);
    m_balance->refreshFromSession();

    const LauncherUserProfilePtr &profile = m_session.friendsProfile().profile();
    const std::optional<LauncherUser> &user = m_session.user();
    // The profile's name wins, then the signed-in user's, then a fixed text. An empty string
    // counts as missing, so a profile without a display name still lets the user's name through.
    // The login below follows the same order.
    QString name = profile && !profile->displayName().isEmpty() ? profile->displayName() : QString();
    if (name.isEmpty() && user && !user->displayName().isEmpty())
        name = user->displayName();
    if (name.isEmpty())
        name = QStringLiteral("Velmoro Player");
    QString login = profile && !profile->login().isEmpty() ? profile->login() : QString();
    if (login.isEmpty() && user && !user->login().isEmpty())
        login = user->login();
    if (login.isEmpty())
        login = QStringLiteral("player");
    // The address stays empty without a profile or an avatar, which makes the user tile paint the
    // initial.
    QString avatarUrl;
    if (profile && profile->avatar())
        avatarUrl = profile->avatar()->bestUrl().value_or(QString());
    m_user->setUser(name, QStringLiteral("@") + login, avatarUrl);
    m_signOut->setText(s.pick(QStringLiteral("Вийти"), QStringLiteral("Выйти"), QStringLiteral("Log out")));
    // Signing out is blocked while the session is busy.
    m_signOut->setEnabled(!m_session.busy());
    fitToHeight(false);
}

void DesktopSidebar::setImageCache(NetworkImageCache *images)
{
    m_user->setImageCache(images);
}

void DesktopSidebar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor::fromRgba(theme::homeDivider));
    // The dividing line takes the sidebar's last pixel column, to the right of the 16 wide layout
    // margin, so no child covers it.
    painter.drawLine(width() - 1, 0, width() - 1, height());
}

// ---- narrow chrome ------------------------------------------------------------------

MobileHeader::MobileHeader(SessionController &session, std::function<void()> onBack, HomeDialog topUp, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_topUp(std::move(topUp))
{
    setObjectName(QStringLiteral("mobile_header"));
    setFixedHeight(64);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 16, 0);
    row->setSpacing(0);
    m_back = new QPushButton(this);
    m_back->setObjectName(QStringLiteral("mobile_header_back_button"));
    m_back->setFixedSize(40, 40);
    m_back->setIcon(shellFrameIcon(ShellIcon::back, theme::mobileBackInk, 18));
    m_back->setToolTip(tr("Back"));
    // The ARGB form keeps the theme colour's alpha in the style sheet; the plain form of the name
    // would drop it.
    m_back->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 20px; }")
                              .arg(QColor::fromRgba(theme::mobileBackFill).name(QColor::HexArgb)));
    connect(m_back, &QPushButton::clicked, this, std::move(onBack));
    // Stands in for the back button when that is hidden. The title then starts at 28, which is 12
    // plus 16, and at 52 when the 40 wide button is shown.
    m_backGap = new QWidget(this);
    m_backGap->setFixedWidth(16);
    row->addSpacing(12);
    row->addWidget(m_back);
    row->addWidget(m_backGap);
    m_title = new ElidedLabel(this);
    m_title->setObjectName(QStringLiteral("mobile_header_title"));
    m_title->setFont(theme::launcherFont(18, QFont::ExtraBold));
    m_title->setStyleSheet(QStringLiteral("color: white;"));
    row->addWidget(m_title, 1);
    row->addSpacing(10);
    m_balance = new ShellHeaderBalancePill(this);
    m_balance->setObjectName(QStringLiteral("mobile_balance_button"));
    row->addWidget(m_balance);
    connect(m_balance, &QPushButton::clicked, this,
            [this] { startGuarded(m_topUp(this, m_session), QStringLiteral("top-up")); });
}

// Exactly one of the back button and the gap is visible after this call. The loading state is not
// consulted, unlike in the sidebar's tile: the pill shows the balance the session holds, or a dash
// when there is none.
void MobileHeader::refresh(const QString &title, bool showBack)
{
    m_back->setVisible(showBack);
    m_backGap->setVisible(!showBack);
    m_title->setFullText(title);
    const auto &wallet = m_session.walletModeration().walletBalance();
    m_balance->setText(wallet ? QString::number(wallet->balance()) : QStringLiteral("—"));
    m_balance->setToolTip(m_session.strings().topUpOrmels());
}

void MobileHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, width(), height());
    gradient.setColorAt(0, QColor::fromRgba(theme::mobileHeaderGold));
    gradient.setColorAt(1, QColor::fromRgba(theme::mobileHeaderOrange));
    painter.fillRect(rect(), gradient);
}

MobileBottomMenu::MobileBottomMenu(std::function<void(LauncherSection)> onSelect, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bottom_nav_bar"));
    setFixedHeight(64);
    // A plain QWidget subclass does not paint a style sheet background by itself; without this
    // attribute the white fill and the top border would be missing.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#bottom_nav_bar { background: white; border-top: 1px solid %1; }")
                      .arg(QColor(theme::homeDivider).name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    const auto button = [&](ShellIcon icon, const char *key, LauncherSection section) {
        // Each button sits in an equal cell, so a hidden one leaves no gap.
        auto *cell = new QWidget(this);
        auto *cellRow = new QHBoxLayout(cell);
        cellRow->setContentsMargins(0, 0, 0, 0);
        auto *b = new ShellMenuButton(icon, cell);
        b->setObjectName(QLatin1String(key));
        // The callback is captured by value because the buttons live on after the constructor's
        // parameter is gone.
        connect(b, &QAbstractButton::clicked, this, [onSelect, section] { onSelect(section); });
        cellRow->addWidget(b, 0, Qt::AlignCenter);
        row->addWidget(cell, 1);
        return b;
    };
    m_home = button(ShellIcon::house, "mobile_nav_home", LauncherSection::home);
    m_catalog = button(ShellIcon::search, "mobile_nav_catalog", LauncherSection::catalog);
    m_review = button(ShellIcon::factCheck, "moderation_bottom_nav_item", LauncherSection::moderation);
    m_profile = button(ShellIcon::user, "mobile_nav_profile", LauncherSection::settings);
    m_messages = button(ShellIcon::message, "mobile_nav_messenger", LauncherSection::messenger);
}

void MobileBottomMenu::refresh(LauncherSection section, bool canModerate, int moderationCount)
{
    using S = LauncherSection;
    m_home->setState(section == S::home, 0);
    m_catalog->setState(section == S::catalog, 0);
    m_review->setState(section == S::moderation, moderationCount);
    // Hides the whole cell and not just the button, so the remaining cells share the width
    // equally.
    m_review->parentWidget()->setVisible(canModerate);
    // The menu has no entry for the character section, so the profile button is lit for it as
    // well.
    m_profile->setState(section == S::settings || section == S::character, 0);
    m_messages->setState(section == S::messenger, 0);
}

// A narrow strip that turns a rightward drag into a back action. The mouse handlers feed
// `dragStart`, `dragUpdate` and `dragEnd`, which hold the decision itself, while presses that
// hardly move are passed on to the widget underneath.
ShellEdgeBackStrip::ShellEdgeBackStrip(std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("mobile_edge_back_strip"));
    setFixedWidth(24);
}

void ShellEdgeBackStrip::dragStart()
{
    m_distance = 0;
}

// The limits apply at every step, so movement beyond them is forgotten. A drag of 200 to the right
// counts as 140, and moving 90 back leaves 50, which is under the 54 needed and cancels the
// gesture unless the speed is enough.
void ShellEdgeBackStrip::dragUpdate(double dx)
{
    m_distance = std::clamp(m_distance + dx, 0.0, 140.0);
}

void ShellEdgeBackStrip::dragEnd(double velocity)
{
    // Either distance or speed is enough. The speed is in pixels per second, so a last move of 6
    // pixels within 10 ms gives 600 and goes back even after a short drag.
    const bool goBack = m_distance >= 54 || velocity > 520;
    // Reset before the callback runs, so the strip is ready for a new drag whatever the callback
    // does.
    m_distance = 0;
    if (goBack && m_onBack)
        m_onBack();
}

void ShellEdgeBackStrip::mousePressEvent(QMouseEvent *event)
{
    dragStart();
    // The starting point is kept in global coordinates, as is every later position, so the
    // measured travel does not depend on the strip's own place.
    m_pressGlobal = event->globalPosition();
    m_travel = 0;
    m_lastX = event->globalPosition().x();
    m_lastMs = QDateTime::currentMSecsSinceEpoch();
    m_velocity = 0;
}

void ShellEdgeBackStrip::mouseMoveEvent(QMouseEvent *event)
{
    const double x = event->globalPosition().x();
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const double dx = x - m_lastX;
    // Two moves within the same millisecond would divide by zero, so the previous speed is kept
    // for them.
    if (ms > m_lastMs)
        m_velocity = dx * 1000.0 / double(ms - m_lastMs);
    dragUpdate(dx);
    // Holds the farthest straight distance from the press in any direction. A finger that goes out
    // and returns to its start still counts as a swipe, and so does a vertical movement that adds
    // nothing to `m_distance`.
    m_travel = std::max(m_travel, QLineF(m_pressGlobal, event->globalPosition()).length());
    m_lastX = x;
    m_lastMs = ms;
}

void ShellEdgeBackStrip::mouseReleaseEvent(QMouseEvent *event)
{
    // Beyond a small wobble the touch was a swipe; otherwise it was meant for what lies below.
    constexpr double tapSlop = 8;
    // A travel of exactly 8 is still a tap. Other mouse buttons, or a strip without a parent to
    // search, end as a drag.
    if (m_travel > tapSlop || event->button() != Qt::LeftButton || !parentWidget()) {
        dragEnd(m_velocity);
        return;
    }
    m_distance = 0;
    const QPointF global = event->globalPosition();
    // While the strip is transparent to the mouse, `childAt` skips it and finds the widget below.
    // The attribute must be cleared straight after, or the strip would receive no further presses.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Guarded because handling the press may delete the widget, for example by closing the page it
    // is on; the check before the release relies on this.
    QPointer<QWidget> target = parentWidget()->childAt(parentWidget()->mapFromGlobal(global).toPoint());
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    if (!target || target == this)
        return;
    const QPointF local = target->mapFromGlobal(global);
    // The tap is replayed as a press and a release at the same point. The press reports the left
    // button as held and the release reports none, as in a real click, which buttons need to see
    // before they count it.
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton,
                      event->modifiers());
    QCoreApplication::sendEvent(target, &press);
    if (!target)
        return;
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton,
                        event->modifiers());
    QCoreApplication::sendEvent(target, &release);
}

} // namespace velmoro

/*
 * Shows a list of games as self-painted cards, which the grid places by its own arithmetic instead
 * of a Qt layout. setGames matches the new list to the cards already there, and placeCards then
 * sets their geometry. heightForWidth repeats the same cell arithmetic to tell the parent how tall
 * the grid is, so the two must change together. Pictures come from a shared cache that the cards
 * receive in setGames, so the cache should be set before the games. With no cards, the grid shows
 * either a ring it paints itself or the empty card.
 */
#include "ui/shell/games_grid.h"

#include "core/l10n/launcher_localizations.h"
#include "ui/shell/network_image_cache.h"
#include "ui/shell/shell_chrome.h"
#include "ui/shell/shell_rules.h"
#include "ui/theme/launcher_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace velmoro {

PublicationStatus gamePublicationStatus(const AppStrings &strings, const LauncherGame &game)
{
    // Private wins over published: a game that is both gets the private label. The last case is
    // left for games that are neither.
    if (game.published() && !game.isPrivate())
        return {0xFFE7F8EE, 0xFF168A45, strings.gamePublished()};
    if (game.isPrivate())
        return {0xFFFFF0D7, 0xFF9A5A00, strings.gamePrivate()};
    return {0xFFECEEF3, 0xFF5D6473, strings.gameUnpublished()};
}

namespace {

// Our own cover for a game without artwork: a tinted square with its initial.
void gamesGridPaintCover(QPainter &painter, const QRectF &box, const LauncherGame &game)
{
    // The hue comes from the id, so a game keeps its colour from one paint to the next, even if
    // its title changes.
    const uint hue = qHash(game.id()) % 360;
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor::fromHsl(int(hue), 150, 170));
    // The second hue wraps to stay within 0 to 359: 340 becomes 20.
    gradient.setColorAt(1, QColor::fromHsl(int(hue + 40) % 360, 160, 110));
    painter.fillRect(box, gradient);
    painter.setPen(QColor(255, 255, 255, 220));
    painter.setFont(theme::launcherFont(int(box.height() * 0.36), QFont::ExtraBold));
    // A blank title gives an empty initial, and only the gradient shows.
    const QString initial = game.title().trimmed().left(1).toUpper();
    painter.drawText(box, Qt::AlignCenter, initial);
}

} // namespace

GameCard::GameCard(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void GameCard::setGame(LauncherGamePtr game, bool showBadge, const PublicationStatus &status)
{
    // A refresh hands every card a fresh copy: touch only what the copy changed.
    const bool sameId = m_game && m_game->id() == game->id();
    const bool sameTitle = m_game && m_game->title() == game->title();
    // Move only after both comparisons, because they read `game`. On the first call there is no
    // earlier game, so both names get set. `game` must not be null; the grid skips null entries
    // before it calls this.
    m_game = std::move(game);
    m_showBadge = showBadge;
    m_status = status;
    if (!sameId)
        setObjectName(QStringLiteral("game_card_") + m_game->id());
    if (!sameTitle)
        setAccessibleName(m_game->title());
    // Repaint even when id and title are unchanged, since the icon, counters or badge may differ.
    update();
}

void GameCard::paintEvent(QPaintEvent *)
{
    if (!m_game)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(outline, underMouse() ? QColor::fromRgba(0xFFFFFBF2) : QColor(Qt::white));
    // The clip cuts the square picture to the card's rounded top corners.
    painter.setClipPath(outline);
    const double side = width();
    const QRectF image(0, 0, side, side);
    // A missing or blank icon address falls back to the thumbnail. The last branch may dereference
    // the optional because a missing value has already been sent to the fallback.
    const QString url = m_game->iconUrl().value_or(QString()).trimmed().isEmpty()
                            ? m_game->iconThumbnailUrl().value_or(QString())
                            : *m_game->iconUrl();
    const QImage picture = m_images && !url.trimmed().isEmpty()
                               ? m_images->image(url, NetworkImageCache::decodeWidth(side, devicePixelRatioF()))
                               : QImage();
    if (!picture.isNull()) {
        // Cover: fill the square, cropping the longer side.
        const QSizeF scaled = QSizeF(picture.size()).scaled(image.size(), Qt::KeepAspectRatioByExpanding);
        // Centred, so the overflow is cut equally on both sides: a 400 by 200 picture on a 200 px
        // square is drawn from x = -100 to 300.
        const QRectF target(image.center().x() - scaled.width() / 2, image.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
    } else if (m_images && !url.trimmed().isEmpty() && !m_images->failed(url)) {
        painter.fillRect(image, QColor::fromRgba(0xFFECEDF1));
        painter.setOpacity(0.45);
        painter.setPen(QPen(QColor::fromRgba(0xFF1D1D24), 3, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles in sixteenths of a degree, counter-clockwise from three o'clock. The
        // arc starts at the top and leaves the upper right quarter open.
        painter.drawArc(QRectF(image.center().x() - 17, image.center().y() - 17, 34, 34), 90 * 16, 270 * 16);
        painter.setOpacity(1);
    } else {
        // Reached without a cache, without an address, or after the cache has marked the address
        // as failed.
        gamesGridPaintCover(painter, image, *m_game);
    }
    painter.setClipping(false);
    if (m_showBadge) {
        const QFont font = theme::launcherFont(10, QFont::ExtraBold);
        const QFontMetrics metrics(font);
        // The pill keeps 8 px free on both sides and its label 8 px inside. A 120 px card allows
        // 104 px, so 88 for the text; a 200 px card stops at 132.
        const int maxWidth = std::min(132, int(side) - 16);
        const QString label = metrics.elidedText(m_status.label, Qt::ElideRight, maxWidth - 16);
        const QRectF pill(8, 8, std::min(maxWidth, metrics.horizontalAdvance(label) + 16), metrics.height() + 8);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.drawRoundedRect(pill.translated(0, 1.5), pill.height() / 2, pill.height() / 2);
        painter.setBrush(QColor::fromRgba(m_status.background));
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setPen(QColor::fromRgba(m_status.text));
        painter.setFont(font);
        painter.drawText(pill, Qt::AlignCenter, label);
    }
    const QFont titleFont = theme::launcherFont(16, QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(QColor::fromRgba(0xFF1D1D24));
    const QRectF titleBox(8, side + 5, width() - 16, QFontMetrics(titleFont).height());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(m_game->title(), Qt::ElideRight, int(titleBox.width())));
    const double countersTop = titleBox.bottom() + 4;
    // Two equal halves inside 4 px side margins: a 200 px card gives 96 each, starting at 4 and
    // 100.
    const double half = (width() - 8) / 2.0;
    const QFont countFont = theme::launcherFont(14);
    painter.setFont(countFont);
    const auto counter = [&](double left, ShellIcon icon, QRgb colour, const QString &text) {
        const QFontMetrics metrics(countFont);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, int(half - 26));
        const double total = 18 + 4 + metrics.horizontalAdvance(shown);
        // Icon, gap and text are centred as one group. In a 96 px half, a 30 px text makes 52 in
        // total, so the left half's icon starts at 4 + 22 = 26.
        const double x = left + (half - total) / 2;
        shell_chrome::paintIcon(painter, QRectF(x, countersTop, 18, 18), icon, QColor::fromRgba(colour));
        painter.setPen(QColor::fromRgba(0xFF5D6473));
        painter.drawText(QRectF(x + 22, countersTop, total - 22, 18), Qt::AlignVCenter | Qt::AlignLeft, shown);
    };
    counter(4, ShellIcon::gamepad, 0xFF8D8D96, QString::number(m_game->onlinePlayers()));
    counter(4 + half, ShellIcon::star, 0xFFFFA500, QString::number(m_game->favorites()));
}

GamesGrid::GamesGrid(QWidget *parent)
    : QWidget(parent)
    , m_empty(new QWidget(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells a parent layout to ask heightForWidth, since the number of rows depends on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_empty->setObjectName(QStringLiteral("catalog_empty_state"));
    m_empty->setAttribute(Qt::WA_StyledBackground);
    // The rule names the object so that the border does not also appear on the labels inside.
    m_empty->setStyleSheet(
        QStringLiteral("#catalog_empty_state { background: white; border: 1px solid #E7E7EE; border-radius: 8px; }"));
    auto *column = new QVBoxLayout(m_empty);
    column->setContentsMargins(18, 24, 18, 24);
    column->setSpacing(6);
    m_emptyTitle = new QLabel(m_empty);
    m_emptyTitle->setFont(theme::launcherFont(15, QFont::Bold));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyHint = new QLabel(m_empty);
    m_emptyHint->setFont(theme::launcherFont(13));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    column->addWidget(m_emptyTitle);
    column->addWidget(m_emptyHint);
    m_empty->hide();
}

void GamesGrid::setGames(const QList<LauncherGamePtr> &games, const AppStrings &strings, bool showBadges)
{
    QHash<QString, GameCard *> byId;
    // Cards in the list have been through setGame with a real game, so game() is not null here.
    for (GameCard *card : m_cards)
        byId.insert(card->game()->id(), card);
    QList<GameCard *> cards;
    for (const LauncherGamePtr &game : games) {
        if (!game)
            continue;
        // Taking a card out of the map marks it as reused; what remains after the loop has no game
        // in the new list. With cards A, B, C and new games C, A, only B remains.
        GameCard *card = byId.take(game->id());
        if (!card) {
            card = new GameCard(this);
            // The game is read at the click, so a reused card opens its latest copy.
            connect(card, &QAbstractButton::clicked, this, [this, card] { emit openGame(card->game()); });
            // Qt does not show a child by itself when it is added to a parent that is already
            // visible.
            card->show();
        }
        card->setImageCache(m_images);
        card->setGame(game, showBadges, gamePublicationStatus(strings, *game));
        cards.append(card);
    }
    // Deletion waits for the event loop, because this call may come from a click that the card is
    // still handling. Until then the card is hidden below.
    for (GameCard *stale : byId)
        stale->deleteLater();
    for (GameCard *stale : byId)
        stale->hide();
    // The height depends on the number of cards, not on which they are. Placing runs regardless,
    // as the order may have changed.
    const bool countChanged = cards.size() != m_cards.size();
    m_cards = cards;
    if (countChanged)
        updateGeometry();
    placeCards();
}

void GamesGrid::setDesktop(bool desktop)
{
    if (m_desktop == desktop)
        return;
    m_desktop = desktop;
    updateGeometry();
    placeCards();
}

void GamesGrid::setImageCache(NetworkImageCache *images)
{
    if (m_images == images)
        return;
    m_images = images;
    if (images)
        connect(images, &NetworkImageCache::imageReady, this, [this] {
            // The handler does not look at which picture arrived; each card asks the cache again
            // for its own address when it repaints.
            for (GameCard *card : m_cards)
                card->update();
        });
}

void GamesGrid::setEmptyState(bool loading, const QString &title, const QString &hint)
{
    m_loading = loading;
    m_emptyTitle->setText(title);
    m_emptyHint->setText(hint);
    m_emptyHint->setVisible(!hint.isEmpty());
    updateGeometry();
    placeCards();
    // The ring is painted by the grid itself, so a change of loading needs a repaint even when the
    // geometry stays the same.
    update();
}

double GamesGrid::innerWidth(int width) const
{
    // The narrow layout keeps 16 px free on both sides; placeCards starts its left edge at the
    // same 16.
    return m_desktop ? width : width - 32;
}

int GamesGrid::columns() const
{
    return home_shell::homeGridColumns(innerWidth(width()), m_desktop);
}

int GamesGrid::heightForWidth(int width) const
{
    const int bottom = m_desktop ? 24 : 20;
    if (m_cards.isEmpty()) {
        // Room for the ring that paintEvent draws: 32 above, 32 for the ring, 32 below.
        if (m_loading)
            return 32 + 32 + 32 + bottom;
        return m_empty->sizeHint().height() + bottom;
    }
    const double inner = innerWidth(width);
    const int cols = home_shell::homeGridColumns(inner, m_desktop);
    // With 4 columns in 630 px on desktop, a cell is (630 - 30) / 4 = 150 wide and 150 / 0.78 =
    // 192.3 high. Ten cards round up to 3 rows, so the result is 597 + 24 = 621. The column count
    // must be at least 1.
    const double cell = (inner - (cols - 1) * 10.0) / cols;
    const double cellHeight = cell / (m_desktop ? 0.78 : 0.72);
    const int rows = int((m_cards.size() + cols - 1) / cols);
    return int(std::ceil(rows * cellHeight + (rows - 1) * 10.0)) + bottom;
}

QSize GamesGrid::sizeHint() const
{
    return {600, heightForWidth(600)};
}

void GamesGrid::resizeEvent(QResizeEvent *)
{
    placeCards();
}

void GamesGrid::placeCards()
{
    const double left = m_desktop ? 0 : 16;
    const double inner = innerWidth(width());
    m_empty->setVisible(m_cards.isEmpty() && !m_loading);
    if (m_cards.isEmpty()) {
        // Set even while the card is hidden for loading, so it is in place once it appears.
        m_empty->setGeometry(int(left), 0, int(inner), m_empty->sizeHint().height());
        return;
    }
    const int cols = home_shell::homeGridColumns(inner, m_desktop);
    const double cell = (inner - (cols - 1) * 10.0) / cols;
    const double cellHeight = cell / (m_desktop ? 0.78 : 0.72);
    for (int i = 0; i < m_cards.size(); ++i) {
        const int row = i / cols;
        const int col = i % cols;
        // Positions stay fractional until the final rounding, so errors do not add up along a row.
        // With the 150 px cells above, card 5 lands in row 1, column 1, at x = 160 and y = 202.3.
        const QRectF box(left + col * (cell + 10), row * (cellHeight + 10), cell, cellHeight);
        m_cards[i]->setGeometry(box.toRect());
    }
}

void GamesGrid::paintEvent(QPaintEvent *)
{
    // The opposite of the empty card's condition for an empty list, so the ring and the card do
    // not show together.
    if (!m_cards.isEmpty() || !m_loading)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(0xFFFFA500), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(width() / 2.0 - 16, 32, 32, 32), 90 * 16, 270 * 16);
}

} // namespace velmoro

#include "ui/screens/home/games_grid.h"

#include "core/l10n/launcher_localizations.h"
#include "ui/screens/home/shell_chrome.h"
#include "ui/screens/home/shell_rules.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/avatar_painter.h"
#include "ui/widgets/network_image_cache.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QTransform>
#include <QVBoxLayout>

#include <cmath>

namespace velmoro {

PublicationStatus gamePublicationStatus(const AppStrings &strings, const LauncherGame &game)
{
    if (game.published() && !game.isPrivate())
        return {theme::gamePublishedFill, theme::gamePublishedText, strings.gamePublished()};
    if (game.isPrivate())
        return {theme::gamePrivateFill, theme::gamePrivateText, strings.gamePrivate()};
    return {theme::gameUnpublishedFill, theme::gameUnpublishedText, strings.gameUnpublished()};
}

namespace {

// The outline of `initial` in `font`, centred on its ink at (0, 0). A letter
// this large is drawn from its outline, and the font engine shifts an outline by
// the sub-pixel offset of whatever glyph of that face it last rendered, then
// rounds every point: the same cover came out a little different as other text
// was drawn. Taken at one pixel a font unit that rounding is exact, and the
// shift goes with the centring.
QPainterPath gamesGridInitialOutline(const QFont &font, const QString &initial)
{
    const qreal unitsPerEm = QRawFont::fromFont(font).unitsPerEm();
    if (unitsPerEm <= 0)
        return {};
    QFont unitFont = font;
    unitFont.setPixelSize(qRound(unitsPerEm));
    QPainterPath outline;
    outline.addText(0, 0, unitFont, initial);
    if (outline.isEmpty())
        return {};
    outline.translate(-outline.boundingRect().center());
    const qreal scale = font.pixelSize() / qreal(unitFont.pixelSize());
    return QTransform::fromScale(scale, scale).map(outline);
}

// Our own cover for a game without artwork: a tinted square with its initial.
void gamesGridPaintCover(QPainter &painter, const QRectF &box, const LauncherGame &game)
{
    const uint hue = qHash(game.id()) % 360;
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor::fromHsl(int(hue), 150, 170));
    gradient.setColorAt(1, QColor::fromHsl(int(hue + 40) % 360, 160, 110));
    painter.fillRect(box, gradient);
    const QFont font = theme::launcherFont(int(box.height() * 0.36), QFont::ExtraBold);
    const QString initial = initialOf(game.title());
    QPainterPath letter = gamesGridInitialOutline(font, initial);
    if (letter.isEmpty()) { // a picture glyph (an emoji) has no outline
        painter.setPen(QColor::fromRgba(theme::gameCoverInitial));
        painter.setFont(font);
        painter.drawText(box, Qt::AlignCenter, initial);
        return;
    }
    letter.translate(box.center());
    painter.fillPath(letter, QColor::fromRgba(theme::gameCoverInitial));
}

// The key of the card at `index`: the game id, or for a game listed twice the
// id with its place, so each place has a card of its own.
QString gamesGridCardKey(const QHash<QString, GameCard *> &taken, const QString &id, int index)
{
    if (!taken.contains(id))
        return id;
    return id + QChar(0x1F) + QString::number(index);
}

} // namespace

VisiblePartWatch::VisiblePartWatch(QWidget *watched, std::function<void()> changed, QObject *parent)
    : QObject(parent)
    , m_watched(watched)
    , m_changed(std::move(changed))
{}

QAbstractScrollArea *VisiblePartWatch::scrollArea()
{
    attach();
    return m_scroll;
}

void VisiblePartWatch::attach()
{
    // The page may be put into its frame after the widget was made: look again
    // whenever the old area is gone or no longer holds the widget.
    if (m_scroll && m_scroll->viewport()->isAncestorOf(m_watched))
        return;
    QAbstractScrollArea *found = nullptr;
    for (QWidget *up = m_watched->parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(up); area && area->viewport()->isAncestorOf(m_watched)) {
            found = area;
            break;
        }
    }
    if (found == m_scroll)
        return;
    if (m_scroll) {
        m_scroll->viewport()->removeEventFilter(this);
        disconnect(m_scroll->verticalScrollBar(), nullptr, this, nullptr);
        disconnect(m_scroll->horizontalScrollBar(), nullptr, this, nullptr);
    }
    m_scroll = found;
    if (!found)
        return;
    found->viewport()->installEventFilter(this);
    connect(found->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_changed(); });
    connect(found->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { m_changed(); });
}

QRect VisiblePartWatch::visiblePart()
{
    attach();
    if (!m_scroll)
        return m_watched->rect();
    QWidget *viewport = m_scroll->viewport();
    const QPoint origin = m_watched->mapFrom(viewport, QPoint(0, 0));
    return QRect(origin, viewport->size()).intersected(m_watched->rect());
}

bool VisiblePartWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        m_changed();
    return QObject::eventFilter(watched, event);
}

GameCard::GameCard(QWidget *parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    theme::setFocusRingRadius(this, 7);
}

void GameCard::setGame(LauncherGamePtr game, bool showBadge, const PublicationStatus &status)
{
    // A refresh hands every card a fresh copy: touch only what the copy changed.
    const bool sameId = m_game && m_game->id() == game->id();
    const bool sameTitle = m_game && m_game->title() == game->title();
    m_game = std::move(game);
    m_showBadge = showBadge;
    m_status = status;
    if (!sameId)
        setObjectName(QStringLiteral("game_card_") + m_game->id());
    if (!sameTitle)
        setAccessibleName(m_game->title());
    update();
}

void GameCard::clearGame()
{
    // A card back in the pool must not be found by a game's key.
    m_game.reset();
    m_index = -1;
    m_cover = QPixmap();
    m_coverKey.clear();
    setObjectName(QString());
    setAccessibleName(QString());
}

void GameCard::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
        emit moveRequested(m_index, event->key());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!event->isAutoRepeat())
            click();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void GameCard::paintEvent(QPaintEvent *)
{
    if (!m_game)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(outline, QColor::fromRgba(underMouse() ? theme::gameCardHover : theme::gameCardSurface));
    painter.setClipPath(outline);
    const double side = width();
    updateCover(side);
    painter.drawPixmap(QPointF(0, 0), m_cover);
    painter.setClipping(false);
    if (m_showBadge)
        paintStatusBadge(painter, side);
    paintTitleAndCounters(painter, side);
}

void GameCard::updateCover(double side)
{
    const QString url = m_game->iconUrl().value_or(QString()).trimmed().isEmpty()
                            ? m_game->iconThumbnailUrl().value_or(QString())
                            : *m_game->iconUrl();
    const QImage picture = m_images && !url.trimmed().isEmpty()
                               ? m_images->image(url, NetworkImageCache::decodeWidth(side, devicePixelRatioF()))
                               : QImage();
    const bool loading = picture.isNull() && m_images && !url.trimmed().isEmpty() && !m_images->failed(url);
    // The square is the costly part of a card and a refresh rarely changes it
    // (counters do): it is drawn once per picture, size and game.
    const qreal ratio = devicePixelRatioF();
    const QString coverKey = QStringLiteral("%1|%2|%3|%4|%5")
                                 .arg(m_game->id(), initialOf(m_game->title()))
                                 .arg(picture.isNull() ? (loading ? -1 : -2) : picture.cacheKey())
                                 .arg(int(side))
                                 .arg(ratio);
    if (coverKey == m_coverKey)
        return;
    m_coverKey = coverKey;
    m_cover = QPixmap((QSizeF(side, side) * ratio).toSize());
    m_cover.setDevicePixelRatio(ratio);
    m_cover.fill(Qt::transparent);
    QPainter cover(&m_cover);
    cover.setRenderHint(QPainter::Antialiasing);
    const QRectF image(0, 0, side, side);
    if (!picture.isNull()) {
        // Cover: fill the square, cropping the longer side.
        const QSizeF scaled = QSizeF(picture.size()).scaled(image.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(image.center().x() - scaled.width() / 2, image.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        cover.setRenderHint(QPainter::SmoothPixmapTransform);
        cover.drawImage(target, picture);
    } else if (loading) {
        cover.fillRect(image, QColor::fromRgba(theme::gameCardCoverLoading));
        cover.setOpacity(0.45);
        cover.setPen(QPen(QColor::fromRgba(theme::homeInk), 3, Qt::SolidLine, Qt::RoundCap));
        cover.drawArc(QRectF(image.center().x() - 17, image.center().y() - 17, 34, 34), 90 * 16, 270 * 16);
    } else {
        gamesGridPaintCover(cover, image, *m_game);
    }
}

// The publication pill over the cover's top left corner.
void GameCard::paintStatusBadge(QPainter &painter, double side) const
{
    const QFont font = theme::launcherFont(10, QFont::ExtraBold);
    const QFontMetrics metrics(font);
    const int maxWidth = std::min(132, int(side) - 16);
    const QString label = metrics.elidedText(m_status.label, Qt::ElideRight, maxWidth - 16);
    const QRectF pill(8, 8, std::min(maxWidth, metrics.horizontalAdvance(label) + 16), metrics.height() + 8);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme::gameCardBadgeShadow));
    painter.drawRoundedRect(pill.translated(0, 1.5), pill.height() / 2, pill.height() / 2);
    painter.setBrush(QColor::fromRgba(m_status.background));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setPen(QColor::fromRgba(m_status.text));
    painter.setFont(font);
    painter.drawText(pill, Qt::AlignCenter, label);
}

// The title under the cover, and the players online and favourites side by side.
void GameCard::paintTitleAndCounters(QPainter &painter, double side) const
{
    const QFont titleFont = theme::launcherFont(16, QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(QColor::fromRgba(theme::homeInk));
    const QRectF titleBox(8, side + 5, width() - 16, QFontMetrics(titleFont).height());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(m_game->title(), Qt::ElideRight, int(titleBox.width())));
    const double countersTop = titleBox.bottom() + 4;
    const double half = (width() - 8) / 2.0;
    const QFont countFont = theme::launcherFont(14);
    painter.setFont(countFont);
    const auto counter = [&](double left, ShellIcon icon, QRgb colour, const QString &text) {
        const QFontMetrics metrics(countFont);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, int(half - 26));
        const double total = 18 + 4 + metrics.horizontalAdvance(shown);
        const double x = left + (half - total) / 2;
        shell_chrome::paintIcon(painter, QRectF(x, countersTop, 18, 18), icon, QColor::fromRgba(colour));
        painter.setPen(QColor::fromRgba(theme::gameCardCounterText));
        painter.drawText(QRectF(x + 22, countersTop, total - 22, 18), Qt::AlignVCenter | Qt::AlignLeft, shown);
    };
    counter(4, ShellIcon::gamepad, theme::homeMutedInk, QString::number(m_game->onlinePlayers()));
    counter(4 + half, ShellIcon::star, theme::launcherOrange, QString::number(m_game->favorites()));
}

GamesGrid::GamesGrid(QWidget *parent)
    : QWidget(parent)
    , m_watch(this, [this] { placeCards(); })
    , m_empty(new QWidget(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_empty->setObjectName(QStringLiteral("catalog_empty_state"));
    m_empty->setAttribute(Qt::WA_StyledBackground);
    m_empty->setStyleSheet(
        QStringLiteral("#catalog_empty_state { background: white; border: 1px solid %1; border-radius: 8px; }")
            .arg(QColor(theme::catalogCardBorder).name()));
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
    const qsizetype before = m_games.size();
    m_games.clear();
    m_games.reserve(games.size());
    for (const LauncherGamePtr &game : games) {
        if (game)
            m_games.append(game);
    }
    m_strings = strings;
    m_showBadges = showBadges;
    // The cards in view take their fresh copies in placeCards(); the old index
    // of a card says nothing about the new list.
    for (GameCard *card : std::as_const(m_live))
        card->setIndex(-1);
    if (m_games.size() != before)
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
            for (GameCard *card : std::as_const(m_live))
                card->update();
        });
}

void GamesGrid::setEmptyState(bool loading, const QString &title, const QString &hint)
{
    if (m_loading == loading && m_emptyTitle->text() == title && m_emptyHint->text() == hint)
        return;
    m_loading = loading;
    m_emptyTitle->setText(title);
    m_emptyHint->setText(hint);
    m_emptyHint->setVisible(!hint.isEmpty());
    updateGeometry();
    placeCards();
    update();
}

double GamesGrid::innerWidth(int width) const
{
    return m_desktop ? width : width - 32;
}

int GamesGrid::columns() const
{
    return home_shell::homeGridColumns(innerWidth(width()), m_desktop);
}

GamesGrid::Metrics GamesGrid::metrics(int width) const
{
    const double inner = innerWidth(width);
    const int cols = home_shell::homeGridColumns(inner, m_desktop);
    const double cell = (inner - (cols - 1) * 10.0) / cols;
    return {cols, m_desktop ? 0.0 : 16.0, cell, cell / (m_desktop ? 0.78 : 0.72)};
}

int GamesGrid::heightForWidth(int width) const
{
    const int bottom = m_desktop ? 24 : 20;
    if (m_games.isEmpty()) {
        if (m_loading)
            return 32 + 32 + 32 + bottom;
        return m_empty->sizeHint().height() + bottom;
    }
    const Metrics m = metrics(width);
    const int rows = int((m_games.size() + m.columns - 1) / m.columns);
    return int(std::ceil(rows * m.cellHeight + (rows - 1) * 10.0)) + bottom;
}

QSize GamesGrid::sizeHint() const
{
    return {600, heightForWidth(600)};
}

QRect GamesGrid::cardRect(int index) const
{
    const Metrics m = metrics(width());
    const int row = index / m.columns;
    const int col = index % m.columns;
    return QRectF(m.left + col * (m.cell + 10), row * (m.cellHeight + 10), m.cell, m.cellHeight).toRect();
}

bool GamesGrid::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange)
        placeCards();
    return QWidget::event(event);
}

void GamesGrid::resizeEvent(QResizeEvent *)
{
    placeCards();
}

void GamesGrid::moveEvent(QMoveEvent *)
{
    // A section above grew or shrank: another part of this grid is in view.
    placeCards();
}

void GamesGrid::showEvent(QShowEvent *)
{
    placeCards();
}

GameCard *GamesGrid::takeSpareCard()
{
    if (!m_spare.isEmpty())
        return m_spare.takeLast();
    auto *card = new GameCard(this);
    connect(card, &QAbstractButton::clicked, this, [this, card] {
        if (card->game())
            emit openGame(card->game());
    });
    connect(card, &GameCard::moveRequested, this, &GamesGrid::moveFocusFrom);
    return card;
}

void GamesGrid::retireCard(GameCard *card)
{
    card->hide();
    card->clearGame();
    // A few spare cards cover a scroll by some rows; more would only hold memory.
    if (m_spare.size() < 24)
        m_spare.append(card);
    else
        card->deleteLater();
}

void GamesGrid::fillCard(GameCard *card, int index)
{
    const LauncherGamePtr &game = m_games[index];
    card->setIndex(index);
    card->setImageCache(m_images);
    PublicationStatus status = gamePublicationStatus(*m_strings, *game);
    if (card->game() != game || card->showsBadge() != m_showBadges || card->badgeLabel() != status.label)
        card->setGame(game, m_showBadges, status);
}

void GamesGrid::placeCards()
{
    // Hiding a card that holds the focus moves the focus, which may scroll the
    // frame and ask for the cards again: run those requests after this pass.
    if (m_placing) {
        m_placeAgain = true;
        return;
    }
    m_placing = true;
    for (int pass = 0; pass < 4; ++pass) {
        m_placeAgain = false;
        placeCardsOnce();
        if (!m_placeAgain)
            break;
    }
    m_placing = false;
}

void GamesGrid::placeCardsOnce()
{
    const Metrics m = metrics(width());
    const bool empty = m_games.isEmpty();
    m_empty->setVisible(empty && !m_loading);
    if (empty)
        m_empty->setGeometry(int(m.left), 0, int(innerWidth(width())), m_empty->sizeHint().height());

    const auto [first, last] = rowsInView(m);
    QHash<QString, GameCard *> old;
    old.swap(m_live);
    int focusedIndex = -1;
    GameCard *focused = keepFocusedCard(old, focusedIndex);
    placeRange(first, last, old, focusedIndex, focused);
    if (focused) {
        if (focusedIndex < first || focusedIndex > last)
            m_live.insert(gamesGridCardKey(m_live, focused->game()->id(), focusedIndex), focused);
        placeCard(focusedIndex, focused);
    }
}

// The indexes of the games in the rows in view and one row either side; none when nothing shows.
std::pair<int, int> GamesGrid::rowsInView(const Metrics &m)
{
    const QRect seen = m_watch.visiblePart();
    if (m_games.isEmpty() || width() <= 0 || !isVisible() || seen.isEmpty())
        return {0, -1};
    const double step = m.cellHeight + 10;
    const int rows = int((m_games.size() + m.columns - 1) / m.columns);
    const int firstRow = std::max(0, int(std::floor(seen.top() / step)) - 1);
    const int lastRow = std::min(rows - 1, int(std::floor(seen.bottom() / step)) + 1);
    return {firstRow * m.columns, std::min(int(m_games.size()) - 1, (lastRow + 1) * m.columns - 1)};
}

// A card that holds the focus stays while its game is listed, wherever it is:
// taken out of `old` with its game's index; left there when its game is gone.
GameCard *GamesGrid::keepFocusedCard(QHash<QString, GameCard *> &old, int &focusedIndex) const
{
    GameCard *focused = nullptr;
    for (auto it = old.begin(); it != old.end();) {
        GameCard *card = it.value();
        if (card->hasFocus() && !focused) {
            focused = card;
            it = old.erase(it);
        } else {
            ++it;
        }
    }
    focusedIndex = -1;
    if (!focused)
        return nullptr;
    const QString id = focused->game()->id();
    if (focused->index() >= 0 && focused->index() < m_games.size() && m_games[focused->index()]->id() == id)
        focusedIndex = focused->index();
    for (int i = 0; focusedIndex < 0 && i < m_games.size(); ++i) {
        if (m_games[i]->id() == id)
            focusedIndex = i;
    }
    if (focusedIndex < 0) {
        old.insert(id, focused); // its game left the list
        return nullptr;
    }
    return focused;
}

// Cards for the games first..last: each keeps its own card when it had one,
// the others take the cards leaving view (retired first) or new ones.
void GamesGrid::placeRange(int first, int last, QHash<QString, GameCard *> &old, int focusedIndex, GameCard *focused)
{
    for (int i = first; i <= last; ++i) {
        const QString key = gamesGridCardKey(m_live, m_games[i]->id(), i);
        if (i == focusedIndex) {
            m_live.insert(key, focused);
            continue;
        }
        GameCard *card = old.take(key);
        if (card)
            placeCard(i, card);
        m_live.insert(key, card); // a new card waits until those leaving view are free
    }
    for (GameCard *stale : std::as_const(old))
        retireCard(stale);
    if (!m_live.values().contains(nullptr))
        return;
    QHash<QString, GameCard *> seenKeys;
    for (int i = first; i <= last; ++i) {
        const QString key = gamesGridCardKey(seenKeys, m_games[i]->id(), i);
        seenKeys.insert(key, nullptr);
        auto it = m_live.find(key);
        if (it.value() == nullptr) {
            GameCard *card = takeSpareCard();
            it.value() = card;
            placeCard(i, card);
        }
    }
}

void GamesGrid::placeCard(int index, GameCard *card)
{
    fillCard(card, index);
    card->setGeometry(cardRect(index));
    if (!card->isVisible())
        card->show();
}

GameCard *GamesGrid::revealCard(int index)
{
    if (index < 0 || index >= m_games.size())
        return nullptr;
    const QRect box = cardRect(index);
    if (auto *area = qobject_cast<QScrollArea *>(m_watch.scrollArea())) {
        const QPoint centre = mapTo(area->widget(), box.center());
        area->ensureVisible(centre.x(), centre.y(), box.width() / 2 + 10, box.height() / 2 + 10);
    }
    placeCards();
    GameCard *card = m_live.value(m_games[index]->id());
    if (!card) {
        // Outside any scroll area the whole grid is in view; a hidden grid shows nothing.
        return nullptr;
    }
    return card;
}

void GamesGrid::moveFocusFrom(int index, int key)
{
    if (index < 0 || m_games.isEmpty())
        return;
    const int cols = metrics(width()).columns;
    int target = index;
    switch (key) {
    case Qt::Key_Left:
        target = index - 1;
        break;
    case Qt::Key_Right:
        target = index + 1;
        break;
    case Qt::Key_Up:
        target = index - cols;
        break;
    case Qt::Key_Down:
        target = index + cols;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = int(m_games.size()) - 1;
        break;
    default:
        return;
    }
    if (target < 0 || target >= m_games.size())
        return;
    if (GameCard *card = revealCard(target))
        card->setFocus(Qt::OtherFocusReason);
}

bool GamesGrid::focusNextPrevChild(bool next)
{
    // Tab walks every game, not only the cards that exist now.
    auto *current = qobject_cast<GameCard *>(focusWidget());
    if (current && current->parentWidget() == this && current->index() >= 0) {
        const int target = current->index() + (next ? 1 : -1);
        if (target >= 0 && target < m_games.size()) {
            if (GameCard *card = revealCard(target)) {
                card->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void GamesGrid::paintEvent(QPaintEvent *)
{
    if (!m_games.isEmpty() || !m_loading)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(theme::launcherOrange), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(QRectF(width() / 2.0 - 16, 32, 32, 32), 90 * 16, 270 * 16);
}

} // namespace velmoro

/*
 * Shows players as cards whose buttons are painted, not built from widgets. The model holds the
 * players and the ids that are busy, the delegate works out a row's buttons from relationship and
 * layout form, and the view adds keyboard control, the empty text and the spinner's timer.
 * Painting, clicks, tooltips and buttonRect share buttonsFor and buttonRects, so a change to
 * either moves what is seen and what is hit together. A click leaves the delegate as a row number
 * and the view as a copy of the player; a key press is emitted by the view directly.
 */
#include "ui/screens/friends/friend_list.h"

#include "core/l10n/launcher_localizations.h"
#include "ui/screens/friends/friend_visuals.h"
#include "ui/screens/friends/friends_rules.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/network_image_cache.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace velmoro {

// ---- model ---------------------------------------------------------------------------

int FriendListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_friends.size());
}

QVariant FriendListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_friends.size())
        return {};
    const LauncherFriend &person = m_friends.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return person.displayName();
    case KeyRole:
        // The explicit QString matters when string concatenation yields a builder object, which
        // QVariant could not hold as text. The user id 42 gives friend_row_42.
        return QString(QStringLiteral("friend_row_") + person.userId());
    case UserIdRole:
        return person.userId();
    case BusyRole:
        return m_busy.contains(person.userId());
    default:
        return {};
    }
}

void FriendListModel::setFriends(const QList<LauncherFriend> &friends)
{
    // Same players in the same order: repaint in place (keeps scroll and current row).
    bool sameRows = friends.size() == m_friends.size();
    // The size comparison comes first so that both lists can be indexed with the same i; the loop
    // ends at the first differing id.
    for (int i = 0; sameRows && i < friends.size(); ++i)
        sameRows = friends.at(i).userId() == m_friends.at(i).userId();
    if (sameRows) {
        m_friends = friends;
        // An empty list has no first or last index to report, so nothing is emitted.
        if (!m_friends.isEmpty())
            emit dataChanged(index(0), index(int(m_friends.size()) - 1));
        return;
    }
    // Rows were added, removed or moved. A reset is simpler than working out the moves, but the
    // view loses its current row with it.
    beginResetModel();
    m_friends = friends;
    endResetModel();
}

void FriendListModel::setBusyIds(const QSet<QString> &busy)
{
    // An unchanged set causes no repaint.
    if (busy == m_busy)
        return;
    m_busy = busy;
    // This signal also reaches the view's syncEmptyState, which starts or stops the spinner's
    // timer. Ids of players who are not listed may stay in the set; they take effect once such a
    // player appears.
    if (!m_friends.isEmpty())
        emit dataChanged(index(0), index(int(m_friends.size()) - 1), {BusyRole});
}

bool FriendListModel::isBusy(int row) const
{
    // A row out of range counts as not busy, so callers may ask before checking the row.
    return row >= 0 && row < m_friends.size() && m_busy.contains(m_friends.at(row).userId());
}

// Linear search for the first match; -1 when the player is not listed.
int FriendListModel::rowOf(const QString &userId) const
{
    for (int i = 0; i < m_friends.size(); ++i)
        if (m_friends.at(i).userId() == userId)
            return i;
    return -1;
}

// ---- delegate --------------------------------------------------------------------------

QList<FriendRowDelegate::ButtonLook> FriendRowDelegate::buttonsFor(LauncherFriendRelationship relationship,
                                                                   bool desktop, const AppStrings &strings)
{
    using R = LauncherFriendRelationship;
    using namespace friend_visuals;
    // The order of this list is the order on screen from left to right, and buttonRects pairs its
    // rectangles with it by position.
    QList<ButtonLook> buttons;
    const ButtonLook chat{FriendRowButton::chat, int(FriendGlyph::chat), orange, false, strings.writeMessage()};
    const ButtonLook decline{FriendRowButton::decline, int(FriendGlyph::close), red, false, strings.decline()};
    if (desktop) {
        // In the wide form the profile button comes first for every relationship. An incoming
        // request gives profile, decline, accept; a friend gives profile, chat, remove; the
        // player's own row has the profile button alone.
        buttons.append({FriendRowButton::profile, int(FriendGlyph::profile), grey, false, strings.viewProfile()});
        if (relationship == R::friends)
            buttons.append(chat);
        if (relationship == R::incoming)
            buttons.append(decline);
        switch (relationship) {
        case R::none:
            buttons.append(
                {FriendRowButton::relationship, int(FriendGlyph::personAdd), orange, false, strings.addFriend()});
            break;
        case R::friends:
            buttons.append(
                {FriendRowButton::relationship, int(FriendGlyph::personRemove), red, false, strings.removeFriend()});
            break;
        case R::incoming:
            buttons.append({FriendRowButton::relationship, int(FriendGlyph::check), orange, false, strings.accept()});
            break;
        case R::outgoing:
            buttons.append(
                {FriendRowButton::relationship, int(FriendGlyph::close), red, false, strings.cancelRequest()});
            break;
        case R::self:
            break;
        }
        return buttons;
    }
    // The narrow form: removing a friend lives on the friend's profile page.
    switch (relationship) {
    // There is no profile button here, since a press on the card itself opens the profile. An
    // incoming request gives decline and a filled accept, a friend only chat, and the player's own
    // row nothing.
    case R::none:
        buttons.append({FriendRowButton::relationship, int(FriendGlyph::personAdd), orange, true, strings.addFriend()});
        break;
    case R::friends:
        buttons.append(chat);
        break;
    case R::incoming:
        buttons.append(decline);
        buttons.append({FriendRowButton::relationship, int(FriendGlyph::check), orange, true, strings.accept()});
        break;
    case R::outgoing:
        buttons.append({FriendRowButton::relationship, int(FriendGlyph::close), red, false, strings.cancelRequest()});
        break;
    case R::self:
        break;
    }
    return buttons;
}

QList<QRect> FriendRowDelegate::buttonRects(const QRect &row, int count)
{
    QList<QRect> rects;
    // A row's rectangle includes the gap below the card, so the buttons are centred on the card's
    // height and not on the row's.
    const QRect card(row.left(), row.top(), row.width(), cardHeight);
    // QRect::right() is the last pixel inside: in a row 300 wide starting at 0 it is 299, so the
    // last button ends at 285 and leaves 14 pixels free.
    int right = card.right() - 14;
    // Places buttons from the right edge inwards, 6 pixels apart. Prepending restores the
    // left-to-right order, so rects.at(i) belongs to button i.
    for (int i = count - 1; i >= 0; --i) {
        rects.prepend(QRect(right - buttonSize + 1, card.center().y() - buttonSize / 2, buttonSize, buttonSize));
        right -= buttonSize + 6;
    }
    return rects;
}

FriendRowDelegate::FriendRowDelegate(std::function<AppStrings()> strings, NetworkImageCache *images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_strings(std::move(strings))
    , m_images(images)
{}

QSize FriendRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The gap between cards is part of each row's height. The height is the same for all rows,
    // which setUniformItemSizes in the view relies on.
    return {std::max(280, option.rect.width()), cardHeight + rowGap};
}

namespace {

// The name over the secondary line (green while playing) in the room between avatar and buttons.
void friendRowPaintTexts(QPainter &painter, const LauncherFriend &person, const QRectF &card, double textLeft,
                         int textWidth)
{
    const QFont nameFont = theme::launcherFont(16, QFont::Bold);
    const QFont lineFont = theme::launcherFont(13);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics lineMetrics(lineFont);
    painter.setFont(nameFont);
    painter.setPen(QColor::fromRgba(friend_visuals::dark));
    // The two text boxes sit around the card's centre: the name from 21 above to 1 below, the
    // second line from 2 to 22 below. Both texts are cut with an ellipsis at the same width.
    painter.drawText(QRectF(textLeft, card.center().y() - 21, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(person.displayName(), Qt::ElideRight, textWidth));
    const friends_rules::SecondaryLine line = friends_rules::secondaryLineOf(person);
    painter.setFont(lineFont);
    painter.setPen(QColor::fromRgba(line.playing ? friend_visuals::green : friend_visuals::grey));
    painter.drawText(QRectF(textLeft, card.center().y() + 2, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     lineMetrics.elidedText(line.text, Qt::ElideRight, textWidth));
}

// Round buttons: filled in their colour, or a light tint of it under a glyph in it.
void friendRowPaintButtons(QPainter &painter, const QList<FriendRowDelegate::ButtonLook> &buttons,
                           const QList<QRect> &rects)
{
    // Needs one rectangle per button, as buttonRects returns; a busy row passes two empty lists
    // and paints nothing.
    for (int i = 0; i < buttons.size(); ++i) {
        const FriendRowDelegate::ButtonLook &look = buttons.at(i);
        const QRectF box = QRectF(rects.at(i)).adjusted(0.5, 0.5, -0.5, -0.5);
        QColor fill = QColor::fromRgba(look.colour);
        // Out of 255, so a tint is roughly a tenth of full strength; the profile button's is a
        // little fainter than the others.
        if (!look.filled)
            fill.setAlpha(look.kind == FriendRowButton::profile ? 22 : 30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(box);
        const QColor ink = look.filled ? QColor(Qt::white) : QColor::fromRgba(look.colour);
        friend_visuals::paintGlyph(painter, box.adjusted(9, 9, -9, -9), FriendGlyph(look.glyph), ink);
    }
}

// The keyboard's place: the card, or one of its buttons.
void friendRowPaintFocus(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                         const QList<QRect> &rects, const QRectF &card)
{
    // The ring needs state that only FriendListView has, so in any other widget none is painted.
    const auto *view = qobject_cast<const FriendListView *>(option.widget);
    if (!view || !theme::focusRingShown(view) || view->currentIndex() != index)
        return;
    const int control = view->focusedControl();
    // -1 stands for the card itself. When a row turns busy while one of its buttons has the focus,
    // the list of rectangles is empty and the ring goes round the card.
    if (control >= 0 && control < rects.size())
        theme::paintFocusRing(painter, QRectF(rects.at(control)).adjusted(-3, -3, 3, 3), FriendRowDelegate::buttonSize);
    else
        theme::paintFocusRing(painter, card.adjusted(-0.5, -0.5, 0.5, 0.5), 12);
}

} // namespace

void FriendRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The row is read through friendAt and isBusy and not through roles, so a model of another
    // type paints nothing.
    const auto *model = qobject_cast<const FriendListModel *>(index.model());
    if (!model)
        return;
    const LauncherFriend &person = model->friendAt(index.row());
    const bool busy = model->isBusy(index.row());
    // One painter serves many rows, so pen, brush, font and render hints are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the middle of the one-pixel border on pixel centres, where
    // antialiasing keeps it sharp. A row 300 wide from 0 gives a card from 0.5 to 299.5.
    const QRectF card(option.rect.left() + 0.5, option.rect.top() + 0.5, option.rect.width() - 1, cardHeight - 1);
    painter->setPen(QPen(QColor::fromRgba(theme::friendsRowBorder), 1));
    painter->setBrush(
        QColor::fromRgba((option.state & QStyle::State_MouseOver) ? theme::friendsRowHover : theme::friendsRowSurface));
    painter->drawRoundedRect(card, 12, 12);

    const QRectF avatar(card.left() + 12, card.center().y() - avatarSize / 2.0, avatarSize, avatarSize);
    const QImage picture = friend_visuals::avatarPicture(
        m_images, person.avatar(), avatarSize, painter->device() ? painter->device()->devicePixelRatioF() : 1);
    friend_visuals::paintAvatar(*painter, avatar, 8, person.login(), picture);
    friend_visuals::paintPresenceDot(*painter, QRectF(avatar.right() - 11, avatar.bottom() - 11, 13, 13),
                                     friends_rules::isOnline(person.presence()), 2);

    // A busy row offers no buttons; the spinner takes their place until the player's id leaves the
    // busy set.
    const QList<ButtonLook> buttons =
        busy ? QList<ButtonLook>() : buttonsFor(person.relationship(), m_desktop, m_strings());
    const QList<QRect> rects = buttonRects(option.rect, int(buttons.size()));
    const double textLeft = avatar.right() + 14;
    // The text ends 10 pixels before whatever follows: the spinner starts 38 from the card's edge,
    // hence 48, and otherwise the first button sets the limit. With neither, 14 pixels stay free
    // at the edge.
    const double textRight =
        (busy ? card.right() - 48 : (rects.isEmpty() ? card.right() - 14 : rects.first().left() - 10));
    // At least 10 pixels, so that a narrow row cannot pass a negative width to the text layout.
    friendRowPaintTexts(*painter, person, card, textLeft, std::max(10, int(textRight - textLeft)));
    if (busy) {
        friend_visuals::paintSpinner(*painter, QRectF(card.right() - 38, card.center().y() - 11, 22, 22), m_angle,
                                     QColor::fromRgba(friend_visuals::orange));
    }
    friendRowPaintButtons(*painter, buttons, rects);
    friendRowPaintFocus(*painter, option, index, rects, card);
    painter->restore();
}

bool FriendRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    // Only the release counts as a press on a card; other events keep the base class's handling.
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto *mouse = static_cast<QMouseEvent *>(event);
    const auto *friends = qobject_cast<const FriendListModel *>(model);
    if (mouse->button() != Qt::LeftButton || !friends || !index.isValid())
        return false;
    const QPoint point = mouse->position().toPoint();
    // Leaves out the gap below the card, so a release between two cards does nothing.
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), cardHeight);
    if (!card.contains(point))
        return false;
    const LauncherFriend &person = friends->friendAt(index.row());
    if (!friends->isBusy(index.row())) {
        // Worked out again with the same inputs as in paint, so the hit areas match the circles on
        // screen. They are the full squares around those circles.
        const QList<ButtonLook> buttons = buttonsFor(person.relationship(), m_desktop, m_strings());
        const QList<QRect> rects = buttonRects(option.rect, int(buttons.size()));
        for (int i = 0; i < buttons.size(); ++i) {
            if (rects.at(i).contains(point)) {
                emit pressed(index.row(), buttons.at(i).kind);
                return true;
            }
        }
    } else if (card.right() - point.x() < 60) {
        // With the card's right edge at 299, x from 240 on is swallowed, while 239 still opens the
        // profile. Returning true marks the event as handled without emitting anything.
        return true; // the spinner area swallows presses
    }
    // Anywhere else on the card opens the profile.
    emit pressed(index.row(), FriendRowButton::profile);
    return true;
}

bool FriendRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    // An invalid index has no model, so the failed cast covers that case too.
    const auto *friends = qobject_cast<const FriendListModel *>(index.model());
    if (!event || event->type() != QEvent::ToolTip || !friends || friends->isBusy(index.row()))
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QList<ButtonLook> buttons = buttonsFor(friends->friendAt(index.row()).relationship(), m_desktop, m_strings());
    const QList<QRect> rects = buttonRects(option.rect, int(buttons.size()));
    for (int i = 0; i < buttons.size(); ++i) {
        if (rects.at(i).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), buttons.at(i).tooltip, view);
            return true;
        }
    }
    // Off the buttons there is nothing to explain, so a tooltip left from a neighbouring button is
    // taken down.
    QToolTip::hideText();
    return true;
}

// ---- view -------------------------------------------------------------------------------

FriendListView::FriendListView(const QString &key, std::function<AppStrings()> strings, NetworkImageCache *images,
                               QWidget *parent)
    : QListView(parent)
    , m_model(new FriendListModel(this))
    , m_delegate(new FriendRowDelegate(strings, images, this))
    , m_strings(std::move(strings))
{
    setObjectName(key);
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Nothing is ever selected; the current index alone marks the keyboard's row.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    theme::setFocusRingDrawnInside(this);
    m_empty = new QLabel(this);
    m_empty->setObjectName(key + QStringLiteral("_empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    m_empty->setFont(theme::launcherFont(15));
    m_empty->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(QColor(theme::friendsMutedText).name()));
    connect(m_delegate, &FriendRowDelegate::pressed, this, [this](int row, FriendRowButton button) {
        if (row >= 0 && row < m_model->rowCount()) {
            // A copy, not a reference: a receiver may replace the model's list while it handles
            // the signal.
            const LauncherFriend person = m_model->friendAt(row);
            emit pressed(person, button);
        }
    });
    // Pictures arrive after the rows were first painted. The cache does not say here which row is
    // concerned, so the whole viewport is repainted.
    if (images)
        connect(images, &NetworkImageCache::imageReady, viewport(), [this] { viewport()->update(); });
    // Both signals are needed: setFriends emits one or the other depending on whether the rows
    // changed, and setBusyIds emits only dataChanged.
    connect(m_model, &QAbstractItemModel::modelReset, this, &FriendListView::syncEmptyState);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &FriendListView::syncEmptyState);
    // The model has not signalled anything yet, so the empty text gets its first state here.
    syncEmptyState();
}

void FriendListView::setEmptyText(const QString &text)
{
    m_empty->setText(text);
}

QString FriendListView::emptyText() const
{
    return m_empty->text();
}

bool FriendListView::showsEmptyText() const
{
    // isHidden reads the label's own flag, so the answer also holds before the list has been
    // shown.
    return !m_empty->isHidden();
}

void FriendListView::setDesktop(bool desktop)
{
    if (m_delegate->desktop() == desktop)
        return;
    m_delegate->setDesktop(desktop);
    // A repaint is enough: the row height does not depend on the form, only the buttons do.
    viewport()->update();
}

QRect FriendListView::buttonRect(int row, FriendRowButton button) const
{
    // Busy rows paint no buttons, so they have no rectangle to give; an empty one is also returned
    // for a button that the row does not offer.
    if (row < 0 || row >= m_model->rowCount() || m_model->isBusy(row))
        return {};
    const QRect rowRect = visualRect(m_model->index(row));
    const auto buttons =
        FriendRowDelegate::buttonsFor(m_model->friendAt(row).relationship(), m_delegate->desktop(), m_strings());
    const QList<QRect> rects = FriendRowDelegate::buttonRects(rowRect, int(buttons.size()));
    for (int i = 0; i < buttons.size(); ++i)
        if (buttons.at(i).kind == button)
            return rects.at(i);
    return {};
}

void FriendListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    m_empty->setGeometry(rect().adjusted(12, 12, -12, -12));
}

void FriendListView::timerEvent(QTimerEvent *event)
{
    // The base view runs timers of its own, which must still reach it.
    if (event->timerId() != m_spinTimer)
        return QListView::timerEvent(event);
    // 24 degrees every 40 ms is 15 steps, or 600 ms, for a full turn. The delegate paints with
    // this angle, so it gets the new value before the repaint.
    m_angle = (m_angle + 24) % 360;
    m_delegate->setSpinAngle(m_angle);
    viewport()->update();
}

void FriendListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // Gives the keyboard a starting row on first focus; a current row that is still valid is kept.
    if (!currentIndex().isValid() && m_model->rowCount() > 0)
        setCurrentIndex(m_model->index(0));
}

void FriendListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QListView::currentChanged(current, previous);
    // A newly reached row starts with the focus on its card, not on the button position of the
    // previous row.
    m_focusedControl = -1;
    viewport()->update();
}

void FriendListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() >= m_model->rowCount())
        return QListView::keyPressEvent(event);
    const int row = current.row();
    // Copied because the receiver of pressed may change the model before the signal returns.
    const LauncherFriend person = m_model->friendAt(row);
    const auto buttons = m_model->isBusy(row)
                             ? QList<FriendRowDelegate::ButtonLook>()
                             : FriendRowDelegate::buttonsFor(person.relationship(), m_delegate->desktop(), m_strings());
    // -1 for a row without buttons, such as a busy one, which leaves only the card to focus.
    const int last = int(buttons.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // With three buttons the range is -1 to 2: Right goes from the card at -1 to button 0, and
        // Left at -1 stays there. The ends do not wrap round.
        const int next = std::clamp(m_focusedControl + (event->key() == Qt::Key_Left ? -1 : 1), -1, last);
        if (next != m_focusedControl) {
            m_focusedControl = next;
            viewport()->update(visualRect(current));
        }
        // Left and Right are used up even when the focus did not move, so the base view does not
        // act on them as well.
        return;
    }
    default:
        break;
    }
    if (theme::isActivationKey(*event)) {
        // On a busy row last is -1, so the key opens the profile whichever button had the focus
        // before.
        const int control = std::min(m_focusedControl, last);
        emit pressed(person, control >= 0 ? buttons.at(control).kind : FriendRowButton::profile);
        return;
    }
    QListView::keyPressEvent(event);
}

void FriendListView::syncEmptyState()
{
    m_empty->setVisible(m_model->rowCount() == 0);
    bool anyBusy = false;
    // One busy row is enough to need the timer, so the loop stops at the first.
    for (int i = 0; i < m_model->rowCount() && !anyBusy; ++i)
        anyBusy = m_model->isBusy(i);
    // A timer id of 0 means that none is running. A running timer is left alone, so further busy
    // rows do not disturb the rhythm of the spinner.
    if (anyBusy && !m_spinTimer)
        m_spinTimer = startTimer(40);
    if (!anyBusy && m_spinTimer) {
        // Without this an idle list would go on repainting 25 times a second. The id goes back to
        // 0 so that the next busy row can start a new timer.
        killTimer(m_spinTimer);
        m_spinTimer = 0;
    }
}

} // namespace velmoro

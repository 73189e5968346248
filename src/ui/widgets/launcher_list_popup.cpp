/*
 * Copies rows into a popup list, fits that list beside a control on the control's screen, and
 * reports the row the user picks through a callback. A combo box refills the popup each time it
 * opens, marks its current index, then opens it. A pick by click or key goes through one function
 * that hides the popup before calling back, and the combo then changes its index and emits its
 * signals. Rows must be added before one is marked, and marked before opening, because opening
 * makes the marked row current.
 */
#include "ui/widgets/launcher_list_popup.h"

#include "ui/theme/launcher_colours.h"
#include "ui/theme/launcher_theme.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace velmoro {

namespace {

// The left and right padding of a row, the same 28 and 36 pixels as in the style sheet of
// styleOnce; change both together or naturalWidth comes out wrong.
constexpr int rowPadding = 28 + 36;
constexpr int scrollBarRoom = 12;

} // namespace

// Follows the mouse over the rows: the row under it is the current one, as in
// a menu. A list opened by keys under a resting pointer keeps the value in use
// until the pointer really moves: the first move seen after opening (Qt sends
// one when a window appears under the pointer) only notes where it rests.
class LauncherListHover final : public QObject {
public:
    explicit LauncherListHover(QListWidget *list)
        : QObject(list)
        , m_list(list)
    {
        // Without tracking, moves arrive only while a button is held. The filter sits on the
        // viewport because that is where a list receives its mouse events, so positions already
        // suit itemAt.
        list->viewport()->setMouseTracking(true);
        list->viewport()->installEventFilter(this);
    }

    // Forgets the resting point, so the next move seen counts as the first after opening.
    void restart() { m_restingAt.reset(); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::MouseMove)
            return false;
        const auto *move = static_cast<QMouseEvent *>(event);
        const QPoint at = move->globalPosition().toPoint();
        if (!m_restingAt) {
            m_restingAt = at;
            return false;
        }
        // A move event that reports the same point is no movement and must not take the current
        // row away from the keys.
        if (at == *m_restingAt)
            return false;
        m_restingAt = at;
        // Below the last row itemAt gives null, and the current row stays as it was.
        if (QListWidgetItem *row = m_list->itemAt(move->position().toPoint()); row && row != m_list->currentItem())
            m_list->setCurrentItem(row);
        return false;
    }

private:
    QListWidget *m_list;
    std::optional<QPoint> m_restingAt;
};

// With an anchor from 900 to 939, an available area from 0 to 1079 and a list 300 high, below is
// 138 and above is 898, so the list goes up: its top is 900 - 2 - 300 = 598 and its last pixel row
// 897, which leaves the gap of 2 free.
QRect list_popup::placement(const QRect &anchor, const QSize &whole, const QRect &available, int minimumHeight)
{
    const int width = std::min(whole.width(), available.width());
    const int below = available.bottom() - anchor.bottom() - gap;
    const int above = anchor.top() - gap - available.top();
    const bool up = whole.height() > below && above > below;
    const int room = up ? above : below;
    // When the room is less than minimumHeight the list gets that minimum all the same, and the
    // clamp below may then push it over the control. Capping width and height at the available
    // size also keeps each clamp's lower bound from passing its upper one, which std::clamp
    // requires.
    const int height = std::min({whole.height(), std::max(room, minimumHeight), available.height()});
    // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1.
    const int top = up ? anchor.top() - gap - height : anchor.bottom() + 1 + gap;
    return {std::clamp(anchor.left(), available.left(), available.right() + 1 - width),
            std::clamp(top, available.top(), available.bottom() + 1 - height), width, height};
}

LauncherListPopup::LauncherListPopup(QWidget *anchor)
    : QFrame(anchor, Qt::Popup)
    , m_anchor(anchor)
    , m_list(new QListWidget(this))
{
    // The style sheet's frame rule selects on this property.
    setProperty("launcherListPopup", true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setUniformItemSizes(true);
    m_hover = new LauncherListHover(m_list);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(1, list_popup::edge, 1, list_popup::edge);
    column->addWidget(m_list);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *row) { choose(m_list->row(row)); });
    // Where the platform activates items on a single click, one click sends both signals; choose
    // ignores the second because the popup is hidden by then.
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *row) { choose(m_list->row(row)); });
}

int LauncherListPopup::count() const
{
    return m_list->count();
}

void LauncherListPopup::clear()
{
    m_list->clear();
    // Without this reset, markRow with the same number would return early and leave the new row
    // unmarked.
    m_marked = -1;
}

void LauncherListPopup::addRow(const QString &text, const QVariant &data, const QIcon &icon)
{
    // Constructing the item with the list as its parent also appends it.
    auto *row = new QListWidgetItem(icon, text, m_list);
    row->setData(Qt::UserRole, data);
    // open works out the list's height from the same rowHeight, so the hint and that sum must
    // agree.
    row->setSizeHint(QSize(0, list_popup::rowHeight));
    row->setFont(theme::launcherFont(15, QFont::Medium));
}

void LauncherListPopup::markRow(int row)
{
    if (row == m_marked)
        return;
    // item() gives null for -1 or a row that does not exist, so the first mark and unmarking need
    // no case of their own.
    if (QListWidgetItem *was = m_list->item(m_marked))
        was->setFont(theme::launcherFont(15, QFont::Medium));
    m_marked = row;
    if (QListWidgetItem *now = m_list->item(row))
        now->setFont(theme::launcherFont(15, QFont::Bold));
}

// Measures in the bold font because any row may become the marked one. A widest text of 100 pixels
// without an icon gives 100 + 64 + 12 = 176.
int LauncherListPopup::naturalWidth() const
{
    const QFontMetrics names(theme::launcherFont(15, QFont::Bold));
    int widest = 0;
    for (int i = 0; i < m_list->count(); ++i)
        widest = std::max(widest, names.horizontalAdvance(m_list->item(i)->text())
                                      + (m_list->item(i)->icon().isNull() ? 0 : m_list->iconSize().width() + 8));
    return widest + rowPadding + scrollBarRoom;
}

void LauncherListPopup::open(QWidget *around)
{
    styleOnce();
    QWidget *at = around ? around : m_anchor;
    m_openedAt = at;
    const QRect anchor(at->mapToGlobal(QPoint(0, 0)), at->size());
    // At least as wide as the control; five rows make 5 * 48 + 2 * 6 = 252 high.
    const QSize whole(std::max(at->width(), naturalWidth()), count() * list_popup::rowHeight + 2 * list_popup::edge);
    // Gives null when the control's centre lies outside every screen.
    const QScreen *screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = at->screen();
    // Without a screen there is no edge to keep inside.
    const QRect available = screen ? screen->availableGeometry() : anchor.united(QRect(anchor.topLeft(), whole * 3));
    // One row with its edges is 60 high; an empty list, only 12 high, is not stretched to that.
    const int oneRow = std::min(whole.height(), list_popup::rowHeight + 2 * list_popup::edge);
    setGeometry(list_popup::placement(anchor, whole, available, oneRow));
    // Must come before show(), which can itself bring the first mouse move.
    m_hover->restart();
    show();
    m_list->setFocus(Qt::PopupFocusReason);
    // With no row marked (-1) the first row becomes current.
    m_list->setCurrentRow(std::max(0, m_marked));
    m_list->scrollToItem(m_list->currentItem(), QAbstractItemView::PositionAtCenter);
}

void LauncherListPopup::mousePressEvent(QMouseEvent *event)
{
    // A press on the control that opened the list only closes it: replayed
    // to the control, it would open the list again.
    QWidget *at = m_openedAt ? m_openedAt.data() : m_anchor;
    const QRect control(at->mapToGlobal(QPoint(0, 0)), at->size());
    // Written on each press, so a press elsewhere turns replay back on. It has to precede the base
    // class call, which closes a popup pressed outside its rectangle.
    setAttribute(Qt::WA_NoMouseReplay, control.contains(event->globalPosition().toPoint()));
    QFrame::mousePressEvent(event);
}

void LauncherListPopup::choose(int row)
{
    if (row < 0 || !isVisible())
        return;
    // Hidden first, so the callback runs with the list closed and a repeated signal stops at the
    // check above.
    hide();
    if (onChosen)
        onChosen(row);
}

// Styled when first opened, not with its page: the first style sheet in the
// process costs several milliseconds of the first frame.
void LauncherListPopup::styleOnce()
{
    // A style sheet that is already set is the sign that this has run.
    if (!styleSheet().isEmpty())
        return;
    setStyleSheet(
        QStringLiteral(
            "QFrame[launcherListPopup=\"true\"] { background: %1; border: 1px solid %2; border-radius: 10px; }"
            "QListWidget { background: transparent; color: white; border: none; outline: 0; }"
            "QListWidget::item { padding: 0 28px 0 36px; border: none; }"
            "QListWidget::item:selected { background: %3; color: white; }"
            "QScrollBar:vertical { width: 6px; margin: 2px; background: transparent; }"
            "QScrollBar::handle:vertical { background: %3; border-radius: 2px; min-height: 24px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(QColor(theme::listPopupBackground).name(),
                 QColor::fromRgba(theme::listPopupBorder).name(QColor::HexArgb),
                 QColor::fromRgba(theme::listPopupCurrent).name(QColor::HexArgb)));
}

// ---- the combo box ---------------------------------------------------------------------

LauncherComboBox::LauncherComboBox(QWidget *parent)
    : QComboBox(parent)
    , m_popup(new LauncherListPopup(this))
{
    // Popup rows are added in combo order, so a row number is a combo index. The index changes
    // before the signals, so their receivers read the new value; choosing the current row again
    // still emits activated.
    m_popup->onChosen = [this](int row) {
        setCurrentIndex(row);
        emit activated(row);
        emit textActivated(itemText(row));
    };
}

void LauncherComboBox::showPopup()
{
    if (count() == 0)
        return;
    // Rebuilt at each opening, so items changed since the last one show up.
    m_popup->clear();
    m_popup->list()->setIconSize(iconSize());
    for (int i = 0; i < count(); ++i)
        m_popup->addRow(itemText(i), itemData(i), itemIcon(i));
    m_popup->markRow(currentIndex());
    m_popup->open(m_around ? m_around.data() : this);
}

void LauncherComboBox::hidePopup()
{
    m_popup->hide();
}

} // namespace velmoro

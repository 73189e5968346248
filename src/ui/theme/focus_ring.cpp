#include "ui/theme/focus_ring.h"

#include "ui/theme/focus_moves.h"
#include "ui/theme/launcher_theme.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace velmoro::theme {

namespace {

const char kRadiusProperty[] = "velmoroFocusRingRadius";
const char kInsideProperty[] = "velmoroFocusRingInside";
const char kAroundProperty[] = "velmoroFocusRingAround";
const char kShownProperty[] = "focusRingShown";
constexpr qreal kDefaultRadius = 8;
// How far a ring drawn outside a control reaches beyond its edge: the blue and the white line.
constexpr int kOutside = 6;

qreal ringRadiusOf(const QWidget &widget)
{
    const QVariant radius = widget.property(kRadiusProperty);
    return radius.isValid() ? radius.toReal() : kDefaultRadius;
}

// The control a ring for `widget` goes round from outside, or null.
QWidget *ringAroundOf(const QWidget *widget)
{
    return qobject_cast<QWidget *>(widget->property(kAroundProperty).value<QObject *>());
}

// Drawn as the topmost child of the focused widget, so it clips and moves
// with it (inside scroll areas too) and a grab of the widget shows it. A ring
// outside a control is a child of the nearest part around it with room for it.
class FocusRingOverlay final : public QWidget {
public:
    FocusRingOverlay(QWidget *host, QWidget *around, int outside)
        : QWidget(host)
        , m_around(around)
        , m_outside(outside)
    {
        setObjectName(QStringLiteral("focus_ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        place();
        show();
        // Showing a child lays out the parts around it first: the control may
        // have moved meanwhile, before the controller knew of this ring.
        place();
    }

    // Whether a move or resize of `widget` moves the ring.
    bool follows(const QObject *widget) const
    {
        const auto *moved = qobject_cast<const QWidget *>(widget);
        return m_around && moved
               && (moved == m_around || (moved->isAncestorOf(m_around) && parentWidget()->isAncestorOf(moved)));
    }

    void place()
    {
        if (!m_around)
            return;
        const QRect box(m_around->mapTo(parentWidget(), QPoint(0, 0)), m_around->size());
        setGeometry(box.adjusted(-m_outside, -m_outside, m_outside, m_outside));
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        paintFocusRing(painter, rect(), m_around ? ringRadiusOf(*m_around) + m_outside : kDefaultRadius);
    }

private:
    QPointer<QWidget> m_around;
    int m_outside;
};

FocusRingOverlay *ringFor(QWidget *target)
{
    QWidget *around = ringAroundOf(target);
    if (!around || around->isWindow())
        return new FocusRingOverlay(target, target, 0);
    // The nearest part around the control that has room for the whole ring.
    const QRect wanted = QRect(QPoint(0, 0), around->size()).adjusted(-kOutside, -kOutside, kOutside, kOutside);
    QWidget *host = around->parentWidget();
    while (!host->isWindow() && !host->rect().contains(wanted.translated(around->mapTo(host, QPoint(0, 0)))))
        host = host->parentWidget();
    return new FocusRingOverlay(host, around, kOutside);
}

// The keys a player moves the focus with; only they bring the ring.
bool isNavigationKey(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true;
    default:
        return false;
    }
}

// Tells a field's style sheet that the ring is its focus mark now.
void markRingShown(QWidget *control, bool shown)
{
    if (control->property(kShownProperty).toBool() == shown)
        return;
    control->setProperty(kShownProperty, shown);
    // Rules on a property take effect when the style sheet is applied anew.
    if (!control->styleSheet().isEmpty()) {
        control->style()->unpolish(control);
        control->style()->polish(control);
        control->update();
    }
}

void repaintWhole(QWidget *widget)
{
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        area->viewport()->update();
    widget->update();
}

class FocusRingController final : public QObject {
public:
    QWidget *target() const { return m_target; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            // A page's scroll area is no Tab stop: Tab goes to the controls in
            // it, and the area scrolls each one into view.
            if (auto *area = qobject_cast<QScrollArea *>(watched); area && area->focusPolicy() == Qt::StrongFocus)
                area->setFocusPolicy(Qt::ClickFocus);
            break;
        case QEvent::FocusIn:
            // Windows get focus events of their own.
            if (watched->isWidgetType())
                onFocusIn(static_cast<QWidget *>(watched));
            break;
        case QEvent::FocusOut:
            if (watched == target())
                drop();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_overlay && m_overlay->follows(watched))
                m_overlay->place();
            break;
        case QEvent::ChildAdded:
            if (m_overlay && watched == m_overlay->parentWidget())
                m_overlay->raise();
            break;
        case QEvent::MouseButtonPress:
            m_keyboard = false;
            drop();
            break;
        case QEvent::KeyPress:
            return onKeyPress(watched, static_cast<QKeyEvent *>(event));
        default:
            break;
        }
        return false;
    }

private:
    // The focus reason does not tell a key from code: programmatic moves (a
    // layer giving its first control the focus, Qt's own move when a focused
    // widget hides) use the Tab reason too. Only the last input does.
    void onFocusIn(QWidget *widget)
    {
        // Qt marks a window once Tab moved its focus, and the style then draws
        // its own focus box on whatever has the focus, a clicked button too.
        // The ring is the one mark.
        widget->window()->setAttribute(Qt::WA_KeyboardFocusChange, false);
        if (m_keyboard)
            showOn(widget);
        else
            drop();
    }

    bool onKeyPress(QObject *watched, QKeyEvent *event)
    {
        QWidget *focused = QApplication::focusWidget();
        // With nothing focused the window itself gets the key: a first Tab there
        // starts keyboard mode as any other does.
        const bool toWindow = !focused && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow();
        if (watched != focused && !toWindow)
            return false; // the same event again on its way up the parents
        if (isNavigationKey(*event)) {
            // Tab with nowhere else to go still shows where the focus is.
            m_keyboard = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_keyboard && !m_target && QApplication::focusWidget())
                        showOn(QApplication::focusWidget());
                },
                Qt::QueuedConnection);
            return false;
        }
        auto *button = qobject_cast<QAbstractButton *>(focused);
        if (!button || !button->isEnabled() || event->isAutoRepeat()
            || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter))
            return false;
        // Space is the toolkit's own; Enter does the same on every button.
        if (auto *push = qobject_cast<QPushButton *>(button); push && push->menu())
            push->showMenu();
        else if (auto *tool = qobject_cast<QToolButton *>(button); tool && tool->menu())
            tool->showMenu();
        else
            button->click();
        return true;
    }

    void showOn(QWidget *widget)
    {
        if (!widget || widget->isWindow() || widget == target())
            return;
        // Menus and drop-down lists mark their own current entry.
        if (widget->window()->windowType() == Qt::Popup) {
            drop();
            return;
        }
        drop();
        m_target = widget;
        if (widget->property(kInsideProperty).toBool())
            repaintWhole(widget);
        else
            m_overlay = ringFor(widget);
        // A field that marks its own focus leaves that mark to the ring.
        if (QWidget *around = ringAroundOf(widget)) {
            markRingShown(widget, true);
            around->update();
        }
    }

    // The overlay is never reparented: the focused widget may be on its way out.
    void drop()
    {
        QPointer<QWidget> was = m_target;
        m_target = nullptr;
        if (m_overlay) {
            m_overlay->hide();
            m_overlay->deleteLater();
            m_overlay = nullptr;
        } else if (was) {
            repaintWhole(was);
        }
        if (QWidget *around = was ? ringAroundOf(was) : nullptr) {
            markRingShown(was, false);
            around->update();
        }
    }

    QPointer<QWidget> m_target;
    QPointer<FocusRingOverlay> m_overlay;
    bool m_keyboard = false;
};

QPointer<FocusRingController> &controller()
{
    static QPointer<FocusRingController> instance;
    return instance;
}

} // namespace

void installFocusRing()
{
    if (controller() || !qApp)
        return;
    installFocusMoves();
    auto *ring = new FocusRingController;
    ring->setParent(qApp);
    qApp->installEventFilter(ring);
    controller() = ring;
}

QWidget *focusRingTarget()
{
    return controller() ? controller()->target() : nullptr;
}

bool focusRingShown(const QWidget *widget)
{
    return widget && focusRingTarget() == widget;
}

void setFocusRingRadius(QWidget *widget, qreal radius)
{
    widget->setProperty(kRadiusProperty, radius);
}

void setFocusRingDrawnInside(QWidget *widget)
{
    widget->setProperty(kInsideProperty, true);
}

void setFocusRingOutside(QWidget *control, QWidget *around)
{
    control->setProperty(kAroundProperty, QVariant::fromValue<QObject *>(around ? around : control));
}

QWidget *focusRingBox(QWidget *control)
{
    QWidget *around = control ? ringAroundOf(control) : nullptr;
    return around && (around == control || around->isAncestorOf(control)) ? around : control;
}

void paintFocusRing(QPainter &painter, const QRectF &box, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const QRectF outer = box.adjusted(1.5, 1.5, -1.5, -1.5);
    const qreal r = std::min(radius, std::min(outer.width(), outer.height()) / 2);
    painter.setPen(QPen(QColor::fromRgba(brandBlue), 3));
    painter.drawRoundedRect(outer, r, r);
    // A white line inside keeps the ring visible on blue and violet fills.
    const QRectF inner = outer.adjusted(2.25, 2.25, -2.25, -2.25);
    const qreal innerRadius = std::max<qreal>(0, r - 2.25);
    painter.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
    painter.drawRoundedRect(inner, innerRadius, innerRadius);
    painter.restore();
}

bool isActivationKey(const QKeyEvent &event)
{
    if (event.isAutoRepeat())
        return false;
    const int key = event.key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

} // namespace velmoro::theme

/*
 * Draws a window's own title bar and background, and turns presses on the bar, its buttons and the
 * window's edges into moves, resizes and state changes. Requests go from the bar to a window
 * control, and the control's signals come back to switch the maximise button's glyph. The frame
 * ties these together: a control passed in is attached at construction, otherwise one is made when
 * the frame is first shown, once its top-level widget is settled. The resize filter also waits for
 * that moment, as it needs the native window. Reading the maximised state is asynchronous, so
 * those steps hold guarded pointers.
 */
#include "ui/widgets/launcher_window_frame.h"

#include "core/startup/root_zone.h"
#include "ui/theme/launcher_artwork.h"
#include "ui/theme/launcher_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace velmoro {

namespace {

struct TitleBarColours {
    QColor windowBackground;
    QColor barBackground;
    QColor border;
    QColor foreground;
};

// In the light scheme window and bar share the page background, so only the border line sets the
// bar apart.
TitleBarColours titleBarColours(bool dark)
{
    if (dark)
        return {QColor::fromRgba(theme::darkFrameBackground), QColor::fromRgba(theme::darkTitleBarBackground),
                QColor::fromRgba(theme::darkTitleBarBorder), QColor(Qt::white)};
    return {QColor::fromRgba(theme::pageBackground), QColor::fromRgba(theme::pageBackground),
            QColor::fromRgba(theme::lightTitleBarBorder), QColor::fromRgba(theme::lightTitleBarInk)};
}

// Scales the alpha the colour already has: an opaque colour at 0.18 ends at 0.18, a
// half-transparent one at 0.09.
QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(colour.alphaF() * opacity);
    return colour;
}

// The order must match the names in updateGlyphProperty, which are indexed by this value.
enum class CaptionGlyph { minimize, maximize, restore, close };

// A caption button drawn for a light or a dark bar; the close button turns red on hover.
class TitleCaptionButton final : public QToolButton {
public:
    TitleCaptionButton(const QString &key, CaptionGlyph glyph, QWidget *parent)
        : QToolButton(parent)
        , m_glyph(glyph)
    {
        setObjectName(key);
        setFixedSize(46, WindowsTitleBar::barHeight);
        // A click on a caption button leaves the keyboard focus where it was in the page.
        setFocusPolicy(Qt::NoFocus);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent reads
        // underMouse() and would otherwise show a stale fill.
        setAttribute(Qt::WA_Hover);
        updateGlyphProperty();
    }
    void setGlyph(CaptionGlyph glyph)
    {
        m_glyph = glyph;
        updateGlyphProperty();
        update();
    }
    void setDark(bool dark)
    {
        m_dark = dark;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // isDown() keeps the fill while the button is held, and picks the pressed shade over the
        // hover one.
        const bool hot = underMouse() || isDown();
        QColor glyphColour = m_dark ? QColor(Qt::white) : QColor(theme::lightTitleBarInk);
        if (hot) {
            QColor fill;
            if (m_glyph == CaptionGlyph::close) {
                fill = QColor(isDown() ? theme::captionClosePressed : theme::captionCloseHover);
                glyphColour = Qt::white;
            } else {
                fill = QColor::fromRgba(m_dark ? (isDown() ? theme::darkCaptionPressed : theme::darkCaptionHover)
                                               : (isDown() ? theme::lightCaptionPressed : theme::lightCaptionHover));
            }
            painter.fillRect(rect(), fill);
        }
        // Only the close glyph has diagonals to smooth; the others are horizontal and vertical
        // lines, which smoothing could blur.
        painter.setRenderHint(QPainter::Antialiasing, m_glyph == CaptionGlyph::close);
        painter.setPen(QPen(glyphColour, 1.0));
        painter.setBrush(Qt::NoBrush);
        const QPointF c(width() / 2.0, height() / 2.0);
        switch (m_glyph) {
        case CaptionGlyph::minimize:
            painter.drawLine(QPointF(c.x() - 5, c.y() + 0.5), QPointF(c.x() + 5, c.y() + 0.5));
            break;
        case CaptionGlyph::maximize:
            painter.drawRect(QRectF(c.x() - 5, c.y() - 5, 10, 10));
            break;
        case CaptionGlyph::restore:
            // The front square runs from (-5, -3) to (3, 5) around the centre. The polyline adds
            // the parts of a second square, shifted by 2 right and up, that stick out behind it.
            painter.drawRect(QRectF(c.x() - 5, c.y() - 3, 8, 8));
            painter.drawPolyline(
                QPolygonF({QPointF(c.x() - 3, c.y() - 3), QPointF(c.x() - 3, c.y() - 5), QPointF(c.x() + 5, c.y() - 5),
                           QPointF(c.x() + 5, c.y() + 3), QPointF(c.x() + 3, c.y() + 3)}));
            break;
        case CaptionGlyph::close:
            painter.drawLine(QPointF(c.x() - 5, c.y() - 5), QPointF(c.x() + 5, c.y() + 5));
            painter.drawLine(QPointF(c.x() + 5, c.y() - 5), QPointF(c.x() - 5, c.y() + 5));
            break;
        }
    }

private:
    void updateGlyphProperty()
    {
        static const char *const names[] = {"minimize", "maximize", "restore", "close"};
        setProperty("glyph", QString::fromLatin1(names[int(m_glyph)]));
    }

    CaptionGlyph m_glyph;
    bool m_dark = true;
};

// The resizable border of a frameless window: near an edge the pointer shows
// the resize cursor and a press hands the resize to the window system.
class FrameResizeEdges final : public QObject {
public:
    // Width in pixels of the strip along each edge that resizes.
    static constexpr int grip = 6;

    FrameResizeEdges(QWidget *window, QObject *parent)
        : QObject(parent)
        , m_window(window)
    {}

protected:
    // Watches the native window rather than a widget, so it sees the pointer before the widgets
    // under it do, and the edges work over the title bar and the content alike. A maximised or
    // full-screen window is left alone.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *handle = qobject_cast<QWindow *>(watched);
        if (!handle || !m_window || m_window->isMaximized() || m_window->isFullScreen())
            return false;
        if (event->type() == QEvent::MouseMove) {
            auto *move = static_cast<QMouseEvent *>(event);
            // While a button is held a drag may be going on, so the cursor is left as it is.
            if (move->buttons() == Qt::NoButton)
                showCursorFor(handle, edgesAt(handle, move->position()));
        } else if (event->type() == QEvent::MouseButtonPress) {
            auto *press = static_cast<QMouseEvent *>(event);
            const Qt::Edges edges = edgesAt(handle, press->position());
            // Taking the event keeps the press from also reaching a button under the edge. If the
            // window system cannot resize, the press goes on to the widgets as usual.
            if (press->button() == Qt::LeftButton && edges && handle->startSystemResize(edges))
                return true;
        } else if (event->type() == QEvent::Leave) {
            showCursorFor(handle, {});
        }
        return false;
    }

private:
    // In a window 800 wide, x below 6 is the left edge and x from 794 the right one; a point near
    // a corner, such as (3, 3), gets both the left and the top edge.
    static Qt::Edges edgesAt(QWindow *handle, const QPointF &at)
    {
        Qt::Edges edges;
        if (at.x() < grip)
            edges |= Qt::LeftEdge;
        if (at.x() >= handle->width() - grip)
            edges |= Qt::RightEdge;
        if (at.y() < grip)
            edges |= Qt::TopEdge;
        if (at.y() >= handle->height() - grip)
            edges |= Qt::BottomEdge;
        return edges;
    }

    void showCursorFor(QWindow *handle, Qt::Edges edges)
    {
        if (!edges) {
            // Unset only when this filter set it, so a cursor put on the window by other code
            // survives.
            if (m_cursorSet) {
                handle->unsetCursor();
                m_cursorSet = false;
            }
            return;
        }
        // Stands for the left or right edge alone; the branches below replace it for corners, then
        // for top or bottom.
        Qt::CursorShape shape = Qt::SizeHorCursor;
        if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
            shape = Qt::SizeFDiagCursor;
        else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
            shape = Qt::SizeBDiagCursor;
        else if (edges & (Qt::TopEdge | Qt::BottomEdge))
            shape = Qt::SizeVerCursor;
        handle->setCursor(shape);
        m_cursorSet = true;
    }

    QPointer<QWidget> m_window;
    bool m_cursorSet = false;
};

} // namespace

// Drag area: a press and a move hand the move to the window system (or move
// the window here when it has none); a double click toggles maximised.
class WindowsTitleBarDragArea final : public QWidget {
public:
    explicit WindowsTitleBarDragArea(WindowsTitleBar *bar)
        : QWidget(bar)
        , m_bar(bar)
    {
        setObjectName(QStringLiteral("windows_title_drag_area"));
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        // Kept in global coordinates: local ones would shift along with the window during a manual
        // move.
        m_pressAt = event->globalPosition().toPoint();
        m_windowAt = window()->pos();
        m_pressed = true;
        m_systemMove = false;
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressed || !(event->buttons() & Qt::LeftButton) || m_systemMove)
            return;
        const QPoint moved = event->globalPosition().toPoint() - m_pressAt;
        // Small jitters during a click do not start a move. Once a manual move is under way the
        // threshold no longer applies, so the window can also return to within that distance of
        // its start.
        if (!m_manualMove && moved.manhattanLength() < QApplication::startDragDistance())
            return;
        // The window system is asked first. If it takes the move, further moves are ignored here
        // until the next press or release; if not, m_manualMove stays set and it is not asked
        // again during this drag.
        if (!m_manualMove && m_bar->m_control && m_bar->m_control->startDrag()) {
            m_systemMove = true;
            return;
        }
        m_manualMove = true;
        // Counted from the position at the press, not from the last move, so errors cannot add up:
        // a window at (100, 50) with the pointer moved by (40, 30) goes to (140, 80).
        if (!window()->isMaximized())
            window()->move(m_windowAt + moved);
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        m_pressed = false;
        m_manualMove = false;
        m_systemMove = false;
    }
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_bar->toggleMaximized();
    }

private:
    WindowsTitleBar *m_bar;
    QPoint m_pressAt;
    QPoint m_windowAt;
    bool m_pressed = false;
    bool m_manualMove = false;
    bool m_systemMove = false;
};

// ---- native window control of a widget ---------------------------------------------

WidgetNativeWindowControl::WidgetNativeWindowControl(QWidget *window, QObject *parent)
    : NativeWindowControl(parent)
    , m_window(window)
{
    if (window) {
        // The starting state, so that the first state change is compared with what the window
        // really was.
        m_wasMaximized = window->isMaximized();
        window->installEventFilter(this);
    }
}

// Answers without suspending; it is a task only because the interface allows controls that have to
// wait. A window that is gone counts as not maximised.
QCoro::Task<bool> WidgetNativeWindowControl::isMaximized()
{
    co_return m_window && m_window->isMaximized();
}

void WidgetNativeWindowControl::maximize()
{
    if (m_window)
        m_window->showMaximized();
}

void WidgetNativeWindowControl::unmaximize()
{
    if (m_window)
        m_window->showNormal();
}

void WidgetNativeWindowControl::minimize()
{
    if (m_window)
        m_window->showMinimized();
}

void WidgetNativeWindowControl::close()
{
    if (m_window)
        m_window->close();
}

bool WidgetNativeWindowControl::startDrag()
{
    // A widget has no native handle until its window is created; the false returned then makes the
    // drag area move the window itself.
    QWindow *handle = m_window ? m_window->windowHandle() : nullptr;
    return handle && handle->startSystemMove();
}

bool WidgetNativeWindowControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange) {
        const bool now = m_window->isMaximized();
        // This event also comes for minimising and full screen, so a signal goes out only when the
        // maximised flag itself has changed.
        if (now != m_wasMaximized) {
            m_wasMaximized = now;
            if (now)
                emit maximized();
            else
                emit unmaximized();
        }
    }
    // The window still has to handle its own events.
    return false;
}

// ---- title bar -------------------------------------------------------------------------

WindowsTitleBar::WindowsTitleBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("windows_custom_title_bar"));
    setFixedHeight(barHeight);
    m_dragArea = new WindowsTitleBarDragArea(this);
    m_logo = new QLabel(m_dragArea);
    m_logo->setObjectName(QStringLiteral("windows_title_logo"));
    m_logo->setFixedSize(72, 22);
    m_logo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QImage logo = artwork::image(artwork::logo);
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels and then tagged with the ratio, so the logo stays sharp: at a ratio
    // of 1.5 it is fitted into 108 by 33 pixels and shown within 72 by 22.
    QPixmap fitted =
        QPixmap::fromImage(logo.scaled(QSize(72, 22) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    fitted.setDevicePixelRatio(ratio);
    m_logo->setPixmap(fitted);
    m_separator = new QWidget(m_dragArea);
    m_separator->setFixedSize(1, 16);
    // A plain widget draws nothing by itself; this fills it with its palette's Window colour,
    // which setDark sets.
    m_separator->setAutoFillBackground(true);
    m_caption = new QLabel(QStringLiteral("Launcher"), m_dragArea);
    m_caption->setObjectName(QStringLiteral("windows_title_caption"));
    m_caption->setTextFormat(Qt::PlainText);
    m_caption->setFont(theme::launcherFont(12, QFont::Bold));
    auto *drag = new QHBoxLayout(m_dragArea);
    drag->setContentsMargins(14, 0, 0, 0);
    drag->setSpacing(10);
    drag->addWidget(m_logo);
    drag->addWidget(m_separator);
    drag->addWidget(m_caption);
    drag->addStretch();

    m_minimize = new TitleCaptionButton(QStringLiteral("windows_minimize_button"), CaptionGlyph::minimize, this);
    m_maximize = new TitleCaptionButton(QStringLiteral("windows_maximize_button"), CaptionGlyph::maximize, this);
    m_close = new TitleCaptionButton(QStringLiteral("windows_close_button"), CaptionGlyph::close, this);
    connect(m_minimize, &QToolButton::clicked, this, [this] {
        if (m_control)
            m_control->minimize();
    });
    connect(m_maximize, &QToolButton::clicked, this, [this] {
        if (!m_control)
            return;
        // Uses the state last reported by the control, the same one the glyph shows, so the button
        // does what its picture says. The double click asks the control instead.
        if (m_isMaximized)
            m_control->unmaximize();
        else
            m_control->maximize();
    });
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (m_control)
            m_control->close();
    });
    auto *row = new QHBoxLayout(this);
    // The bottom margin of 1 matches the border line that paintEvent draws there.
    row->setContentsMargins(0, 0, 0, 1);
    row->setSpacing(0);
    row->addWidget(m_dragArea, 1);
    row->addWidget(m_minimize);
    row->addWidget(m_maximize);
    row->addWidget(m_close);
    // Has to come last, since it recolours the separator, the caption and the three buttons made
    // above.
    setDark(true);
}

// A null control, or a second one while the first is alive, is ignored. The signals are connected
// before the state is read, so a change that happens during the reading is not missed.
void WindowsTitleBar::attach(NativeWindowControl *control)
{
    if (m_control || !control)
        return;
    m_control = control;
    connect(control, &NativeWindowControl::maximized, this, [this] {
        if (!m_isMaximized)
            setMaximizedState(true);
    });
    connect(control, &NativeWindowControl::unmaximized, this, [this] {
        if (m_isMaximized)
            setMaximizedState(false);
    });
    startGuarded(readMaximized(QPointer<WindowsTitleBar>(this), QPointer<NativeWindowControl>(control)),
                 QStringLiteral("title bar state"));
}

// Static, with guarded pointers passed by value: they live in the coroutine's own frame, so it can
// resume after the bar or the control has been deleted and find out by testing them.
QCoro::Task<> WindowsTitleBar::readMaximized(QPointer<WindowsTitleBar> bar, QPointer<NativeWindowControl> control)
{
    if (!control)
        co_return;
    bool maximized = false;
    try {
        auto asking = control->isMaximized();
        maximized = co_await asking;
    } catch (...) {
        co_return; // an unreadable state leaves the bar as it is
    }
    // The bar may have gone during the wait, so it is tested again here before use.
    if (bar && maximized != bar->m_isMaximized)
        bar->setMaximizedState(maximized);
}

// Leaves the glyph alone; that changes when the control announces the new state.
void WindowsTitleBar::toggleMaximized()
{
    startGuarded(toggleFrom(m_control), QStringLiteral("title bar maximise"));
}

// Asks the control for its present state and requests the opposite. If the question fails, nothing
// is changed.
QCoro::Task<> WindowsTitleBar::toggleFrom(QPointer<NativeWindowControl> control)
{
    if (!control)
        co_return;
    bool maximized = false;
    try {
        auto asking = control->isMaximized();
        maximized = co_await asking;
    } catch (...) {
        co_return;
    }
    // The wait may have outlived the control, so the check made before it no longer holds.
    if (!control)
        co_return;
    if (maximized)
        control->unmaximize();
    else
        control->maximize();
}

void WindowsTitleBar::setMaximizedState(bool maximized)
{
    m_isMaximized = maximized;
    // The cast holds because the constructor makes this button a TitleCaptionButton; the header
    // can name only QToolButton, as the real class is local to this source file.
    static_cast<TitleCaptionButton *>(m_maximize)->setGlyph(maximized ? CaptionGlyph::restore : CaptionGlyph::maximize);
}

// Recolours through palettes and the buttons' own flag, while the bar's fill and border are worked
// out from m_dark at the next paint. No layout changes.
void WindowsTitleBar::setDark(bool dark)
{
    m_dark = dark;
    const TitleBarColours colours = titleBarColours(dark);
    QPalette separator = m_separator->palette();
    separator.setColor(QPalette::Window, withOpacity(colours.foreground, 0.18));
    m_separator->setPalette(separator);
    QPalette caption = m_caption->palette();
    caption.setColor(QPalette::WindowText, withOpacity(colours.foreground, 0.82));
    m_caption->setPalette(caption);
    for (QToolButton *button : {m_minimize, m_maximize, m_close})
        static_cast<TitleCaptionButton *>(button)->setDark(dark);
    update();
}

void WindowsTitleBar::paintEvent(QPaintEvent *)
{
    const TitleBarColours colours = titleBarColours(m_dark);
    QPainter painter(this);
    painter.fillRect(rect(), colours.barBackground);
    // Painted after the fill, over the lowest pixel row: y = 39 in a bar 40 high.
    painter.fillRect(QRect(0, height() - 1, width(), 1), colours.border);
}

// ---- frame -------------------------------------------------------------------------------

LauncherWindowFrame::LauncherWindowFrame(QWidget *parent, NativeWindowControl *control)
    : QWidget(parent)
    , m_control(control)
    , m_titleBar(new WindowsTitleBar(this))
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("launcher_window_frame"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(m_titleBar);
    applyBackground();
    // Without a control the bar stays unattached, and its buttons do nothing, until attachWindow
    // makes one.
    if (m_control)
        m_titleBar->attach(m_control);
}

LauncherWindowFrame::~LauncherWindowFrame() = default;

void LauncherWindowFrame::setFrameEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    m_titleBar->setVisible(enabled);
    // Before the first show there is no edge filter yet; attachWindow then goes by m_enabled, so
    // turning the frame off early also works.
    if (m_edges && window()->windowHandle()) {
        if (enabled)
            window()->windowHandle()->installEventFilter(m_edges);
        else
            window()->windowHandle()->removeEventFilter(m_edges);
    }
    update();
}

void LauncherWindowFrame::setDark(bool dark)
{
    if (m_dark == dark)
        return;
    m_dark = dark;
    m_titleBar->setDark(dark);
    applyBackground();
}

void LauncherWindowFrame::applyBackground()
{
    // Also in the palette, for pages that fill with the window colour.
    QPalette colours = palette();
    // The palette passes to child widgets that set no Window colour of their own.
    colours.setColor(QPalette::Window, titleBarColours(m_dark).windowBackground);
    setPalette(colours);
    update();
}

// Passing null just takes the present child out. Setting the same child again returns null, so the
// caller does not take over a widget that is still in use. A child deleted elsewhere reads as null
// here and is not touched.
QWidget *LauncherWindowFrame::setChild(QWidget *child)
{
    QWidget *previous = m_child;
    if (previous == child)
        return nullptr;
    if (previous) {
        m_column->removeWidget(previous);
        // removeWidget only takes it out of the layout; unparenting stops the frame from deleting
        // it, and from here on the caller owns it.
        previous->setParent(nullptr);
    }
    m_child = child;
    if (child) {
        // The stretch of 1 gives the child the height left below the bar.
        m_column->addWidget(child, 1);
        // A widget added to a parent that is already visible stays hidden until it is shown.
        child->show();
    }
    return previous;
}

void LauncherWindowFrame::paintEvent(QPaintEvent *)
{
    if (!m_enabled)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), titleBarColours(m_dark).windowBackground);
}

// Waits for the show because window() can still change while the frame is being put into its final
// parent.
void LauncherWindowFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    attachWindow();
}

// Runs at each show, but each half does its work once. If the native window is not there yet, the
// edges are tried again at the next show.
void LauncherWindowFrame::attachWindow()
{
    QWidget *top = window();
    if (!m_control) {
        // Owned by the frame alone, with no QObject parent. It is destroyed before the title bar,
        // which is deleted later as a child widget and by then finds its guarded pointer null.
        m_ownControl = std::make_unique<WidgetNativeWindowControl>(top);
        m_control = m_ownControl.get();
        m_titleBar->attach(m_control);
    }
    if (!m_edges && top->windowHandle()) {
        m_edges = new FrameResizeEdges(top, this);
        // With the frame switched off the filter is made but not installed; setFrameEnabled(true)
        // installs it later.
        if (m_enabled)
            top->windowHandle()->installEventFilter(m_edges);
    }
}

} // namespace velmoro

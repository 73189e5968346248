#include "ui/widgets/launcher_layer.h"

#include "ui/theme/focus_moves.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/launcher_window_frame.h"
#include "ui/widgets/root_page.h"

#include <QCoro/QCoroSignal>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace velmoro {

namespace {

constexpr int layerEdge = 24;

class LayerCard final : public QWidget {
public:
    explicit LayerCard(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("launcher_layer_card"));
    }
    QColor surface = QColor::fromRgba(theme::layerSurface);
    int radius = theme::layerRadius;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(surface);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
};

// Tells that a dialog has finished or gone. It lives apart from the dialog, so
// a dialog destroyed with its host still ends the wait; it tells once only.
class LayerClosing final : public QObject {
    Q_OBJECT
public:
    void tell(int result)
    {
        if (m_told)
            return;
        m_told = true;
        emit closed(result);
    }
signals:
    void closed(int result);

private:
    bool m_told = false;
};

// Whether `upper` is drawn above `lower`: their branches compared where they meet.
bool drawnAbove(QWidget *upper, QWidget *lower)
{
    QList<QWidget *> up;
    QList<QWidget *> low;
    for (QWidget *widget = upper; widget; widget = widget->parentWidget())
        up.prepend(widget);
    for (QWidget *widget = lower; widget; widget = widget->parentWidget())
        low.prepend(widget);
    qsizetype shared = 0;
    while (shared < up.size() && shared < low.size() && up.at(shared) == low.at(shared))
        ++shared;
    if (shared == 0 || shared == up.size())
        return false;
    if (shared == low.size())
        return true;
    const QObjectList &siblings = up.at(shared - 1)->children();
    return siblings.indexOf(up.at(shared)) > siblings.indexOf(low.at(shared));
}

// Every layer that exists, in the order they were made.
QList<LauncherLayer *> &allLayers()
{
    static QList<LauncherLayer *> layers;
    return layers;
}

bool isTabKey(const QKeyEvent &event)
{
    return (event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab)
           && !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

LauncherLayer::LauncherLayer(QWidget *context)
    : QDialog(hostFor(context))
    , m_host(parentWidget())
    , m_scrim(QColor::fromRgba(theme::layerScrim))
{
    // A child of the host, not a window of its own.
    setWindowFlags(Qt::Widget);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // The layer holds the focus only on its way to a control: no ring round the whole layer.
    theme::setFocusRingDrawnInside(this);
    allLayers().append(this);
    if (m_host)
        m_host->installEventFilter(this);
    // The layer belongs to the screen that opened it, which may go before the host.
    if (context && context != m_host)
        connect(context, &QObject::destroyed, this, [this] {
            // Its window may be on its way down too: leave the focus to Qt.
            m_contextGone = true;
            dismiss();
        });
    hide();
}

LauncherLayer::~LauncherLayer()
{
    allLayers().removeOne(this);
}

QWidget *LauncherLayer::hostFor(QWidget *context)
{
    QWidget *host = nullptr;
    QWidget *below = nullptr;
    for (QWidget *widget = context; widget; below = widget, widget = widget->parentWidget()) {
        if (qobject_cast<RootPage *>(widget))
            host = widget;
        // No root page: the frame's content, so the title bar stays uncovered.
        if (auto *frame = qobject_cast<LauncherWindowFrame *>(widget); frame && !host && below == frame->child())
            host = below;
        if (widget->isWindow())
            break;
    }
    if (host || !context)
        return host;
    return context->window();
}

QWidget *LauncherLayer::card()
{
    if (!m_card)
        m_card = new LayerCard(this);
    return m_card;
}

void LauncherLayer::setCardSurface(QRgb colour, int radius)
{
    auto *panel = static_cast<LayerCard *>(card());
    panel->surface = QColor::fromRgba(colour);
    panel->radius = radius;
    panel->update();
}

void LauncherLayer::setCardMaximumSize(QSize size)
{
    m_cardMaximum = size;
    if (isVisible())
        placeContent();
}

void LauncherLayer::setCardSize(QSize size)
{
    m_cardFixed = true;
    setCardMaximumSize(size);
}

void LauncherLayer::setScrimColour(const QColor &colour)
{
    m_scrim = colour;
    update();
}

void LauncherLayer::present()
{
    QWidget *focused = window()->focusWidget();
    if (focused && focused != this && !isAncestorOf(focused))
        m_focusBefore = focused;
    followHost();
    open();
    raise();
    // Tab pressed anywhere else in the window comes back to the topmost layer.
    qApp->installEventFilter(this);
    setFocus(Qt::OtherFocusReason);
    // A control below the fold of a list comes into view (the focus rules of theme/ see to it).
    if (m_initialFocus && isAncestorOf(m_initialFocus)) {
        m_initialFocus->setFocus(Qt::OtherFocusReason);
        return;
    }
    focusNextPrevChild(true);
}

void LauncherLayer::dismiss()
{
    if (!m_dismissed)
        reject();
}

void LauncherLayer::done(int result)
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    qApp->removeEventFilter(this);
    // Before hiding: Qt would move the focus on along the window's chain, to
    // whatever lies behind, even under another layer still open.
    QWidget *focused = window()->focusWidget();
    if (!m_contextGone && focused && (focused == this || isAncestorOf(focused)))
        handFocusBack();
    QDialog::done(result);
    if (!m_held)
        deleteLater();
}

void LauncherLayer::handFocusBack()
{
    LauncherLayer *beneath = topmostOpenLayer();
    QWidget *before = m_focusBefore;
    // An opener disabled or hidden meanwhile (Launch while its game runs): the
    // nearest control of its page, and the opener again once it is enabled.
    if (before && before->window() == window() && !isAncestorOf(before)
        && (!beneath || beneath == before || beneath->isAncestorOf(before)) && theme::focusOrNearest(before))
        return;
    if (beneath) {
        beneath->setFocus(Qt::OtherFocusReason);
        beneath->focusNextPrevChild(true);
        return;
    }
    window()->setFocus(Qt::OtherFocusReason);
}

LauncherLayer *LauncherLayer::topmostOpenLayer() const
{
    LauncherLayer *top = nullptr;
    // Not a search of the window's children: a part of the window may be on
    // its way out (a screen closing its dialog as it goes), its list of
    // children half cleared.
    for (LauncherLayer *layer : std::as_const(allLayers()))
        if (layer->window() == window() && layer->isOpen() && (!top || drawnAbove(layer, top)))
            top = layer;
    return top;
}

void LauncherLayer::placeContent()
{
    if (!m_card)
        return;
    const int width = std::clamp(this->width() - 2 * layerEdge, 0, m_cardMaximum.width());
    QLayout *layout = m_card->layout();
    int wanted = m_cardFixed ? m_cardMaximum.height() : m_card->sizeHint().height();
    if (layout && !m_cardFixed) {
        layout->activate();
        wanted = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->sizeHint().height();
    }
    const int height = std::clamp(wanted, 0, std::min(m_cardMaximum.height(), this->height() - 2 * layerEdge));
    m_card->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, std::max(0, height));
}

void LauncherLayer::followHost()
{
    if (!m_host)
        return;
    setGeometry(m_host->rect());
    placeContent();
}

bool LauncherLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && isTabKey(*static_cast<QKeyEvent *>(event)) && isOpen()) {
        QWidget *focused = QApplication::focusWidget();
        // The focus slipped out (a click behind, a widget that hid): Tab brings it back.
        if (focused && watched == focused && focused->window() == window() && focused != this && !isAncestorOf(focused)
            && topmostOpenLayer() == this) {
            setFocus(Qt::OtherFocusReason);
            QKeyEvent again(QEvent::KeyPress, static_cast<QKeyEvent *>(event)->key(),
                            static_cast<QKeyEvent *>(event)->modifiers());
            QCoreApplication::sendEvent(this, &again);
            return true;
        }
    }
    if (watched == m_host && event->type() == QEvent::Resize)
        followHost();
    // A page or layer the host puts up later would cover us; keep on top.
    if (watched == m_host && event->type() == QEvent::ChildAdded && isVisible()) {
        auto *added = static_cast<QChildEvent *>(event)->child();
        if (!qobject_cast<LauncherLayer *>(added))
            raise();
    }
    return QDialog::eventFilter(watched, event);
}

void LauncherLayer::paintEvent(QPaintEvent *)
{
    if (m_scrim.alpha() == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), m_scrim);
    if (!m_card || !m_card->isVisible())
        return;
    // A soft shadow under the card.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const int radius = static_cast<LayerCard *>(m_card)->radius;
    for (int ring = 1; ring <= 6; ++ring) {
        painter.setBrush(QColor::fromRgba(theme::layerCardShadow));
        const QRectF around = QRectF(m_card->geometry()).adjusted(-ring, -ring + 3, ring, ring + 3);
        painter.drawRoundedRect(around, radius + ring, radius + ring);
    }
}

void LauncherLayer::mousePressEvent(QMouseEvent *event)
{
    // Presses inside the card that no control took end here too.
    const bool beside = !m_card || !m_card->geometry().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton && beside && m_tapOutsideCloses && m_card) {
        dismiss();
        return;
    }
    event->accept();
}

void LauncherLayer::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        dismiss();
        return;
    }
    event->accept();
}

bool LauncherLayer::focusNextPrevChild(bool next)
{
    // Tab stays inside the layer: the screen below is out of reach while it is up.
    QList<QWidget *> chain;
    for (QWidget *widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain())
        if (isAncestorOf(widget) && widget->isVisibleTo(this) && widget->isEnabled()
            && (widget->focusPolicy() & Qt::TabFocus))
            chain.append(widget);
    if (chain.isEmpty())
        return true;
    const qsizetype at = chain.indexOf(QApplication::focusWidget());
    const qsizetype count = chain.size();
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

namespace layer {

QCoro::Task<int> openAndWait(QDialog *dialog)
{
    const QPointer<QDialog> watched(dialog);
    auto *relay = new LayerClosing;
    QObject::connect(dialog, &QDialog::finished, relay, &LayerClosing::tell);
    QObject::connect(dialog, &QObject::destroyed, relay, [relay] { relay->tell(QDialog::Rejected); });
    auto closed = qCoro(relay, &LayerClosing::closed);
    if (auto *layer = qobject_cast<LauncherLayer *>(dialog)) {
        layer->holdUntilRead();
        layer->present();
    } else {
        dialog->open();
    }
    const int result = co_await closed;
    relay->deleteLater();
    if (watched)
        watched->deleteLater();
    co_return result;
}

QString css(QRgb colour)
{
    const QColor c = QColor::fromRgba(colour);
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb).toUpper();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QLabel *title(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::launcherFont(20, QFont::ExtraBold));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(theme::layerText)));
    return label;
}

QLabel *mutedText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::launcherFont(14));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(theme::layerMutedText)));
    return label;
}

namespace {

QPushButton *layerButton(const QString &text, QWidget *parent, QFont::Weight weight, const QString &style)
{
    auto *button = new QPushButton(text, parent);
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setMinimumHeight(40);
    button->setFont(theme::launcherFont(15, weight));
    button->setStyleSheet(style);
    return button;
}

} // namespace

QPushButton *filledButton(const QString &text, QWidget *parent)
{
    return layerButton(text, parent, QFont::Bold,
                       QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                      " padding: 0 18px; }"
                                      "QPushButton:hover, QPushButton:focus { background: %2; }"
                                      "QPushButton:disabled { background: %3; color: %4; }")
                           .arg(css(theme::layerAccent), css(theme::layerAccentHover), css(theme::layerDisabledFill),
                                css(theme::layerDisabledText)));
}

QPushButton *textButton(const QString &text, QWidget *parent)
{
    return layerButton(text, parent, QFont::DemiBold,
                       QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                      " border-radius: 8px; padding: 0 16px; }"
                                      "QPushButton:hover, QPushButton:focus { background: %2; }")
                           .arg(css(theme::layerText), css(theme::layerDivider)));
}

QString fieldStyle(QRgb accent)
{
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: white; border: 1px solid %1; border-radius: 8px;"
                          " padding: 6px 10px; color: %2; }"
                          "QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %3; }"
                          // By keys the ring round the field is its one focus mark.
                          "QLineEdit[focusRingShown=\"true\"], QPlainTextEdit[focusRingShown=\"true\"]"
                          " { border: 1px solid %1; }"
                          "QLineEdit:disabled, QPlainTextEdit:disabled { background: %4; color: %5; }")
        .arg(css(theme::layerBorder), css(theme::layerText), css(accent), css(theme::layerSurface),
             css(theme::layerMutedText));
}

void styleList(QScrollArea *area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QString name = area->objectName().isEmpty() ? QStringLiteral("launcher_layer_list") : area->objectName();
    area->setObjectName(name);
    area->setStyleSheet(QStringLiteral("QScrollArea#%1 { background: white; border: 1px solid %2; border-radius: 8px; }"
                                       "QScrollArea#%1 > QWidget > QWidget { background: white; }"
                                       "QScrollBar:vertical { width: 8px; margin: 4px 2px; background: transparent; }"
                                       "QScrollBar::handle:vertical { background: %3; border-radius: 2px;"
                                       " min-height: 24px; }"
                                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                                       " { background: transparent; }")
                            .arg(name, css(theme::layerDivider), css(theme::layerBorder)));
}

} // namespace layer

} // namespace velmoro

#include "launcher_layer.moc"

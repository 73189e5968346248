/*
 * Implements an overlay that is a child widget of its host, and a page route built on it.
 * hostFor() picks the host, the constructor leaves the layer hidden, and present() sizes, shows
 * and focuses it. Escape and the mouse's back button both end in dismiss(), which only hides the
 * layer and schedules its deletion; the destructor is what wakes a flow waiting in untilClosed().
 * The link helper at the end is independent of the layers.
 */
#include "ui/pages/wallet_route.h"

#include "core/state/state_error.h"
#include "platform/url_opener.h"
#include "ui/app/root_page.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QVBoxLayout>

#include <chrono>

namespace velmoro {

WalletOverlayLayer::WalletOverlayLayer(QWidget *host)
    : QWidget(host)
    , m_host(host)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setFocusPolicy(Qt::StrongFocus);
    host->installEventFilter(this);
    // Kept hidden explicitly, or a host shown later would show this child along with itself before
    // present().
    hide();
}

WalletOverlayLayer::~WalletOverlayLayer()
{
    if (m_notice)
        emit m_notice->closed();
}

// The walk goes on after a match, so with nested root pages the last one found, the outermost,
// wins. The window itself is tested before the loop stops. `context` must not be null.
QWidget *WalletOverlayLayer::hostFor(QWidget *context)
{
    QWidget *host = nullptr;
    for (QWidget *widget = context; widget; widget = widget->parentWidget()) {
        if (qobject_cast<RootPage *>(widget))
            host = widget;
        if (widget->isWindow())
            break;
    }
    return host ? host : context->window();
}

void WalletOverlayLayer::present()
{
    followHost();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    // The layer itself has just taken the focus and is not in its own chain, so this moves on to
    // the first field. With no field to go to, the focus stays on the layer and Escape still
    // reaches it.
    focusNextPrevChild(true);
}

void WalletOverlayLayer::dismiss()
{
    if (m_dismissed)
        return;
    m_dismissed = true;
    hide();
    deleteLater();
}

QCoro::Task<> WalletOverlayLayer::untilClosed(WalletOverlayLayer *layer)
{
    // The notice lives apart from the layer, so its signal still arrives when
    // the layer is gone with its window.
    auto *notice = new WalletLayerClosedNotice;
    // The layer holds a single notice, so wait at most once per layer. `layer` is not touched
    // after the co_await, because by then it may be gone.
    layer->m_notice = notice;
    auto closed = qCoro(notice, &WalletLayerClosedNotice::closed);
    co_await closed;
    notice->deleteLater();
}

void WalletOverlayLayer::followHost()
{
    if (!m_host)
        return;
    setGeometry(m_host->rect());
    placeContent();
}

bool WalletOverlayLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        followHost();
    // A page or dialog the host puts up later would cover us; keep on top.
    if (watched == m_host && event->type() == QEvent::ChildAdded && isVisible())
        raise();
    return QWidget::eventFilter(watched, event);
}

void WalletOverlayLayer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WalletOverlayLayer::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        dismiss();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// QWidget passes a child's Tab request up to its parent, which is how a press in a nested field
// arrives here. Returning true even for an empty chain stops the search from climbing on to the
// host.
bool WalletOverlayLayer::focusNextPrevChild(bool next)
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
    // Adding count - 1 steps back without going negative: with three fields, back from 0 gives (0
    // + 2) % 3 = 2, and forward from 2 gives 0. Focus outside the chain enters at the first or
    // last field.
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    chain.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// ---- the narrow form's page route -------------------------------------------------------

AdaptiveMobileRoute::AdaptiveMobileRoute(QWidget *host, const std::function<QWidget *(QWidget *parent)> &build)
    : WalletOverlayLayer(host)
{
    setObjectName(QStringLiteral("adaptive_mobile_route"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(0xFFF2F3F7));
    setPalette(colours);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (build) {
        // The page gets the route as its parent and so is freed with it; a builder that returns
        // null leaves the route blank.
        m_page = build(this);
        if (m_page)
            column->addWidget(m_page);
    }
}

AdaptiveMobileRoute *AdaptiveMobileRoute::of(const QWidget *inside)
{
    for (QWidget *widget = const_cast<QWidget *>(inside); widget; widget = widget->parentWidget())
        if (auto *route = qobject_cast<AdaptiveMobileRoute *>(widget))
            return route;
    return nullptr;
}

// Nothing to place by hand: the column layout resizes the page with the layer.
void AdaptiveMobileRoute::placeContent()
{}

// ---- external addresses ---------------------------------------------------------------------

namespace wallet_links {

// `uri` is taken by value so that it is still there after the suspension.
QCoro::Task<> openExternalUri(QUrl uri)
{
    auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await turn;
    const QString text = uri.toString(QUrl::FullyEncoded);
    // The order matters: the opener is not called for an empty or invalid address.
    if (uri.isEmpty() || !uri.isValid() || !platform::urlOpener().openExternal(uri))
        throw StateError(QStringLiteral("Unable to open ") + text);
}

} // namespace wallet_links

} // namespace velmoro

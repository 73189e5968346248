#pragma once
// Layers over the screen that shows a widget: the window's content below its
// own title bar (the outermost root page), or the whole top-level window when
// there is none. A layer follows its host's size, keeps Tab inside itself,
// closes on Escape and the mouse's back button, and tells an awaiting flow
// when it is gone (however it went).

#include <QCoro/QCoroTask>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace velmoro {

class WalletLayerClosedNotice final : public QObject {
    Q_OBJECT
signals:
    void closed();
};

class WalletOverlayLayer : public QWidget {
    Q_OBJECT
public:
    explicit WalletOverlayLayer(QWidget *host);
    ~WalletOverlayLayer() override;

    // Where a layer for `context` goes.
    static QWidget *hostFor(QWidget *context);

    // Shows the layer over its host and gives it the focus.
    void present();
    // Closes the layer (freed on the next turn); further calls do nothing.
    void dismiss();
    bool dismissed() const { return m_dismissed; }

    // Completes once the layer has closed or was destroyed with its host.
    static QCoro::Task<> untilClosed(WalletOverlayLayer *layer);

protected:
    // Lays the layer's content out for the host's size.
    virtual void placeContent() {}
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void followHost();

    QPointer<QWidget> m_host;
    QPointer<WalletLayerClosedNotice> m_notice;
    bool m_dismissed = false;
};

// The full-window page of the narrow form: the page fills it on an opaque background.
class AdaptiveMobileRoute final : public WalletOverlayLayer {
    Q_OBJECT
public:
    AdaptiveMobileRoute(QWidget *host, const std::function<QWidget *(QWidget *parent)> &build);
    QWidget *page() const { return m_page; }
    // The route that shows `inside`, or null.
    static AdaptiveMobileRoute *of(const QWidget *inside);

protected:
    void placeContent() override;

private:
    QPointer<QWidget> m_page;
};

namespace wallet_links {
// Hands the address to the system's browser or mail program after one turn of
// the event loop (so a spinner can show); a refusal or an empty address fails
// with a state error "Unable to open " + the address.
QCoro::Task<> openExternalUri(QUrl uri);
} // namespace wallet_links

} // namespace velmoro

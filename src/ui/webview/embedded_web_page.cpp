// The web view module: QtWebEngine behind the small EmbeddedWebPage interface.
#include "ui/webview/embedded_web_page.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace velmoro {
namespace {

// What the page's handler object calls; forwards to the screen's callback.
class PageBridge : public QObject {
    Q_OBJECT
public:
    std::function<void(const QString &)> onMessage;

public slots:
    void postMessage(const QString &message)
    {
        if (onMessage)
            onMessage(message);
    }
};

// Gives the page window[handler].postMessage(text) through a web channel.
QString bridgeScript(const QString &handler)
{
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (channelScript.open(QIODevice::ReadOnly))
        script = QString::fromUtf8(channelScript.readAll());
    script += QStringLiteral("\n(function(){var name='%1';"
                             "new QWebChannel(qt.webChannelTransport,function(channel){"
                             "window[name]={postMessage:function(m){channel.objects.bridge.postMessage(String(m));}};"
                             "});})();")
                  .arg(handler);
    return script;
}

class WebEnginePage final : public EmbeddedWebPage {
public:
    WebEnginePage(QWidget *parent, const QString &handler)
        : m_view(new QWebEngineView(parent))
    {
        // Handler names are ours and plain identifiers, so they go into the script as they are.
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (identifier.match(handler).hasMatch()) {
            m_channel = new QWebChannel(m_view);
            m_channel->registerObject(QStringLiteral("bridge"), &m_bridge);
            m_view->page()->setWebChannel(m_channel);
            QWebEngineScript script;
            script.setName(QStringLiteral("velmoro-bridge"));
            script.setInjectionPoint(QWebEngineScript::DocumentCreation);
            script.setWorldId(QWebEngineScript::MainWorld);
            script.setSourceCode(bridgeScript(handler));
            m_view->page()->scripts().insert(script);
        }
        QObject::connect(m_view, &QWebEngineView::loadProgress, m_view, [this](int percent) {
            if (m_callbacks.progress)
                m_callbacks.progress(percent);
        });
        QObject::connect(m_view, &QWebEngineView::loadFinished, m_view, [this](bool ok) {
            if (m_callbacks.finished)
                m_callbacks.finished(ok);
        });
    }

    ~WebEnginePage() override { delete m_view.data(); }

    QWidget *widget() override { return m_view; }
    void setCallbacks(Callbacks callbacks) override
    {
        m_callbacks = std::move(callbacks);
        m_bridge.onMessage = m_callbacks.message;
    }
    void load(const QUrl &url) override { m_view->load(url); }
    void reload() override { m_view->reload(); }
    void runScript(const QString &script) override { m_view->page()->runJavaScript(script); }

private:
    QPointer<QWebEngineView> m_view;
    QWebChannel *m_channel = nullptr;
    PageBridge m_bridge;
    Callbacks m_callbacks;
};

} // namespace
} // namespace velmoro

extern "C" __attribute__((visibility("default"))) velmoro::EmbeddedWebPage *
velmoro_create_web_page(QWidget *parent, const char *handlerName)
{
    return new velmoro::WebEnginePage(parent, QString::fromUtf8(handlerName ? handlerName : ""));
}

#include "embedded_web_page.moc"

// The web view module: QtWebEngine behind the small EmbeddedWebPage interface.
#include "ui/webview/embedded_web_page.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace velmoro {
namespace {

// What the page's handler object calls; forwards to the screen's callbacks.
class PageBridge : public QObject {
    Q_OBJECT
public:
    std::function<void(const QString &)> onMessage;
    std::function<void(const QString &)> onCall;

public slots:
    void postMessage(const QString &first, const QString &argumentsJson)
    {
        if (onMessage)
            onMessage(first);
        if (onCall)
            onCall(argumentsJson);
    }
};

// Gives the main frame window[handler].postMessage(...arguments) through a web
// channel. The handler exists from the document's first script on; calls made
// before the channel is up wait in a queue.
QString bridgeScript(const QString &handler)
{
    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (channelScript.open(QIODevice::ReadOnly))
        script = QString::fromUtf8(channelScript.readAll());
    script +=
        QStringLiteral("\n(function(){var name='%1';var bridge=null;var queue=[];"
                       "function text(v){try{return typeof v==='string'?v:String(v);}catch(e){return '';}}"
                       "function json(a){try{return JSON.stringify(a)||'[]';}catch(e){return '[]';}}"
                       "var handler={postMessage:function(){var a=Array.prototype.slice.call(arguments);"
                       "var m=[a.length?text(a[0]):'',json(a)];"
                       "if(bridge){bridge.postMessage(m[0],m[1]);}else{queue.push(m);}}};"
                       "Object.freeze(handler);"
                       "try{Object.defineProperty(window,name,{value:handler,writable:false,configurable:false});}"
                       "catch(e){}"
                       "if(!window.qt||!qt.webChannelTransport){return;}"
                       "new QWebChannel(qt.webChannelTransport,function(channel){bridge=channel.objects.bridge;"
                       "var waiting=queue;queue=[];waiting.forEach(function(m){bridge.postMessage(m[0],m[1]);});});"
                       "})();")
            .arg(handler);
    return script;
}

// One profile for every page of the process: kept on disk (cookies, storage
// and cache survive a restart), never incognito.
QWebEngineProfile *sharedProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QStringLiteral("velmoro"), QCoreApplication::instance());
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        QWebEngineSettings *settings = profile->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
        settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, true);
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setDefaultTextEncoding(QStringLiteral("UTF-8"));
    }
    return profile;
}

// The page's console goes nowhere: its messages carry the document's address,
// and the address of a signed-in page carries the player's access token.
class QuietEnginePage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

class WebEnginePage final : public EmbeddedWebPage {
public:
    WebEnginePage(QWidget *parent, const QString &handler)
        : m_view(new QWebEngineView(parent))
    {
        m_view->setPage(new QuietEnginePage(sharedProfile(), m_view));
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
            // The main frame only: frames inside the page never see the handler.
            script.setRunsOnSubFrames(false);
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
        m_bridge.onCall = m_callbacks.call;
    }
    void load(const QUrl &url) override { m_view->load(url); }
    void reload() override { m_view->reload(); }
    void runScript(const QString &script) override { m_view->page()->runJavaScript(script); }
    QUrl url() const override { return m_view ? m_view->page()->url() : QUrl(); }
    void evaluate(const QString &script, std::function<void(const QVariant &)> done) override
    {
        m_view->page()->runJavaScript(script, [done = std::move(done)](const QVariant &result) {
            if (done)
                done(result);
        });
    }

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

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
    std::function<void(const QString &, const QString &)> onCall;

public slots:
    void postMessage(const QString &first, const QString &argumentsJson, const QString &senderOrigin)
    {
        if (onMessage)
            onMessage(first);
        if (onCall)
            onCall(argumentsJson, senderOrigin);
    }
};

// The DOM event that carries a handler call from the page's world to the bridge's.
constexpr const char *kBridgeCallEvent = "velmoro-bridge-call";

// Gives the top document window[handler].postMessage(...arguments). A call
// becomes a DOM event with the call as JSON text: the event is all that
// crosses from the page's world to the bridge's own.
QString handlerScript(const QString &handler)
{
    return QStringLiteral("(function(){if(window.top!==window){return;}var name='%1',event='%2';"
                          "function text(v){try{return typeof v==='string'?v:String(v);}catch(e){return '';}}"
                          "function json(a){try{return JSON.stringify(a)||'[]';}catch(e){return '[]';}}"
                          "var dispatch=EventTarget.prototype.dispatchEvent,doc=document;"
                          "var handler={postMessage:function(){var a=Array.prototype.slice.call(arguments);"
                          "var detail;try{detail=JSON.stringify([a.length?text(a[0]):'',json(a)]);}catch(e){return;}"
                          "dispatch.call(doc,new CustomEvent(event,{detail:detail}));}};"
                          "Object.freeze(handler);"
                          "try{Object.defineProperty(window,name,{value:handler,writable:false,configurable:false});}"
                          "catch(e){}})();")
        .arg(handler, QLatin1String(kBridgeCallEvent));
}

// Runs in a world of its own, where no script of any page reaches the channel:
// takes the calls of the top document and sends each with that document's
// origin, read here where the page cannot change it. Calls made before the
// channel is up wait in a queue.
QString channelScript()
{
    QFile channelSource(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString script;
    if (channelSource.open(QIODevice::ReadOnly))
        script = QString::fromUtf8(channelSource.readAll());
    script += QStringLiteral("\n(function(){if(window.top!==window){return;}var bridge=null,queue=[];"
                             "function send(m){bridge.postMessage(m[0],m[1],location.origin);}"
                             "document.addEventListener('%1',function(e){if(typeof e.detail!=='string'){return;}"
                             "var m;try{m=JSON.parse(e.detail);}catch(x){return;}"
                             "if(!Array.isArray(m)||typeof m[0]!=='string'||typeof m[1]!=='string'){return;}"
                             "if(bridge){send(m);}else{queue.push(m);}},true);"
                             "if(!window.qt||!qt.webChannelTransport){return;}"
                             "new QWebChannel(qt.webChannelTransport,function(channel){bridge=channel.objects.bridge;"
                             "var waiting=queue;queue=[];waiting.forEach(send);});})();")
                  .arg(QLatin1String(kBridgeCallEvent));
    return script;
}

QWebEngineScript mainFrameScript(const QString &name, QWebEngineScript::ScriptWorldId world, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    // The main frame only: frames inside the page never see the handler.
    script.setRunsOnSubFrames(false);
    script.setSourceCode(source);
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
            // The channel's transport exists in the bridge's world alone.
            m_view->page()->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);
            m_view->page()->scripts().insert(mainFrameScript(QStringLiteral("velmoro-bridge-channel"),
                                                             QWebEngineScript::ApplicationWorld, channelScript()));
            m_view->page()->scripts().insert(mainFrameScript(QStringLiteral("velmoro-bridge-handler"),
                                                             QWebEngineScript::MainWorld, handlerScript(handler)));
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

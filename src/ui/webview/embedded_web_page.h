#pragma once
// The embedded web page as the screens see it. QtWebEngine (and Quick and Qml
// behind it) lives in a module of its own, data/webview.so, loaded the first
// time a page needs it, so start-up never pays for it. This header is shared by
// the module and the UI library: plain virtual calls, no meta-object, so
// neither side needs the other's symbols.

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace velmoro {

class EmbeddedWebPage {
public:
    struct Callbacks {
        std::function<void(int percent)> progress;
        std::function<void(bool ok)> finished;
        // A text the page posted to the named handler given at creation.
        std::function<void(const QString &message)> message;
    };

    virtual ~EmbeddedWebPage() = default;
    // The view, owned by the parent given at creation.
    virtual QWidget *widget() = 0;
    virtual void setCallbacks(Callbacks callbacks) = 0;
    virtual void load(const QUrl &url) = 0;
    virtual void reload() = 0;
    virtual void runScript(const QString &script) = 0;
};

// The one entry of the module.
using CreateEmbeddedWebPage = EmbeddedWebPage *(*)(QWidget *parent, const char *handlerName);
inline constexpr const char *createEmbeddedWebPageSymbol = "velmoro_create_web_page";

} // namespace velmoro

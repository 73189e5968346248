#pragma once
// The embedded web page as the screens see it. QtWebEngine (and Quick and Qml
// behind it) lives in a module of its own, data/webview.so, loaded the first
// time a page needs it, so start-up never pays for it. This header is shared by
// the module and the UI library: plain virtual calls, no meta-object, so
// neither side needs the other's symbols.

#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWidget;

namespace velmoro {

class EmbeddedWebPage {
public:
    struct Callbacks {
        std::function<void(int percent)> progress;
        std::function<void(bool ok)> finished;
        // A text the page posted to the named handler given at creation (its first argument as text).
        std::function<void(const QString &message)> message;
        // The same call with every argument, as the JSON text of a list ("[]" when the page passed none),
        // and the origin of the document that made it (the top document: frames inside have no handler).
        std::function<void(const QString &argumentsJson, const QString &senderOrigin)> call;
    };

    virtual ~EmbeddedWebPage() = default;
    // The view, owned by the parent given at creation.
    virtual QWidget *widget() = 0;
    virtual void setCallbacks(Callbacks callbacks) = 0;
    virtual void load(const QUrl &url) = 0;
    virtual void reload() = 0;
    // Runs a script in the main frame without waiting for it; its errors are dropped.
    virtual void runScript(const QString &script) = 0;
    // The address of the document now in the main frame.
    virtual QUrl url() const = 0;
    // Runs a script in the main frame and hands its result to `done` (an invalid value on error).
    virtual void evaluate(const QString &script, std::function<void(const QVariant &result)> done) = 0;
};

// The one entry of the module.
using CreateEmbeddedWebPage = EmbeddedWebPage *(*)(QWidget *parent, const char *handlerName);
inline constexpr const char *createEmbeddedWebPageSymbol = "velmoro_create_web_page";

} // namespace velmoro

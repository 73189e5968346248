#pragma once
// Loads the web view module on first use. Without the module (or when it does
// not load) screens get no page and show their fallback card.

#include "ui/webview/embedded_web_page.h"

#include <QString>

#include <memory>

class QWidget;

namespace velmoro {

class WebPageLoader {
public:
    // The module beside app.so: data/webview.so next to the runner.
    static QString defaultModulePath();

    explicit WebPageLoader(QString modulePath = defaultModulePath());

    // The process's loader over the default module path (the module is loaded once).
    static WebPageLoader &shared();

    // A new page whose view is a child of parent; empty when the module is missing.
    // handlerName is the object the page's main frame calls as window[handlerName].postMessage(...arguments).
    std::unique_ptr<EmbeddedWebPage> createPage(QWidget *parent, const QString &handlerName = {});
    // Whether pages can be made: loads the module on the first call.
    bool available();
    // Why the last createPage gave nothing (for the start-up log).
    const QString &lastError() const { return m_lastError; }

private:
    void ensureLoaded();

    QString m_modulePath;
    CreateEmbeddedWebPage m_create = nullptr;
    bool m_tried = false;
    QString m_lastError;
};

} // namespace velmoro

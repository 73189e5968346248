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

    // A new page whose view is a child of parent; empty when the module is missing.
    // handlerName is the object the page calls as window[handlerName].postMessage(text).
    std::unique_ptr<EmbeddedWebPage> createPage(QWidget *parent, const QString &handlerName = {});
    // Why the last createPage gave nothing (for the start-up log).
    const QString &lastError() const { return m_lastError; }

private:
    QString m_modulePath;
    CreateEmbeddedWebPage m_create = nullptr;
    bool m_tried = false;
    QString m_lastError;
};

} // namespace velmoro

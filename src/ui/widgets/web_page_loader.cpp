#include "ui/widgets/web_page_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace velmoro {

QString WebPageLoader::defaultModulePath()
{
#if defined(_WIN32)
    const QString name = QStringLiteral("webview.dll");
#else
    const QString name = QStringLiteral("webview.so");
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/") + name);
}

WebPageLoader::WebPageLoader(QString modulePath)
    : m_modulePath(std::move(modulePath))
{}

WebPageLoader &WebPageLoader::shared()
{
    static WebPageLoader loader;
    return loader;
}

void WebPageLoader::ensureLoaded()
{
    if (m_tried)
        return;
    m_tried = true;
    if (!QFileInfo(m_modulePath).isFile()) {
        m_lastError = QStringLiteral("web view module missing");
        return;
    }
    // Never unloaded: pages may live until the process ends.
    auto *library = new QLibrary(m_modulePath);
    m_create = reinterpret_cast<CreateEmbeddedWebPage>(library->resolve(createEmbeddedWebPageSymbol));
    if (!m_create)
        m_lastError = library->errorString();
}

bool WebPageLoader::available()
{
    ensureLoaded();
    return m_create != nullptr;
}

std::unique_ptr<EmbeddedWebPage> WebPageLoader::createPage(QWidget *parent, const QString &handlerName)
{
    ensureLoaded();
    if (!m_create)
        return nullptr;
    return std::unique_ptr<EmbeddedWebPage>(m_create(parent, handlerName.toUtf8().constData()));
}

} // namespace velmoro

#include "ui/widgets/web_page_loader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>

// Exported by Qt GUI (no public header): sets the context that the web view's
// contexts and the window's share with (QOpenGLContext::globalShareContext()).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace velmoro {

namespace {

// What QGuiApplication does at start when Qt::AA_ShareOpenGLContexts is set,
// done only when a web view is first needed: the launcher's own pages draw
// without OpenGL, so the driver is not loaded for them. (Setting the attribute
// now would only add a warning: sharing goes through this context.)
void webPagePrepareSharedContext()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || QOpenGLContext::globalShareContext())
        return;
    // Kept to the end of the process: freeing it with the application would
    // come after the platform it was made on is gone.
    // Set even when no OpenGL is there (it is then invalid), as the
    // application does: the web view takes that as "draw in software".
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
}

} // namespace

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
    webPagePrepareSharedContext();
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

// The launcher starts without Qt::AA_ShareOpenGLContexts (no OpenGL driver
// for its raster pages); the web view loader must put sharing in place before
// the module loads, as the application would have done at start.
#include "ui/widgets/web_page_loader.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWidget>

using namespace velmoro;

class TestWebViewSharing : public QObject {
    Q_OBJECT
private slots:
    void startsWithoutSharedContext()
    {
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
        QVERIFY(!QOpenGLContext::globalShareContext());
    }

    void missingModuleLoadsNoDriver()
    {
        QTemporaryDir dir;
        WebPageLoader loader(dir.filePath(QStringLiteral("webview.so")));
        QVERIFY(!loader.available());
        QVERIFY(!QOpenGLContext::globalShareContext());
    }

    void loadingTheModuleSetsUpSharing()
    {
        WebPageLoader loader(QStringLiteral(VELMORO_WEBVIEW_MODULE));
        QVERIFY2(loader.available(), qPrintable(loader.lastError()));
        QOpenGLContext probe;
        if (!probe.create())
            QSKIP("no OpenGL on this platform: nothing to share");
        QOpenGLContext *shared = QOpenGLContext::globalShareContext();
        QVERIFY(shared);
        QVERIFY(shared->isValid());
        // A context made now shares with it, as with the attribute set at start.
        QOpenGLContext later;
        later.setShareContext(shared);
        QVERIFY(later.create());
        QVERIFY(QOpenGLContext::areSharing(&later, shared));
    }

    void pageLoadsWithoutTheAttributeAtStart()
    {
        WebPageLoader loader(QStringLiteral(VELMORO_WEBVIEW_MODULE));
        QWidget parent;
        parent.resize(400, 300);
        auto page = loader.createPage(&parent);
        QVERIFY2(page, qPrintable(loader.lastError()));
        bool finished = false;
        page->setCallbacks({{}, [&](bool ok) { finished = ok; }, {}});
        parent.show();
        page->load(QUrl(QStringLiteral("data:text/html,<html><body>page</body></html>")));
        QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
    }
};

int main(int argc, char **argv)
{
    // The web view's profile keeps its files in the test's own data folder.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    TestWebViewSharing test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_web_view_sharing.moc"

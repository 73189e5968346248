/*
 * Loads the web view from a separate module at run time and checks both outcomes: a missing module
 * gives no page and a readable error, a present one gives a page that can pass messages from
 * script back to C++. The page works through callbacks, so the test polls with the event loop
 * running.
 */
#include "ui/widgets/web_page_loader.h"

#include <QApplication>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace velmoro;

class TestWebPageLoader : public QObject {
    Q_OBJECT
private slots:
    void missingModuleGivesNoPage()
    {
        QTemporaryDir dir;
        // The temporary folder is new and empty, so the path is valid but no module is there.
        WebPageLoader loader(dir.filePath(QStringLiteral("webview.so")));
        QWidget parent;
        QVERIFY(!loader.createPage(&parent));
        QCOMPARE(loader.lastError(), QStringLiteral("web view module missing"));
    }

    void moduleLoadsAPageThatTalksToItsHandler()
    {
        WebPageLoader loader(QStringLiteral(VELMORO_WEBVIEW_MODULE));
        QWidget parent;
        parent.resize(400, 300);
        auto page = loader.createPage(&parent, QStringLiteral("VelmoroTestHandler"));
        QVERIFY2(page, qPrintable(loader.lastError()));
        QVERIFY(page->widget()->parent() == &parent);
        bool finished = false;
        QStringList messages;
        page->setCallbacks({{}, [&](bool ok) { finished = ok; }, [&](const QString &m) { messages << m; }});
        parent.show();
        page->load(QUrl(QStringLiteral("data:text/html,<html><body>page</body></html>")));
        QTRY_VERIFY_WITH_TIMEOUT(finished, 60000);
        // The handler appears once the channel is up; post until it is there.
        QTRY_VERIFY_WITH_TIMEOUT((page->runScript(QStringLiteral("window.VelmoroTestHandler && "
                                                                 "VelmoroTestHandler.postMessage('hello')")),
                                  !messages.isEmpty()),
                                 30000);
        // The polling may have posted several times before the first message arrived, so only the
        // first is compared, not the count.
        QCOMPARE(messages.first(), QStringLiteral("hello"));
    }
};

int main(int argc, char **argv)
{
    // The web view's profile keeps its files in the test's own data folder.
    QStandardPaths::setTestModeEnabled(true);
    // Qt needs this attribute set before the application object exists, hence a main of its own
    // instead of QTEST_MAIN.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestWebPageLoader test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_web_page_loader.moc"

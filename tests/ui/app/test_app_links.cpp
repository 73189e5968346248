// The command-line link source: the first velmoro link among the arguments.
#include "platform/app_links.h"

#include "await_task.h"

#include <QTest>

using namespace velmoro;

// Gives command lines to CommandLineAppLinks and checks what its initialLink task yields. A data
// row holds the arguments and the expected link; the test makes a new source for the row and waits
// for the task to end.
class AppLinksTest : public QObject {
    Q_OBJECT
private slots:
    void initialLinkFromArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link"); // empty: none
        QTest::newRow("none") << QStringList{"--messenger-window", "--dialog-id=4"} << "";
        QTest::newRow("first velmoro link, trimmed")
            << QStringList{"--messenger-window", " velmoro://friends?invite=a ", "velmoro://join?inviteId=2"}
            << "velmoro://friends?invite=a";
        // The result is compared as a QUrl, which keeps its scheme in lower case, so the expected
        // link is written that way.
        QTest::newRow("scheme in capitals") << QStringList{"VELMORO://join?inviteId=9"} << "velmoro://join?inviteId=9";
        QTest::newRow("web links are not the operating system's links")
            << QStringList{"https://velmoro.net/friends/add?invite=a"} << "";
        QTest::newRow("a velmoro-like word is no link") << QStringList{"velmoro", "velmorox://a"} << "";
    }
    void initialLinkFromArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, link);
        platform::CommandLineAppLinks links(arguments);
        const std::optional<QUrl> initial = velmoro::testing::awaitTask(links.initialLink());
        // Checked before the value, so that a row without a link passes only on no result at all.
        QCOMPARE(initial.has_value(), !link.isEmpty());
        if (initial)
            QCOMPARE(*initial, QUrl(link));
    }
};

QTEST_GUILESS_MAIN(AppLinksTest)
#include "test_app_links.moc"

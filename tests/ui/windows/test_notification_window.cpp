// The toast: plain text with elision, click opens the messenger, closing after its time.
#include "platform/fakes/fake_self_launcher.h"
#include "ui/widgets/elided_text.h"
#include "ui/windows/notification_window.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace velmoro;
using namespace std::chrono_literals;
using velmoro::testing::FakeSelfLauncher;

// Each test builds a toast over a fake launcher, which records the arguments of a start instead of
// running a process. The third constructor argument is the dialog to open, with 0 for none, and
// the optional last one is the time until the toast closes by itself.
class NotificationWindowTest : public QObject {
    Q_OBJECT
private slots:
    void textsFromOtherPlayersStayPlain()
    {
        FakeSelfLauncher launcher;
        const QString title = QStringLiteral("<b>Ann</b> <img src=x>");
        NotificationWindow toast(title, QStringLiteral("<i>hi</i> &amp;"), 0, launcher);
        toast.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toast));
        auto *titleText = toast.findChild<ElidedText *>("notification_title");
        auto *bodyText = toast.findChild<ElidedText *>("notification_body");
        QVERIFY(titleText && bodyText);
        // The visible line equals the source string, tags and entity included; had it been read as
        // rich text, the tags would be gone and &amp; would show as a plain ampersand.
        QCOMPARE(titleText->visibleLines(), QStringList{title});
        QCOMPARE(bodyText->visibleLines(), QStringList{"<i>hi</i> &amp;"});
        QVERIFY(toast.findChildren<QLabel *>().isEmpty()); // nothing that could read markup
    }

    void longTextsAreCut()
    {
        FakeSelfLauncher launcher;
        const QString words = QStringLiteral("word ").repeated(80);
        // The title is 400 characters for one line and the body has a line break of its own, which
        // is shown as a space so that it does not use up one of the two lines.
        NotificationWindow toast(words, "line one\nline two " + words, 0, launcher);
        toast.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toast));
        const QStringList title = toast.findChild<ElidedText *>("notification_title")->visibleLines();
        const QStringList body = toast.findChild<ElidedText *>("notification_body")->visibleLines();
        QCOMPARE(title.size(), 1);
        QVERIFY(title.first().endsWith(QChar(0x2026)));
        QCOMPARE(body.size(), 2);
        QVERIFY(body.first().startsWith("line one line two"));
        QVERIFY(body.last().endsWith(QChar(0x2026)));
        // The toast keeps its size however long the texts are.
        QCOMPARE(toast.size(), QSize(368, 112));
    }

    // One message of several MiB: the toast lays out only what its two lines can show.
    void aHugeBodyShowsAtOnce()
    {
        FakeSelfLauncher launcher;
        QElapsedTimer took;
        // Started before the toast is built, so the limit covers construction, showing and the
        // painting that grab forces.
        took.start();
        NotificationWindow toast("Ann", QStringLiteral("lanterns\nand ropes ").repeated(440000), 0, launcher);
        toast.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toast));
        QVERIFY(!toast.grab().isNull());
        const QStringList body = toast.findChild<ElidedText *>("notification_body")->visibleLines();
        QCOMPARE(body.size(), 2);
        QVERIFY(body.first().startsWith("lanterns and ropes"));
        QVERIFY(body.last().endsWith(QChar(0x2026)));
        // The repeated piece is 19 characters long, counting the line break and the last space, so
        // the toast still holds all 8,360,000; only the display is cut.
        QCOMPARE(toast.body().size(), 440000 * 19);
        // Laying out the whole text took several seconds; a frame or two is all it needs.
        QVERIFY2(took.elapsed() < 3000, qPrintable(QString::number(took.elapsed())));
    }

    // Only a positive id adds the dialog argument; 0 and -4 both open the messenger with no dialog
    // chosen.
    void clickOpensMessenger_data()
    {
        QTest::addColumn<qint64>("dialogId");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no dialog") << qint64(0) << QStringList{"--messenger-window"};
        QTest::newRow("negative dialog") << qint64(-4) << QStringList{"--messenger-window"};
        QTest::newRow("dialog 42") << qint64(42) << QStringList{"--messenger-window", "--dialog-id=42"};
    }
    void clickOpensMessenger()
    {
        QFETCH(qint64, dialogId);
        QFETCH(QStringList, arguments);
        FakeSelfLauncher launcher;
        NotificationWindow toast("T", "B", dialogId, launcher);
        toast.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toast));
        // Checked before the click as well, so that the stopped timer afterwards is known to be
        // the click's doing.
        QVERIFY(toast.closeTimerActive());
        QTest::mouseClick(&toast, Qt::LeftButton, {}, QPoint(200, 50));
        QCOMPARE(launcher.starts, QList<QStringList>{arguments});
        QVERIFY(!toast.closeTimerActive());
        QVERIFY(!toast.isVisible());
    }

    void failedStartStillCloses()
    {
        FakeSelfLauncher launcher;
        launcher.fail = true;
        NotificationWindow toast("T", "B", 3, launcher);
        toast.show();
        // Called directly rather than through a click, because Qt does not support exceptions
        // passing through its event handling. The error reaches the caller, yet the toast is
        // already hidden and its timer stopped.
        QVERIFY_THROWS_EXCEPTION(ProcessStartException, toast.openMessenger());
        QVERIFY(!toast.isVisible());
        QVERIFY(!toast.closeTimerActive());
    }

    void closesByItself()
    {
        FakeSelfLauncher launcher;
        NotificationWindow toast("T", "B", 0, launcher, 100ms);
        QSignalSpy closed(&toast, &NotificationWindow::closed);
        toast.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toast));
        QTRY_VERIFY_WITH_TIMEOUT(!toast.isVisible(), 3000);
        // Closing by time is announced exactly once, and it starts no messenger.
        QCOMPARE(closed.size(), 1);
        QVERIFY(launcher.starts.isEmpty());
        // The usual time is compared as a constant; the test itself runs with 100 ms to avoid an
        // eight second wait.
        QCOMPARE(NotificationWindow::defaultCloseAfter, 8000ms);
    }
};

QTEST_MAIN(NotificationWindowTest)
#include "test_notification_window.moc"

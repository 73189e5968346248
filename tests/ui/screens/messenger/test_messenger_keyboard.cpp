// The messenger by keyboard alone, with real key events: the dialog list's
// marked row moves with Up and Down and opens with Enter or Space; a message
// of the chat, reached by Tab and marked with Up and Down, opens its action
// sheet with the menu key or Shift+F10, whose Reply then answers it; Enter
// on an empty composer leaves a scrolled-up reader where they are.
#include "keyboard_walk.h"
#include "messenger_screen.h"
#include "wheel_events.h"

#include "ui/screens/messenger/messenger_action_sheet.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// Whether the ring's blue stands at the left edge of `rect`, inside `list`'s viewport.
bool ringAt(QListView *list, const QRect &rect)
{
    const QImage shot = list->viewport()->grab().toImage();
    const QPoint at = QPoint(rect.left() + 4, rect.center().y()) * shot.devicePixelRatio();
    return shot.pixelColor(at) == QColor::fromRgba(theme::brandBlue);
}

bool showOnScreen(MessengerScreen &s)
{
    s.show();
    theme::applyLauncherTheme(s.page.get());
    s.page->activateWindow();
    return QTest::qWaitForWindowActive(s.page.get());
}

} // namespace

class MessengerKeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("LC_ALL", "en_US.UTF-8"); }

    void theDialogListWorksByKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void theDialogListWorksByKeyboard()
    {
        QFETCH(int, key);
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(1, "Ann", msAgo(1000), 0), chatDialog(2, "Bob", msAgo(2000), 0),
                                 chatDialog(3, "Cid", msAgo(3000), 0)});
        QVERIFY(showOnScreen(s));
        QTRY_COMPARE(s.dialogModel().rowCount(), 3);
        QListView *list = s.page->dialogsPanel()->list();
        QVERIFY(tabTo(list, s.page.get()));
        QTRY_VERIFY(theme::focusRingShown(list));
        // The ring marks the row, not the whole list.
        QVERIFY(!list->findChild<QWidget *>("focus_ring"));
        const auto rowRect = [&](int row) { return list->visualRect(s.dialogModel().index(row)); };
        QCOMPARE(list->currentIndex().row(), 0);
        QTRY_VERIFY(ringAt(list, rowRect(0)));

        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 2);
        QTRY_VERIFY(ringAt(list, rowRect(2)));
        QVERIFY(!ringAt(list, rowRect(0)));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 1);
        QCOMPARE(s.messenger().activeDialogId(), qint64(0));

        QTest::keyClick(list, Qt::Key(key));
        QTRY_COMPARE(s.messenger().activeDialogId(), qint64(2));
        // The focus stays on the list, so the next row is a key away.
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key(key));
        QTRY_COMPARE(s.messenger().activeDialogId(), qint64(3));
    }

    void aMessageOpensItsActionsByKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("menu key") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void aMessageOpensItsActionsByKeyboard()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        s.messages = Json::array(
            {chatMessage("m1", 4, msAgo(50000), "hello there"), chatMessage("m2", 4, msAgo(40000), "and again")});
        QVERIFY(showOnScreen(s));
        QVERIFY(s.openChat(4, 2));
        MessengerChatPanel *chat = s.page->chatPanel();
        QListView *list = chat->list();
        QVERIFY(tabTo(list, s.page.get(), 30));
        QTRY_VERIFY(theme::focusRingShown(list));
        // The newest message is marked first; Up marks the one before.
        QCOMPARE(list->currentIndex().row(), 1);
        auto *delegate = qobject_cast<MessengerMessageDelegate *>(list->itemDelegate());
        const auto bubble = [&](int row) {
            const QModelIndex index = s.messageModel().index(row);
            return delegate->bubbleRect(index, list->visualRect(index)).adjusted(-6, 0, 0, 0);
        };
        QTRY_VERIFY(ringAt(list, bubble(1)));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(list->currentIndex().row(), 0);
        QTRY_VERIFY(ringAt(list, bubble(0)));

        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        MessengerActionSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = s.page->findChild<MessengerActionSheet *>("messenger_message_actions")));
        // The sheet's first entry is Reply, and it has the focus.
        auto *reply = sheet->findChild<QPushButton *>("messenger_message_action_reply");
        QVERIFY(reply);
        QTRY_VERIFY(reply->hasFocus());
        QTest::keyClick(reply, Qt::Key_Return);
        QTRY_VERIFY(chat->replyTo().has_value());
        QCOMPARE(chat->replyTo()->id(), QString("m1"));
    }
    // Enter on an empty or blank composer, or on a text too long to send,
    // sends nothing, so it leaves a scrolled-up reader where they are: in a chat past its bound that would
    // otherwise fetch the newest page in place of the rows being read. A text
    // that is sent takes the reader to the newest messages.
    void enterWithNothingToSendKeepsTheReadersRow()
    {
        MessengerScreen s;
        const int held = int(MessengerControllerOptions{}.maxOpenChatMessages);
        s.longChat(held);
        s.acceptSends();
        QVERIFY(s.scrollUpLongChat(held));
        QListView *list = s.page->chatPanel()->list();
        QScrollBar *bar = list->verticalScrollBar();
        for (int i = 0; i < 20; ++i) {
            s.messages.push_back(chatMessage(QString("n%1").arg(i), 4, msAgo(0), "new one"));
            s.applyMessageFrame("message/notify", s.messages.back());
        }
        QTRY_VERIFY(s.messenger().newerMessagesToLoad());
        const QPoint middle = list->viewport()->rect().center();
        const QString readingId = s.messageModel().messageAt(list->indexAt(middle).row())->id();
        const int reading = bar->value();
        auto *follow = s.page->chatPanel()->findChild<QVariantAnimation *>();
        QVERIFY(follow);

        MessengerComposerInput *input = s.input();
        QVERIFY(input && input->isVisible());
        input->setFocus();
        for (const char *typed : {"", "   "}) {
            QTest::keyClicks(input, typed);
            QTest::keyClick(input, Qt::Key_Return);
            QCoreApplication::processEvents();
            QCOMPARE(input->toPlainText(), QString());
            QVERIFY2(!s.messenger().openChatFollowsNewest(), typed);
            QVERIFY2(follow->state() != QAbstractAnimation::Running, typed);
            QVERIFY2(s.messenger().newerMessagesToLoad(), typed);
            QCOMPARE(bar->value(), reading);
            QCOMPARE(s.messageModel().messageAt(list->indexAt(middle).row())->id(), readingId);
        }
        // Nor does one the field takes (300 characters) that has more than 500 UTF-16 units.
        input->insertPlainText(QString::fromUtf8("\xF0\x9F\x98\x80").repeated(300));
        QCOMPARE(input->toPlainText().size(), 600);
        QTest::keyClick(input, Qt::Key_Return);
        QCoreApplication::processEvents();
        QVERIFY(!s.messenger().openChatFollowsNewest());
        QCOMPARE(bar->value(), reading);
        QVERIFY(s.f.backend.requestsTo("/message/send").isEmpty());

        QTest::keyClicks(input, "hi");
        QTest::keyClick(input, Qt::Key_Return);
        QVERIFY(s.messenger().openChatFollowsNewest());
        QTRY_COMPARE(s.f.backend.requestsTo("/message/send").size(), 1);
        QTRY_VERIFY(!s.messenger().newerMessagesToLoad());
        QTRY_VERIFY(bar->value() == bar->maximum());
        const auto shown = [&](const QString &id) {
            for (int row = 0; row < s.messageModel().rowCount(); ++row)
                if (s.messageModel().messageAt(row)->id() == id)
                    return true;
            return false;
        };
        QTRY_VERIFY(shown("n19") && shown("s1"));
        // Followed at its bound, the chat lets its oldest row go for a new one and shows it.
        QTRY_VERIFY(!s.messenger().sending());
        const int rows = s.messageModel().rowCount();
        for (int i = 0; i < 3; ++i)
            s.applyMessageFrame("message/notify", chatMessage(QString("t%1").arg(i), 4, msAgo(0), "and one more"));
        QTRY_VERIFY(shown("t2") && bar->value() == bar->maximum());
        QCOMPARE(s.messageModel().rowCount(), rows);
    }
    // By keys, the dialog search and the message field show the ring round
    // them from outside, clear of the glass and of the typed text.
    void textFieldsShowTheRingOutside()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(1, "Ann", msAgo(1000), 0)});
        QVERIFY(showOnScreen(s));
        QTRY_COMPARE(s.dialogModel().rowCount(), 1);
        QListView *list = s.page->dialogsPanel()->list();
        QVERIFY(tabTo(list, s.page.get()));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(s.messenger().activeDialogId(), qint64(1));
        for (const char *key : {"messenger_dialog_search", "messenger_message_input"}) {
            QWidget *field = nullptr;
            QTRY_VERIFY2((field = s.page->findChild<QWidget *>(key)) && field->isVisible() && field->isEnabled(), key);
            QVERIFY2(tabTo(field, s.page.get(), 40), key);
            QTRY_VERIFY2(theme::focusRingShown(field), key);
            QVERIFY2(ringGoesRound(focusRingRect(s.page.get()), field), key);
        }
    }
};

QTEST_MAIN(MessengerKeyboardTest)
#include "test_messenger_keyboard.moc"

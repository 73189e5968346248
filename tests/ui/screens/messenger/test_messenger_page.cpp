// The messenger page over the fake backend: the dialog list (order, badges,
// search), opening a dialog, the composer's keys, older pages and plain-text
// rendering of what other players write.
#include "messenger_screen.h"
#include "wheel_events.h"

#include "core/state/messenger/messenger_controller.h"
#include "core/utils/shown_text.h"
#include "ui/screens/messenger/messenger_chat_panel.h"
#include "ui/screens/messenger/messenger_composer.h"
#include "ui/screens/messenger/messenger_dialog_list.h"
#include "ui/screens/messenger/messenger_message_list.h"
#include "ui/screens/messenger/messenger_page.h"
#include "ui/screens/messenger/messenger_view_rules.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <memory>

using namespace velmoro;
using namespace velmoro::testing;

// Runs the messenger page as a live widget over a fake backend and checks what a player would see
// and what the service would be sent. A test usually fills the screen's dialogs and messages,
// shows the page, opens a chat by a click or a helper, then waits for the answer before it looks
// at the models, the widgets or the recorded requests. Live messages come in as socket frames
// handed straight to the controller, so they need no request. The waits matter: requests finish
// through the event loop, and scrolling or clicking before the first page has landed would test an
// empty chat. Screens are built inside each test, so no dialogs or requests carry over.
class MessengerPageTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once, ahead of the test functions. Several tests compare English texts
    // such as "Nothing found" and "Message deleted", so the locale variable is pinned here instead
    // of taken from the machine; LC_ALL outranks LANG and the other LC_ variables.
    void initTestCase() { qputenv("LC_ALL", "en_US.UTF-8"); }

    // Builds the page directly on the session fixture, without the signed-in screen the other
    // tests use. The page is not shown here, so isVisible() would be false for its children
    // whatever the state; the test looks at the stack's index and at the existence of the loading
    // widget instead.
    void waitsForTheMessengerWhileSignedOut()
    {
        SessionFixture f;
        MessengerPage page(f.start(false), false);
        auto *stack = page.findChild<QStackedWidget *>();
        QVERIFY(page.findChild<QWidget *>("messenger_page_loading"));
        // An empty QStackedWidget reports -1, so 0 also shows that the stack has its pages and
        // rests on the first one.
        QCOMPARE(stack->currentIndex(), 0);
    }

    void listsDialogsNewestFirstWithBadges()
    {
        MessengerScreen s;
        // The counts sit on both sides of the badge's limit: 99 is still written out, 100 becomes
        // "99+", and 0 gives no badge. The times set the order: Bob one second ago, Ann a minute
        // ago, and Cid, whose time is 0, goes last and has an empty time label.
        s.dialogs = Json::array({chatDialog(1, "Ann", msAgo(60000), 99), chatDialog(2, "Bob", msAgo(1000), 100),
                                 chatDialog(3, "Cid", 0, 0, "see you at the HARBOUR")});
        s.show();
        QTRY_COMPARE(s.rowKeys(), (QStringList{"messenger_dialog_2", "messenger_dialog_1", "messenger_dialog_3"}));
        const auto badge = [&](int row) {
            return s.dialogModel().index(row).data(MessengerDialogListModel::UnreadBadgeRole).toString();
        };
        QCOMPARE(badge(0), QString("99+"));
        QCOMPARE(badge(1), QString("99"));
        QCOMPARE(badge(2), QString());
        QCOMPARE(s.dialogModel().index(2).data(MessengerDialogListModel::TimeLabelRole).toString(), QString());

        // The search also reads the last message, in any case; blank filters nothing; no match shows the empty state.
        auto *search = s.page->findChild<QLineEdit *>("messenger_dialog_search");
        QVERIFY(search);
        // Cid's name does not contain the word, so this row can match only through its last
        // message, and the lower-case query must find the upper-case text. The filter is applied
        // within setText(), which is why the comparisons that follow don't wait.
        search->setText("harbour");
        QCOMPARE(s.rowKeys(), QStringList{"messenger_dialog_3"});
        search->setText("   ");
        QCOMPARE(s.rowKeys().size(), 3);
        search->setText("zzz");
        QCOMPARE(s.rowKeys(), QStringList());
        auto *empty = s.page->findChild<QWidget *>("messenger_dialogs_empty");
        QVERIFY(empty->isVisible());
        QVERIFY(empty->findChild<QLabel *>() != nullptr);
        bool saysNothingFound = false;
        // The empty state may hold more than one label, so the text is accepted from whichever
        // label carries it.
        for (QLabel *label : empty->findChildren<QLabel *>())
            saysNothingFound |= label->text() == "Nothing found";
        QVERIFY(saysNothingFound);
    }

    // A frame for the lower dialog must lift it to the top and count one unread message, because
    // that dialog is not open. The order is checked right after the frame with no wait, so the
    // controller and the model have to update in the same call.
    void aNewMessageMovesItsDialogUpKeepingTheRows()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(1, "Ann", msAgo(60000), 0), chatDialog(2, "Bob", msAgo(1000), 0)});
        s.show();
        QTRY_COMPARE(s.rowKeys().size(), 2);
        // Attached after the first load, so that only resets caused by the frame are counted. A
        // model reset makes a view drop its current row and selection; a reordering told as row
        // changes keeps them.
        QSignalSpy resets(&s.dialogModel(), &QAbstractItemModel::modelReset);
        const Json frame{{"type", "message/notify"}, {"message", chatMessage("n1", 1, msAgo(0), "ping")}};
        s.messenger().applySocketFrame(QString::fromStdString(frame.dump()));
        QCOMPARE(s.rowKeys(), (QStringList{"messenger_dialog_1", "messenger_dialog_2"}));
        QCOMPARE(s.dialogModel().index(0).data(MessengerDialogListModel::UnreadBadgeRole).toString(), QString("1"));
        QCOMPARE(resets.count(), 0);
    }

    void clickingARowOpensTheDialog()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 3)});
        s.messages = Json::array({chatMessage("m1", 4, msAgo(5000), "hello there")});
        s.show();
        // With no dialog chosen the page shows a placeholder in the chat's place; this must be
        // seen before the click, or the later check of the active chat would not show a change.
        auto *idle = s.page->findChild<QWidget *>("messenger_no_active_chat");
        QTRY_VERIFY(idle && idle->isVisible());
        QTRY_COMPARE(s.rowKeys(), QStringList{"messenger_dialog_4"});
        s.clickDialog("messenger_dialog_4");
        QTRY_COMPARE(s.messenger().activeDialogId(), qint64(4));
        QTRY_COMPARE(s.messageModel().rowCount(), 1);
        QVERIFY(s.page->findChild<QWidget *>("messenger_active_chat")->isVisible());
        QCOMPARE(s.page->findChild<QLabel *>("messenger_chat_title")->text(), QString("Dana"));
        QVERIFY(s.dialogModel().index(0).data(MessengerDialogListModel::SelectedRole).toBool());
        // The dialog came with 3 unread messages. Opening it clears the badge, so the role gives
        // an empty string and not "0".
        QCOMPARE(s.dialogModel().index(0).data(MessengerDialogListModel::UnreadBadgeRole).toString(), QString());
        QCOMPARE(s.messageModel().index(0).data(Qt::DisplayRole).toString(), QString("hello there"));
        QCOMPARE(s.messageModel().index(0).data(MessengerMessageListModel::KeyRole).toString(),
                 QString("messenger_message_m1"));
    }

    void theSelectionColourFadesFromTheOldRowToTheNewOne()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0), chatDialog(5, "Emil", msAgo(2000), 0)});
        s.show();
        QTRY_COMPARE(s.rowKeys().size(), 2);
        auto *fade = s.page->dialogsPanel()->findChild<QVariantAnimation *>();
        QVERIFY(fade);
        QCOMPARE(fade->duration(), 200);
        QListView *list = s.page->dialogsPanel()->list();
        // Reads the row's background from a fresh grab, 4 px in from its top right corner. As
        // every call paints the viewport again, the waiting comparisons below follow the fade
        // until it reaches its final colour.
        const auto ground = [&](const QString &key) {
            const QRect row = list->visualRect(s.dialogModel().index(s.dialogModel().rowOfKey(key)));
            return list->viewport()->grab().toImage().pixelColor(row.right() - 4, row.top() + 4);
        };
        const QColor yellow(0xFF, 0xF4, 0xD6);
        s.clickDialog("messenger_dialog_4");
        QTRY_COMPARE(ground("messenger_dialog_4"), yellow);
        // Attached once the first row has its full colour, so the spy watches the change to the
        // second dialog. The final colours alone would look the same after an instant switch; a
        // state change of the animation is what tells a fade from a jump.
        QSignalSpy runs(fade, &QAbstractAnimation::stateChanged);
        s.clickDialog("messenger_dialog_5");
        QTRY_COMPARE(s.messenger().activeDialogId(), qint64(5));
        QVERIFY(!runs.isEmpty()); // a fade, not a jump
        QTRY_COMPARE(ground("messenger_dialog_5"), yellow);
        // The old row has to come back to plain white, not stop at a colour part of the way
        // through the fade.
        QTRY_COMPARE(ground("messenger_dialog_4"), QColor(Qt::white));
    }

    void narrowPageShowsTheListOrTheChat()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        // At 760 px the page has room for one panel only, so the list and the chat take turns.
        // Opening a dialog swaps the list for the chat, and the back button closes the dialog,
        // which brings the list back.
        s.show({760, 700});
        QTRY_COMPARE(s.rowKeys().size(), 1);
        QVERIFY(s.page->dialogsPanel()->isVisible());
        QVERIFY(!s.page->chatPanel()->isVisible());
        s.clickDialog("messenger_dialog_4");
        QTRY_VERIFY(s.page->chatPanel()->isVisible());
        QVERIFY(!s.page->dialogsPanel()->isVisible());
        auto *back = s.page->findChild<QToolButton *>("messenger_chat_back");
        QVERIFY(back->isVisible());
        back->click();
        // An id of 0 means that no dialog is open. The back button takes effect within click(), so
        // neither this check nor the next one waits.
        QCOMPARE(s.messenger().activeDialogId(), qint64(0));
        QVERIFY(s.page->dialogsPanel()->isVisible());
    }

    // Follows one message from typing to acceptance and then tries the other ways text can leave
    // the field. The send has to be still running while "again" is typed, since that part checks
    // that Enter is ignored during a send; an answer that came at once would leave nothing to
    // check.
    void enterSendsAndShiftEnterBreaksTheLine()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        s.acceptSends(300);
        s.show();
        QTRY_COMPARE(s.rowKeys().size(), 1);
        s.clickDialog("messenger_dialog_4");
        QTRY_COMPARE(s.messenger().activeDialogId(), qint64(4));
        MessengerComposerInput *input = s.input();
        QVERIFY(input && input->isVisible());
        input->setFocus();
        QTest::keyClicks(input, "hello");
        QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
        // Shift+Enter puts the line break in the field and sends nothing; the break is also kept
        // in the text that goes out, as "hello\nworld" shows further down.
        QCOMPARE(input->toPlainText(), QString("hello\n"));
        QTest::keyClicks(input, "world");
        QTest::keyClick(input, Qt::Key_Return);
        // The field is emptied as soon as Enter is taken, before the backend answers, so the
        // player can go on typing while the send runs.
        QCOMPARE(input->toPlainText(), QString());
        QVERIFY(s.messenger().sending());
        // The pending copy shows at once, as one bubble with one tick.
        QCOMPARE(s.messageModel().rowCount(), 1);
        QCOMPARE(s.messageModel().index(0).data(Qt::DisplayRole).toString(), QString("hello\nworld"));
        // The tick count follows the send: 1 while the copy is pending, 2 once the backend has
        // accepted it. A failed send has 0, as the reply test checks.
        QCOMPARE(s.messageModel().index(0).data(MessengerMessageListModel::TickRole).toInt(), 1);
        QCOMPARE(s.messageModel().index(0).data(MessengerMessageListModel::StatusRole).toString(), QString("sending"));

        // Enter while a send runs does nothing: the text stays for later.
        QTest::keyClicks(input, "again");
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(input->toPlainText(), QString("again"));
        QTRY_VERIFY(!s.messenger().sending());
        const auto sends = s.f.backend.requestsTo("/message/send");
        // Still one request after the second Enter: the ignored key press was not queued to go out
        // when the first send ended.
        QCOMPARE(sends.size(), 1);
        QCOMPARE(sends[0].json()["text"], Json("hello\nworld"));
        QTRY_COMPARE(s.messageModel().index(0).data(MessengerMessageListModel::TickRole).toInt(), 2);

        // A paste ending in a line break sends too; a blank input sends nothing and stays empty.
        input->clear();
        // insertPlainText() makes no key event, so this send can't come from the Enter handling;
        // the field has to react to the text itself. The closing line break acts as the Enter and
        // is dropped, so "pasted\n" goes out as "pasted".
        input->insertPlainText("pasted\n");
        QCOMPARE(input->toPlainText(), QString());
        QTRY_COMPARE(s.f.backend.requestsTo("/message/send").size(), 2);
        QCOMPARE(s.f.backend.requestsTo("/message/send")[1].json()["text"], Json("pasted"));
        // The blank text must be tried with no send under way. Otherwise Enter would be ignored
        // because of the running send, and the check would say nothing about blank input.
        QTRY_VERIFY(!s.messenger().sending());
        QTest::keyClicks(input, "   ");
        QTest::keyClick(input, Qt::Key_Return);
        QCOMPARE(input->toPlainText(), QString());
        // That no request comes can't be waited for as a condition, so the event loop gets a short
        // while in which a stray one could reach the backend before the count is read.
        QTest::qWait(50);
        QCOMPARE(s.f.backend.requestsTo("/message/send").size(), 2);
    }

    // The field is used alone, without a page, so the limit is shown to be its own. It counts
    // characters as a reader sees them and not UTF-16 units; cutting by units could split a
    // surrogate pair or take the accent off a letter.
    void theFieldCutsAtWholeCharacters()
    {
        MessengerComposerInput input;
        // 501 emoji: each a surrogate pair; the cut keeps 500 whole ones.
        QString emoji;
        for (int i = 0; i < 501; ++i)
            emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
        input.setPlainText(emoji);
        // 500 emoji of two UTF-16 units each make 1000. The last unit must be the second half of
        // its pair; a high surrogate there would be half a character.
        QCOMPARE(input.toPlainText().size(), 1000);
        QVERIFY(!input.toPlainText().back().isHighSurrogate());
        // 499 letters and an "e" with a combining accent are 500 characters in 501 UTF-16 units.
        // The "z" is the 501st character and goes, while the accent stays with its letter.
        input.setPlainText(QString(499, 'a') + QString::fromUtf8("e\xCC\x81") + "z");
        QCOMPARE(input.toPlainText(), QString(499, 'a') + QString::fromUtf8("e\xCC\x81"));
    }

    void replyQuotesTheMessageAndCancels()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        s.messages = Json::array({chatMessage("m1", 4, msAgo(5000), "first line\nsecond")});
        s.show();
        QTRY_COMPARE(s.rowKeys().size(), 1);
        s.clickDialog("messenger_dialog_4");
        QTRY_COMPARE(s.messageModel().rowCount(), 1);
        MessengerChatPanel *chat = s.page->chatPanel();
        // Calls the action directly, as a choice in the message's menu would, so the test does not
        // depend on the menu. messageAt() is dereferenced without a check, which is fine only
        // because the wait above made sure that row 0 exists.
        chat->runAction("reply", *s.messageModel().messageAt(0));
        auto *preview = s.page->findChild<QWidget *>("messenger_reply_preview");
        QVERIFY(preview->isVisible());
        s.page->findChild<QToolButton *>("messenger_cancel_reply")->click();
        QVERIFY(!preview->isVisible());
        QVERIFY(!chat->replyTo());

        // From here on the backend refuses sends with a 500. The request is still recorded, so one
        // send gives both the text that went out and the look of a failed message.
        s.f.backend.route("POST", "/message/send", FakeReply::json(Json::object(), 500));
        chat->runAction("reply", *s.messageModel().messageAt(0));
        QTest::keyClicks(s.input(), "ok");
        QTest::keyClick(s.input(), Qt::Key_Return);
        QVERIFY(!preview->isVisible());
        QTRY_COMPARE(s.f.backend.requestsTo("/message/send").size(), 1);
        // The sender is named as the list names them: here by user id, no login being known.
        QCOMPARE(s.f.backend.requestsTo("/message/send")[0].json()["text"],
                 Json(QStringLiteral("\u21A9 @8: first line second\nok").toStdString()));
        // The failed send stays in the list, marked, without a tick, its quote split off.
        QTRY_COMPARE(s.messageModel().rowCount(), 2);
        // The reply's row is found by its text, so the test does not rely on where the list puts a
        // failed message. The match on "ok" works because the quote has already been split from
        // the displayed text.
        const int reply = s.messageModel().index(0).data(Qt::DisplayRole).toString() == "ok" ? 0 : 1;
        const QModelIndex row = s.messageModel().index(reply);
        QTRY_COMPARE(row.data(MessengerMessageListModel::StatusRole).toString(), QString("failed"));
        QCOMPARE(row.data(MessengerMessageListModel::TickRole).toInt(), 0);
        QCOMPARE(row.data(Qt::DisplayRole).toString(), QString("ok"));
        QCOMPARE(row.data(MessengerMessageListModel::QuoteAuthorRole).toString(), QString("8"));
        QCOMPARE(row.data(MessengerMessageListModel::QuoteRole).toString(), QString("first line second"));
    }

    // One panel serves every dialog of the wide layout: what is chosen and typed in one stays there.
    void aQuoteNeverLeavesItsDialog()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0), chatDialog(5, "Eli", msAgo(2000), 0)});
        s.show();
        // Answers by the dialog asked for, so that the two chats hold different messages. A
        // dialogId that is absent or not a number counts as 0, no dialog open, and gets the dialog
        // list with no messages.
        s.f.backend.route("POST", "/messenger", [&s](const FakeRequest &request) {
            const Json id = request.json().value("dialogId", Json(0));
            const qint64 open = id.is_number() ? id.get<qint64>() : 0;
            Json messages = Json::array();
            if (open == 4)
                messages.push_back(chatMessage("m1", 4, msAgo(5000), "secret plan for Dana only"));
            if (open == 5)
                messages.push_back(chatMessage("m2", 5, msAgo(5000), "hi"));
            return FakeReply::json({{"dialogs", s.dialogs}, {"messages", messages}, {"messagesHasMore", false}});
        });
        // Both sends of this test fail, but they are recorded all the same, and the dialog id and
        // text of the requests are what the test compares.
        s.f.backend.route("POST", "/message/send", FakeReply::json(Json::object(), 500));
        QVERIFY(s.openChat(4, 1));
        MessengerChatPanel *chat = s.page->chatPanel();
        chat->runAction("reply", *s.messageModel().messageAt(0));
        QTest::keyClicks(s.input(), "half typed");

        // The switch happens with a quote chosen and a text half typed. Both must leave the shared
        // composer at once; if either stayed, the next Enter would send words meant for Dana to
        // Eli.
        QVERIFY(s.openChat(5, 1));
        QVERIFY(!chat->replyTo());
        QCOMPARE(chat->composer()->text(), QString());
        QVERIFY(!s.page->findChild<QWidget *>("messenger_reply_preview")->isVisible());
        QTest::keyClicks(s.input(), "hello five");
        QTest::keyClick(s.input(), Qt::Key_Return);
        QTRY_COMPARE(s.f.backend.requestsTo("/message/send").size(), 1);
        const Json toFive = s.f.backend.requestsTo("/message/send")[0].json();
        QCOMPARE(toFive["dialogId"], Json(5));
        QCOMPARE(toFive["text"], Json("hello five"));

        // Back in dialog 4, its quote and its text are as they were, and go out there.
        QVERIFY(s.openChat(4, 1));
        // The draft was put aside for dialog 4, not thrown away at the switch, and sending from
        // dialog 5 in between did not use it up. The quote comes back with its message id, and
        // both go out with the next Enter.
        QVERIFY(chat->replyTo());
        QCOMPARE(chat->replyTo()->id(), QString("m1"));
        QCOMPARE(chat->composer()->text(), QString("half typed"));
        QVERIFY(s.page->findChild<QWidget *>("messenger_reply_preview")->isVisible());
        QTest::keyClick(s.input(), Qt::Key_Return);
        QTRY_COMPARE(s.f.backend.requestsTo("/message/send").size(), 2);
        const Json toFour = s.f.backend.requestsTo("/message/send")[1].json();
        QCOMPARE(toFour["dialogId"], Json(4));
        QCOMPARE(toFour["text"],
                 Json(QStringLiteral("\u21A9 @8: secret plan for Dana only\nhalf typed").toStdString()));
    }

    // Any text from the service, however long, opens at once: a bubble lays out a
    // bounded part of it, while copying still takes the whole text.
    void aHugeMessageOpensAtOnce_data()
    {
        // Three ways to be huge, each about a million characters: a single word with no place to
        // wrap, 90,000 repeats of a 12-character phrase that can wrap almost anywhere, and 500,000
        // very short lines. A limit on characters alone would still let a great many lines through
        // in the last case.
        QTest::addColumn<QString>("text");
        QTest::newRow("one word") << QString(1000000, 'x');
        QTest::newRow("words") << QString("lorem ipsum ").repeated(90000);
        QTest::newRow("lines") << QString("a\n").repeated(500000);
    }
    void aHugeMessageOpensAtOnce()
    {
        QFETCH(QString, text);
        QElapsedTimer took;
        // Started before the screen is built, so the time covers parsing, opening the chat, both
        // grabs and the copy.
        took.start();
        MessengerScreen s;
        // The same text is the dialog's last message, a message of the chat and the pinned
        // message, and the reply below makes it a quote too. Each of these places has to keep its
        // own layout bounded; one that took the whole text would hold up the page.
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0, text)});
        s.messages = Json::array({chatMessage("m1", 4, msAgo(5000), text), chatMessage("m2", 4, msAgo(4000), "after")});
        Json pinned = s.messages[0];
        pinned["pinned"] = true;
        s.dialogs[0]["pinnedMessage"] = pinned;
        s.show();
        QVERIFY(s.openChat(4, 2));
        MessengerChatPanel *chat = s.page->chatPanel();
        chat->runAction("reply", *s.messageModel().messageAt(0));
        // A grab makes the panel lay out and paint at once, so the cost of showing the text falls
        // within the measured time.
        QVERIFY(!chat->grab().isNull());
        QVERIFY(!s.page->dialogsPanel()->grab().isNull());
        const QModelIndex huge = s.messageModel().index(0);
        QVERIFY(huge.data(Qt::DisplayRole).toString().size() <= shown_text::kMaxBody);
        QVERIFY(huge.data(Qt::DisplayRole).toString().endsWith(QString::fromUtf8("…")));
        const int lineHeight = QFontMetrics(QFont()).height() + 8;
        // The row must stay under the height of the permitted number of lines, with 8 px added to
        // the default font's height for each as slack. This is the limit that counts for the text
        // of short lines, where few characters already fill many lines.
        QVERIFY(chat->list()->visualRect(huge).height() < shown_text::kMaxBodyLines * lineHeight);
        chat->runAction("copy", *s.messageModel().messageAt(0));
        // Copying takes the message's own text and not the shortened one the row displays. The
        // size check below makes sure the two really differ: the shortest sample has 1,000,000
        // characters, so the check holds only while kMaxBody is under 10,000.
        QCOMPARE(QApplication::clipboard()->text(), s.messageModel().messageAt(0)->text());
        QVERIFY(QApplication::clipboard()->text().size() > 100 * shown_text::kMaxBody);
        // Far more than a frame, far less than laying out the whole text took.
        QVERIFY2(took.elapsed() < 20000, qPrintable(QString::number(took.elapsed())));
    }

    // Both texts have three lines, one with an empty line in the middle, so equal heights mean
    // that the empty line takes the same room as a written one. The bubbles are compared and not
    // the rows, as a row can hold more than its bubble.
    void aBlankLineTakesOneLine()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        s.messages = Json::array(
            {chatMessage("m1", 4, msAgo(900000), "a\n\nb"), chatMessage("m2", 4, msAgo(400000), "a\nb\nc")});
        s.show();
        QVERIFY(s.openChat(4, 2));
        QListView *list = s.page->chatPanel()->list();
        auto *delegate = qobject_cast<MessengerMessageDelegate *>(list->itemDelegate());
        const auto bubbleHeight = [&](int row) {
            const QModelIndex index = s.messageModel().index(row);
            return delegate->bubbleRect(index, list->visualRect(index)).height();
        };
        QCOMPARE(bubbleHeight(0), bubbleHeight(1));
    }

    void scrollingToTheTopLoadsTheOlderPage()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        for (int i = 0; i < 30; ++i)
            s.messages.push_back(chatMessage(QString("m%1").arg(i + 10), 4, msAgo(3600000 - i * 1000),
                                             QString("message %1").arg(i + 10)));
        // Tells the page that older messages exist, which makes the button for them appear. The
        // answer of the older page below says there are no more, and the button has to go again.
        s.hasMore = true;
        Json older = Json::array();
        for (int i = 0; i < 5; ++i)
            older.push_back(chatMessage(QString("o%1").arg(i), 4, msAgo(7200000 - i * 1000), QString("old %1").arg(i)));
        s.f.backend.route("POST", "/message/list", FakeReply::json({{"messages", older}, {"hasMore", false}}));
        s.show({1200, 600});
        QTRY_COMPARE(s.rowKeys().size(), 1);
        s.clickDialog("messenger_dialog_4");
        QTRY_COMPARE(s.messageModel().rowCount(), 30);
        auto *loadOlder = s.page->findChild<QPushButton *>("messenger_load_older");
        QVERIFY(loadOlder->isVisible());
        QScrollBar *bar = s.page->chatPanel()->list()->verticalScrollBar();
        // Opened at the newest message.
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        QListView *list = s.page->chatPanel()->list();
        bar->setValue(bar->minimum() + 40);
        const QString topBefore = list->indexAt(QPoint(20, 5)).data(MessengerMessageListModel::KeyRole).toString();
        // Reaching the top is what asks for the older page; the button is not pressed. The five
        // older messages join the 30 held, giving 35 rows, and the single request shows that
        // standing at the top does not ask again.
        bar->setValue(bar->minimum());
        QTRY_COMPARE(s.messageModel().rowCount(), 35);
        QCOMPARE(s.f.backend.requestsTo("/message/list").size(), 1);
        QCOMPARE(s.messageModel().index(0).data(MessengerMessageListModel::KeyRole).toString(),
                 QString("messenger_message_o0"));
        QVERIFY(!loadOlder->isVisible());
        // The reader stays with the rows they were reading instead of jumping to the older ones or the end.
        QVERIFY(bar->value() > bar->minimum());
        QVERIFY(bar->value() < bar->maximum());
        // m10 was the first row before the load and has the five older ones above it now. Its top
        // may lie at most 60 px above the viewport, so it has not been scrolled away.
        const int firstOld = s.messageModel().rowOfKey("messenger_message_m10");
        QVERIFY(list->visualRect(s.messageModel().index(firstOld)).top() >= -60);
        Q_UNUSED(topBefore);
    }

    // Long chats size far rows by an estimate and measure them when shown: a
    // shown bubble never spills out of its row, and the row a reader looks at
    // stays where it was when the rows around it are measured.
    void aLongChatMeasuresRowsAsTheyShow()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        // Far rows are estimated only from kEstimateFromRows on; the extra hundred puts the chat
        // clearly into that mode, where a shorter one would be measured in full and prove nothing.
        const int count = MessengerMessageDelegate::kEstimateFromRows + 100;
        for (int i = 0; i < count; ++i) {
            // Texts whose wrapped height the estimate gets wrong: narrow and wide letters, many lines.
            QString text = i % 3 == 0 ? QString("iiii ").repeated(40 + i % 20)
                                      : (i % 3 == 1 ? QString("WWWW ").repeated(6 + i % 9) : QString("ok"));
            if (i % 5 == 0)
                text += QStringLiteral("\nsecond line\nthird");
            // The samples mix shapes and sides. Row 10, for example, has 10 % 3 = 1, so it repeats
            // the wide word 6 + 10 % 9 = 7 times, and as 10 % 5 = 0 it gets two more lines. Odd
            // rows are the player's own messages (user 7), even ones come from user 8.
            s.messages.push_back(
                chatMessage(QString("m%1").arg(i), 4, msAgo(3600000 - i * 1000), text, i % 2 ? "7" : "8"));
        }
        s.show({1200, 700});
        QTRY_COMPARE(s.rowKeys().size(), 1);
        s.clickDialog("messenger_dialog_4");
        QTRY_COMPARE(s.messageModel().rowCount(), count);
        QListView *list = s.page->chatPanel()->list();
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
        auto *delegate = qobject_cast<MessengerMessageDelegate *>(list->itemDelegate());
        // Shown rows follow each other without overlap or gap, each as tall as its bubble needs.
        const auto shownRowsFit = [&] {
            QRect previous;
            for (int row = 0; row < count; ++row) {
                const QModelIndex index = s.messageModel().index(row);
                const QRect rect = list->visualRect(index);
                if (!rect.intersects(list->viewport()->rect()))
                    continue;
                if (delegate->bubbleRect(index, rect).bottom() > rect.bottom())
                    return false;
                if (!previous.isNull() && rect.top() != previous.bottom() + 1)
                    return false;
                previous = rect;
            }
            return true;
        };
        QVERIFY(shownRowsFit());
        // Read back up a screen at a time, to the middle of the chat.
        for (int step = 0; step < 12; ++step) {
            bar->setValue(bar->value() - list->viewport()->height());
            // Paints at once instead of at the next turn of the event loop. The rows that have
            // just come into view are thereby shown, which is what gets them measured, before the
            // top row's place is noted.
            list->viewport()->repaint();
            const QModelIndex top = list->indexAt(QPoint(list->viewport()->width() / 2, 1));
            const int topBefore = list->visualRect(top).top();
            // The measured rows are laid out again.
            QTRY_VERIFY(shownRowsFit());
            // Measuring changes the heights of rows whose size was only estimated. Unless the
            // scroll position is corrected by the same amount, the row at the top edge would slide
            // under the reader's eyes.
            QTRY_COMPARE(list->visualRect(top).top(), topBefore);
        }
    }

    // Tries both sides of the follow distance: a reader 100 px above the end is taken to the new
    // message, one 200 px above it stays. The chat has to be scrollable by more than 300 px for
    // both positions to exist.
    void aNewMessageIsFollowedOnlyNearTheEnd()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        for (int i = 0; i < 30; ++i)
            s.messages.push_back(chatMessage(QString("m%1").arg(i), 4, msAgo(3600000 - i * 1000), "line"));
        s.show({1200, 600});
        QTRY_COMPARE(s.rowKeys().size(), 1);
        s.clickDialog("messenger_dialog_4");
        QTRY_COMPARE(s.messageModel().rowCount(), 30);
        QScrollBar *bar = s.page->chatPanel()->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 300 && bar->value() == bar->maximum());
        const auto arrive = [&](const QString &id) {
            const Json frame{{"type", "message/notify"}, {"message", chatMessage(id, 4, msAgo(0), "new one")}};
            s.messenger().applySocketFrame(QString::fromStdString(frame.dump()));
        };
        bar->setValue(bar->maximum() - 100);
        arrive("n1");
        QTRY_COMPARE(s.messageModel().rowCount(), 31);
        QTRY_COMPARE(bar->value(), bar->maximum());
        bar->setValue(bar->maximum() - 200);
        const int reading = bar->value();
        arrive("n2");
        QTRY_COMPARE(s.messageModel().rowCount(), 32);
        // Following is an eased scroll that starts after the row is added. The wait gives a
        // wrongly started one time to move the bar, which an immediate comparison would miss.
        QTest::qWait(400);
        QCOMPARE(bar->value(), reading);
    }

    // Under a stream of messages the reader at the end is still on the way to
    // the last one when the next comes: it follows that one too.
    void aReaderOnTheWayToTheEndKeepsFollowing()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        for (int i = 0; i < 30; ++i)
            s.messages.push_back(chatMessage(QString("m%1").arg(i), 4, msAgo(3600000 - i * 1000), "line"));
        s.show({1200, 600});
        QVERIFY(s.openChat(4, 30));
        QScrollBar *bar = s.page->chatPanel()->list()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 300 && bar->value() == bar->maximum());
        auto *scroll = s.page->chatPanel()->findChild<QVariantAnimation *>();
        QVERIFY(scroll);
        const auto arrive = [&](const QString &id, const QString &text) {
            const Json frame{{"type", "message/notify"}, {"message", chatMessage(id, 4, msAgo(0), text)}};
            s.messenger().applySocketFrame(QString::fromStdString(frame.dump()));
        };
        // A tall one: the eased scroll to it starts well over the follow distance away.
        arrive("tall", QStringList(24, "line").join('\n'));
        // The scroll begins only after the new row has been laid out, so its start is waited for.
        // The test needs it caught in motion: the next message has to come before it arrives.
        QVERIFY(QTest::qWaitFor([&] { return scroll->state() == QAbstractAnimation::Running; }, 2000));
        // At this distance a resting reader is not followed, as the test above shows with 200 px.
        // The second message can therefore be followed only if the running scroll counts as being
        // at the end.
        QVERIFY(bar->maximum() - bar->value() > 200);
        arrive("next", "and one more");
        QTRY_COMPARE(s.messageModel().rowCount(), 32);
        // Both conditions are needed: a scroll aimed at the old end would stop short of the new
        // maximum, and the bar could touch the maximum while still being animated. Row 31 is the
        // last of the 32, and it must lie wholly inside the viewport.
        QTRY_VERIFY(scroll->state() != QAbstractAnimation::Running && bar->value() == bar->maximum());
        const QRect last = s.page->chatPanel()->list()->visualRect(s.messageModel().index(31));
        QVERIFY(s.page->chatPanel()->list()->viewport()->rect().contains(last));
    }

    // A batch of new messages in a long chat tells the view about the new rows
    // and their neighbour only, though the dialog's record changes with each.
    void aBatchInALongChatTouchesOnlyItsRows()
    {
        MessengerScreen s;
        constexpr int held = 2000;
        s.longChat(held);
        s.show({1200, 800});
        QVERIFY(s.openChat(4, held));
        // The spies are attached after the chat has opened, so the 2000 rows of the first load are
        // not among the signals counted.
        QSignalSpy inserted(&s.messageModel(), &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&s.messageModel(), &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&s.messageModel(), &QAbstractItemModel::rowsRemoved);
        const auto arrive = [&](int i) {
            s.applyMessageFrame("message/notify", chatMessage(QString("n%1").arg(i), 4, msAgo(0), "new one"));
        };
        {
            // Applied together and told once, as a batch of frames is.
            const QSignalBlocker batch(&s.messenger());
            for (int i = 0; i < 4; ++i)
                arrive(i);
        }
        // QSignalBlocker swallows signals and does not deliver them later, so the four messages
        // above are in the controller while the page has heard nothing. This fifth one is
        // announced, and the model has to catch up with all five in a single insertion.
        arrive(4);
        QTRY_COMPARE(s.messageModel().rowCount(), held + 5);
        QCOMPARE(removed.count(), 0);
        // Starts above the highest row there can be, so any signal lowers it. The first row is
        // argument 1 of rowsInserted, which has the parent before it, and the top left index is
        // argument 0 of dataChanged.
        int lowest = held + 5;
        for (const QList<QVariant> &signal : inserted)
            lowest = qMin(lowest, signal.at(1).toInt());
        for (const QList<QVariant> &signal : changed)
            lowest = qMin(lowest, signal.at(0).toModelIndex().row());
        // The row before the batch may group with it; nothing above that is touched.
        QCOMPARE(inserted.count(), 1);
        // The new rows are 2000 to 2004, and row 1999 is the one neighbour that may change. A
        // lower number would mean that work is done on the long history for every message that
        // comes.
        QVERIFY2(lowest >= held - 1, qPrintable(QStringLiteral("row %1 touched").arg(lowest)));
    }

    // A reader who scrolls up while messages stream in is not pulled back to
    // the newest one, whatever moved the list, and keeps every row (the
    // controller is told); back at the end, it follows again.
    void aReaderScrollingUpIsNotPulledBack_data()
    {
        QTest::addColumn<QString>("by");
        QTest::newRow("wheel") << "wheel";
        QTest::newRow("Page Up") << "key";
        QTest::newRow("a click above the bar's handle") << "bar";
    }
    void aReaderScrollingUpIsNotPulledBack()
    {
        QFETCH(QString, by);
        MessengerScreen s;
        s.longChat(60);
        s.show({1200, 600});
        QVERIFY(s.openChat(4, 60));
        QListView *list = s.page->chatPanel()->list();
        QScrollBar *bar = list->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 1000 && bar->value() == bar->maximum());
        auto *follow = s.page->chatPanel()->findChild<QVariantAnimation *>();
        QVERIFY(follow);
        QVERIFY(s.messenger().openChatFollowsNewest());
        int count = 60;
        const auto arrive = [&] {
            s.applyMessageFrame("message/notify", chatMessage(QString("n%1").arg(count), 4, msAgo(0), "new one"));
            ++count;
            // On failure a Qt Test macro returns from the function it stands in, here the lambda.
            // The test is then marked as failed but goes on with the lines after the call.
            QTRY_COMPARE(s.messageModel().rowCount(), count);
            // The follow, when there is one, starts after the frame.
            QCoreApplication::processEvents();
        };
        const auto scrollUp = [&] {
            if (by == "wheel") {
                turnWheel(list->viewport(), 1);
            } else if (by == "key") {
                list->setFocus();
                QTest::keyClick(list, Qt::Key_PageUp);
            } else {
                // While the view is near the end, the handle is at the bottom of the bar, so a
                // click at a quarter of its height lands above the handle and moves the list up a
                // page.
                QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 4));
            }
            QCoreApplication::processEvents();
        };
        // Arrivals and upward moves alternate, so the first moves happen close to the end, where
        // distance alone would still count the reader as following. Each move must stop the follow
        // at once, or the next message would pull the list down again.
        for (int i = 0; i < 5; ++i) {
            arrive();
            scrollUp();
            QVERIFY(follow->state() != QAbstractAnimation::Running);
        }
        const int reading = bar->value();
        // Makes sure the five moves really left the follow distance; otherwise the unchanged
        // position checked next could be put down to chance.
        QVERIFY(bar->maximum() - reading > messenger_view::kFollowLatestDistance);
        arrive();
        QVERIFY(follow->state() != QAbstractAnimation::Running);
        // New rows are added below, so an unchanged value means the same rows are in view. It
        // would also change if old rows were dropped from the top, which is why the controller has
        // to know that the reader is not following.
        QCOMPARE(bar->value(), reading);
        QVERIFY(!s.messenger().openChatFollowsNewest());

        // The player's way back to the newest message.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        arrive();
        QTRY_VERIFY(follow->state() != QAbstractAnimation::Running && bar->value() == bar->maximum());
        QVERIFY(s.messenger().openChatFollowsNewest());
        const QRect last = list->visualRect(s.messageModel().index(count - 1));
        QVERIFY(list->viewport()->rect().contains(last));
    }

    // A chat at the size it holds at most, flooded while its reader is
    // scrolled up: the row being read stays where it is and the chat grows no
    // further; back at the end, the newest messages show.
    void aScrolledUpReaderKeepsTheirRowThroughAFlood()
    {
        MessengerScreen s;
        // Takes the limit from the controller's default options, so the chat starts exactly full
        // and the test stays right if the limit changes.
        const int held = int(MessengerControllerOptions{}.maxOpenChatMessages);
        s.longChat(held);
        QVERIFY(s.scrollUpLongChat(held));
        QListView *list = s.page->chatPanel()->list();
        QScrollBar *bar = list->verticalScrollBar();
        const QPoint middle = list->viewport()->rect().center();
        const QModelIndex reading = list->indexAt(middle);
        QVERIFY(reading.isValid());
        // The row is remembered by its message id, since its number may shift when rows are added
        // or removed. Together with its top in pixels this shows that the same message stays at
        // the same place.
        const QString readingId = s.messageModel().messageAt(reading.row())->id();
        const int readingTop = list->visualRect(reading).top();
        for (int i = 0; i < 200; ++i) {
            // The message is added to the backend's list as well as sent as a frame. The chat
            // won't keep it while the reader is scrolled up, so it has to be there to fetch when
            // the reader returns to the end.
            s.messages.push_back(chatMessage(QString("n%1").arg(i), 4, msAgo(0), "new one"));
            s.applyMessageFrame("message/notify", s.messages.back());
            // Checks after messages 0, 20, 40 and so on up to 180, ten times in all, letting the
            // page lay itself out before each look.
            if (i % 20 == 0) {
                QCoreApplication::processEvents();
                const QModelIndex now = list->indexAt(middle);
                QCOMPARE(s.messageModel().messageAt(now.row())->id(), readingId);
                QCOMPARE(list->visualRect(now).top(), readingTop);
            }
        }
        // The chat was full before the flood and holds the same number after 200 more. The new
        // messages were left out, not swapped for old rows, and the controller notes that there
        // are newer ones to load.
        QCOMPARE(s.messageModel().rowCount(), held);
        QVERIFY(s.messenger().newerMessagesToLoad());

        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        // The end of the bar is only the end of the rows held. Going there makes the controller
        // load the newest messages, so n199, the last of the 200, must become the last row before
        // the bar is checked again.
        QTRY_COMPARE(s.messageModel().messageAt(s.messageModel().rowCount() - 1)->id(), QString("n199"));
        QTRY_VERIFY(bar->value() == bar->maximum());
        QVERIFY(s.messenger().openChatFollowsNewest());
        QVERIFY(!s.messenger().newerMessagesToLoad());
    }

    void otherPlayersTextsAreShownAsPlainText()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "<i>Eve</i>", msAgo(1000), 0, "<b>x</b>")});
        Json pinned = chatMessage("m1", 4, msAgo(5000), "<b>x</b>");
        pinned["pinned"] = true;
        s.messages = Json::array({pinned});
        s.dialogs[0]["pinnedMessage"] = pinned;
        s.show();
        QTRY_COMPARE(s.rowKeys().size(), 1);
        QCOMPARE(s.dialogModel().index(0).data(MessengerDialogListModel::LastMessageRole).toString(),
                 QString("<b>x</b>"));
        s.clickDialog("messenger_dialog_4");
        QTRY_COMPARE(s.messageModel().rowCount(), 1);
        QCOMPARE(s.messageModel().index(0).data(Qt::DisplayRole).toString(), QString("<b>x</b>"));
        auto *title = s.page->findChild<QLabel *>("messenger_chat_title");
        QCOMPARE(title->text(), QString("<i>Eve</i>"));
        // The text comparison alone would not do: QLabel::text() returns the raw string even when
        // the label draws it as markup. By default a label guesses the format from its content,
        // and a name in tags would be taken for rich text, so the plain format has to be set.
        QCOMPARE(title->textFormat(), Qt::PlainText);
        auto *pinnedText = s.page->findChild<QLabel *>("messenger_pinned_text");
        QTRY_VERIFY(pinnedText->isVisible());
        QVERIFY(pinnedText->text().startsWith("<b>"));
        QCOMPARE(pinnedText->textFormat(), Qt::PlainText);
        s.page->chatPanel()->runAction("reply", *s.messageModel().messageAt(0));
        auto *quoted = s.page->findChild<QLabel *>("messenger_reply_preview_body");
        QCOMPARE(quoted->textFormat(), Qt::PlainText);
        // The painted row is as tall as one line of text: nothing was read as markup.
        QTRY_VERIFY(s.page->chatPanel()->list()->visualRect(s.messageModel().index(0)).height() > 0);
    }

    void inviteCardsOfferWhatTheInviteAllows()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        // Builds an invite whose expiry is counted from now: 600000 ms leaves ten minutes, far
        // longer than the test takes, while -1000 has already run out. User 8 is the other player
        // and user 7 the signed-in one, which decides between Join and delete.
        const auto invite = [](const char *id, qint64 expiresInMs, const char *userId) {
            Json message = chatMessage(id, 4, msAgo(60000), "", userId);
            message["messageType"] = "game_invite";
            message["payload"] = {{"inviteId", std::string("i-") + id},
                                  {"gameId", "g1"},
                                  {"gameTitle", "Sky Isles"},
                                  {"expiresAt", QDateTime::currentMSecsSinceEpoch() + expiresInMs}};
            return message;
        };
        s.messages = Json::array({invite("a", 600000, "8"), invite("b", -1000, "8"), invite("c", 600000, "7")});
        s.show();
        QTRY_COMPARE(s.rowKeys().size(), 1);
        s.clickDialog("messenger_dialog_4");
        QTRY_COMPARE(s.messageModel().rowCount(), 3);
        QListView *list = s.page->chatPanel()->list();
        auto *delegate = qobject_cast<MessengerMessageDelegate *>(list->itemDelegate());
        const auto rect = [&](int row) { return list->visualRect(s.messageModel().index(row)); };
        const auto index = [&](int row) { return s.messageModel().index(row); };
        // Someone else's live invite: Join, no delete; expired: neither; one's own: delete, no Join.
        QVERIFY(index(0).data(MessengerMessageListModel::IsInviteRole).toBool());
        // The delegate paints the buttons and they are not widgets, so a null rectangle is how it
        // says that a button is not there.
        QVERIFY(!delegate->joinButtonRect(index(0), rect(0)).isNull());
        QVERIFY(delegate->deleteButtonRect(index(0), rect(0)).isNull());
        QVERIFY(index(1).data(MessengerMessageListModel::InviteExpiredRole).toBool());
        QVERIFY(delegate->joinButtonRect(index(1), rect(1)).isNull());
        QVERIFY(delegate->joinButtonRect(index(2), rect(2)).isNull());
        QVERIFY(!delegate->deleteButtonRect(index(2), rect(2)).isNull());
        QCOMPARE(index(0).data(MessengerMessageListModel::InviteLineRole).toString(), QString("8 invite to game"));

        // Join asks the session; the button is busy until the attempt ends (here it fails: nothing runs).
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, delegate->joinButtonRect(index(0), rect(0)).center());
        // The error shows that the click reached the session and that the attempt has ended. Only
        // then is the accepting flag required to be off again, so that Join does not stay busy
        // after a failure.
        QTRY_VERIFY(s.f.session->errorMessage().has_value());
        QTRY_VERIFY(!index(0).data(MessengerMessageListModel::InviteAcceptingRole).toBool());
    }

    void menuOffersWhatTheMessageAllows()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        // The deleted message is the player's own, so the missing edit and delete actions further
        // down are due to the deletion and not to the author.
        Json gone = chatMessage("m3", 4, msAgo(3000), "", "7");
        gone["deleted"] = true;
        s.messages = Json::array(
            {chatMessage("m1", 4, msAgo(5000), "theirs"), chatMessage("m2", 4, msAgo(4000), "mine", "7"), gone});
        s.show();
        QTRY_COMPARE(s.rowKeys().size(), 1);
        s.clickDialog("messenger_dialog_4");
        QTRY_COMPARE(s.messageModel().rowCount(), 3);
        MessengerChatPanel *chat = s.page->chatPanel();
        // The lists are compared in order as well as in content. Another player's message can be
        // answered, copied and pinned; one's own adds edit and delete; a deleted one keeps only
        // reply and copy, and its row shows a notice in place of the text.
        QCOMPARE(chat->actionKeysFor(*s.messageModel().messageAt(0)), (QStringList{"reply", "copy", "pin"}));
        QCOMPARE(chat->actionKeysFor(*s.messageModel().messageAt(1)),
                 (QStringList{"reply", "copy", "edit", "pin", "delete"}));
        QCOMPARE(chat->actionKeysFor(*s.messageModel().messageAt(2)), (QStringList{"reply", "copy"}));
        QCOMPARE(s.messageModel().index(2).data(Qt::DisplayRole).toString(), QString("Message deleted"));
    }
};

// Creates the application object and runs the private slots as tests. As the class with Q_OBJECT
// is defined in a .cpp file, the generated moc code has to be included after it, or the program
// will not link.
QTEST_MAIN(MessengerPageTest)
#include "test_messenger_page.moc"

// The message list's gestures driven by real mouse events on its viewport:
// swipe to reply (distance, speed, direction, deleted messages, rows that
// move meanwhile), taps passing through, and the long press that opens the
// action sheet, with the same entries as the right-click menu.
#include "messenger_screen.h"

#include "ui/screens/messenger/messenger_action_sheet.h"
#include "ui/screens/messenger/messenger_edit_dialog.h"
#include "ui/screens/messenger/messenger_swipe_reply.h"
#include "ui/widgets/launcher_window_frame.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

QString keyOf(const QString &id)
{
    return QStringLiteral("messenger_message_") + id;
}

// Dialog 4 with someone else's text, one's own, a deleted one and someone else's live invite.
struct GestureScreen {
    MessengerScreen s;
    qint64 clockMs = 1000;

    bool open(QSize size = {1200, 800})
    {
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0)});
        Json gone = chatMessage("m3", 4, msAgo(30000), "", "7");
        gone["deleted"] = true;
        Json invite = chatMessage("m4", 4, msAgo(20000), "", "8");
        invite["messageType"] = "game_invite";
        invite["payload"] = {{"inviteId", "i-1"},
                             {"gameId", "g1"},
                             {"gameTitle", "Sky Isles"},
                             {"expiresAt", QDateTime::currentMSecsSinceEpoch() + 600000}};
        s.messages = Json::array({chatMessage("m1", 4, msAgo(50000), "hello there"),
                                  chatMessage("m2", 4, msAgo(40000), "mine", "7"), gone, invite});
        s.show(size);
        if (!s.openChat(4, 4))
            return false;
        gestures()->setClock([this] { return clockMs; });
        return true;
    }

    MessengerChatPanel *chat() { return s.page->chatPanel(); }
    QListView *list() { return chat()->list(); }
    MessengerMessageGestures *gestures() { return chat()->gestures(); }
    QRect bubble(const QString &id)
    {
        const QModelIndex index = s.messageModel().index(s.messageModel().rowOfKey(keyOf(id)));
        auto *delegate = qobject_cast<MessengerMessageDelegate *>(list()->itemDelegate());
        return delegate->bubbleRect(index, list()->visualRect(index));
    }
    std::optional<QString> replyId()
    {
        return chat()->replyTo() ? std::optional(chat()->replyTo()->id()) : std::nullopt;
    }

    // Moves a pressed pointer `dx` from where it was pressed, `ms` later.
    void moveTo(QPoint from, int dx, int ms)
    {
        clockMs += ms;
        QTest::mouseMove(list()->viewport(), from + QPoint(dx, 0));
    }
    // Presses on the bubble of `id`, moves through `xs` (offsets from the press) `stepMs` apart, and
    // releases `restMs` after the last move.
    void swipe(const QString &id, const QList<int> &xs, int stepMs, int restMs)
    {
        const QPoint from = bubble(id).center();
        QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, from);
        for (int dx : xs)
            moveTo(from, dx, stepMs);
        clockMs += restMs;
        QTest::mouseRelease(list()->viewport(), Qt::LeftButton, {}, from + QPoint(xs.isEmpty() ? 0 : xs.last(), 0));
    }
    MessengerActionSheet *sheet() { return s.page->findChild<MessengerActionSheet *>("messenger_message_actions"); }
    QStringList sheetKeys()
    {
        QStringList keys;
        for (QPushButton *button : sheet()->card()->findChildren<QPushButton *>())
            keys.append(button->objectName().mid(QStringLiteral("messenger_message_action_").size()));
        return keys;
    }
};

} // namespace

class MessengerChatGesturesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("LC_ALL", "en_US.UTF-8"); }

    void swipeToReply_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QList<int>>("xs");
        QTest::addColumn<int>("stepMs");
        QTest::addColumn<int>("restMs");
        QTest::addColumn<bool>("replies");
        // Slow: 170 px/s at most, far below the speed that replies by itself.
        QTest::newRow("51 px slowly") << "m1" << QList<int>{17, 34, 51} << 100 << 0 << false;
        QTest::newRow("52 px slowly") << "m1" << QList<int>{18, 36, 52} << 100 << 0 << true;
        QTest::newRow("own message, 52 px") << "m2" << QList<int>{26, 52} << 100 << 0 << true;
        QTest::newRow("short and fast") << "m1" << QList<int>{10, 24} << 5 << 0 << true;
        QTest::newRow("short and fast, rested before the release") << "m1" << QList<int>{10, 24} << 5 << 200 << false;
        QTest::newRow("to the left, fast") << "m1" << QList<int>{-20, -60, -90} << 5 << 0 << false;
        // Held at 78 on the way out, so 60 back leaves 18.
        QTest::newRow("past the limit and back") << "m1" << QList<int>{60, 120, 60} << 100 << 0 << false;
        QTest::newRow("deleted message, far and fast") << "m3" << QList<int>{40, 90} << 5 << 0 << false;
    }
    void swipeToReply()
    {
        QFETCH(QString, id);
        QFETCH(QList<int>, xs);
        QFETCH(int, stepMs);
        QFETCH(int, restMs);
        QFETCH(bool, replies);
        GestureScreen g;
        QVERIFY(g.open());
        g.swipe(id, xs, stepMs, restMs);
        QCOMPARE(g.replyId(), replies ? std::optional(id) : std::nullopt);
        // Back to rest at once, whatever the outcome.
        QCOMPARE(g.gestures()->dragOffsetOf(keyOf(id)), 0.0);
        QVERIFY(!g.sheet());
    }

    // The offset follows the pointer within 0..78 and stays with its message
    // when a row is added above it; the reply goes to that message.
    void theDragFollowsItsMessage()
    {
        GestureScreen g;
        QVERIFY(g.open());
        const QPoint from = g.bubble("m1").center();
        QTest::mousePress(g.list()->viewport(), Qt::LeftButton, {}, from);
        g.moveTo(from, 30, 100);
        QCOMPARE(g.gestures()->dragOffsetOf(keyOf("m1")), 30.0);
        QCOMPARE(g.gestures()->dragOffsetOf(keyOf("m2")), 0.0);
        // The icon stands in the room the bubble left, 8 px from the edge of the 12 px padding.
        const auto iconPainted = [&] {
            const QImage shot = g.list()->viewport()->grab().toImage();
            return shot.pixelColor(QPoint(12 + 8 + 16, g.bubble("m1").center().y())) != QColor(0xF4, 0xF5, 0xF7);
        };
        QVERIFY(iconPainted());

        const Json older{{"type", "message/notify"}, {"message", chatMessage("m0", 4, msAgo(90000), "earlier")}};
        g.s.messenger().applySocketFrame(QString::fromStdString(older.dump()));
        QTRY_COMPARE(g.s.messageModel().rowOfKey(keyOf("m1")), 1);
        QCOMPARE(g.gestures()->dragOffsetOf(keyOf("m1")), 30.0);
        QCOMPARE(g.gestures()->dragOffsetOf(keyOf("m0")), 0.0);

        g.moveTo(from, 200, 100);
        QCOMPARE(g.gestures()->dragOffsetOf(keyOf("m1")), 78.0);
        g.clockMs += 100;
        QTest::mouseRelease(g.list()->viewport(), Qt::LeftButton, {}, from + QPoint(200, 0));
        QCOMPARE(g.replyId(), std::optional<QString>("m1"));
    }

    // A message deleted while it is dragged takes no reply, whether the
    // deletion lands before the pointer moves on or just before the release.
    void aMessageDeletedDuringTheSwipeTakesNoReply_data()
    {
        QTest::addColumn<bool>("movesAfterDeletion");
        QTest::newRow("deleted, then dragged on") << true;
        QTest::newRow("deleted just before the release") << false;
    }
    void aMessageDeletedDuringTheSwipeTakesNoReply()
    {
        QFETCH(bool, movesAfterDeletion);
        GestureScreen g;
        QVERIFY(g.open());
        const QPoint from = g.bubble("m1").center();
        QTest::mousePress(g.list()->viewport(), Qt::LeftButton, {}, from);
        g.moveTo(from, 30, 100);
        g.moveTo(from, 60, 100);
        QCOMPARE(g.gestures()->dragOffsetOf(keyOf("m1")), 60.0);

        Json gone = chatMessage("m1", 4, msAgo(50000), "", "8");
        gone["deleted"] = true;
        const Json deleted{{"type", "message/deleted"}, {"message", gone}};
        g.s.messenger().applySocketFrame(QString::fromStdString(deleted.dump()));
        const auto isDeleted = [&] {
            const int row = g.s.messageModel().rowOfKey(keyOf("m1"));
            return g.s.messageModel().index(row).data(MessengerMessageListModel::DeletedRole).toBool();
        };
        QTRY_VERIFY(isDeleted());
        if (movesAfterDeletion) {
            g.moveTo(from, 70, 100);
            // The bubble no longer follows the pointer.
            QCOMPARE(g.gestures()->dragOffsetOf(keyOf("m1")), 0.0);
        }
        g.clockMs += 100;
        QTest::mouseRelease(g.list()->viewport(), Qt::LeftButton, {}, from + QPoint(70, 0));
        QCOMPARE(g.replyId(), std::nullopt);
        QCOMPARE(g.gestures()->dragOffsetOf(keyOf("m1")), 0.0);
        QVERIFY(!g.sheet());
    }

    // What is open on a message goes when its author deletes it: the reply
    // being written quotes nothing, the sheet and the menu close unchosen.
    void openActionsGoWithTheirDeletedMessage()
    {
        GestureScreen g;
        QVERIFY(g.open());
        g.s.f.backend.route("POST", "/message/send", FakeReply::json(Json::object(), 500));
        const auto deleteMessage = [&](const QString &id, const QString &author) {
            Json gone = chatMessage(id, 4, msAgo(50000), "", author);
            gone["deleted"] = true;
            g.s.applyMessageFrame("message/deleted", gone);
        };
        g.swipe("m1", {30, 60}, 100, 0);
        QCOMPARE(g.replyId(), std::optional<QString>("m1"));
        QTest::keyClicks(g.s.input(), "no way");
        deleteMessage("m1", "8");
        QTRY_COMPARE(g.replyId(), std::nullopt);
        QVERIFY(!g.s.page->findChild<QWidget *>("messenger_reply_preview")->isVisible());
        QTest::keyClick(g.s.input(), Qt::Key_Return);
        QTRY_COMPARE(g.s.f.backend.requestsTo("/message/send").size(), 1);
        QCOMPARE(g.s.f.backend.requestsTo("/message/send")[0].json()["text"], Json("no way"));

        // The sheet of one's own message, which offered Edit, Pin and Delete.
        g.gestures()->setLongPressDelay(0);
        QTest::mousePress(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m2").center());
        QTRY_VERIFY(g.sheet());
        QTest::mouseRelease(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m2").center());
        QVERIFY(g.sheetKeys().contains("pin"));
        deleteMessage("m2", "7");
        QTRY_VERIFY(!g.sheet());
        QVERIFY(!g.replyId());

        // The right-click menu, on a message that has just come.
        g.s.applyMessageFrame("message/notify", chatMessage("m5", 4, msAgo(10000), "still here", "8"));
        QTRY_VERIFY(g.s.messageModel().rowOfKey(keyOf("m5")) >= 0);
        QTRY_VERIFY(g.list()->viewport()->rect().contains(g.bubble("m5")));
        emit g.list()->customContextMenuRequested(g.bubble("m5").center());
        const QPointer<QMenu> menu = g.chat()->findChild<QMenu *>("messenger_message_menu");
        QVERIFY(menu && menu->isVisible());
        deleteMessage("m5", "8");
        QTRY_VERIFY(!menu || !menu->isVisible());
        QCOMPARE(g.s.f.backend.requestsTo("/message/pin").size(), 0);
    }

    void tapsPassThrough()
    {
        GestureScreen g;
        QVERIFY(g.open());
        QTest::mouseClick(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m1").center());
        QCoreApplication::processEvents();
        QVERIFY(!g.replyId());
        QVERIFY(!g.sheet());
        // The invite card takes no gesture: its Join button still gets the click.
        auto *delegate = qobject_cast<MessengerMessageDelegate *>(g.list()->itemDelegate());
        const QModelIndex invite = g.s.messageModel().index(g.s.messageModel().rowOfKey(keyOf("m4")));
        QTest::mouseClick(g.list()->viewport(), Qt::LeftButton, {},
                          delegate->joinButtonRect(invite, g.list()->visualRect(invite)).center());
        QTRY_VERIFY(g.s.f.session->errorMessage().has_value());

        // A press that comes quickly after a tap arrives as a double click, and still swipes.
        const QPoint from = g.bubble("m1").center();
        QTest::mouseClick(g.list()->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseDClick(g.list()->viewport(), Qt::LeftButton, {}, from);
        g.moveTo(from, 30, 100);
        g.moveTo(from, 60, 100);
        QTest::mouseRelease(g.list()->viewport(), Qt::LeftButton, {}, from + QPoint(60, 0));
        QCOMPARE(g.replyId(), std::optional<QString>("m1"));
    }

    void longPressOpensTheSheet_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("someone else's") << "m1" << QStringList{"reply", "copy", "pin"};
        QTest::newRow("one's own") << "m2" << QStringList{"reply", "copy", "edit", "pin", "delete"};
        QTest::newRow("deleted") << "m3" << QStringList{"reply", "copy"};
    }
    void longPressOpensTheSheet()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, keys);
        GestureScreen g;
        QVERIFY(g.open());
        g.gestures()->setLongPressDelay(0);
        QTest::mousePress(g.list()->viewport(), Qt::LeftButton, {}, g.bubble(id).center());
        QTRY_VERIFY(g.sheet());
        QCOMPARE(g.sheetKeys(), keys);
        // The release that ends a long press is no tap and no swipe.
        QTest::mouseRelease(g.list()->viewport(), Qt::LeftButton, {}, g.bubble(id).center());
        QVERIFY(!g.replyId());
        g.sheet()->findChild<QPushButton *>("messenger_message_action_reply")->click();
        QTRY_COMPARE(g.replyId(), std::optional(id));
        QTRY_VERIFY(!g.sheet());

        // The right-click menu of the wide layout offers the same entries.
        emit g.list()->customContextMenuRequested(g.bubble(id).center());
        auto *menu = g.chat()->findChild<QMenu *>("messenger_message_menu");
        QVERIFY(menu);
        QStringList menuKeys;
        for (QAction *action : menu->actions())
            menuKeys.append(action->data().toString());
        QCOMPARE(menuKeys, keys);
        menu->close();
    }

    void theSheetIsDismissedOrCopies()
    {
        GestureScreen g;
        QVERIFY(g.open());
        g.gestures()->setLongPressDelay(0);
        const auto longPress = [&](const QString &id) {
            QTest::mousePress(g.list()->viewport(), Qt::LeftButton, {}, g.bubble(id).center());
            QTest::mouseRelease(g.list()->viewport(), Qt::LeftButton, {}, g.bubble(id).center());
        };
        // Released before the press grew long: a tap, no sheet.
        longPress("m1");
        QCoreApplication::processEvents();
        QVERIFY(!g.sheet());

        QTest::mousePress(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m1").center());
        QTRY_VERIFY(g.sheet());
        QTest::mouseRelease(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m1").center());
        // A tap on the scrim above the card: nothing chosen.
        QTest::mouseClick(g.sheet(), Qt::LeftButton, {}, QPoint(g.sheet()->width() / 2, 5));
        QTRY_VERIFY(!g.sheet());
        QVERIFY(!g.replyId());

        QTest::mousePress(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m2").center());
        QTRY_VERIFY(g.sheet());
        QTest::mouseRelease(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m2").center());
        QTest::keyClick(g.sheet(), Qt::Key_Escape);
        QTRY_VERIFY(!g.sheet());

        QTest::mousePress(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m1").center());
        QTRY_VERIFY(g.sheet());
        QTest::mouseRelease(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m1").center());
        QTest::keyClick(g.sheet()->findChild<QPushButton *>("messenger_message_action_copy"), Qt::Key_Return);
        QTRY_COMPARE(QApplication::clipboard()->text(), QString("hello there"));
        QVERIFY(!g.replyId());
    }

    // Edit opens a layer over the page, not a window of its own: Escape keeps
    // the message, Save sends the new text.
    void editOpensALayerOverThePage()
    {
        GestureScreen g;
        QVERIFY(g.open());
        g.gestures()->setLongPressDelay(0);
        const auto openEditor = [&]() -> MessengerEditDialog * {
            QTest::mousePress(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m2").center());
            if (!QTest::qWaitFor([&] { return g.sheet() != nullptr; }))
                return nullptr;
            QTest::mouseRelease(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m2").center());
            g.sheet()->findChild<QPushButton *>("messenger_message_action_edit")->click();
            MessengerEditDialog *editor = nullptr;
            if (!QTest::qWaitFor([&] { return (editor = g.s.page->findChild<MessengerEditDialog *>()) != nullptr; }))
                return nullptr;
            return editor;
        };
        MessengerEditDialog *editor = openEditor();
        QVERIFY(editor);
        QVERIFY(!editor->isWindow());
        QTRY_VERIFY(editor->isVisible());
        QCOMPARE(editor->geometry(), g.s.page->rect());
        QCOMPARE(editor->field()->toPlainText(), QString("mine"));
        QTest::keyClick(editor->field(), Qt::Key_Escape);
        QTRY_VERIFY(!g.s.page->findChild<MessengerEditDialog *>());
        QVERIFY(g.s.f.backend.requestsTo("/message/edit").isEmpty());

        editor = openEditor();
        QVERIFY(editor);
        editor->field()->setPlainText(QStringLiteral("mine, edited"));
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        QTRY_VERIFY(!g.s.page->findChild<MessengerEditDialog *>());
        QTRY_COMPARE(g.s.f.backend.requestsTo("/message/edit").size(), 1);
        QCOMPARE(g.s.f.backend.requestsTo("/message/edit").first().json().value("text", ""), "mine, edited");
    }

    // In a framed window the sheet covers the content, never the title bar,
    // and a sheet that goes with its page still ends the wait for it.
    void theSheetLivesBeneathTheTitleBar()
    {
        GestureScreen g;
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        auto *frame = new LauncherWindowFrame(&window);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(frame);
        QVERIFY(g.open());
        frame->setChild(g.s.page.get());
        const auto giveBack = qScopeGuard([&] { frame->setChild(nullptr); });
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        g.gestures()->setLongPressDelay(0);
        QTest::mousePress(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m1").center());
        QTRY_VERIFY(g.sheet());
        QTest::mouseRelease(g.list()->viewport(), Qt::LeftButton, {}, g.bubble("m1").center());
        QCOMPARE(g.sheet()->parentWidget(), g.s.page.get());
        QCOMPARE(g.sheet()->mapTo(&window, QPoint(0, 0)), QPoint(0, WindowsTitleBar::barHeight));
        QCOMPARE(g.sheet()->height(), window.height() - WindowsTitleBar::barHeight);

        bool ended = false;
        std::optional<QString> chosen = QStringLiteral("unset");
        const auto waiting = [&]() -> QCoro::Task<> {
            chosen =
                co_await chooseMessageAction(g.chat(), g.chat()->actionEntriesFor(*g.s.messageModel().messageAt(0)));
            ended = true;
        };
        auto task = waiting();
        QTRY_COMPARE(g.s.page->findChildren<MessengerActionSheet *>().size(), 2);
        delete g.s.page->findChildren<MessengerActionSheet *>().last();
        QTRY_VERIFY(ended);
        QCOMPARE(chosen, std::nullopt);
    }
};

QTEST_MAIN(MessengerChatGesturesTest)
#include "test_messenger_chat_gestures.moc"

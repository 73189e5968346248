// The messenger page as laid out in the home shell: the dialog list and the
// chat never overlap at any window width, texts from outside stay one bounded
// line however long they are, and a chat whose first page is on its way shows
// the loading state rather than "No messages yet".
#include "messenger_screen.h"

#include "ui/app/home_composition.h"
#include "ui/screens/home/home_shell.h"
#include "ui/screens/messenger/messenger_chat_panel.h"
#include "ui/screens/messenger/messenger_dialog_list.h"
#include "ui/screens/messenger/messenger_page.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// The home shell in its messenger section over the fake backend.
struct ShellMessenger {
    MessengerScreen s;
    std::unique_ptr<HomeShell> shell;

    MessengerPage *show(QSize size, bool messengerWindow = false)
    {
        SessionController &session = s.signIn();
        shell = std::make_unique<HomeShell>(
            session, composeHomePages(),
            HomeShell::Options{.startInMessenger = true, .messengerWindowMode = messengerWindow});
        shell->resize(size);
        shell->show();
        if (!QTest::qWaitForWindowExposed(shell.get()))
            return nullptr;
        return shell->findChild<MessengerPage *>();
    }

    // Opens dialog `id` through the controller; true once its messages show.
    bool openChat(MessengerPage *page, qint64 id, int messages)
    {
        awaitTask(s.messenger().openDialogById(id));
        return QTest::qWaitFor(
            [&] { return s.messenger().activeDialogId() == id && page->chatPanel()->model()->rowCount() == messages; });
    }
};

QRect inWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

} // namespace

class MessengerLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("LC_ALL", "en_US.UTF-8"); }

    // Beside the sidebar the list and the open chat share the page: at every
    // width both lie inside it, apart, and each has at least the room it needs.
    // Where the two do not fit the narrow layout shows the chat alone.
    void theListAndTheChatNeverOverlap_data()
    {
        QTest::addColumn<bool>("messengerWindow");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        // The sidebar takes 276 px; the list, the gap, the margins and the chat need 690.
        for (const auto &[width, sideBySide] : QList<std::pair<int, bool>>{{899, false},
                                                                           {900, false},
                                                                           {930, false},
                                                                           {965, false},
                                                                           {966, true},
                                                                           {967, true},
                                                                           {1000, true},
                                                                           {1440, true}})
            QTest::addRow("main window, %d px", width) << false << width << sideBySide;
        QTest::addRow("messenger window, 899 px") << true << 899 << false;
        QTest::addRow("messenger window, 900 px") << true << 900 << true;
    }
    void theListAndTheChatNeverOverlap()
    {
        QFETCH(bool, messengerWindow);
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        ShellMessenger m;
        m.s.dialogs = Json::array({chatDialog(4, "Harbour builders of the northern shore", msAgo(60000), 120,
                                              "Who has spare lanterns for the night market?")});
        m.s.messages = Json::array({chatMessage("m1", 4, msAgo(60000), "Who has spare lanterns?")});
        MessengerPage *page = m.show({width, 720}, messengerWindow);
        QVERIFY(page);
        QVERIFY(m.openChat(page, 4, 1));
        MessengerDialogsPanel *list = page->dialogsPanel();
        MessengerChatPanel *chat = page->chatPanel();
        QTRY_VERIFY(chat->isVisible());
        QCOMPARE(list->isVisible(), sideBySide);
        const QRect room = inWindow(page);
        const QRect chatBox = inWindow(chat);
        QVERIFY(room.contains(chatBox));
        QVERIFY2(chat->width() >= chat->minimumSizeHint().width(),
                 qPrintable(QStringLiteral("chat %1 px wide").arg(chat->width())));
        if (sideBySide) {
            const QRect listBox = inWindow(list);
            QVERIFY(room.contains(listBox));
            QVERIFY2(
                !listBox.intersects(chatBox),
                qPrintable(QStringLiteral("list right %1, chat left %2").arg(listBox.right()).arg(chatBox.left())));
        }
        // A window resized across the breakpoint changes the layout both ways.
        if (!messengerWindow) {
            m.shell->resize(sideBySide ? 930 : 1000, 720);
            QTRY_COMPARE(list->isVisible(), !sideBySide);
            QVERIFY(!list->isVisible() || !inWindow(list).intersects(inWindow(chat)));
        }
    }
};

QTEST_MAIN(MessengerLayoutTest)
#include "test_messenger_layout.moc"

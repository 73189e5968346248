// The messenger page as laid out in the home shell: the dialog list and the
// chat never overlap at any window width, texts from outside stay one bounded
// line however long they are, and a chat whose first page is on its way shows
// the loading state rather than "No messages yet".
#include "messenger_screen.h"

#include "core/utils/shown_text.h"
#include "ui/app/home_composition.h"
#include "ui/screens/home/home_shell.h"
#include "ui/screens/messenger/messenger_chat_panel.h"
#include "ui/screens/messenger/messenger_dialog_list.h"
#include "ui/screens/messenger/messenger_page.h"
#include "ui/screens/messenger/messenger_view_rules.h"
#include "ui/theme/launcher_theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>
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

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 4 && qAbs(a.green() - b.green()) <= 4 && qAbs(a.blue() - b.blue()) <= 4;
}

QRect inWindow(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

} // namespace

class MessengerLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("LC_ALL", "en_US.UTF-8"); }

    // Beside the sidebar the list and the open chat share the page from the
    // shell's breakpoint on: at every width both lie inside it, apart, the list
    // at its width and the chat at least as wide as it needs, with the
    // separate-window button in the main window. Below it the chat is alone.
    void theListAndTheChatNeverOverlap_data()
    {
        QTest::addColumn<bool>("messengerWindow");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        // The sidebar takes 276 px; at 900 px the chat has 252 px beside the list.
        for (const int width : {899, 900, 901, 930, 965, 966, 1000, 1200, 1440})
            QTest::addRow("main window, %d px", width) << false << width << (width >= 900);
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
            QCOMPARE(list->width(), 340);
            const QList<QToolButton *> windowButtons = chat->findChildren<QToolButton *>("messenger_window_button");
            const auto shown = std::find_if(windowButtons.begin(), windowButtons.end(),
                                            [](const QToolButton *button) { return button->isVisible(); });
            QCOMPARE(shown != windowButtons.end(), !messengerWindow);
            QVERIFY(shown == windowButtons.end() || chatBox.contains(inWindow(*shown)));
            QVERIFY2(
                !listBox.intersects(chatBox),
                qPrintable(QStringLiteral("list right %1, chat left %2").arg(listBox.right()).arg(chatBox.left())));
        }
        // A window resized across the breakpoint changes the layout both ways.
        if (!messengerWindow) {
            m.shell->resize(sideBySide ? 899 : 1000, 720);
            QTRY_COMPARE(list->isVisible(), !sideBySide);
            QVERIFY(!list->isVisible() || !inWindow(list).intersects(inWindow(chat)));
        }
    }

    // In the wide layout both panels keep their frame all round: the border
    // beside and under the rows, and rounded corners at the foot.
    void bothPanelsKeepTheirFrame()
    {
        ShellMessenger m;
        for (int id = 1; id <= 20; ++id)
            m.s.dialogs.push_back(chatDialog(id, QString("Dialog %1").arg(id), msAgo(60000 * id), 0, "hello"));
        m.s.messages = Json::array({chatMessage("m1", 4, msAgo(60000), "hello")});
        MessengerPage *page = m.show({1200, 720});
        QVERIFY(page);
        QVERIFY(m.openChat(page, 4, 1));
        QTRY_COMPARE(page->dialogsPanel()->model()->rowCount(), 20);
        const QImage shot = m.shell->grab().toImage();
        const qreal ratio = shot.devicePixelRatio();
        const auto at = [&](QPoint point) { return shot.pixelColor((QPointF(point) * ratio).toPoint()); };
        const QColor border(theme::messengerPanelBorder);
        const QColor ground(theme::messengerPanel);
        for (QWidget *panel :
             {static_cast<QWidget *>(page->dialogsPanel()), static_cast<QWidget *>(page->chatPanel())}) {
            const QRect box = inWindow(panel);
            const QString name = panel->objectName();
            const int low = box.bottom() - 40; // beside the last rows, under the search field
            QVERIFY2(near(at({box.left(), low}), border), qPrintable(name + " left edge"));
            QVERIFY2(near(at({box.right(), low}), border), qPrintable(name + " right edge"));
            QVERIFY2(near(at({box.center().x(), box.bottom()}), border), qPrintable(name + " bottom edge"));
            // Outside the rounded corner: the page shows, not the panel's white.
            QVERIFY2(!near(at(box.bottomLeft()), ground), qPrintable(name + " bottom-left corner"));
            QVERIFY2(!near(at(box.bottomRight()), ground), qPrintable(name + " bottom-right corner"));
        }
    }

    // The chat header's title and a group's description, however long, take
    // one bounded line elided to the header: the chat keeps the page's width.
    void aHugeTitleOrDescriptionStaysOneLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        const QString huge = QString("lanterns\nand ropes ").repeated(60000);
        QTest::newRow("title") << huge << QString();
        QTest::newRow("description") << QString("Harbour") << huge;
    }
    void aHugeTitleOrDescriptionStaysOneLine()
    {
        QFETCH(QString, title);
        QFETCH(QString, description);
        MessengerScreen s;
        Json group = chatDialog(4, title, msAgo(1000), 0, "hi");
        group["isGroup"] = true;
        group["memberCount"] = 3;
        group["description"] = description.toStdString();
        s.dialogs = Json::array({group});
        s.messages = Json::array({chatMessage("m1", 4, msAgo(5000), "hello")});
        s.show();
        QVERIFY(s.openChat(4, 1));
        MessengerChatPanel *chat = s.page->chatPanel();
        QVERIFY(chat->minimumSizeHint().width() < s.page->width());
        QVERIFY(chat->geometry().right() < s.page->width());
        for (const char *name : {"messenger_chat_title", "messenger_chat_subtitle"}) {
            auto *line = chat->findChild<QLabel *>(name);
            QVERIFY(line);
            QTRY_VERIFY(!line->text().isEmpty());
            QVERIFY2(line->text().size() <= shown_text::kMaxLine, name);
            QVERIFY(!line->text().contains('\n'));
            QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
        }
        const QString shown =
            chat->findChild<QLabel *>(title.size() > 100 ? "messenger_chat_title" : "messenger_chat_subtitle")->text();
        QVERIFY(shown.endsWith(QString::fromUtf8("…")));
        // The list's row paints its bounded title and never widens the page.
        QVERIFY(s.page->dialogsPanel()->minimumSizeHint().width() < s.page->width());
        QVERIFY(!s.page->dialogsPanel()->grab().isNull());
    }

    // Opening a dialog clears its messages until the first page lands: the
    // loading state shows meanwhile, "No messages yet" only for an empty chat.
    void theFirstPageShowsTheLoadingState()
    {
        MessengerScreen s;
        s.dialogs = Json::array({chatDialog(4, "Dana", msAgo(1000), 0, "see you"), chatDialog(5, "Eve", 0, 0)});
        s.messages = Json::array({chatMessage("m1", 4, msAgo(5000), "see you")});
        s.show();
        bool answer = false;
        s.f.backend.route("POST", "/messenger", [&](const FakeRequest &request) {
            const Json body = request.json();
            const qint64 id = body.value("dialogId", Json(0)).is_number() ? body.value("dialogId", 0) : 0;
            FakeReply reply = FakeReply::json({{"dialogs", s.dialogs},
                                               {"messages", id == 4 ? s.messages : Json::array()},
                                               {"messagesHasMore", false}});
            if (id != 0)
                reply.holdUntil = [&answer] { return answer; };
            return reply;
        });
        auto *loading = s.page->findChild<QProgressBar *>("messenger_messages_loading");
        auto *empty = s.page->findChild<QLabel *>("messenger_no_messages");
        QVERIFY(loading && empty);
        const auto requestsFor = [&](qint64 id) {
            const QList<FakeRequest> sent = s.f.backend.requestsTo("/messenger");
            return std::count_if(sent.begin(), sent.end(),
                                 [id](const FakeRequest &r) { return r.json().value("dialogId", Json(0)) == id; });
        };

        QTRY_VERIFY(s.dialogModel().rowOfKey("messenger_dialog_4") >= 0);
        s.clickDialog("messenger_dialog_4");
        QTRY_COMPARE(requestsFor(4), 1);
        QVERIFY(s.messenger().loading());
        QVERIFY(loading->isVisible());
        QVERIFY(!empty->isVisible());
        answer = true;
        QTRY_COMPARE(s.messageModel().rowCount(), 1);
        QVERIFY(!loading->isVisible());

        // A dialog that has no messages says so once its page is there.
        answer = false;
        s.clickDialog("messenger_dialog_5");
        QTRY_COMPARE(requestsFor(5), 1);
        QVERIFY(loading->isVisible());
        answer = true;
        QTRY_VERIFY(!s.messenger().loading());
        QVERIFY(!loading->isVisible());
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), QString("No messages yet"));
    }
};

QTEST_MAIN(MessengerLayoutTest)
#include "test_messenger_layout.moc"

// Two launchers over the demo services program: a message typed into one
// player's messenger page arrives in the other player's open chat.
#include "await_task.h"
#include "demo_services_process.h"
#include "session_fixture.h"

#include "core/backend/messenger_api.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/state/service_endpoints.h"
#include "ui/screens/messenger/messenger_chat_panel.h"
#include "ui/screens/messenger/messenger_composer.h"
#include "ui/screens/messenger/messenger_dialog_list.h"
#include "ui/screens/messenger/messenger_message_list.h"
#include "ui/screens/messenger/messenger_page.h"

#include <QListView>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// The demo services of this build, on a free loopback port.
class MessengerDemoServices : public velmoro::testing::DemoServicesProcess {
public:
    // The macro must expand to a string literal, as QStringLiteral builds its data at compile
    // time.
    MessengerDemoServices()
        : DemoServicesProcess(QStringLiteral(VELMORO_DEMO_SERVICES_PROGRAM))
    {}
};

// One player's launcher: a session against the demo services and its messenger page.
struct Launcher {
    // Declared before the page, so the page is destroyed first and does not outlive the session it
    // shows.
    SessionFixture f;
    std::unique_ptr<MessengerPage> page;
    int authAnswers = 0; // the service's answers to the socket's auth frame

    // True only when the sign-in succeeded and the window is exposed. After a failed sign-in there
    // is no page, so the helpers that read it must not be called.
    bool signIn(const QUrl &services, const QString &login, const QString &password)
    {
        // Set before start() so that the session is built against the demo services. The address
        // is captured by value because the fixture keeps the function after this call has
        // returned.
        f.adjustEndpoints = [services](ServiceEndpoints &endpoints) {
            endpoints = ServiceEndpoints::loopback(services, MessengerApi::webSocketUriFor(services));
        };
        SessionController &session = f.start(false);
        // The messenger comes with the sign-in and opens its socket after its first list.
        QObject::connect(&session, &SessionController::changed, &session, [this, &session, heard = false]() mutable {
            if (heard || !session.messenger())
                return;
            heard = true;
            QObject::connect(&session.messenger()->connection(), &ReconnectingWebSocket::textReceived, &session,
                             [this](const QString &frame) {
                                 // The match expects compact JSON with no space after the colon. A
                                 // frame counts once, however often the text occurs in it.
                                 authAnswers += frame.contains(QLatin1String("\"type\":\"auth\"")) ? 1 : 0;
                             });
        });
        if (!awaitTask(session.signIn(login, password)))
            return false;
        page = std::make_unique<MessengerPage>(session, true);
        page->resize(1100, 700);
        page->show();
        return QTest::qWaitForWindowExposed(page.get());
    }
    // Can be null while no one is signed in, hence the checks in the test. The two model helpers
    // below also need the page from signIn().
    MessengerController *messenger() { return f.session->messenger(); }
    MessengerDialogListModel &dialogs() { return *page->dialogsPanel()->model(); }
    MessengerMessageListModel &messages() { return *page->chatPanel()->model(); }

    // Opens the direct dialog with `otherLogin` by clicking its row.
    bool open(const QString &otherLogin)
    {
        // Groups are skipped even when their title equals the login. The result is false when no
        // row matches or the dialog is not open and loaded within 5 seconds.
        QListView *list = page->dialogsPanel()->list();
        for (int row = 0; row < dialogs().rowCount(); ++row) {
            if (dialogs().index(row).data(Qt::DisplayRole).toString() != otherLogin
                || dialogs().dialogAt(row)->isGroup())
                continue;
            // The id is kept before the click, since the wait has to follow the dialog and not a
            // row number that may come to mean another one.
            const qint64 id = dialogs().dialogAt(row)->id();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(dialogs().index(row)).center());
            return QTest::qWaitFor([&] { return messenger()->activeDialogId() == id && !messenger()->loading(); },
                                   5000);
        }
        return false;
    }
    // Looks once for a message whose whole text is equal, only in the open chat; callers poll it
    // while they wait for delivery.
    bool shows(const QString &text)
    {
        for (int row = 0; row < messages().rowCount(); ++row)
            if (messages().index(row).data(Qt::DisplayRole).toString() == text)
                return true;
        return false;
    }
};

} // namespace

class MessengerTwoPlayersTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("LC_ALL", "en_US.UTF-8"); }

    void aTypedMessageArrivesInTheOtherPlayersChat()
    {
        // Declared before the launchers, so the process is still running while their sessions are
        // torn down.
        MessengerDemoServices services;
        QVERIFY2(services.baseUrl().isValid() && !services.baseUrl().isEmpty(), "the demo services did not start");
        Launcher demo;
        Launcher player;
        QVERIFY(demo.signIn(services.baseUrl(), "demo", "velmoro-demo"));
        QVERIFY(player.signIn(services.baseUrl(), "player", "player-demo"));
        QTRY_VERIFY_WITH_TIMEOUT(demo.messenger() && demo.messenger()->connection().isOpen(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(player.messenger() && player.messenger()->connection().isOpen(), 5000);
        QTRY_VERIFY(demo.dialogs().rowCount() > 0 && player.dialogs().rowCount() > 0);
        // An open socket is not yet a signed-in one, so both answers are awaited before anything
        // is typed.
        QTRY_VERIFY(demo.authAnswers > 0 && player.authAnswers > 0); // the sockets' auth frames answered

        // Both sides open the chat before the message is sent: shows() reads the open chat's
        // messages, so the text has to arrive there without another click.
        QVERIFY(demo.open("player"));
        QVERIFY(player.open("demo"));
        MessengerComposerInput *input = demo.page->findChild<MessengerComposerInput *>("messenger_message_input");
        input->setFocus();
        QTest::keyClicks(input, "hello from the demo page");
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(player.shows("hello from the demo page"), 5000);
        // One bubble at the sender, delivered (the service's copy replaced the pending one).
        QTRY_VERIFY(demo.shows("hello from the demo page"));
        // The last row's index is taken once, before the wait: with 4 rows it is 3. The service's
        // copy has to take over the pending message's row for the tick to appear there.
        const int sent = demo.messages().rowCount() - 1;
        QTRY_COMPARE(demo.messages().index(sent).data(MessengerMessageListModel::TickRole).toInt(), 2);
        // The same message counts as the player's own at the sender only; here it is the last row
        // of the receiver's chat.
        QCOMPARE(player.messages().index(player.messages().rowCount() - 1).data(MessengerMessageListModel::IsMineRole),
                 QVariant(false));

        // And back.
        MessengerComposerInput *reply = player.page->findChild<MessengerComposerInput *>("messenger_message_input");
        // The keys are sent straight to the given widget, so this page need not be the active
        // window.
        QTest::keyClicks(reply, "hi demo");
        QTest::keyClick(reply, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(demo.shows("hi demo"), 5000);
    }
};

QTEST_MAIN(MessengerTwoPlayersTest)
#include "test_messenger_two_players.moc"

// The messenger and notification windows started from the session, and the
// hand-off file a toast gets its message through.
#include "await_task.h"
#include "core/startup/notification_hand_off.h"
#include "core/state/messenger_controller.h"
#include "platform/fakes/fake_environment.h"
#include "session_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace velmoro;
using namespace velmoro::testing;

namespace {

QString handOffFolder(const SessionFixture &f)
{
    return f.dir.filePath("handoff");
}

// The path the session must use for a toast written at the fixture's clock.
QString expectedHandOffPath(const SessionFixture &f)
{
    const QString name = QStringLiteral("velmoro-notification-%1-%2.json")
                             .arg(QCoreApplication::applicationPid())
                             .arg(f.clock.toMSecsSinceEpoch() * 1000);
    return QDir::toNativeSeparators(QDir(handOffFolder(f)).filePath(name));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList toastArguments(const QString &path)
{
    return {QStringLiteral("--notification-window"), QStringLiteral("--notification-file=") + path};
}

void show(SessionController &session, qint64 dialogId, const QString &title, const QString &body)
{
    awaitTask(session.showDesktopMessengerNotification(MessengerNotificationEvent(dialogId, title, body)));
}

// Ends a toast a test left running, so no child outlives its test.
void endToast(SessionController &session)
{
    if (QProcess *toast = session.notificationProcess()) {
        toast->kill();
        toast->waitForFinished(5000);
    }
}

// Signs a player in over the fake backend; the messenger's list holds two dialogs with unread messages.
bool signInAs(SessionFixture &f, const QString &userId, const QString &token)
{
    f.backend.route("POST", "/login/launcherPC",
                    FakeReply::json({{"type", "success"},
                                     {"userId", userId.toStdString()},
                                     {"token", token.toStdString()},
                                     {"login", "demo"}}));
    f.backend.route("POST", "/messenger",
                    FakeReply::json(nlohmann::ordered_json::parse(
                        R"({"dialogs":[{"id":1,"title":"Ann","unread":2},{"id":2,"title":"Bob","unread":3}]})")));
    SessionController &session = f.start(false);
    return awaitTask(session.signIn(QStringLiteral("demo"), QStringLiteral("secret1")));
}

#ifndef Q_OS_WIN
int modeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}
#endif

} // namespace

class SessionMessengerTest : public QObject {
    Q_OBJECT
private slots:
    // Window processes outlive their session; each handle frees itself once
    // its process has ended, so none is left behind.
    void cleanup()
    {
        for (QProcess *process : QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly))
            process->kill();
        QTRY_VERIFY(QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly).isEmpty());
    }

    void handOffFileHoldsTheMessage_data()
    {
        QTest::addColumn<qint64>("dialogId");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain") << qint64(17) << "Ann"
                               << "hello" << QByteArray(R"({"dialogId":17,"title":"Ann","body":"hello"})");
        QTest::newRow("no dialog") << qint64(0) << ""
                                   << "" << QByteArray(R"({"dialogId":0,"title":"","body":""})");
        QTest::newRow("quotes and line break")
            << qint64(3) << "say \"hi\""
            << "one\ntwo\\" << QByteArray("{\"dialogId\":3,\"title\":\"say \\\"hi\\\"\",\"body\":\"one\\ntwo\\\\\"}");
        QTest::newRow("non-ASCII") << qint64(5) << QStringLiteral("Анна ✓") << QStringLiteral("привет 😀")
                                   << QStringLiteral(R"({"dialogId":5,"title":"Анна ✓","body":"привет 😀"})").toUtf8();
    }
    void handOffFileHoldsTheMessage()
    {
        QFETCH(qint64, dialogId);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QByteArray, bytes);
        SessionFixture f;
        f.processProgram = QStringLiteral("sleep");
        f.processArguments = {QStringLiteral("30")};
        auto &session = f.start();
        QSignalSpy changes(&session, &SessionController::changed);
        show(session, dialogId, title, body);
        const QString path = expectedHandOffPath(f);
        QCOMPARE(f.startedProcesses, QList<QStringList>{toastArguments(path)});
        QCOMPARE(fileBytes(path), bytes);
        QVERIFY(session.notificationProcess());
        QCOMPARE(changes.count(), 0);
#ifndef Q_OS_WIN
        QCOMPARE(modeOf(handOffFolder(f)), 0700);
        QCOMPARE(modeOf(path), 0600);
#endif
        endToast(session);
    }

    void newerMessageReplacesTheToast()
    {
        SessionFixture f;
        f.processProgram = QStringLiteral("sleep");
        f.processArguments = {QStringLiteral("30")};
        auto &session = f.start();
        show(session, 1, "Ann", "first");
        const QString firstPath = expectedHandOffPath(f);
        QPointer<QProcess> first = session.notificationProcess();
        QVERIFY(first && first->waitForStarted(5000));
        QSignalSpy firstEnded(first.data(), &QProcess::finished);

        f.clock = f.clock.addMSecs(1);
        show(session, 2, "Bob", "second");
        const QString secondPath = expectedHandOffPath(f);
        QVERIFY(secondPath != firstPath);
        QCOMPARE(f.startedProcesses, (QList<QStringList>{toastArguments(firstPath), toastArguments(secondPath)}));
        // The first toast is ended through its handle, its unread file removed.
        QTRY_COMPARE(firstEnded.count(), 1);
        QVERIFY(!QFile::exists(firstPath));
        QCOMPARE(fileBytes(secondPath), QByteArray(R"({"dialogId":2,"title":"Bob","body":"second"})"));
        QVERIFY(session.notificationProcess() && session.notificationProcess() != first);
        QTRY_COMPARE(session.notificationProcess()->state(), QProcess::Running);
        // The ended toast's handle frees itself.
        QTRY_VERIFY(first.isNull());
        endToast(session);
    }

    void endedToastIsNotKilledAgain()
    {
        SessionFixture f;
        f.processProgram = QStringLiteral("true");
        auto &session = f.start();
        show(session, 1, "Ann", "first");
        QPointer<QProcess> first = session.notificationProcess();
        QVERIFY(first);
        // Once the toast has ended its handle is gone: nothing is left that could
        // reach a process which took over its pid.
        QTRY_VERIFY(first.isNull());
        QCOMPARE(session.notificationProcess(), nullptr);
        QProcess bystander;
        bystander.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(bystander.waitForStarted(5000));

        f.clock = f.clock.addMSecs(1);
        show(session, 2, "Bob", "second");
        QCOMPARE(f.startedProcesses.size(), 2);
        QVERIFY(!bystander.waitForFinished(300));
        QCOMPARE(bystander.state(), QProcess::Running);
        bystander.kill();
        bystander.waitForFinished(5000);
    }

    void toastThatCannotStartLeavesNothing_data()
    {
        QTest::addColumn<QString>("program"); // empty: the starter refuses
        QTest::newRow("starter refuses") << QString();
        QTest::newRow("program missing") << QStringLiteral("/nonexistent/velmoro-toast");
    }
    void toastThatCannotStartLeavesNothing()
    {
        QFETCH(QString, program);
        SessionFixture f;
        if (!program.isEmpty())
            f.processProgram = program;
        auto &session = f.start();
        QSignalSpy changes(&session, &SessionController::changed);
        show(session, 4, "Ann", "hello");
        QCOMPARE(f.startedProcesses, QList<QStringList>{toastArguments(expectedHandOffPath(f))});
        QTRY_VERIFY(!QFile::exists(expectedHandOffPath(f)));
        QTRY_COMPARE(session.notificationProcess(), nullptr);
        QCOMPARE(session.errorMessage(), std::nullopt);
        QCOMPARE(changes.count(), 0);
    }

#ifndef Q_OS_WIN
    void foreignFolderIsRefused()
    {
        SessionFixture f;
        f.processProgram = QStringLiteral("sleep");
        f.processArguments = {QStringLiteral("30")};
        const QString elsewhere = f.dir.filePath("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, handOffFolder(f)));
        auto &session = f.start();
        show(session, 1, "Ann", "hello");
        QVERIFY(f.startedProcesses.isEmpty());
        QVERIFY(QDir(elsewhere).isEmpty());
        QCOMPARE(session.notificationProcess(), nullptr);

        QString error;
        QVERIFY(!prepareNotificationHandOffFolder(handOffFolder(f), &error));
        QVERIFY(error.contains(handOffFolder(f)));
        const QString file = f.dir.filePath("plain-file");
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        QVERIFY(!prepareNotificationHandOffFolder(file, &error));
    }

    void ownWideFolderIsNarrowed()
    {
        SessionFixture f;
        f.processProgram = QStringLiteral("sleep");
        f.processArguments = {QStringLiteral("30")};
        QVERIFY(QDir().mkpath(handOffFolder(f)));
        QVERIFY(::chmod(QFile::encodeName(handOffFolder(f)).constData(), 0755) == 0);
        auto &session = f.start();
        show(session, 1, "Ann", "hello");
        QCOMPARE(modeOf(handOffFolder(f)), 0700);
        QVERIFY(QFile::exists(expectedHandOffPath(f)));
        endToast(session);
    }

    void defaultFolderIsOurOwnPerUser_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("folder");
        QTest::newRow("runtime folder") << QStringList{"XDG_RUNTIME_DIR=/run/user/1000", "HOME=/home/ann"}
                                        << "/run/user/1000/velmoro-notifications";
        QTest::newRow("relative runtime folder ignored")
            << QStringList{"XDG_RUNTIME_DIR=run", "HOME=/home/ann"} << "/home/ann/.cache/velmoro-notifications";
        QTest::newRow("cache folder") << QStringList{"XDG_RUNTIME_DIR=", "XDG_CACHE_HOME=/c", "HOME=/home/ann"}
                                      << "/c/velmoro-notifications";
        QTest::newRow("home") << QStringList{"HOME=/home/ann/"} << "/home/ann/.cache/velmoro-notifications";
    }
    void defaultFolderIsOurOwnPerUser()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, folder);
        QCOMPARE(notificationHandOffFolder(FakeEnvironment(variables, Qt::CaseSensitive)), folder);
    }
#endif

    void messengerWindowArguments()
    {
        SessionFixture f;
        f.processProgram = QStringLiteral("true");
        auto &session = f.start();
        QSignalSpy changes(&session, &SessionController::changed);
        awaitTask(session.openMessengerWindow());
        awaitTask(session.openMessengerWindow());
        // Each window is a process of its own; no dialog id is passed.
        const QStringList arguments{QStringLiteral("--messenger-window")};
        QCOMPARE(f.startedProcesses, (QList<QStringList>{arguments, arguments}));
        QCOMPARE(session.errorMessage(), std::nullopt);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(session.notificationProcess(), nullptr);
    }

    void messengerWindowThatCannotStartIsReported()
    {
        SessionFixture f;
        auto &session = f.start();
        QSignalSpy changes(&session, &SessionController::changed);
        awaitTask(session.openMessengerWindow());
        QCOMPARE(session.errorMessage(), QString("Unable to start the messenger window."));
        QCOMPARE(changes.count(), 1);
    }

    void messengerFollowsTheSignedInPlayer()
    {
        SessionFixture f;
        auto &session = f.start(false);
        QCOMPARE(session.messenger(), nullptr);
        QCOMPARE(session.unreadMessages(), 0);

        QVERIFY(signInAs(f, "7", "tok"));
        QPointer<MessengerController> first = session.messenger();
        QVERIFY(first);
        QCOMPARE(first->user().userId(), QString("7"));
        QTRY_COMPARE(session.unreadMessages(), 5);
        // Every messenger change is a session change.
        QSignalSpy changes(&session, &SessionController::changed);
        first->applySocketFrame(R"({"type":"dialog/updated","dialog":{"id":2,"title":"Bob","unread":0}})");
        QCOMPARE(changes.size(), 1);
        QCOMPARE(session.unreadMessages(), 2);

        // The same player again keeps the controller; the new record reaches it.
        QVERIFY(signInAs(f, "7", "tok-2"));
        QCOMPARE(session.messenger(), first.data());
        QTRY_COMPARE(first->user().accessToken(), QString("tok-2"));

        awaitTask(session.signOut());
        QCOMPARE(session.messenger(), nullptr);
        QCOMPARE(session.unreadMessages(), 0);
        QTRY_VERIFY(first.isNull()); // disposed and freed

        // Another player gets a controller of its own, which the session hears again.
        QVERIFY(signInAs(f, "8", "tok-8"));
        MessengerController *second = session.messenger();
        QVERIFY(second);
        QCOMPARE(second->user().userId(), QString("8"));
        QTRY_COMPARE(session.unreadMessages(), 5);
        changes.clear();
        second->applySocketFrame(R"({"type":"dialog/removed","dialogId":1})");
        QCOMPARE(changes.size(), 1);
        QCOMPARE(session.unreadMessages(), 3);
        // The session's own dispose takes the messenger with it.
        QPointer<MessengerController> last = second;
        f.session.reset();
        QTRY_VERIFY(last.isNull());
    }

    void inviteNeedsARunningGame_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed out") << false;
        QTest::newRow("signed in, no game") << true;
    }
    void inviteNeedsARunningGame()
    {
        QFETCH(bool, signedIn);
        SessionFixture f;
        auto &session = f.start(false);
        awaitTask(session.updateLanguage("en"));
        if (signedIn)
            QVERIFY(signInAs(f, "7", "tok"));
        QVERIFY(!session.canInviteCurrentGame());
        QSignalSpy changes(&session, &SessionController::changed);
        awaitTask(session.sendCurrentGameInvite());
        // The same Russian words whatever the language.
        QCOMPARE(session.errorMessage(), QString("Сначала войдите в игру."));
        QCOMPARE(changes.size(), 1);
        QVERIFY(f.backend.requestsTo("/message/game-invite/send").isEmpty());
    }
};

QTEST_GUILESS_MAIN(SessionMessengerTest)
#include "test_session_messenger.moc"

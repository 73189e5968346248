// The messenger and notification windows started from the session, and the
// hand-off file a toast gets its message through.
#include "await_task.h"
#include "core/startup/notification_hand_off.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/utils/shown_text.h"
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

// Only builds the path and creates nothing, so foreignFolderIsRefused can put a link there and
// ownWideFolderIsNarrowed a wide folder before the first toast.
QString handOffFolder(const SessionFixture &f)
{
    return f.dir.filePath("handoff");
}

// The path the session must use for a toast written at the fixture's clock.
QString expectedHandOffPath(const SessionFixture &f)
{
    // The name joins our process id with the fixture clock in microseconds: a clock at 5000 ms
    // gives 5000000. It reads f.clock when called, so a test must take the path of an earlier
    // toast before it moves the clock on.
    const QString name = QStringLiteral("velmoro-notification-%1-%2.json")
                             .arg(QCoreApplication::applicationPid())
                             .arg(f.clock.toMSecsSinceEpoch() * 1000);
    // The path is compared as text with the started process's argument, so the separators have to
    // be the platform's own as well.
    return QDir::toNativeSeparators(QDir(handOffFolder(f)).filePath(name));
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, and a failing
    // comparison then prints which of the two it was.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList toastArguments(const QString &path)
{
    // Option and path form one argument. The same joined text is what
    // newerMessageReplacesTheWindow hands to platform::endDetached to recognise a toast window.
    return {QStringLiteral("--notification-window"), QStringLiteral("--notification-file=") + path};
}

void show(SessionController &session, qint64 dialogId, const QString &title, const QString &body)
{
    // Waits until the task is finished, so the caller can check the recorded starts and the
    // hand-off file straight away.
    awaitTask(session.showDesktopMessengerNotification(MessengerNotificationEvent(dialogId, title, body)));
}

// A stand-in window that runs until it is ended and carries the session's arguments.
void runStandInWindows(SessionFixture &f)
{
    f.processProgram = QStringLiteral("sh");
    // With sh -c the word after the script becomes $0, and whatever follows it is a positional
    // parameter that the loop never reads. The session's arguments thus stay visible on the
    // command line without changing what the shell does.
    f.processArguments = {QStringLiteral("-c"), QStringLiteral("while :; do sleep 0.2; done"), QStringLiteral("toast")};
}

// Running and not a zombie waiting for whoever adopted it.
bool isRunning(qint64 processId)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The line reads like "123 (sh) S 1 ...". The name in brackets may itself hold a bracket, so
    // the last ')' is the one that counts: here it is at index 7, and the state letter two places
    // on at index 9. A process that is gone has no such file and was answered with false above.
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName >= 0 && line.mid(afterName + 2, 1) != "Z";
}

// Signs a player in over the fake backend; the messenger's list holds two dialogs with unread messages.
bool signInAs(SessionFixture &f, const QString &userId, const QString &token)
{
    // The route has to be there before the sign-in, because the messenger controller exists as
    // soon as that is done. The unread counts add up to 2 + 3 = 5, the number the tests wait for.
    f.backend.route("POST", "/messenger",
                    FakeReply::json(nlohmann::ordered_json::parse(
                        R"({"dialogs":[{"id":1,"title":"Ann","unread":2},{"id":2,"title":"Bob","unread":3}]})")));
    return f.signIn({.userId = userId, .login = QStringLiteral("demo"), .accessToken = token},
                    QStringLiteral("secret1"));
}

#ifndef Q_OS_WIN
int modeOf(const QString &path)
{
    struct stat status {};
    // lstat does not follow a link, so a link in the folder's place would show its own mode. The
    // mask drops the file type but keeps the setuid, setgid and sticky bits, so a stray one fails
    // the comparison too; -1 matches no expected mode.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}
#endif

} // namespace

// Each test builds its own SessionFixture, sets the program to start and the backend's routes on
// it, and then acts through the session. The fixture records starts, ends and held timer steps,
// and its clock moves only when a test moves it, which is why expectedHandOffPath still gives the
// right name after the toast was shown.
class SessionMessengerTest : public QObject {
    Q_OBJECT
private slots:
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
        runStandInWindows(f);
        auto &session = f.start();
        // Showing a toast is no change of the session's state, so this spy has to stay empty to
        // the end.
        QSignalSpy changes(&session, &SessionController::changed);
        show(session, dialogId, title, body);
        const QString path = expectedHandOffPath(f);
        QCOMPARE(f.startedProcesses, QList<QStringList>{toastArguments(path)});
        QCOMPARE(fileBytes(path), bytes);
        QVERIFY(session.windows().notificationProcessId() > 0);
        QCOMPARE(changes.count(), 0);
#ifndef Q_OS_WIN
        // Folder and file carry a private message, so neither grants group or others anything.
        QCOMPARE(modeOf(handOffFolder(f)), 0700);
        QCOMPARE(modeOf(path), 0600);
#endif
    }

    // A message of several MiB reaches the toast as what one line shows of
    // it: the file stays small enough for the window's reader, which would
    // otherwise give up on it and show "Velmoro" and nothing.
    void hugeMessageReachesTheToastCut()
    {
        SessionFixture f;
        runStandInWindows(f);
        auto &session = f.start();
        const QString title = QStringLiteral("Ann ") + QString(2 * 1024 * 1024, QLatin1Char('t'));
        // The letter takes two bytes in UTF-8, so the uncut body alone would fill about 6 MiB of
        // the file.
        const QString body = QStringLiteral("line one\n") + QString(3 * 1024 * 1024, QChar(0x044F));
        show(session, 4, title, body);
        const QString path = expectedHandOffPath(f);
        QCOMPARE(f.startedProcesses, QList<QStringList>{toastArguments(path)});
        QVERIFY(QFileInfo(path).size() < 4096);
        // Reads the file back with the functions meant for the toast's side, so writer and reader
        // are checked against each other and not just the file's size.
        const NotificationContent shown =
            notificationContentFrom(readNotificationFile(path, handOffFolder(f)), std::nullopt);
        // The cut made for the file must be the one boundedText makes for a line. A shorter cut
        // would lose text that could be shown.
        QCOMPARE(shown.title, shown_text::boundedText(title, shown_text::kMaxLine));
        QCOMPARE(shown.body, shown_text::boundedText(body, shown_text::kMaxLine));
        QVERIFY(shown.body.startsWith(QStringLiteral("line one\n")));
        QCOMPARE(shown.dialogId, qint64(4));
    }

    // The previous window is ended by its id before the next one starts; an id
    // that names another program by now (no hand-off argument) is left alone.
    void newerMessageReplacesTheWindow()
    {
        SessionFixture f;
        runStandInWindows(f);
        auto &session = f.start();
        show(session, 1, "Ann", "first");
        const QString firstPath = expectedHandOffPath(f);
        const qint64 first = session.windows().notificationProcessId();
        QVERIFY(first > 0 && isRunning(first));

        // One full pace later the second message is not held back, and the moved clock also gives
        // its file a different name.
        f.clock = f.clock.addMSecs(LauncherWindowProcesses::notificationWindowPace.count());
        show(session, 2, "Bob", "second");
        const QString secondPath = expectedHandOffPath(f);
        QVERIFY(secondPath != firstPath);
        QCOMPARE(f.startedProcesses, (QList<QStringList>{toastArguments(firstPath), toastArguments(secondPath)}));
        QCOMPARE(f.endedProcesses, (QList<QPair<qint64, int>>{{first, 1}})); // before the second start
        // The end is only requested by now; the process may take a moment to go, hence the retry.
        QTRY_VERIFY(!isRunning(first));
        QVERIFY(!QFile::exists(firstPath));
        QCOMPARE(fileBytes(secondPath), QByteArray(R"({"dialogId":2,"title":"Bob","body":"second"})"));
        const qint64 second = session.windows().notificationProcessId();
        QVERIFY(second > 0 && second != first && isRunning(second));

#ifndef Q_OS_WIN
        QProcess bystander;
        bystander.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(bystander.waitForStarted(5000));
        // The bystander's command line lacks the hand-off argument, so endDetached must answer
        // false. The wait after it must time out, which shows that the process was still running
        // 200 ms later.
        QVERIFY(!platform::endDetached(bystander.processId(), QStringLiteral("--notification-file=") + secondPath));
        QVERIFY(!bystander.waitForFinished(200));
        bystander.kill();
        bystander.waitForFinished(5000);
#endif
    }

    // A flood of messages starts one window, then one more a pace later with
    // the latest message; the timer is the test's, so no time passes.
    void floodStartsOneWindowAPace()
    {
        SessionFixture f;
        runStandInWindows(f);
        // Deferred steps are collected in f.deferredSteps instead of being run by a timer, so the
        // test decides when the pace is over.
        f.holdDeferredSteps = true;
        auto &session = f.start();
        for (int i = 1; i <= 1000; ++i) {
            show(session, i, QStringLiteral("Ann"), QStringLiteral("message %1").arg(i));
            // Messages 501 to 1000 arrive half a pace after the first window, which is still too
            // early for a second one.
            if (i == 500)
                f.clock = f.clock.addMSecs(LauncherWindowProcesses::notificationWindowPace.count() / 2);
        }
        QCOMPARE(f.startedProcesses.size(), 1);
        // The 999 messages after the first share one deferred step; a step for each would later
        // start a window for each.
        QCOMPARE(f.deferredSteps.size(), 1);
        const qint64 first = session.windows().notificationProcessId();

        f.clock = f.clock.addMSecs(LauncherWindowProcesses::notificationWindowPace.count() / 2);
        f.deferredSteps.takeFirst()();
        QCOMPARE(f.startedProcesses.size(), 2);
        // The second window gets message 1000, the latest, and not message 2, which was the first
        // to wait. Its file is named after the clock at the time the step runs.
        QCOMPARE(fileBytes(expectedHandOffPath(f)),
                 QByteArray(R"({"dialogId":1000,"title":"Ann","body":"message 1000"})"));
        QCOMPARE(f.endedProcesses, (QList<QPair<qint64, int>>{{first, 1}}));
        QTRY_VERIFY(!isRunning(first));
        QVERIFY(f.deferredSteps.isEmpty());

        // Nothing waiting: the next message a pace later starts at once.
        f.clock = f.clock.addMSecs(LauncherWindowProcesses::notificationWindowPace.count());
        show(session, 7, "Bob", "later");
        QCOMPARE(f.startedProcesses.size(), 3);
        QVERIFY(f.deferredSteps.isEmpty());
    }

#ifndef Q_OS_WIN
    // Our own executable, started detached: in a session of its own, so that
    // nothing ends it when we exit, with no process object of ours, and once
    // it ends (this one at once, on an option it does not know) no zombie
    // waits for us.
    void windowStartsDetached()
    {
        SessionFixture f;
        f.startOwnExecutable = true;
        auto &session = f.start();
        show(session, 1, "Ann", "hello");
        const qint64 window = session.windows().notificationProcessId();
        QVERIFY(window > 0);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(window));
        if (stat.open(QIODevice::ReadOnly)) { // a zombie has one too; only once reaped is it gone
            // What follows the ')' starts with a space, so value(0) is empty and the state,
            // parent, process group and session come next. " S 1 900 900" gives 900 at index 4,
            // and a session id equal to the process's own id marks the leader.
            const QList<QByteArray> fields = stat.readAll().split(')').value(1).split(' ');
            QCOMPARE(fields.value(4).toLongLong(), window); // the session's leader
        }
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(window)), 20000);
        QVERIFY(session.findChildren<QProcess *>().isEmpty());
        QVERIFY(QCoreApplication::instance()->findChildren<QProcess *>().isEmpty());
    }
#endif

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
        // The row with an empty program leaves the fixture as it is, and then the starter itself
        // refuses.
        if (!program.isEmpty())
            f.processProgram = program;
        auto &session = f.start();
        QSignalSpy changes(&session, &SessionController::changed);
        show(session, 4, "Ann", "hello");
        // The attempt is recorded although it fails, and its argument names the file that must be
        // gone afterwards.
        QCOMPARE(f.startedProcesses, QList<QStringList>{toastArguments(expectedHandOffPath(f))});
        QTRY_VERIFY(!QFile::exists(expectedHandOffPath(f)));
        QCOMPARE(session.windows().notificationProcessId(), 0);
        // A toast that fails stays silent, unlike messengerWindowThatCannotStartIsReported, where
        // the player asked for the window.
        QCOMPARE(session.errorMessage(), std::nullopt);
        QCOMPARE(changes.count(), 0);
    }

#ifndef Q_OS_WIN
    void foreignFolderIsRefused()
    {
        SessionFixture f;
        runStandInWindows(f);
        const QString elsewhere = f.dir.filePath("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        // The link leads to a folder of our own that could be written to. The session must still
        // refuse it, start no window and leave the target empty.
        QVERIFY(QFile::link(elsewhere, handOffFolder(f)));
        auto &session = f.start();
        show(session, 1, "Ann", "hello");
        QVERIFY(f.startedProcesses.isEmpty());
        QVERIFY(QDir(elsewhere).isEmpty());
        QCOMPARE(session.windows().notificationProcessId(), 0);

        QString error;
        QVERIFY(!prepareNotificationHandOffFolder(handOffFolder(f), &error));
        QVERIFY(error.contains(handOffFolder(f)));
        const QString file = f.dir.filePath("plain-file");
        // The temporary QFile closes at the end of the statement and leaves an empty plain file,
        // which cannot serve as the folder either.
        QVERIFY(QFile(file).open(QIODevice::WriteOnly));
        QVERIFY(!prepareNotificationHandOffFolder(file, &error));
    }

    void ownWideFolderIsNarrowed()
    {
        SessionFixture f;
        runStandInWindows(f);
        QVERIFY(QDir().mkpath(handOffFolder(f)));
        // Sets the mode explicitly, since what mkpath gives depends on the umask of whoever runs
        // the test.
        QVERIFY(::chmod(QFile::encodeName(handOffFolder(f)).constData(), 0755) == 0);
        auto &session = f.start();
        show(session, 1, "Ann", "hello");
        QCOMPARE(modeOf(handOffFolder(f)), 0700);
        QVERIFY(QFile::exists(expectedHandOffPath(f)));
    }

    // The rows fix the order: the runtime folder, then the cache folder, then .cache under the
    // home folder. An empty or relative runtime folder is passed over, and a slash at the end of
    // HOME is not doubled.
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
        // The program exits at once with success, so both starts work and no window is left
        // running.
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
        QCOMPARE(session.windows().notificationProcessId(), 0);
    }

    void messengerWindowThatCannotStartIsReported()
    {
        SessionFixture f;
        auto &session = f.start();
        QSignalSpy changes(&session, &SessionController::changed);
        awaitTask(session.openMessengerWindow());
        // No program is set here, so the start is refused, and the player gets a text and a single
        // change signal.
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
        // A QPointer turns null when its object is destroyed, which lets the test see later that
        // the old controller was really freed.
        QPointer<MessengerController> first = session.messenger();
        QVERIFY(first);
        QCOMPARE(first->user().userId(), QString("7"));
        QTRY_COMPARE(session.unreadMessages(), 5);
        // Every messenger change is a session change.
        QSignalSpy changes(&session, &SessionController::changed);
        first->applySocketFrame(R"({"type":"dialog/updated","dialog":{"id":2,"title":"Bob","unread":0}})");
        QCOMPARE(changes.size(), 1);
        // Dialog 2 is read now, so only the 2 unread messages of dialog 1 remain.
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
        // Exactly one signal shows that the new controller is connected once. Dialog 1 takes its 2
        // unread messages with it: 5 - 2 = 3.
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
        // English is chosen so that the Russian text below cannot come from the language setting.
        awaitTask(session.updateLanguage("en"));
        if (signedIn)
            QVERIFY(signInAs(f, "7", "tok"));
        QVERIFY(!session.canInviteCurrentGame());
        QSignalSpy changes(&session, &SessionController::changed);
        awaitTask(session.sendCurrentGameInvite());
        // The same Russian words whatever the language.
        QCOMPARE(session.errorMessage(), QString("Сначала войдите в игру."));
        QCOMPARE(changes.size(), 1);
        // The refusal is decided before anything is sent, for the signed-in player as well.
        QVERIFY(f.backend.requestsTo("/message/game-invite/send").isEmpty());
    }
};

QTEST_GUILESS_MAIN(SessionMessengerTest)
#include "test_session_messenger.moc"

// Process modes, option readers, invitation links and the toast's hand-off file.
#include "core/startup/friend_invite_links.h"
#include "core/startup/launch_arguments.h"
#include "core/startup/notification_hand_off.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace velmoro;
using Json = nlohmann::ordered_json;

// Optional columns let a row tell "no value" from an empty text or the number 0, a difference the
// functions under test keep.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Returns the path so that it can be passed straight on, or an empty string when the file cannot
// be opened. The file is closed on return, so its content is on disk before the code under test
// opens it.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    return path;
}

} // namespace

class EntryArgumentsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_handOff;
    // The default name fits the hand-off pattern, with two groups of digits between the prefix and
    // ".json". Tests that need another name in the same folder pass it.
    QString handOffPath(const QString &name = QStringLiteral("velmoro-notification-12-1772356542318204.json"))
    {
        return m_handOff.filePath(name);
    }

private slots:
    void processMode_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("mode");
        QTest::newRow("none") << QStringList() << int(ProcessMode::mainWindow);
        QTest::newRow("messenger") << QStringList{"--messenger-window"} << int(ProcessMode::messengerWindow);
        // The messenger option stands first here, so the result comes from a fixed precedence and
        // not from the order of the arguments.
        QTest::newRow("both: notification wins")
            << QStringList{"--messenger-window", "--notification-window"} << int(ProcessMode::notificationWindow);
        // The option is matched as a whole and with its case. Capitals, or a value after "=",
        // leave the process in the main window mode.
        QTest::newRow("capitals: main") << QStringList{"--MESSENGER-WINDOW"} << int(ProcessMode::mainWindow);
        QTest::newRow("with a value: main") << QStringList{"--messenger-window=1"} << int(ProcessMode::mainWindow);
    }
    void processMode()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, mode);
        QCOMPARE(int(processModeFor(arguments)), mode);
    }

    void dialogIdOption_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<std::optional<qint64>>("dialogId");
        QTest::newRow("number") << QStringList{"--dialog-id=42"} << std::optional<qint64>(42);
        QTest::newRow("first counts") << QStringList{"--dialog-id=7", "--dialog-id=8"} << std::optional<qint64>(7);
        // Text that is no whole decimal number gives no value instead of 0, and 12.5 is not cut to
        // 12. A sign and outer blanks are accepted, while a blank between digits is not.
        QTest::newRow("letters") << QStringList{"--dialog-id=abc"} << std::optional<qint64>();
        QTest::newRow("empty") << QStringList{"--dialog-id="} << std::optional<qint64>();
        QTest::newRow("absent") << QStringList{"--messenger-window"} << std::optional<qint64>();
        QTest::newRow("real number") << QStringList{"--dialog-id=12.5"} << std::optional<qint64>();
        QTest::newRow("hex is not decimal") << QStringList{"--dialog-id=0x1f"} << std::optional<qint64>();
        QTest::newRow("negative") << QStringList{"--dialog-id=-3"} << std::optional<qint64>(-3);
        QTest::newRow("plus sign") << QStringList{"--dialog-id=+5"} << std::optional<qint64>(5);
        QTest::newRow("sign alone") << QStringList{"--dialog-id=-"} << std::optional<qint64>();
        QTest::newRow("blanks around") << QStringList{"--dialog-id= 12 "} << std::optional<qint64>(12);
        QTest::newRow("blank inside") << QStringList{"--dialog-id=1 2"} << std::optional<qint64>();
        // U+0663 is the Arabic-Indic digit three. Unicode counts it as a digit, but here ASCII
        // digits alone make a number.
        QTest::newRow("other digits") << QStringList{QString::fromUtf8("--dialog-id=\u0663")}
                                      << std::optional<qint64>();
        // Twenty digits, where the largest signed 64-bit value, 9223372036854775807, has nineteen.
        // The result is no value, not a wrapped or clamped one.
        QTest::newRow("beyond 64 bits") << QStringList{"--dialog-id=99999999999999999999"} << std::optional<qint64>();
    }
    void dialogIdOption()
    {
        QFETCH(QStringList, arguments);
        QFETCH(std::optional<qint64>, dialogId);
        QCOMPARE(launcherStartValuesFrom(arguments).initialDialogId, dialogId);
    }

    void argumentValueIsRaw()
    {
        // The first entry has no "=" and is passed over. The second gives the value with its
        // blanks intact, and the third comes too late. Trimming is thus left to whoever uses the
        // value.
        const QStringList arguments{"--notification-file", "--notification-file= /a b ", "--notification-file=/c"};
        QCOMPARE(argumentValue(arguments, "--notification-file"), std::optional<QString>(" /a b "));
        // An option with nothing after "=" is present with an empty value, which is not the same
        // as the absent option in the next check.
        QCOMPARE(argumentValue({"--notification-file="}, "--notification-file"), std::optional<QString>(""));
        QCOMPARE(argumentValue(arguments, "--dialog-id"), std::nullopt);
    }

    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<std::optional<QString>>("friendToken");
        QTest::addColumn<std::optional<QString>>("gameInvite");
        const std::optional<QString> none;
        // %20tok%20 is decoded to " tok " and then trimmed to "tok". One link may carry both kinds
        // of invitation.
        QTest::newRow("friend link with blanks and game invite")
            << "velmoro://friends?invite=%20tok%20&inviteId=7" << std::optional<QString>("tok")
            << std::optional<QString>("7");
        QTest::newRow("game invite, scheme in capitals")
            << "VELMORO://join?inviteId=9" << none << std::optional<QString>("9");
        // There is no host in this link. A game invite needs just the scheme and the inviteId
        // parameter, whereas a friend invite also needs the host "friends", as the profile row
        // shows.
        QTest::newRow("game invite on any path")
            << "velmoro:///x/y?inviteId=%20a1%20" << none << std::optional<QString>("a1");
        // An invitation that is empty, or blank once decoded, counts as none, so later code does
        // not meet an empty token.
        QTest::newRow("empty friend invite") << "velmoro://friends?invite=" << none << none;
        QTest::newRow("blank game invite") << "velmoro://join?inviteId=%20" << none << none;
        QTest::newRow("friend host in capitals")
            << "velmoro://FRIENDS/?invite=abc" << std::optional<QString>("abc") << none;
        QTest::newRow("other velmoro host") << "velmoro://profile?invite=abc" << none << none;
        QTest::newRow("web page") << "https://velmoro.net/friends/add/?invite=w1" << std::optional<QString>("w1")
                                  << none;
        QTest::newRow("web page with language, www, capitals")
            << "HTTP://WWW.Velmoro.NET/en/Friends/ADD?invite=w2" << std::optional<QString>("w2") << none;
        QTest::newRow("web page: add alone") << "https://velmoro.net/add?invite=w3" << none << none;
        QTest::newRow("web page on another host") << "https://evil.example/friends/add/?invite=w4" << none << none;
        QTest::newRow("web page with a segment after add")
            << "https://velmoro.net/friends/add/more?invite=w5" << none << none;
        QTest::newRow("web link does not carry a game invite") << "https://velmoro.net/?inviteId=3" << none << none;
        // QUrlQuery leaves a plus sign as it is, so the blank expected here has to be produced by
        // the link reader itself.
        QTest::newRow("plus is a blank") << "velmoro://friends?invite=a+b" << std::optional<QString>("a b") << none;
    }
    void links()
    {
        QFETCH(QString, link);
        QFETCH(std::optional<QString>, friendToken);
        QFETCH(std::optional<QString>, gameInvite);
        // The link is read twice: directly, then as one argument among others with blanks around
        // it. Both must give the same friend token, and the game invite is checked on the second
        // way.
        QCOMPARE(friendInviteTokenFromUri(QUrl(link)), friendToken);
        const LauncherStartValues values = launcherStartValuesFrom({"--messenger-window", "  " + link + " "});
        QCOMPARE(values.friendInviteToken, friendToken);
        QCOMPARE(values.gameInviteId, gameInvite);
    }

    void firstLinkWins()
    {
        // Each kind of invitation is searched for on its own. The game invite comes from the
        // second argument and the friend token from the third, although another link stands before
        // it; text that is no link is skipped.
        const QStringList arguments{"not a link ::", "velmoro://join?inviteId=1", "velmoro://friends?invite=f1",
                                    "velmoro://join?inviteId=2", "velmoro://friends?invite=f2"};
        QCOMPARE(gameInviteIdFrom(arguments), std::optional<QString>("1"));
        QCOMPARE(friendInviteTokenFrom(arguments), std::optional<QString>("f1"));
    }

    void handOffFileContent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<std::optional<qint64>>("fallback");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<qint64>("dialogId");
        const std::optional<qint64> none;
        QTest::newRow("full") << QByteArray("{\"dialogId\":17,\"title\":\"Ann\",\"body\":\"Hi \\\"there\\\"\\nyou\"}")
                              << none << "Ann"
                              << "Hi \"there\"\nyou" << qint64(17);
        QTest::newRow("dialog id as text") << QByteArray(R"({"dialogId":"12"})") << none << "Velmoro"
                                           << "" << qint64(12);
        // 12.5 is not cut to 12: a dialog id that is no whole number is treated as missing, and
        // the fallback 5 takes its place. Without a fallback the id becomes 0, as in the next row.
        QTest::newRow("real dialog id falls back")
            << QByteArray(R"({"dialogId":12.5,"title":"T"})") << std::optional<qint64>(5) << "T"
            << "" << qint64(5);
        QTest::newRow("nulls are absent")
            << QByteArray(R"({"dialogId":null,"title":null,"body":null})") << none << "Velmoro"
            << "" << qint64(0);
        // Numbers and booleans are not rejected but shown as their JSON text, so 42 becomes the
        // title "42".
        QTest::newRow("numbers as text") << QByteArray(R"({"title":42,"body":true})") << none << "42"
                                         << "true" << qint64(0);
        // Valid JSON that is no object is treated like a broken file: default title, empty body,
        // and the fallback for the dialog id.
        QTest::newRow("array") << QByteArray("[1,2]") << std::optional<qint64>(3) << "Velmoro"
                               << "" << qint64(3);
        QTest::newRow("bad json") << QByteArray("{\"title\":") << none << "Velmoro"
                                  << "" << qint64(0);
        QTest::newRow("empty file") << QByteArray() << none << "Velmoro"
                                    << "" << qint64(0);
    }
    void handOffFileContent()
    {
        QFETCH(QByteArray, content);
        QFETCH(std::optional<qint64>, fallback);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(qint64, dialogId);
        // Each row writes to the same path, which is free again because the row before had its
        // file deleted.
        const QString path = writeFile(handOffPath(), content);
        const NotificationContent result =
            notificationContentFrom(readNotificationFile(path, m_handOff.path()), fallback);
        QCOMPARE(result.title, title);
        QCOMPARE(result.body, body);
        QCOMPARE(result.dialogId, dialogId);
        // This holds for the broken and the empty content too: the file is removed whether or not
        // it could be understood.
        QVERIFY2(!QFile::exists(path), "the hand-off file is read once and deleted");
    }

    void handOffFileOutsideTheRuleIsNotTouched_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("other name") << "settings.json";
        QTest::newRow("no digits") << "velmoro-notification-a-b.json";
        QTest::newRow("extra suffix") << "velmoro-notification-1-2.json.bak";
        // The name itself is right, but the file is not directly in the hand-off folder, and that
        // alone rules it out.
        QTest::newRow("other folder") << "sub/velmoro-notification-1-2.json";
    }
    void handOffFileOutsideTheRuleIsNotTouched()
    {
        QFETCH(QString, name);
        // mkpath() also succeeds when the folder is already there, so repeating it for each row
        // does no harm.
        QDir(m_handOff.path()).mkpath("sub");
        const QString path = writeFile(m_handOff.filePath(name), R"({"title":"Secret"})");
        // Makes sure that the file was really written; otherwise the nullopt below would prove
        // nothing about the name rule.
        QVERIFY(!path.isEmpty());
        QCOMPARE(readNotificationFile(path, m_handOff.path()), std::nullopt);
        QVERIFY(QFile::exists(path));
        QCOMPARE(notificationContentFrom(std::nullopt, std::nullopt).title, "Velmoro");
    }

    void handOffLinkIsNotFollowedOrDeleted()
    {
        QTemporaryDir elsewhere;
        const QString target = writeFile(elsewhere.filePath("important.json"), R"({"title":"Secret"})");
        // The link has a valid name and lies in the right folder, so the refusal can come only
        // from its being a link.
        const QString link = handOffPath("velmoro-notification-1-2.json");
        QVERIFY(QFile::link(target, link));
        QCOMPARE(readNotificationFile(link, m_handOff.path()), std::nullopt);
        // QFile::exists() follows links and so cannot speak for the link itself; isSymLink() shows
        // that it is still in place, not just its target.
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFile::exists(target));
    }

    void handOffPathEdgeCases()
    {
        QCOMPARE(readNotificationFile(std::nullopt, m_handOff.path()), std::nullopt);
        QCOMPARE(readNotificationFile(QString("   "), m_handOff.path()), std::nullopt);
        // The name is valid but nobody wrote the file. This ends as "no content", like a missing
        // or blank path.
        QCOMPARE(readNotificationFile(handOffPath("velmoro-notification-9-9.json"), m_handOff.path()), std::nullopt);
        // A folder with a hand-off name is not a regular file.
        QVERIFY(QDir(m_handOff.path()).mkdir("velmoro-notification-3-4.json"));
        QCOMPARE(readNotificationFile(handOffPath("velmoro-notification-3-4.json"), m_handOff.path()), std::nullopt);
        QVERIFY(QFileInfo(handOffPath("velmoro-notification-3-4.json")).isDir());
        // The path is trimmed before use.
        const QString path = writeFile(handOffPath("velmoro-notification-5-6.json"), R"({"body":"b"})");
        QVERIFY(readNotificationFile(" " + path + " ", m_handOff.path()).has_value());
        QVERIFY(!QFile::exists(path));
    }
};

// Three tests use symbolic or ordinary files in the shared temporary folder, which disappears with
// the test object at the end of this run.
QTEST_GUILESS_MAIN(EntryArgumentsTest)
#include "test_launch_arguments.moc"

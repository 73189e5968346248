#include "test_registry.h"

#include "core/models/messenger_dialog.h"
#include "core/models/messenger_message.h"

#include <QTest>

using namespace velmoro;

namespace {

const QDateTime kNow = QDateTime(QDate(2024, 3, 7), QTime(12, 0));

MessengerGameInvite invite(std::optional<QString> inviter, QDateTime expiresAt = kNow)
{
    return MessengerGameInvite(
        {.inviteId = "i", .gameTitle = "Skyblock", .inviterLogin = std::move(inviter), .expiresAt = expiresAt});
}

} // namespace

class MessengerValuesTest : public QObject {
    Q_OBJECT

private slots:
    void previewText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withInvite");
        QTest::addColumn<std::optional<QString>>("inviter");
        QTest::addColumn<std::optional<QString>>("fromLogin");
        QTest::addColumn<QString>("preview");
        const std::optional<QString> none;
        const int invite = int(MessengerMessageKind::gameInvite);
        QTest::newRow("inviter named") << invite << true << std::optional<QString>("ann")
                                       << std::optional<QString>("bob") << "ann приглашает в Skyblock";
        QTest::newRow("sender login") << invite << true << none << std::optional<QString>("bob")
                                      << "bob приглашает в Skyblock";
        QTest::newRow("nobody known") << invite << true << none << none << "Игрок приглашает в Skyblock";
        QTest::newRow("invite kind without invite") << invite << false << none << none << "hello";
        QTest::newRow("text kind with invite")
            << int(MessengerMessageKind::text) << true << std::optional<QString>("ann") << none << "hello";
    }
    void previewText()
    {
        QFETCH(int, kind);
        QFETCH(bool, withInvite);
        QFETCH(std::optional<QString>, inviter);
        QFETCH(std::optional<QString>, fromLogin);
        QFETCH(QString, preview);
        const MessengerMessage m({.id = "m",
                                  .dialogId = 1,
                                  .text = "hello",
                                  .date = kNow,
                                  .fromLogin = fromLogin,
                                  .kind = MessengerMessageKind(kind),
                                  .gameInvite = withInvite ? std::optional(invite(inviter)) : std::nullopt});
        QCOMPARE(m.previewText(), preview);
    }

    void inviteExpiresAtItsInstant()
    {
        QVERIFY(invite(std::nullopt, kNow).isExpiredAt(kNow));
        QVERIFY(!invite(std::nullopt, kNow.addSecs(1)).isExpiredAt(kNow));
        QVERIFY(invite(std::nullopt, kNow.addSecs(-1)).isExpiredAt(kNow));
    }

    void failedCopyKeepsTheMessage()
    {
        const MessengerMessage pending({.id = "local-1", .dialogId = 5, .text = "hi", .date = kNow, .pending = true});
        const auto failed = pending.copyWith();
        QVERIFY(failed.failed() && !failed.pending());
        QCOMPARE(failed.id(), QStringLiteral("local-1"));
        QCOMPARE(failed.text(), QStringLiteral("hi"));
        QCOMPARE(failed.date(), kNow);
    }

    void dialogCopyKeepsWhatIsNotGiven()
    {
        const MessengerDialog d(
            {.id = 3, .title = "t", .lastMessage = "last", .lastMessageAt = kNow, .unreadCount = 2});
        const auto read = d.copyWith({.unreadCount = 0});
        QCOMPARE(read.unreadCount(), 0);
        QCOMPARE(read.lastMessage(), QStringLiteral("last"));
        QCOMPARE(read.lastMessageAt(), std::optional<QDateTime>(kNow));
        const auto moved = d.copyWith({.lastMessage = QStringLiteral("new"), .lastMessageAt = kNow.addSecs(5)});
        QCOMPARE(moved.lastMessageAt(), std::optional<QDateTime>(kNow.addSecs(5)));
        QCOMPARE(moved.unreadCount(), 2);
    }
};

VELMORO_REGISTER_TEST(MessengerValuesTest);
#include "tst_messenger_values.moc"

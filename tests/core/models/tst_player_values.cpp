#include "test_registry.h"

#include "core/models/launcher_friend.h"
#include "core/models/launcher_privacy_settings.h"
#include "core/models/launcher_profile_settings.h"
#include "core/models/launcher_top_up_package.h"
#include "core/models/launcher_user.h"
#include "core/models/launcher_user_profile.h"
#include "core/models/launcher_wallet_balance.h"

#include <QTest>

using namespace velmoro;

using Rights = QList<QPair<QString, bool>>;
Q_DECLARE_METATYPE(Rights)

class PlayerValuesTest : public QObject {
    Q_OBJECT

private slots:
    void moderationClaim_data()
    {
        QTest::addColumn<bool>("isAdmin");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<Rights>("rights");
        QTest::addColumn<bool>("claim");
        QTest::newRow("admin flag") << true << "player" << QStringList() << Rights() << true;
        QTest::newRow("role padded") << false << " Moderator " << QStringList() << Rights() << true;
        QTest::newRow("role moder") << false << "moder" << QStringList() << Rights() << true;
        QTest::newRow("permission upper") << false << "" << QStringList{"GAMES.MODERATE"} << Rights() << true;
        QTest::newRow("permission moderate") << false << "" << QStringList{"moderate"} << Rights() << false;
        QTest::newRow("right false") << false << "" << QStringList() << Rights{{"admin.games", false}} << false;
        QTest::newRow("right true") << false << "" << QStringList() << Rights{{" Moderation", true}} << true;
        QTest::newRow("role moderation is not a role name")
            << false << "moderation" << QStringList() << Rights() << false;
    }
    void moderationClaim()
    {
        QFETCH(bool, isAdmin);
        QFETCH(QString, role);
        QFETCH(QStringList, permissions);
        QFETCH(Rights, rights);
        QFETCH(bool, claim);
        const LauncherUser user({.userId = "1",
                                 .role = role,
                                 .accessToken = "t",
                                 .isAdmin = isAdmin,
                                 .permissions = permissions,
                                 .rights = rights});
        QCOMPARE(user.hasModerationClaim(), claim);
    }

    void userCopyKeepsWhatIsNotGiven()
    {
        const LauncherUser user({.userId = "1",
                                 .login = "old",
                                 .email = QStringLiteral("a@b.c"),
                                 .displayName = "Shown",
                                 .accessToken = "t"});
        const auto copy = user.copyWith(std::nullopt, std::nullopt, QStringLiteral("new"));
        QCOMPARE(copy.login(), QStringLiteral("new"));
        QCOMPARE(copy.displayName(), QStringLiteral("Shown"));
        QCOMPARE(copy.email(), std::optional<QString>(QStringLiteral("a@b.c")));
        QCOMPARE(copy.accessToken(), QStringLiteral("t"));
    }

    void displayNamesAndImages()
    {
        QCOMPARE(LauncherUserProfile({.login = "ann", .realName = "   "}).displayName(), QStringLiteral("ann"));
        QCOMPARE(LauncherUserProfile({.login = "ann", .realName = " Ann K "}).displayName(), QStringLiteral(" Ann K "));
        QCOMPARE(LauncherFriend({.userId = "1", .login = "bob", .realName = ""}).displayName(), QStringLiteral("bob"));
        QCOMPARE(LauncherUserImage(QStringLiteral("  "), QStringLiteral(" http://t/1.png ")).bestUrl(),
                 std::optional<QString>(QStringLiteral("http://t/1.png")));
        QCOMPARE(LauncherUserImage(std::nullopt, QStringLiteral(" ")).bestUrl(), std::optional<QString>());
    }

    void presenceAndFriendCopies()
    {
        const LauncherFriendPresence idle({.state = "playing"});
        QVERIFY(!idle.isPlaying());
        const LauncherFriendPresence playing({.state = "Playing", .gameId = "g", .gameTitle = QStringLiteral("Old")});
        QVERIFY(playing.isPlaying());
        QCOMPARE(playing.copyWith(std::nullopt).gameTitle(), std::optional<QString>(QStringLiteral("Old")));
        QCOMPARE(playing.copyWith(QStringLiteral("New")).gameTitle(), std::optional<QString>(QStringLiteral("New")));

        const LauncherFriend f(
            {.userId = "1", .login = "bob", .presence = playing, .relationship = LauncherFriendRelationship::incoming});
        const auto accepted = f.copyWith(std::nullopt, LauncherFriendRelationship::friends);
        QCOMPARE(accepted.relationship(), LauncherFriendRelationship::friends);
        QVERIFY(accepted.presence() && accepted.presence()->isPlaying());
    }

    void settingsCopies()
    {
        const LauncherPrivacySettings privacy;
        const auto changed = privacy.copyWith({.messages = QStringLiteral("friends")});
        QCOMPARE(changed.messages(), QStringLiteral("friends"));
        QCOMPARE(changed.presence(), QStringLiteral("everyone"));
        QVERIFY(!changed.privateProfile());

        const LauncherProfileSettings profile({.login = "a",
                                               .status = "s",
                                               .birthYear = 1990,
                                               .avatar = LauncherUserImage(QStringLiteral("http://a"), std::nullopt)});
        const auto copy = profile.copyWith(QStringLiteral("b"), {.birthDay = 3});
        QCOMPARE(copy.login(), QStringLiteral("b"));
        QCOMPARE(copy.birthDay(), 3);
        QCOMPARE(copy.birthYear(), 1990);
        QCOMPARE(copy.status(), QStringLiteral("s"));
        QVERIFY(copy.avatar());
    }

    void prices_data()
    {
        QTest::addColumn<qint64>("minor");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("text");
        QTest::newRow("cents") << qint64(499) << "USD"
                               << "4.99 USD";
        QTest::newRow("five cents") << qint64(5) << "EUR"
                                    << "0.05 EUR";
        QTest::newRow("thousand") << qint64(100000) << "USD"
                                  << "1000.00 USD";
        QTest::newRow("zero") << qint64(0) << "USD"
                              << "0.00 USD";
        QTest::newRow("negative") << qint64(-5) << "USD"
                                  << "-0.05 USD";
    }
    void prices()
    {
        QFETCH(qint64, minor);
        QFETCH(QString, currency);
        QFETCH(QString, text);
        const LauncherTopUpPackage p({.id = "p", .priceMinor = minor, .currency = currency});
        QCOMPARE(p.formattedPrice(), text);
    }

    void productIdsAndBalance()
    {
        QCOMPARE(
            LauncherTopUpPackage({.id = "p", .appleProductId = QStringLiteral(" ios.100 ")}).productIdForPlatform(),
            std::optional<QString>(QStringLiteral("ios.100")));
        QCOMPARE(LauncherTopUpPackage(
                     {.id = "p", .googleProductId = QStringLiteral("g"), .appleProductId = QStringLiteral("  ")})
                     .productIdForPlatform(),
                 std::optional<QString>());
        QCOMPARE(LauncherWalletBalance(120).formatted(), QStringLiteral("120 ORMELS"));
    }
};

VELMORO_REGISTER_TEST(PlayerValuesTest);
#include "tst_player_values.moc"

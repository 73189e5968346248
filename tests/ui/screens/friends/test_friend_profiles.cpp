// Friend profiles: the relationship a profile shows after an action (from the
// session's lists, predicted only after a success), the narrow profile page
// with its main action, figures and mini cards, and the wide dialog that asks
// for the profile once.
#include "friends_test_rig.h"

#include "ui/screens/friends/friend_profile_dialog.h"
#include "ui/screens/friends/friend_visuals.h"
#include "ui/screens/friends/friends_page.h"
#include "ui/screens/friends/friends_rules.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace velmoro;
using namespace friends_test;
using R = LauncherFriendRelationship;
using Outcome = friends_rules::ActionOutcome;

namespace {

// Sets just the id, login and relationship. The default login matches the one in `profileReply`,
// so an entry and its loaded profile describe the same player.
LauncherFriend someone(const QString &id, R relationship, const QString &login = QStringLiteral("nova"))
{
    LauncherFriend::Fields fields;
    fields.userId = id;
    fields.login = login;
    fields.relationship = relationship;
    return LauncherFriend(std::move(fields));
}

// Builds a profile reply with a chosen number of friends, keyed by user id as in the friends
// lists. A count of 2 gives 500 with `pal0` and 501 with `pal1`.
Json profileReply(const std::string &id, int friendCount, const std::string &status = "")
{
    // Starting from an empty object makes a count of zero go out as {} and not as null.
    Json friends = Json::object();
    for (int i = 0; i < friendCount; ++i)
        friends[std::to_string(500 + i)] = {{"login", "pal" + std::to_string(i)}};
    return {{"type", "success"},       {"id", id},         {"login", "nova"},
            {"realName", "Nova Star"}, {"status", status}, {"friends", friends}};
}

// Gives an empty text when the button is missing or hidden, so one comparison covers presence and
// label. A disabled button still gives its label.
QString mainActionText(FriendProfilePage &page)
{
    auto *button = page.findChild<QAbstractButton *>("friend_profile_main_action");
    return button && !button->isHidden() ? button->text() : QString();
}

} // namespace

class FriendProfilesTest : public QObject {
    Q_OBJECT
private slots:
    void relationshipAfterAction_data()
    {
        // The enums travel through the table as int and are cast back in the test, which leaves -1
        // free to mean that no list holds the player.
        QTest::addColumn<int>("listedIn"); // -1 nowhere, else the relationship of the list
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("after");
        QTest::newRow("listed as outgoing")
            << int(R::outgoing) << int(R::none) << int(Outcome::succeeded) << int(R::outgoing);
        // The prediction alone would turn outgoing into none, as the cancel row shows. The list
        // says friends, and that is the expected result.
        QTest::newRow("the list wins over a prediction")
            << int(R::friends) << int(R::outgoing) << int(Outcome::succeeded) << int(R::friends);
        // With no list entry, a success is predicted from the earlier state: none becomes
        // outgoing, incoming becomes friends, and both outgoing and friends become none.
        QTest::newRow("add, unlisted") << -1 << int(R::none) << int(Outcome::succeeded) << int(R::outgoing);
        QTest::newRow("accept, unlisted") << -1 << int(R::incoming) << int(Outcome::succeeded) << int(R::friends);
        QTest::newRow("cancel, unlisted") << -1 << int(R::outgoing) << int(Outcome::succeeded) << int(R::none);
        QTest::newRow("remove, unlisted") << -1 << int(R::friends) << int(Outcome::succeeded) << int(R::none);
        QTest::newRow("self") << -1 << int(R::self) << int(Outcome::succeeded) << int(R::self);
        // A failed or unconfirmed action keeps what was there.
        QTest::newRow("failed add") << -1 << int(R::none) << int(Outcome::failed) << int(R::none);
        QTest::newRow("failed accept") << -1 << int(R::incoming) << int(Outcome::failed) << int(R::incoming);
        // `notRun` stands apart from `failed`: the player did not confirm, so no request was made,
        // and the friendship stays.
        QTest::newRow("removal not confirmed") << -1 << int(R::friends) << int(Outcome::notRun) << int(R::friends);
    }
    void relationshipAfterAction()
    {
        QFETCH(int, listedIn);
        QFETCH(int, before);
        QFETCH(int, outcome);
        QFETCH(int, after);
        // For -1 the entry is built with a filler relationship and then placed in no list, since
        // -1 equals none of the three values compared below.
        const LauncherFriend entry = someone("9", R(listedIn < 0 ? 0 : listedIn));
        const LauncherFriendsSnapshot snapshot(listedIn == int(R::friends) ? QList{entry} : QList<LauncherFriend>(),
                                               listedIn == int(R::incoming) ? QList{entry} : QList<LauncherFriend>(),
                                               listedIn == int(R::outgoing) ? QList{entry} : QList<LauncherFriend>());
        // The id passed here must equal the entry's id; otherwise the listed rows would be treated
        // as unlisted.
        QCOMPARE(int(friends_rules::relationshipAfterAction(snapshot, "9", R(before), Outcome(outcome))), after);
    }

    void rowTexts()
    {
        LauncherFriend::Fields fields;
        fields.userId = "3";
        fields.login = "kit";
        fields.presence = LauncherFriendPresence({.state = "playing", .gameId = "g-sky"});
        const auto playing = friends_rules::secondaryLineOf(LauncherFriend(fields));
        QVERIFY(playing.playing);
        QCOMPARE(playing.text, QString("g-sky")); // no title: the id
        // The same fields are reused with another presence. Passing them as a named variable
        // copies them, so the earlier call left them intact.
        fields.presence = LauncherFriendPresence({.state = "online"});
        QCOMPARE(friends_rules::secondaryLineOf(LauncherFriend(fields)).text, QString("@kit"));
        QVERIFY(friends_rules::isOnline(fields.presence));
        // A player without presence data counts as offline.
        QVERIFY(!friends_rules::isOnline(std::nullopt));
    }

    void mobilePageFollowsTheAction_data()
    {
        QTest::addColumn<bool>("serviceAccepts");
        QTest::addColumn<bool>("listedAfter");
        QTest::addColumn<QString>("label");
        QTest::newRow("listed as outgoing") << true << true << "Cancel request";
        // The service accepts but its lists do not name the player, so the label can come only
        // from the prediction.
        QTest::newRow("not listed: predicted") << true << false << "Cancel request";
        QTest::newRow("refused: unchanged") << false << false << "Add friend";
    }
    void mobilePageFollowsTheAction()
    {
        QFETCH(bool, serviceAccepts);
        QFETCH(bool, listedAfter);
        QFETCH(QString, label);
        FriendsRig rig;
        rig.f.backend.route("GET", "/profile", FakeReply::json(profileReply("9", 0)));
        rig.f.backend.route("POST", "/friends/request/create",
                            serviceAccepts ? FakeReply::json({{"type", "success"}, {"status", "created"}})
                                           : FakeReply::json({{"type", "error"}, {"message", "no"}}, 500));
        // The new lists are in place before the click, so a reload after the action finds them.
        // The page must still begin with "Add friend", even in the row where the list already
        // names player 9.
        rig.serveFriends(Json::object(), Json::object(), listedAfter ? Json{{"9", person("nova")}} : Json::object());
        FriendsPage friends(*rig.session, false, {});
        friends.resize(600, 800);
        friends.show();
        friends.showProfile(someone("9", R::none));
        FriendProfilePage *page = friends.profilePage();
        QVERIFY(page);
        // The page must finish loading first, so that the label is read in a settled state.
        QTRY_VERIFY(page->state() == FriendProfilePage::State::loaded);
        QCOMPARE(mainActionText(*page), QString("Add friend"));
        page->findChild<QAbstractButton *>("friend_profile_main_action")->click();
        // Checked straight after the click with no event loop in between: the page must become
        // busy and disable the button at once, which keeps a second click from sending the action
        // twice.
        QVERIFY(page->busy());
        QVERIFY(!page->findChild<QAbstractButton *>("friend_profile_main_action")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!page->busy(), 3000);
        QCOMPARE(mainActionText(*page), label);
        // The new label comes from the lists or the prediction, so the one profile request made on
        // opening is enough.
        QCOMPARE(rig.profileRequests("9"), 1); // not asked again after the action
    }

    void mobilePageRemovalCanBeCancelled()
    {
        FriendsRig rig;
        rig.f.backend.route("GET", "/profile", FakeReply::json(profileReply("9", 0)));
        // The delete route would succeed, so a count of zero at the end means the request was not
        // sent, not that it was refused.
        rig.serveSuccess("POST", "/friends/delete");
        FriendsPage friends(*rig.session, false, {});
        friends.resize(600, 800);
        friends.show();
        friends.showProfile(someone("9", R::friends));
        FriendProfilePage *page = friends.profilePage();
        QTRY_VERIFY(page->state() == FriendProfilePage::State::loaded);
        QCOMPARE(mainActionText(*page), QString("Remove friend"));
        QVERIFY(!page->findChild<QAbstractButton *>("friend_profile_chat_button")->isHidden());
        page->findChild<QAbstractButton *>("friend_profile_main_action")->click();
        QDialog *question = nullptr;
        // The dialog appears some time after the click, so it is looked up again on each try; the
        // null check guards the visibility test.
        QTRY_VERIFY((question = friends.findChild<QDialog *>("friends_remove_dialog")) && question->isVisible());
        question->reject();
        // The page stays busy while the question is open, and the refusal reaches it through the
        // event loop, hence the wait.
        QTRY_VERIFY(!page->busy());
        QCOMPARE(mainActionText(*page), QString("Remove friend"));
        QCOMPARE(rig.requests("/friends/delete"), 0);
    }

    void mobilePageFiguresAndMiniCards_data()
    {
        QTest::addColumn<int>("friendCount");
        QTest::addColumn<int>("cards");
        QTest::newRow("none") << 0 << 0;
        // The row goes past the limit of twelve cards: 15 friends show 12 cards, while the figure
        // on the page still reads 15.
        QTest::newRow("more than twelve") << 15 << 12;
    }
    void mobilePageFiguresAndMiniCards()
    {
        QFETCH(int, friendCount);
        QFETCH(int, cards);
        FriendsRig rig;
        // The status is two spaces, not an empty text, so the page has to treat whitespace as
        // blank and hide the line.
        rig.f.backend.route("GET", "/profile", FakeReply::json(profileReply("9", friendCount, "  ")));
        FriendProfilePage page(*rig.session, someone("9", R::self), nullptr, {}, {});
        page.resize(420, 800);
        page.show();
        QTRY_VERIFY(page.state() == FriendProfilePage::State::loaded);
        QCOMPARE(page.shownMiniFriends(), cards);
        QCOMPARE(page.findChild<QLabel *>("friend_profile_friend_count")->text(), QString::number(friendCount));
        // With no friends the heading is hidden too. `isVisible` is meaningful here because the
        // page itself has been shown.
        QCOMPARE(page.findChild<QLabel *>("friend_profile_friends_heading")->isVisible(), cards > 0);
        QVERIFY(!page.findChild<QLabel *>("friend_profile_status")->isVisible()); // blank status
        // Self: neither the main action nor the chat button.
        QVERIFY(page.findChild<QAbstractButton *>("friend_profile_main_action")->isHidden());
        QVERIFY(page.findChild<QAbstractButton *>("friend_profile_chat_button")->isHidden());
    }

    void mobilePageRetriesAFailedLoad()
    {
        FriendsRig rig;
        rig.f.backend.route("GET", "/profile", FakeReply::json({{"type", "error"}, {"message", "gone"}}, 500));
        FriendProfilePage page(*rig.session, someone("9", R::none), nullptr, {}, {});
        page.show();
        QTRY_VERIFY(page.state() == FriendProfilePage::State::failed);
        QVERIFY(page.findChild<QLabel *>("friend_profile_error")->isVisible());
        // The working reply replaces the failing one before the click, because the retry sends its
        // request right away.
        rig.f.backend.route("GET", "/profile", FakeReply::json(profileReply("9", 1)));
        page.findChild<QAbstractButton *>("friend_profile_retry_button")->click();
        // No waiting here: the click itself must move the page from failed to loading.
        QVERIFY(page.state() == FriendProfilePage::State::loading);
        QTRY_VERIFY(page.state() == FriendProfilePage::State::loaded);
        // One request for the failed load and one for the retry; a page that retried by itself
        // would raise the count.
        QCOMPARE(rig.profileRequests("9"), 2);
    }

    void desktopDialogAsksOnceAndOpensTheChat()
    {
        FriendsRig rig;
        rig.f.backend.route("GET", "/profile", FakeReply::json(profileReply("9", 2, "Building airships")));
        // The chat callback records user ids here, so the test sees both that it ran once and for
        // whom.
        QStringList chats;
        QWidget host;
        host.resize(900, 700);
        host.show();
        auto *dialog = new FriendProfileDialog(
            *rig.session, someone("9", R::friends), nullptr, [&](const LauncherFriend &f) { chats << f.userId(); },
            &host);
        // The dialog deletes itself after use, so the plain pointer would dangle. The QPointer
        // turns null at that moment and lets the test wait for it.
        QPointer<FriendProfileDialog> watch(dialog);
        // `open` returns at once, unlike `exec`, so the test can go on driving the dialog.
        dialog->open();
        QTRY_VERIFY(dialog->state() == FriendProfileDialog::State::loaded);
        // The name and the status text come from the profile reply; the entry passed in holds
        // neither.
        QCOMPARE(dialog->findChild<QLabel *>("friend_profile_name")->text(), QString("Nova Star"));
        QCOMPARE(dialog->findChild<QLabel *>("friend_profile_login")->text(), QString("@nova"));
        QCOMPARE(dialog->findChild<QLabel *>("friend_profile_status")->text(), QString("Building airships"));
        // Redrawing and resizing ask for nothing more.
        dialog->resize(dialog->width() + 40, dialog->height() + 40);
        dialog->update();
        // `update` only schedules a repaint, so the events need time to run, and a stray second
        // request needs time to reach the backend.
        QTest::qWait(150);
        QCOMPARE(rig.profileRequests("9"), 1);
        dialog->findChild<QAbstractButton *>("friend_profile_message_button")->click();
        // The callback has run by the time `click` returns; the dialog's deletion comes later and
        // is waited for below.
        QCOMPARE(chats, QStringList{"9"});
        QTRY_VERIFY(!watch);

        // A failed request: the failure text and no chat button for a non-friend.
        rig.f.backend.route("GET", "/profile", FakeReply::json({{"type", "error"}, {"message", "gone"}}, 500));
        auto *failing = new FriendProfileDialog(*rig.session, someone("10", R::none), nullptr, {}, &host);
        failing->open();
        QTRY_VERIFY(failing->state() == FriendProfileDialog::State::failed);
        // The dialog shows its own general text, not the message "gone" from the service.
        QCOMPARE(failing->findChild<QLabel *>("friend_profile_error")->text(), QString("Unable to load friends."));
        // In this dialog the button does not exist at all for a non-friend, whereas the narrow
        // page keeps its chat button and hides it.
        QVERIFY(!failing->findChild<QAbstractButton *>("friend_profile_message_button"));
        failing->close();
    }
};

// Supplies `main` and runs the slots. The moc include after it is needed because a class with
// Q_OBJECT is defined in this source file.
QTEST_MAIN(FriendProfilesTest)
#include "test_friend_profiles.moc"

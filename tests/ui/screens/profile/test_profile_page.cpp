// The profile and settings page: the names it falls back to, the friends it
// counts and shows, the busy rules, the two breakpoints, the download cards
// and what differs between the desktop and the narrow form.
#include "await_task.h"
#include "signed_in_rig.h"

#include "core/startup/root_zone.h"
#include "ui/screens/game/game_settings_dialog.h"
#include "ui/screens/profile/profile_page.h"
#include "ui/screens/profile/profile_page_rules.h"
#include "ui/widgets/avatar_painter.h"
#include "ui/widgets/friend_presence.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;

namespace {

// Fixes the language for widgets built without a session, since the checks compare literal English
// text such as "Online" and "Playing Sky Isles".
AppStrings english()
{
    return AppStrings(QStringLiteral("en"));
}

// Presence is attached only when a state is given. Without one, gameId and gameTitle are dropped,
// so the friend has no presence at all instead of an empty one.
LauncherFriend friendWith(const QString &id, const QString &login, std::optional<QString> state = std::nullopt,
                          const QString &gameId = {}, std::optional<QString> gameTitle = std::nullopt)
{
    LauncherFriend::Fields fields;
    fields.userId = id;
    fields.login = login;
    if (state) {
        LauncherFriendPresence::Fields presence;
        presence.state = *state;
        presence.gameId = gameId;
        presence.gameTitle = std::move(gameTitle);
        fields.presence = LauncherFriendPresence(std::move(presence));
    }
    return LauncherFriend(std::move(fields));
}

// The login is "ann" here but "ann_login" in userWith, so a check on the shown login tells which
// of the two sources was used. The real name and status stay empty unless passed.
LauncherUserProfilePtr profileWith(QList<LauncherFriend> friends, const QString &realName = {},
                                   const QString &status = {})
{
    LauncherUserProfile::Fields fields;
    fields.userId = QStringLiteral("7");
    fields.login = QStringLiteral("ann");
    fields.realName = realName;
    fields.status = status;
    fields.friends = std::move(friends);
    return std::make_shared<const LauncherUserProfile>(std::move(fields));
}

LauncherUser userWith(const QString &displayName)
{
    LauncherUser::Fields fields;
    fields.userId = QStringLiteral("7");
    fields.login = QStringLiteral("ann_login");
    fields.displayName = displayName;
    return LauncherUser(std::move(fields));
}

// The id does double duty: it makes the title and, in downloadCards, the object name by which the
// cancel button is found. The same id may be given to several tasks.
DownloadTask taskWith(const QString &id, DownloadStatus status, std::optional<QString> error = std::nullopt)
{
    DownloadTask::Fields fields;
    fields.id = id;
    fields.title = id + QStringLiteral(" files");
    fields.status = status;
    fields.progress = 0.4;
    fields.speedLabel = QStringLiteral("3.1 MB/s");
    fields.remainingLabel = QStringLiteral("12 s");
    fields.errorMessage = std::move(error);
    return DownloadTask(std::move(fields));
}

// An account operation that keeps the session busy for a moment.
QCoro::Task<> saveSettingsOnce(SessionController &session, LauncherSettings settings)
{
    // The task is kept in a local, so it lives in this coroutine's frame until the await ends. The
    // settings come by value for the same reason, while the session is only referenced and must
    // outlive the coroutine.
    auto saving = session.updateSettings(std::move(settings));
    co_await saving;
}

// A signed-in player whose profile has a blank status and twelve friends.
struct PageRig : SignedInRig {
    // The profile route is set before the start and the sign-in, so the reply is ready when the
    // profile is asked for. With signIn false the session exists but nobody is signed in. The
    // parameter hides the base method of the same name, hence the qualified call.
    explicit PageRig(bool signIn = true)
    {
        // An ordered_json object keeps insertion order, so the friends stand as f1, f2 up to f12.
        // A sorted object would put f10 before f2.
        Json friends = Json::object();
        for (int i = 1; i <= 12; ++i)
            friends["f" + std::to_string(i)] = {{"userId", "f" + std::to_string(i)},
                                                {"login", "friend" + std::to_string(i)}};
        f.backend.route("GET", "/profile",
                        FakeReply::json({{"userId", "7"},
                                         {"login", "ann"},
                                         {"realName", "Ann Velmoro"},
                                         {"status", "   "},
                                         {"friends", friends}}));
        startInEnglish();
        if (signIn)
            SignedInRig::signIn();
    }

    // The page comes back without a parent, so the caller must own it, through a unique_ptr or by
    // giving it a parent. It works on the rig's session, so the rig has to be declared first and
    // destroyed last. The connection makes each session change refresh the page, and Qt drops it
    // when the page goes.
    ProfilePage *page(bool desktop, ProfilePage::Actions actions = {})
    {
        auto *made = new ProfilePage(*session, desktop, std::move(actions));
        QObject::connect(session, &SessionController::changed, made, &ProfilePage::refreshFromSession);
        made->resize(desktop ? 1100 : 600, 1400);
        return made;
    }
};

// The search goes through all descendants and yields null when either the object name or the type
// does not match. Most callers dereference the result directly, so a renamed widget crashes the
// test instead of failing it.
template <typename T> T *part(QWidget *page, const QString &key)
{
    return page->findChild<T *>(key);
}

// A missing label becomes a text that names its key, so the comparison fails with a readable
// message and no null pointer is touched.
QString textOf(QWidget *page, const QString &key)
{
    auto *label = part<QLabel>(page, key);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(key);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. QTEST compares a value with the column of that name in the current row.
class ProfilePageTest : public QObject {
    Q_OBJECT
private slots:
    void shownNames_data()
    {
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<bool>("hasProfile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("userId");
        // Both sources are present and disagree, so this row fixes the precedence: the profile's
        // "Ann V." and "ann" win over the user's "Ann Display" and "ann_login".
        QTest::newRow("profile") << true << true << "Ann V."
                                 << "ann"
                                 << "7";
        QTest::newRow("user, no profile yet") << true << false << "Ann Display"
                                              << "ann_login"
                                              << "7";
        // With neither source the name and login fall back to fixed words, and the id becomes a
        // dash, not an empty text.
        QTest::newRow("nobody") << false << false << "Velmoro Player"
                                << "player"
                                << "-";
    }
    void shownNames()
    {
        QFETCH(bool, hasUser);
        QFETCH(bool, hasProfile);
        std::optional<LauncherUser> user;
        if (hasUser)
            user = userWith("Ann Display");
        const auto names =
            profile_page::shownNames(user, hasProfile ? profileWith({}, "Ann V.") : LauncherUserProfilePtr());
        QTEST(names.displayName, "name");
        QTEST(names.login, "login");
        QTEST(names.userIdText, "userId");
    }

    void avatarLetter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("empty name: a question mark") << ""
                                                     << "?";
        QTest::newRow("plain") << "ann"
                               << "A";
        // The accent is a code point of its own after the "e". Taking just the first QChar would
        // lose it, so the initial has to be the whole visible character, in upper case.
        QTest::newRow("combining mark kept") << QString::fromUtf8("e\xCC\x81va") << QString::fromUtf8("E\xCC\x81");
        // This character takes two QChars. Cutting after the first would leave half a surrogate
        // pair, which is not valid text.
        QTest::newRow("outside the BMP") << QString::fromUtf8("\xF0\x9F\x91\xBEx")
                                         << QString::fromUtf8("\xF0\x9F\x91\xBE");
    }
    void avatarLetter()
    {
        QFETCH(QString, name);
        QTEST(initialOf(name), "initial");
        // An empty name paints an avatar without a letter and without trouble.
        ProfileAvatarButton avatar(nullptr);
        avatar.resize(96, 96);
        avatar.setContent(std::nullopt, name, true);
        QTEST(avatar.initial(), "initial");
        // grab() renders the widget without showing it, so the painting code really runs for each
        // row, including the empty name.
        QVERIFY(!avatar.grab().isNull());
    }

    void friendPresence_data()
    {
        QTest::addColumn<std::optional<QString>>("state");
        QTest::addColumn<QString>("gameId");
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("dot");
        QTest::addColumn<QString>("label");
        using Opt = std::optional<QString>;
        QTest::newRow("no presence") << Opt() << "" << Opt() << false << false << "mira";
        QTest::newRow("online, lower case") << Opt("online") << "" << Opt() << true << false << "mira";
        // Playing counts as online only with a game id. Without one the friend gets no dot and the
        // label is the bare login.
        QTest::newRow("playing without a game id") << Opt("playing") << "" << Opt() << false << false << "mira";
        // The blanks around the title are trimmed: " Sky Isles " gives "mira · Playing Sky Isles".
        // The capital in "Playing" shows that the state is matched without regard to case.
        QTest::newRow("playing, titled") << Opt("Playing") << "g1" << Opt(" Sky Isles ") << true << true
                                         << "mira · Playing Sky Isles";
        // A title of blanks counts as no title, so the label falls back to the game id with a hash
        // sign, "#g1".
        QTest::newRow("playing, blank title")
            << Opt("PLAYING") << "g1" << Opt("  ") << true << true << "mira · Playing #g1";
        QTest::newRow("offline") << Opt("OFFLINE") << "" << Opt() << false << false << "mira";
    }
    void friendPresence()
    {
        QFETCH(std::optional<QString>, state);
        QFETCH(QString, gameId);
        QFETCH(std::optional<QString>, title);
        const LauncherFriend entry = friendWith("f1", "mira", state, gameId, title);
        QTEST(profile_page::countsOnline(entry), "online");
        QTEST(friend_presence::label(english(), entry), "label");
        ProfileFriendAvatar avatar(nullptr);
        avatar.setFriend(english(), entry);
        QTEST(avatar.showsPlayingDot(), "dot");
        // The tooltip is checked against the same column as the label, so the two texts must stay
        // identical.
        QTEST(avatar.toolTip(), "label");
    }

    void figuresCard()
    {
        QList<LauncherFriend> twelve;
        for (int i = 0; i < 12; ++i)
            twelve << friendWith(QString::number(i), QStringLiteral("friend%1").arg(i),
                                 i < 3 ? std::optional<QString>("online") : std::nullopt);
        // This makes thirteen entries in spite of the list's name: three online, nine without
        // presence and one playing without a game id. The friends figure is therefore 13 and the
        // online figure 3.
        twelve << friendWith("p", "player", QStringLiteral("playing"), QString());
        ProfileStatsCard card(nullptr);

        card.setContent(english(), profileWith(twelve), "7", true);
        QCOMPARE(textOf(&card, "profile_stat_friends_value"), QStringLiteral("13"));
        QCOMPARE(textOf(&card, "profile_stat_last_active_value"), QStringLiteral("Online"));
        QCOMPARE(textOf(&card, "profile_stat_play_time_value"), QStringLiteral("-"));
        // The avatar row stops at eight, while the friends figure still counts all thirteen.
        QCOMPARE(card.friendAvatars().size(), 8);
        QCOMPARE(card.friendAvatars().first()->objectName(), QStringLiteral("profile_friend_avatar_0"));
        // The card is not shown in this test, so isVisible() would be false for every part.
        // isHidden() tells whether the part itself was hidden, which is what these checks need.
        QVERIFY(!part<QWidget>(&card, "profile_friend_avatars")->isHidden());

        // No profile yet: no friends, no avatars, and the last line has no divider.
        card.setContent(english(), nullptr, "7", true);
        QCOMPARE(textOf(&card, "profile_stat_friends_value"), QStringLiteral("0"));
        QCOMPARE(card.friendAvatars().size(), 0);
        QVERIFY(part<QWidget>(&card, "profile_friend_avatars")->isHidden());
        QWidget *lastLine = part<QWidget>(&card, "profile_stat_play_time");
        auto *column = qobject_cast<QVBoxLayout *>(lastLine->parentWidget()->layout());
        // The divider has no name to search for, so it is taken as the layout item right after its
        // line. The pointer is used again after the next setContent, which relies on the card
        // keeping its widgets and only toggling them.
        QWidget *divider = column->itemAt(column->indexOf(lastLine) + 1)->widget();
        QVERIFY(divider->isHidden());
        card.setContent(english(), profileWith(twelve), "7", true);
        QVERIFY(!divider->isHidden());

        // Narrow: three figures; "online" in lower case counts, playing without a game does not.
        card.setContent(english(), profileWith(twelve), "7", false);
        QCOMPARE(textOf(&card, "profile_metric_friends_value"), QStringLiteral("13"));
        QCOMPARE(textOf(&card, "profile_metric_online_value"), QStringLiteral("3"));
        QCOMPARE(textOf(&card, "profile_metric_user_id_value"), QStringLiteral("7"));
    }

    void pageNamesFromTheSession()
    {
        PageRig signedOut(false);
        std::unique_ptr<ProfilePage> empty(signedOut.page(true));
        auto *card = empty->findChild<ProfilePreviewCard *>();
        QCOMPARE(card->nameText(), QStringLiteral("Velmoro Player"));
        QCOMPARE(card->loginText(), QStringLiteral("@player"));
        QCOMPARE(textOf(empty.get(), "profile_stat_user_id_value"), QStringLiteral("-"));

        PageRig rig;
        std::unique_ptr<ProfilePage> page(rig.page(true));
        card = page->findChild<ProfilePreviewCard *>();
        // The profile arrives asynchronously, so the name is polled for. Once it is there, the
        // checks below can read the same profile without waiting.
        QTRY_COMPARE(card->nameText(), QStringLiteral("Ann Velmoro"));
        QCOMPARE(card->loginText(), QStringLiteral("@ann"));
        // The backend sends a status of three blanks. It counts as empty and the default line
        // takes its place.
        QCOMPARE(card->statusText(), QStringLiteral("Ready to play Velmoro"));
        QCOMPARE(textOf(page.get(), "profile_stat_friends_value"), QStringLiteral("12"));
        QCOMPARE(page->findChild<ProfileStatsCard *>()->friendAvatars().size(), 8);
    }

    void busyRules()
    {
        PageRig rig;
        std::unique_ptr<ProfilePage> page(rig.page(true));
        const auto enabled = [&](const char *key) { return part<QWidget>(page.get(), key)->isEnabled(); };
        const QStringList keys{"profile_change_cover_button", "profile_avatar", "profile_entry_log_out",
                               "downloads_reinstall_button"};
        for (const QString &key : keys)
            QVERIFY2(part<QWidget>(page.get(), key)->isEnabled(), qPrintable(key));

        // The current settings are saved back unchanged, because only the busy spell matters. No
        // event loop runs before the next checks, so both the busy flag and the page's refresh
        // must have happened by the time this call returns.
        startGuarded(saveSettingsOnce(*rig.session, *rig.session->settings()), QStringLiteral("busy"));
        QVERIFY(rig.session->busy());
        for (const QString &key : keys)
            QVERIFY2(!part<QWidget>(page.get(), key)->isEnabled(), qPrintable(key));
        // Editing and showing the profile stay available while the session is busy; only the
        // controls in the list are locked.
        QVERIFY(enabled("profile_edit_button"));
        QVERIFY(enabled("profile_show_button"));
        // Log out is inert: the player stays signed in.
        part<QAbstractButton>(page.get(), "profile_entry_log_out")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->busy(), 3000);
        QVERIFY(rig.session->isSignedIn());
        // The same controls must come back without help from the test, which shows that the end of
        // the operation refreshes the page too.
        for (const QString &key : keys)
            QVERIFY2(part<QWidget>(page.get(), key)->isEnabled(), qPrintable(key));
    }

    void profileCardBreakpoint()
    {
        ProfilePreviewCard card(nullptr, {});
        card.setContent(english(), profile_page::shownNames(userWith("Ann"), nullptr), nullptr, true, false);
        // Qt holds back resize events for a widget that is not shown. Showing the card first lets
        // each resize below take effect at once, so the checks need no waiting.
        card.show();
        // The breakpoint applies to the content width, not the card's. With the padding on both
        // sides added, 619 is the widest compact form and 620 the narrowest wide one.
        card.resize(619 + 2 * profile_page::cardSidePadding, 400);
        QVERIFY(card.isCompact());
        QVERIFY(part<QWidget>(&card, "profile_show_button")->isHidden());
        QCOMPARE(part<QWidget>(&card, "profile_avatar")->width(), 96);
        // In the compact form the show button is hidden and the edit button takes the whole
        // content width of 619.
        QCOMPARE(part<QWidget>(&card, "profile_edit_button")->width(), 619);

        card.resize(620 + 2 * profile_page::cardSidePadding, 400);
        QVERIFY(!card.isCompact());
        QVERIFY(!part<QWidget>(&card, "profile_show_button")->isHidden());
        QCOMPARE(part<QWidget>(&card, "profile_avatar")->width(), 112);
    }

    void downloadsHeaderBreakpoint()
    {
        DownloadsSettingsBlock block({}, {});
        block.setContent(english(), {}, {}, false);
        block.show();
        // The block takes its padding plus one more pixel on each side, so adding this to 619 or
        // 620 gives exactly that width for the content.
        const int frame = 2 * (DownloadsSettingsBlock::padding + 1);
        block.resize(619 + frame, 400);
        QVERIFY(!block.reinstallBesideHeader());
        QCOMPARE(part<QWidget>(&block, "downloads_reinstall_button")->width(), 619);
        block.resize(620 + frame, 400);
        QVERIFY(block.reinstallBesideHeader());
        // Beside the header the button shares the row, so it must be narrower than the content
        // width of 620.
        QVERIFY(part<QWidget>(&block, "downloads_reinstall_button")->width() < 620);
        QVERIFY(!part<QWidget>(&block, "downloads_ready_box")->isHidden());
    }

    void downloadCards()
    {
        // Nobody needs to be signed in here. The rig only provides a session whose gameLaunch()
        // decides which downloads can be cancelled.
        PageRig rig(false);
        QStringList cancelled;
        DownloadsSettingsBlock block({}, [&](const QString &id) { cancelled << id; });
        // Two tasks share the id "runtime-java17" on purpose. The block must make one card per
        // task in list order and not merge them by id, so five tasks give five cards.
        const QList<DownloadTask> tasks{taskWith("client-velmoro", DownloadStatus::paused),
                                        taskWith("runtime-java17", DownloadStatus::cancelled),
                                        taskWith("runtime-java17", DownloadStatus::downloading, "Disk is full."),
                                        taskWith("launcher-update", DownloadStatus::downloading),
                                        taskWith("client-velmoro", DownloadStatus::complete)};
        SessionController *session = rig.session;
        block.setContent(
            english(), tasks, [session](const DownloadTask &t) { return session->gameLaunch().canCancelDownload(t); },
            false);
        QVERIFY(part<QWidget>(&block, "downloads_ready_box")->isHidden());
        const QList<DownloadTaskSettingsCard *> cards = block.taskCards();
        QCOMPARE(cards.size(), 5);
        // The search is limited to one card, because the button's name is built from the task id
        // and two cards here have the same one.
        const auto cancelOf = [](DownloadTaskSettingsCard *card) {
            return card->findChild<QPushButton *>("download_task_cancel_" + card->taskId());
        };
        QCOMPARE(cards[0]->statusColour(), QColor::fromRgba(0xFFFFA500));
        QCOMPARE(cards[1]->statusColour(), QColor::fromRgba(0xFF8F919A));
        QVERIFY(cancelOf(cards[1])->isHidden());
        // An error message alone does not take the cancel button away; this task is still
        // downloading.
        QVERIFY(!cancelOf(cards[2])->isHidden());
        QVERIFY(cancelOf(cards[3])->isHidden()); // the launcher's own update cannot be cancelled
        QCOMPARE(cards[4]->statusColour(), QColor::fromRgba(0xFF14C93F));
        cancelOf(cards[2])->click();
        // One click reports the card's task id exactly once. The test's callback only records it,
        // so the tasks and cards stay as they were for the checks below.
        QCOMPARE(cancelled, QStringList{"runtime-java17"});
        QStringList shown;
        // Hidden labels are skipped, so the texts found are those the player would see. The error
        // has to appear together with the status, not replace it.
        for (QLabel *label : cards[2]->findChildren<QLabel *>())
            if (!label->isHidden())
                shown << label->text();
        QVERIFY(shown.contains("Disk is full."));
        QVERIFY(shown.contains("Downloading"));

        // An empty list must drop the old cards at once and bring back the ready box, with no
        // event loop in between.
        block.setContent(english(), {}, {}, false);
        QVERIFY(block.taskCards().isEmpty());
        QVERIFY(!part<QWidget>(&block, "downloads_ready_box")->isHidden());
    }

    void desktopAndNarrowForms()
    {
        PageRig rig;
        std::unique_ptr<ProfilePage> page(rig.page(true));
        const auto hidden = [&](const char *key) { return part<QWidget>(page.get(), key)->isHidden(); };
        QVERIFY(!hidden("profile_page_header"));
        QVERIFY(!hidden("profile_entry_language"));
        QVERIFY(!hidden("profile_entry_game_settings"));
        QVERIFY(hidden("profile_entry_app_settings"));
        QVERIFY(!hidden("downloads_settings_block"));

        // The same page is switched over instead of building a new one, so parts made for the
        // desktop must be hidden again and the narrow ones revealed.
        page->setDesktop(false);
        QVERIFY(hidden("profile_page_header"));
        QVERIFY(hidden("profile_entry_language"));
        QVERIFY(hidden("profile_entry_game_settings"));
        QVERIFY(!hidden("profile_entry_app_settings"));
        QVERIFY(hidden("downloads_settings_block"));
        QVERIFY(!hidden("profile_metric_online"));
    }

    void entriesDoWhatTheySay()
    {
        PageRig rig;
        QStringList opened;
        QWidget window;
        window.resize(1100, 900);
        // The two lambdas record what was opened, the third action is left unset, and the last one
        // opens the real game settings dialog.
        ProfilePage *page = rig.page(
            true, {[&] { opened << "character"; }, [&] { opened << "friends"; }, nullptr, showGameSettingsDialog});
        // The window takes ownership of the page, so the raw pointer is not leaked. It is declared
        // after the rig, so the page is destroyed before the session it uses. This also comes
        // before show(), so that the page appears with the window.
        page->setParent(&window);
        window.show();
        part<QAbstractButton>(page, "profile_entry_character")->click();
        part<QAbstractButton>(page, "profile_entry_friends")->click();
        QCOMPARE(opened, (QStringList{"character", "friends"}));

        part<QAbstractButton>(page, "profile_entry_game_settings")->click();
        QTRY_VERIFY(window.findChild<GameSettingsDialog *>());
        window.findChild<GameSettingsDialog *>()->reject();
        // The first dialog must be gone before the language entry is clicked. Otherwise the next
        // search could find the old dialog and pass without a new one.
        QTRY_VERIFY(!window.findChild<GameSettingsDialog *>());
        part<QAbstractButton>(page, "profile_entry_language")->click();
        QTRY_VERIFY(window.findChild<GameSettingsDialog *>());
        window.findChild<GameSettingsDialog *>()->reject();
        QTRY_VERIFY(!window.findChild<GameSettingsDialog *>());

        // Logging out comes last because it ends the session that the earlier steps use. It
        // finishes asynchronously, hence the wait of up to three seconds.
        part<QAbstractButton>(page, "profile_entry_log_out")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->isSignedIn(), 3000);
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(ProfilePageTest)
#include "test_profile_page.moc"

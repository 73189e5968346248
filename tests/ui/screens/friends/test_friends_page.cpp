// The friends page over the fake backend: the paused search that drops stale
// answers, the per-player busy state, the confirmation before a removal, the
// search after an action, the incoming badge and the body while loading.
#include "friends_test_rig.h"
#include "keyboard_walk.h"
#include "landed_replies.h"

#include "ui/screens/friends/friend_list.h"
#include "ui/screens/friends/friends_page.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/launcher_layer.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace velmoro;
using namespace friends_test;
using velmoro::testing::LandedReplies;

namespace {

// The page shown at a wide size, the way the shell shows it.
struct PageOnScreen {
    FriendsPage page;
    // The desktop flag does two jobs: it goes to the page as its form and picks the width, 1100
    // for desktop and 600 for narrow. Callers that leave it out get the desktop form.
    PageOnScreen(SessionController &session, bool desktop = true)
        : page(session, desktop, {})
    {
        page.resize(desktop ? 1100 : 600, 760);
        page.show();
        // Clicks and row rectangles need a window that is really on the screen and laid out, so
        // the constructor waits for exposure before a test touches the page.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
    }
    QLineEdit *search() { return page.findChild<QLineEdit *>("friends_search_field"); }
    // The key is the list's object name, such as "friends_list_incoming". The result is null when
    // the page has no list of that name, which press() checks before using it.
    FriendListView *list(const char *key) { return page.findChild<FriendListView *>(key); }
    // Presses a row's button as a player would.
    void press(const char *listKey, int row, FriendRowButton button)
    {
        // The list must be the visible one, so a test selects its tab or runs the search first. A
        // hidden list fails here instead of taking a click no player could make.
        FriendListView *view = list(listKey);
        QVERIFY(view && view->isVisible());
        // The delegate paints the buttons, so there is no child widget to click. The view gives
        // the rectangle in viewport coordinates, and a null one means the row offers no such
        // button now, for example while it is busy.
        const QRect box = view->buttonRect(row, button);
        QVERIFY2(!box.isNull(), "the row has no such button");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Looked up again on each call and null while no question is open, so tests poll it with
    // QTRY_VERIFY and hold no pointer to a dialog that has closed.
    QDialog *removeDialog() { return page.findChild<QDialog *>("friends_remove_dialog"); }
};

// Gives the query text of each search the backend has received. A query that was typed but dropped
// during the pause is absent, which is how the tests tell waiting from sending.
QStringList queriesSent(const FriendsRig &rig)
{
    QStringList queries;
    for (const FakeRequest &request : rig.f.backend.requestsTo("/friends/search"))
        queries << request.queryValue("query");
    return queries;
}

} // namespace

// Each test that needs a session builds its own FriendsRig and page, so request counts start at
// zero and no test depends on another. Checks made right after a call without QTRY demand that the
// page changed within that call; the QTRY ones wait for timers or replies.
class FriendsPageTest : public QObject {
    Q_OBJECT
private slots:
    void searchWaitsForThePauseAndDropsStaleAnswers()
    {
        FriendsRig rig;
        LandedReplies landed;
        // Each query finds one player named after it; "ab" answers slowly.
        rig.f.backend.route("GET", "/friends/search", [](const FakeRequest &request) {
            // The login repeats the query, so "abc" finds "found-abc". One look at the results
            // therefore tells which answer the page is showing.
            const std::string query = request.queryValue("query").toStdString();
            FakeReply reply =
                FakeReply::json({{"type", "success"}, {"items", {{"id-" + query, person("found-" + query)}}}});
            // The 500 ms must outlast the pause and the reply for "abc" together. With a shorter
            // delay "ab" would answer first and nothing stale would be left to drop.
            reply.delayBeforeHeadersMs = query == "ab" ? 500 : 0;
            return reply;
        });
        PageOnScreen screen(*rig.session);
        FriendsPage &page = screen.page;

        // One character keeps the tabs; nothing is sent.
        screen.search()->setText("a");
        QVERIFY(!page.searchMode());
        QVERIFY(page.findChild<QWidget *>("friends_tabs")->isVisible());
        // This wait has to be longer than the search pause, otherwise a search started by mistake
        // would not have been sent yet and the empty list would prove nothing.
        QTest::qWait(400);
        QVERIFY(queriesSent(rig).isEmpty());

        // The second character: search mode with a spinner, one request only after the pause.
        const qint64 typedAtMs = QDateTime::currentMSecsSinceEpoch();
        // The clock was read just before this line, so the time measured below includes the whole
        // pause and cannot come out too short because of the test itself.
        screen.search()->setText("ab");
        // No event loop has run since the text was set, so the switch to search mode and the
        // searching state must come at once, before the pause is over.
        QVERIFY(page.searchMode() && page.searching());
        QVERIFY(!page.findChild<QWidget *>("friends_tabs")->isVisible());
        // No shown list means the body holds the spinner. The friends list must not stay visible
        // under a search that has no results yet.
        QVERIFY(page.shownList() == nullptr);
        QTRY_COMPARE(queriesSent(rig), QStringList{"ab"});
        // Timed where it arrived: a coarse timer may fire 5% early.
        QVERIFY(rig.f.backend.requestsTo("/friends/search").first().receivedAtMs - typedAtMs
                >= friends_rules::searchPauseMs * 95 / 100);

        // Typing on while "ab" is out: the newer answer wins, the older is dropped.
        screen.search()->setText("abc");
        // The page goes straight from waiting for "ab" to waiting for "abc" and stays in the
        // searching state throughout.
        QVERIFY(page.searching());
        // Only the answer to the newest text may end the searching state. Had "ab" ended it, the
        // checks below would find another login or too few requests.
        QTRY_VERIFY(!page.searching());
        QCOMPARE(queriesSent(rig), (QStringList{"ab", "abc"}));
        QCOMPARE(page.searchResults().size(), 1);
        QCOMPARE(page.searchResults().first().login(), QString("found-abc"));
        // Without this wait the following check could pass simply because "ab" had not answered
        // yet. Once it has landed, unchanged results show that the page ignored it.
        QTRY_COMPARE(landed.count("/friends/search", "query=ab"), 1); // the slow "ab" answer has landed
        QCOMPARE(page.searchResults().first().login(), QString("found-abc"));
        QCOMPARE(page.shownList()->objectName(), QString("friends_search_results"));

        // Quick typing sends one search for the last text.
        screen.search()->setText("abcd");
        // Both texts are set with no event loop between them, so the second starts the pause again
        // and "abcd" is never sent.
        screen.search()->setText("abcde");
        QTRY_VERIFY(!page.searching());
        QCOMPARE(queriesSent(rig).last(), QString("abcde"));
        // The three are "ab", "abc" and "abcde". The cancelled search at the end of this test is
        // measured against the same number.
        QCOMPARE(queriesSent(rig).size(), 3);

        // Back to one character: the tabs at once, the results forgotten.
        screen.search()->setText("a");
        // Falling below two characters needs no pause, so this is checked directly after the text
        // is set.
        QVERIFY(!page.searchMode() && !page.searching());
        QVERIFY(page.searchResults().isEmpty());
        // Searching does not change the selected tab, so leaving the search brings back the
        // friends list that was shown before it.
        QCOMPARE(page.shownList()->objectName(), QString("friends_list_friends"));

        // The clear button cancels a pending pause.
        screen.search()->setText("zz");
        auto *clear = page.findChild<QToolButton *>("friends_search_clear_button");
        QVERIFY(clear->isVisible());
        clear->click();
        // Clearing goes through the same field, so an empty text must leave search mode just as
        // one character does.
        QVERIFY(screen.search()->text().isEmpty());
        QVERIFY(!page.searching() && !page.searchMode());
        // The 450 ms outlast the pause, so a timer still running for "zz" would have raised the
        // request count to four.
        QTest::qWait(450);
        QCOMPARE(queriesSent(rig).size(), 3);
    }

    void actionsAreBusyPerPlayer()
    {
        FriendsRig rig;
        // The second argument holds the incoming requests, keyed by player id. Busy states use
        // these ids, "21" and "22", and not the request ids 501 and 502.
        rig.loadFriends(Json::object(),
                        {{"21", person("nova", {{"requestId", 501}})}, {"22", person("fox", {{"requestId", 502}})}},
                        Json::object());
        // The accept must still be running when the second row is pressed, or the two busy states
        // would never overlap and the test could not see them together.
        rig.serveSuccess("POST", "/friends/request/accept", 400);
        PageOnScreen screen(*rig.session);
        // Tab 1 is the incoming list. press() refuses a hidden list, so the tab has to be selected
        // first.
        screen.page.selectTab(1);

        screen.press("friends_list_incoming", 0, FriendRowButton::relationship);
        QTRY_COMPARE(screen.page.busyIds(), QSet<QString>{"21"});
        // The busy row shows a spinner instead of its buttons; a second press goes nowhere.
        QVERIFY(screen.list("friends_list_incoming")->buttonRect(0, FriendRowButton::relationship).isNull());
        // The button is gone, so the action is called directly. It must end with notRun and send
        // nothing, which the request count of two further down confirms.
        QVERIFY(velmoro::testing::awaitTask(
                    screen.page.handleAction(rig.session->friendsProfile().friends().incoming().at(0)))
                == friends_rules::ActionOutcome::notRun);
        // Another row runs at the same time.
        screen.press("friends_list_incoming", 1, FriendRowButton::relationship);
        // The busy state is a set of ids and not one flag for the page: the second row joins it
        // while the first is still in it.
        QTRY_COMPARE(screen.page.busyIds(), (QSet<QString>{"21", "22"}));
        QTRY_VERIFY_WITH_TIMEOUT(screen.page.busyIds().isEmpty(), 3000);
        // Two rows make two requests. The refused call for player "21" would have been the third.
        QCOMPARE(rig.requests("/friends/request/accept"), 2);

        // A failed action leaves the row idle and the session's error on the error line.
        rig.f.backend.route("POST", "/friends/request/decline",
                            FakeReply::json({{"type", "error"}, {"message", "nope"}}, 500));
        // The list is taken as a copy, so the entry passed to decline() stays valid even if the
        // session replaces its own lists meanwhile.
        const auto remaining = rig.session->friendsProfile().friends().incoming();
        QVERIFY(!remaining.isEmpty());
        // The action is awaited to its end, so the busy set can be checked next without polling. A
        // failure must clear the id just as a success does, or the row would keep its spinner.
        velmoro::testing::awaitTask(screen.page.decline(remaining.first()));
        QVERIFY(screen.page.busyIds().isEmpty());
        QTRY_VERIFY(screen.page.findChild<QWidget *>("friends_error_line")->isVisible());
    }

    // A list is one Tab stop: the ring marks the current row's card, Left and
    // Right move it over the row's buttons, and Enter or Space presses what it marks.
    void rowsWorkByKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void rowsWorkByKeyboard()
    {
        QFETCH(int, key);
        FriendsRig rig;
        rig.loadFriends(Json::object(), {{"21", person("nova", {{"requestId", 501}})}}, Json::object());
        PageOnScreen screen(*rig.session);
        theme::applyLauncherTheme(&screen.page);
        screen.page.activateWindow();
        // Keyboard focus goes to the active window, so exposure alone is not enough for a test
        // that walks by Tab.
        QVERIFY(QTest::qWaitForWindowActive(&screen.page));
        screen.page.selectTab(1);
        FriendListView *view = screen.list("friends_list_incoming");
        QTRY_VERIFY(view->isVisible());
        QTest::mouseClick(&screen.page, Qt::LeftButton, {}, QPoint(1, 1));
        // Grabbed before the list has the focus. The comparison after the Tab walk then shows that
        // the ring is really painted and not just reported.
        const QImage plain = view->grab().toImage();
        QVERIFY(velmoro::testing::tabTo(view, &screen.page));
        QVERIFY(theme::focusRingShown(view));
        QCOMPARE(view->currentIndex().row(), 0);
        // The value -1 stands for the row's card itself, while 0 and up are its buttons from left
        // to right.
        QCOMPARE(view->focusedControl(), -1);
        QVERIFY(view->grab().toImage() != plain);

        QSignalSpy pressed(view, &FriendListView::pressed);
        // With the card marked and no button chosen, the key presses the profile, the same as the
        // row's main action.
        QTest::keyClick(view, Qt::Key(key));
        QCOMPARE(pressed.size(), 1);
        QCOMPARE(pressed.at(0).at(1).value<FriendRowButton>(), FriendRowButton::profile);
        // The profile opens as a layer in the window and takes the focus: close it and come back.
        for (LauncherLayer *layer : screen.page.window()->findChildren<LauncherLayer *>())
            layer->reject();
        // A rejected layer may be deleted later or only hidden, so either state counts as closed.
        // The list can take the focus back after that.
        QTRY_VERIFY(screen.page.window()->findChildren<LauncherLayer *>().isEmpty()
                    || !screen.page.window()->findChild<LauncherLayer *>()->isVisible());
        // The focus is given with the Tab reason so that it counts as coming from the keyboard and
        // the ring shows again, as after the first walk.
        view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(theme::focusRingShown(view));
        // Asks the delegate for the buttons an incoming row has on the desktop: profile, decline
        // and relationship. The expected end position follows from this and need not be written
        // down twice.
        const auto buttons =
            FriendRowDelegate::buttonsFor(LauncherFriendRelationship::incoming, true, AppStrings("en"));
        QVERIFY(!buttons.isEmpty());
        const QImage onCard = view->grab().toImage();
        // Starting from -1, three presses reach the last button, index 2. The two extra ones show
        // that Right stops there and does not wrap round or return to the card.
        for (int i = 0; i < buttons.size() + 2; ++i)
            QTest::keyClick(view, Qt::Key_Right);
        QCOMPARE(view->focusedControl(), int(buttons.size()) - 1);
        QVERIFY(view->grab().toImage() != onCard);
        // The same key now has to press the marked button instead of the card, here the
        // relationship button at the end.
        QTest::keyClick(view, Qt::Key(key));
        QCOMPARE(pressed.size(), 2);
        QCOMPARE(pressed.at(1).at(1).value<FriendRowButton>(), buttons.last().kind);
    }

    void removingAFriendAsksFirst()
    {
        FriendsRig rig;
        rig.loadFriends({{"31", person("mira")}}, Json::object(), Json::object());
        rig.serveSuccess("POST", "/friends/delete");
        PageOnScreen screen(*rig.session);

        // Cancelled and dismissed: nothing is sent and the row stays idle.
        for (const char *answer : {"friends_remove_cancel_button", "escape"}) {
            screen.press("friends_list_friends", 0, FriendRowButton::relationship);
            QTRY_VERIFY(screen.removeDialog() && screen.removeDialog()->isVisible());
            QCOMPARE(screen.removeDialog()->findChild<QLabel *>("friends_remove_login")->text(), QString("@mira"));
            // "escape" is not an object name but a mark for the second way out. QDialog turns the
            // Esc key into reject(), so the call stands for that key.
            if (QByteArray(answer) == "escape")
                screen.removeDialog()->reject();
            else
                screen.removeDialog()->findChild<QPushButton *>(answer)->click();
            // The action resumes through the event loop. Without this short wait the zero count
            // would hold even if a cancelled question went on to send the removal.
            QTest::qWait(50);
            QCOMPARE(rig.requests("/friends/delete"), 0);
            QVERIFY(screen.page.busyIds().isEmpty());
        }
        screen.press("friends_list_friends", 0, FriendRowButton::relationship);
        QTRY_VERIFY(screen.removeDialog() && screen.removeDialog()->isVisible());
        screen.removeDialog()->findChild<QPushButton *>("friends_remove_confirm_button")->click();
        QTRY_COMPARE(rig.requests("/friends/delete"), 1);
        // The player is named in the request body, and as a string, not a number.
        QCOMPARE(QString::fromStdString(rig.f.backend.requestsTo("/friends/delete").first().json()["friendUserId"]),
                 QString("31"));
    }

    void pageGoneWhileItAsksEndsTheAction()
    {
        FriendsRig rig;
        rig.loadFriends({{"31", person("mira")}}, Json::object(), Json::object());
        rig.serveSuccess("POST", "/friends/delete");
        // The page lives on the heap because it has to be deleted while its own action is still
        // waiting for an answer.
        auto *page = new FriendsPage(*rig.session, true, {});
        page->resize(1100, 760);
        page->show();
        // The action below takes the first friend, so the list must hold one before first() is
        // called.
        QTRY_VERIFY(!rig.session->friendsProfile().friends().friends().isEmpty());
        // The task is kept and not awaited: it runs as far as the question and waits there.
        // Awaiting it here would block, as nobody answers the dialog.
        auto acting = page->handleAction(rig.session->friendsProfile().friends().friends().first());
        QTRY_VERIFY(page->findChild<QDialog *>("friends_remove_dialog"));
        // The question goes with the page; the waiting action ends instead of hanging on.
        delete page;
        // The task must finish by itself once the dialog is destroyed, and it may not touch the
        // deleted page on its way out. A hanging action runs into the timeout here.
        QTRY_VERIFY(acting.isReady());
        // The task is ready, so this returns at once. Its outcome is the same notRun that a press
        // on a busy row gives, as nothing was sent.
        QVERIFY(velmoro::testing::awaitTask(std::move(acting)) == friends_rules::ActionOutcome::notRun);
        QCOMPARE(rig.requests("/friends/delete"), 0);
    }

    void searchRunsAgainAfterAnAction()
    {
        FriendsRig rig;
        rig.f.backend.route("GET", "/friends/search",
                            FakeReply::json({{"type", "success"}, {"items", {{"41", person("pebble")}}}}));
        rig.f.backend.route("POST", "/friends/request/create",
                            FakeReply::json({{"type", "success"}, {"status", "created"}}));
        PageOnScreen screen(*rig.session);
        screen.search()->setText("peb");
        QTRY_COMPARE(screen.page.searchResults().size(), 1);
        // Exactly one search at this point, so the second one awaited at the end can only come
        // from the action, as nothing more is typed.
        QCOMPARE(rig.requests("/friends/search"), 1);
        FriendListView *results = screen.list("friends_search_results");
        QVERIFY(results);
        QTRY_VERIFY(!results->buttonRect(0, FriendRowButton::relationship).isNull()); // laid out
        screen.press("friends_search_results", 0, FriendRowButton::relationship);
        QTRY_COMPARE(rig.requests("/friends/request/create"), 1);
        QTRY_COMPARE(rig.requests("/friends/search"), 2);
    }

    void incomingBadge_data()
    {
        QTest::addColumn<int>("incoming");
        QTest::addColumn<QString>("badge"); // "" = hidden
        QTest::newRow("none") << 0 << "";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
    }
    void incomingBadge()
    {
        QFETCH(int, incoming);
        QFETCH(QString, badge);
        FriendsRig rig;
        Json requests = Json::object();
        // Ids count up from 1000 and request ids from 1, so every entry is distinct. With 100
        // requests the ids run from 1000 to 1099 and no key overwrites another.
        for (int i = 0; i < incoming; ++i)
            requests[std::to_string(1000 + i)] = person("p" + std::to_string(i), {{"requestId", i + 1}});
        rig.loadFriends(Json::object(), requests, Json::object());
        PageOnScreen screen(*rig.session);
        QWidget *shown = screen.page.findChild<QWidget *>("friends_incoming_badge");
        // The badge widget exists even with no requests and is merely hidden, so it can be looked
        // up in all three rows.
        QCOMPARE(shown->isVisible(), !badge.isEmpty());
        if (!badge.isEmpty())
            QCOMPARE(shown->accessibleName(), badge);
        // The tab gives the exact number where the badge is capped: with 100 requests the badge
        // reads "99+" and the tab "Incoming requests 100".
        QCOMPARE(screen.page.findChild<QAbstractButton *>("friends_tab_incoming")->text(),
                 QString("Incoming requests %1").arg(incoming));
    }

    // A tap on the badge leaves a search and shows the incoming requests from the top.
    void incomingBadgeTapShowsTheRequests_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop") << true;
        QTest::newRow("narrow") << false;
    }
    void incomingBadgeTapShowsTheRequests()
    {
        QFETCH(bool, desktop);
        FriendsRig rig;
        Json requests = Json::object();
        // Forty rows are more than the page's height of 760 can show, which gives the list
        // something to scroll.
        for (int i = 0; i < 40; ++i)
            requests[std::to_string(1000 + i)] = person("p" + std::to_string(i), {{"requestId", i + 1}});
        rig.loadFriends({{"31", person("mira_stone")}}, requests, Json::object());
        PageOnScreen screen(*rig.session, desktop);
        FriendsPage &page = screen.page;
        // Scrolled down in the requests earlier, then back on the friends and searching.
        page.selectTab(1);
        FriendListView *incoming = screen.list("friends_list_incoming");
        // The list must really overflow, or its scroll position would be 0 all along and the last
        // check would pass without the page doing anything.
        QTRY_VERIFY(incoming->verticalScrollBar()->maximum() > 0);
        incoming->verticalScrollBar()->setValue(incoming->verticalScrollBar()->maximum());
        page.selectTab(0);
        screen.search()->setText("mira");
        QVERIFY(page.searchMode());

        auto *badge = page.findChild<QAbstractButton *>("friends_incoming_badge");
        QVERIFY(badge && badge->isVisible());
        QTest::mouseClick(badge, Qt::LeftButton);
        QCOMPARE(page.selectedTab(), 1);
        QVERIFY(!page.searchMode());
        QVERIFY(screen.search()->text().isEmpty());
        // The tab shows the same view object as before. It would keep its old position at the
        // bottom, so the page has to move it to the top itself.
        QCOMPARE(page.shownList(), incoming);
        QVERIFY(page.findChild<QAbstractButton *>("friends_tab_incoming")->isChecked());
        QVERIFY(page.findChild<QWidget *>("friends_tabs")->isVisible());
        QCOMPARE(incoming->verticalScrollBar()->value(), 0);
    }

    void loadingShowsASpinnerOnlyForEmptyLists()
    {
        FriendsRig rig;
        rig.serveFriends(Json::object(), Json::object(), Json::object(), 400);
        PageOnScreen screen(*rig.session);
        // The page's own silent reload keeps the empty texts.
        QVERIFY(screen.page.shownList() && screen.page.shownList()->showsEmptyText());
        QCOMPARE(screen.page.shownList()->emptyText(), QString("No friends yet"));
        // A silent reload of our own answers after the page's: that one has landed.
        velmoro::testing::awaitTask(rig.session->friendsProfile().refreshFriends(true));
        screen.page.findChild<QAbstractButton *>("friends_refresh_button")->click();
        QTRY_VERIFY(rig.session->friendsProfile().friendsLoading());
        // A reload by the button is not silent. As all lists are empty, the spinner takes the
        // place of the text "No friends yet".
        QVERIFY(screen.page.shownList() == nullptr); // the spinner
        QTRY_VERIFY(!rig.session->friendsProfile().friendsLoading());
        QVERIFY(screen.page.shownList() != nullptr);

        // With entries the lists stay during a load.
        rig.serveFriends({{"31", person("mira")}}, Json::object(), Json::object());
        // Awaited, so the entry is in place before the route is replaced. The next load then
        // starts from a list that is not empty.
        velmoro::testing::awaitTask(rig.session->friendsProfile().refreshFriends());
        rig.serveFriends({{"31", person("mira")}}, Json::object(), Json::object(), 400);
        screen.page.findChild<QAbstractButton *>("friends_refresh_button")->click();
        QTRY_VERIFY(rig.session->friendsProfile().friendsLoading());
        // Reading the row count while the load is still running shows that the old entry stays
        // visible and is not cleared first.
        QVERIFY(screen.page.shownList() && screen.page.shownList()->friendsModel()->rowCount() == 1);
        QTRY_VERIFY(!rig.session->friendsProfile().friendsLoading());
    }

    void rowButtonsFollowTheRelationship_data()
    {
        QTest::addColumn<int>("relationship");
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QList<int>>("buttons");
        using B = FriendRowButton;
        using R = LauncherFriendRelationship;
        // The buttons are turned into plain ints so that QCOMPARE can compare whole lists,
        // including their order from left to right.
        const auto list = [](std::initializer_list<B> b) {
            QList<int> out;
            for (B x : b)
                out << int(x);
            return out;
        };
        QTest::newRow("desktop none") << int(R::none) << true << list({B::profile, B::relationship});
        QTest::newRow("desktop friends") << int(R::friends) << true << list({B::profile, B::chat, B::relationship});
        QTest::newRow("desktop incoming")
            << int(R::incoming) << true << list({B::profile, B::decline, B::relationship});
        QTest::newRow("desktop self") << int(R::self) << true << list({B::profile});
        // The narrow form offers no profile button, and a friend's row keeps just the chat there.
        // Its own player's row is therefore left with no buttons at all.
        QTest::newRow("narrow friends") << int(R::friends) << false << list({B::chat});
        QTest::newRow("narrow incoming") << int(R::incoming) << false << list({B::decline, B::relationship});
        QTest::newRow("narrow self") << int(R::self) << false << list({});
    }
    void rowButtonsFollowTheRelationship()
    {
        QFETCH(int, relationship);
        QFETCH(bool, desktop);
        QFETCH(QList<int>, buttons);
        QList<int> kinds;
        for (const auto &look : FriendRowDelegate::buttonsFor(LauncherFriendRelationship(relationship), desktop,
                                                              AppStrings(QStringLiteral("en"))))
            kinds << int(look.kind);
        QCOMPARE(kinds, buttons);
    }
};

// The test class with its Q_OBJECT stands in this .cpp, so the moc output has to be included after
// it, or the test would not link.
QTEST_MAIN(FriendsPageTest)
#include "test_friends_page.moc"

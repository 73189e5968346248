// The screen tour: every screen with demo data, in the window frame, at the
// two sizes the launcher is judged at, written to build/screens/<key>-<size>.png
// (or to the folder VELMORO_SCREENS_DIR names, to set two runs side by side).
// A new screen is one line in tourScreens().
#include "await_task.h"
#include "core/install/screenshot_gallery_service.h"
#include "core/startup/root_zone.h"
#include "core/state/screenshot_gallery_controller.h"
#include "keyboard_walk.h"
#include "png_bytes.h"
#include "session_fixture.h"
#include "ui/app/home_composition.h"
#include "ui/app/velmoro_app.h"
#include "ui/screens/auth/login_screen.h"
#include "ui/screens/auth/register_screen.h"
#include "ui/screens/auth/welcome_screen.h"
#include "ui/screens/friends/friend_invite_dialog.h"
#include "ui/screens/friends/friend_profile_dialog.h"
#include "ui/screens/friends/friends_page.h"
#include "ui/screens/gallery/local_screenshot_image.h"
#include "ui/screens/gallery/screenshot_gallery_page.h"
#include "ui/screens/gallery/screenshot_viewer.h"
#include "ui/screens/game/game_page.h"
#include "ui/screens/game/game_settings_dialog.h"
#include "ui/screens/game/game_version_dialog.h"
#include "ui/screens/game/world_type_dialog.h"
#include "ui/screens/home/download_overlay.h"
#include "ui/screens/home/game_failure_layer.h"
#include "ui/screens/home/games_grid.h"
#include "ui/screens/home/home_shell.h"
#include "ui/screens/home/shell_chrome.h"
#include "ui/screens/home/shell_frame.h"
#include "ui/screens/messenger/messenger_chat_panel.h"
#include "ui/screens/messenger/messenger_dialog_list.h"
#include "ui/screens/messenger/messenger_group_dialog.h"
#include "ui/screens/messenger/messenger_message_list.h"
#include "ui/screens/messenger/messenger_new_dialog.h"
#include "ui/screens/messenger/messenger_page.h"
#include "ui/screens/messenger/messenger_swipe_reply.h"
#include "ui/screens/moderation/moderation_world_type_dialog.h"
#include "ui/screens/profile/app_settings_page.h"
#include "ui/screens/profile/image_crop_dialog.h"
#include "ui/screens/profile/profile_settings_editor.h"
#include "ui/screens/wallet/wallet_top_up.h"
#include "ui/screens/wallet/wallet_top_up_forms.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_artwork.h"
#include "ui/theme/launcher_scroll_bars.h"
#include "ui/widgets/launcher_window_frame.h"
#include "ui/widgets/network_image_cache.h"

#include <QAbstractAnimation>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <tuple>

using namespace velmoro;
using velmoro::testing::FakeReply;
using velmoro::testing::SessionFixture;

namespace {

// A signed-out session over the fake backend with a saved login, like a returning player's.
class TourContext {
public:
    // The login route answers 503 with a message, so a login tried from this context is refused
    // and the player stays signed out. The credentials have to be saved before
    // restoreSavedCredentials() can find them, and both steps are awaited so that the first screen
    // is built on their result.
    TourContext()
    {
        m_fixture.backend.route("POST", "/login/launcherPC",
                                FakeReply::json({{"type", "error"}, {"message", "Service is on a break."}}, 503));
        m_fixture.start(false);
        velmoro::testing::awaitTask(m_fixture.credentials->save({.login = "ann_velmoro", .password = "demo-pass"}));
        velmoro::testing::awaitTask(m_fixture.session->restoreSavedCredentials(false));
    }
    SessionController &session() { return *m_fixture.session; }
    // Nothing in flight: no request unanswered, the session not busy. A games
    // refresh (the window becoming active starts one) asks for several pages in
    // turn, with nothing unanswered between them.
    bool idle()
    {
        return m_fixture.backend.activeRequests() == 0 && !m_fixture.session->busy()
               && !m_fixture.session->gamesRefreshing();
    }
    // Every one of these was asked for and nothing is left unanswered.
    bool served(const QList<QByteArray> &paths)
    {
        // idle() comes first because a request is recorded when it arrives, which may be before it
        // is answered. With an empty list of paths this comes down to idle().
        return idle() && std::all_of(paths.begin(), paths.end(), [this](const QByteArray &path) {
                   return !m_fixture.backend.requestsTo(path).isEmpty();
               });
    }
    // Waits for `condition`; a failure of the test when it does not come.
    static void waitFor(const std::function<bool()> &condition, const char *what)
    {
        // qFail() records the failure but does not leave the calling function. Code after
        // waitFor() still runs when the time is up, which is why the review screen looks its card
        // up again before pressing it.
        if (!QTest::qWaitFor(condition, 10000))
            QTest::qFail(what, __FILE__, __LINE__);
    }
    // Signs a demo player in over a small catalogue, for the signed-in screens.
    SessionController &signedInWithGames()
    {
        using Json = nlohmann::ordered_json;
        const Json racing{{"id", "racing"}, {"name", "Racing"}};
        const Json puzzles{{"id", "puzzle"}, {"name", "Puzzles"}};
        const Json build{{"id", "build"}, {"name", "Building"}};
        Json games = Json::array();
        const char *titles[] = {"Sky Drift", "Block Town",  "Turbo Blocks",   "Lantern Isles",
                                "Moss Keep", "Crystal Run", "Harbour Lights", "Pixel Forge"};
        // Even positions are racing and odd ones puzzles, and every third game is also building.
        // For i = 3 that gives g4, Lantern Isles, in Puzzles and Building, with 39 players online
        // and 61 favorites.
        for (int i = 0; i < 8; ++i) {
            Json categories = Json::array({i % 2 ? puzzles : racing});
            if (i % 3 == 0)
                categories.push_back(build);
            games.push_back({{"id", "g" + std::to_string(i + 1)},
                             {"title", titles[i]},
                             {"onlinePlayers", 12 * i + 3},
                             {"favorites", 40 + 7 * i},
                             {"categories", categories}});
        }
        // Routed before the sign-in because the sign-in itself begins the catalogue load.
        m_fixture.backend.route(
            "GET", "/games",
            FakeReply::json({{"games", games}, {"categories", Json::array({racing, puzzles, build})}}));
        // signIn() also waits for the loads it starts; false means that they did not end. The
        // session is returned even then, with the failure already recorded.
        if (!m_fixture.signIn({.login = "ann_velmoro", .accessToken = "tour-token"}, "demo-pass"))
            QTest::qFail("the loads begun by the sign-in did not end", __FILE__, __LINE__);
        return *m_fixture.session;
    }
    // Signs in first and builds the shell on the loaded session. The connection lets later session
    // changes reach the shell; the caller takes over the returned widget, which the tour puts into
    // the window frame.
    HomeShell *shell(LauncherSection section)
    {
        SessionController &signedIn = signedInWithGames();
        auto *home = new HomeShell(signedIn, composeHomePages(), {});
        QObject::connect(&signedIn, &SessionController::changed, home, &HomeShell::refresh);
        home->openSection(section);
        return home;
    }
    // The profile editor (dialog or sheet) over the settings section, with a filled profile.
    QWidget *profileEditorOverShell(bool sheet)
    {
        // The four replies are routed before anything is built, so whichever of sign-in, shell and
        // editor asks first finds the same filled profile.
        m_fixture.backend.route("GET", "/settings/info",
                                FakeReply::json({{"type", "success"},
                                                 {"login", "ann_velmoro"},
                                                 {"realName", "Ann Velmoro"},
                                                 {"status", "Builder of floating harbours and slow airships."},
                                                 {"gender", 2},
                                                 {"birthDay", 14},
                                                 {"birthMonth", 3},
                                                 {"birthYear", 2001}}));
        m_fixture.backend.route(
            "GET", "/settings/privacy",
            FakeReply::json({{"type", "success"}, {"messages", "friends"}, {"presence", "nobody"}}));
        m_fixture.backend.route(
            "GET", "/profile",
            FakeReply::json({{"type", "success"}, {"login", "ann_velmoro"}, {"realName", "Ann Velmoro"}}));
        m_fixture.backend.route(
            "GET", "/email/bind/check",
            FakeReply::json({{"type", "success"}, {"email", "ann@velmoro.test"}, {"isConfirmedEmail", true}}));
        HomeShell *home = shell(LauncherSection::settings);
        // No pointer is kept: the overlay is a child of the shell and is deleted with it. The
        // shell is returned, so the picture shows the editor over the settings section.
        new ProfileSettingsOverlay(*m_fixture.session, sheet, true, home);
        return home;
    }
    // The profile section with a filled profile and a dozen friends.
    HomeShell *profileShell()
    {
        using Json = nlohmann::ordered_json;
        // The service sends friends as an object keyed by user id, not as an array. The loop makes
        // u0 to u11 from the twelve logins.
        Json friends = Json::object();
        const char *logins[] = {"mira_stone", "timo", "kestrel", "oona", "bram",  "lux",
                                "pike",       "wren", "zed",     "ivy",  "quill", "nova"};
        for (int i = 0; i < 12; ++i)
            friends["u" + std::to_string(i)] = {{"userId", "u" + std::to_string(i)}, {"login", logins[i]}};
        m_fixture.backend.route("GET", "/profile",
                                FakeReply::json({{"type", "success"},
                                                 {"userId", "7"},
                                                 {"login", "ann_velmoro"},
                                                 {"realName", "Ann Velmoro"},
                                                 {"status", "Builder of floating harbours and slow airships."},
                                                 {"friends", friends}}));
        return shell(LauncherSection::settings);
    }
    // The home section with a balance and four top-up packages (none when the
    // payments service is down), for the top-up screens.
    HomeShell *walletShell(bool paymentsDown = false)
    {
        using Json = nlohmann::ordered_json;
        m_fixture.backend.route("POST", "/balance", FakeReply::json({{"type", "success"}, {"balance", 1250}}));
        Json packages = Json::array();
        // Prices are in minor units, so 3999 is a price of 39.99. The ids follow the amounts, and
        // the list runs from the largest amount down.
        for (const auto &[id, amount, price] : {std::tuple{"p500", 500, 3999}, std::tuple{"p100", 100, 999},
                                                std::tuple{"p25", 25, 299}, std::tuple{"p10", 10, 99}})
            packages.push_back({{"id", id}, {"ormelsAmount", amount}, {"price", price}});
        // Only the packages request fails with paymentsDown. The balance route above still answers
        // 1250, so a refused store is drawn for a player whose balance is known.
        m_fixture.backend.route("GET", "/topup/packages",
                                paymentsDown ? FakeReply::text("down", 503)
                                             : FakeReply::json({{"type", "success"}, {"packages", packages}}));
        return shell(LauncherSection::home);
    }
    // The friends section with friends (one playing), two requests to the player and one sent.
    HomeShell *friendsShell()
    {
        using Json = nlohmann::ordered_json;
        // Builds one user's entry and copies the members of extra on top, so a request entry gets
        // its requestId and a plain friend is written without one.
        const auto entry = [](const char *login, const char *name, Json extra = Json::object()) {
            Json value{{"login", login}, {"realName", name}};
            for (const auto &[key, item] : extra.items())
                value[key] = item;
            return value;
        };
        // In nlohmann::json a braced list whose elements are all pairs starting with a string
        // becomes an object. That is how the user ids below turn into keys; adding an element of
        // another shape would turn the whole list into an array. The friend who is playing is in
        // g1, which the demo catalogue has as Sky Drift.
        m_fixture.backend.route(
            "GET", "/friends",
            FakeReply::json(
                {{"type", "success"},
                 {"list",
                  {{"31", entry("mira_stone", "Mira Stone")},
                   {"32", entry("timo", "")},
                   {"33", entry("lena_k", "Lena Kovalenko")}}},
                 {"requestsToMe",
                  {{"41", entry("pebble", "", {{"requestId", 501}})},
                   {"42", entry("kestrel", "Kestrel Moor", {{"requestId", 502}})}}},
                 {"requestsFromMe", {{"51", entry("orchid", "")}}},
                 {"presence", {{"31", {{"state", "PLAYING"}, {"gameId", "g1"}}}, {"33", {{"state", "ONLINE"}}}}}}));
        // The reply is the same for any search text. It is made for the tour's "mir", which all
        // three logins begin with, and shows three cases: already a friend, no relationship, and a
        // request sent.
        m_fixture.backend.route(
            "GET", "/friends/search",
            FakeReply::json(
                {{"type", "success"},
                 {"items",
                  {{"31", {{"profile", entry("mira_stone", "Mira Stone")}, {"relationship", {{"state", "friends"}}}}},
                   {"61", {{"profile", entry("mirabel", "")}}},
                   {"62", {{"profile", entry("miro_builds", "Miro")}, {"relationship", {{"state", "outgoing"}}}}}}}}));
        routeFriendProfile();
        return shell(LauncherSection::friends);
    }
    // Mira's public profile with a few friends; the player's own profile stays theirs.
    void routeFriendProfile()
    {
        using Json = nlohmann::ordered_json;
        // One path serves two kinds of request, so the route is a function that looks at the
        // query. Only profileUserId 31 gets Mira's profile; any other request, also one without
        // the parameter, gets the player's own.
        m_fixture.backend.route("GET", "/profile", [](const velmoro::testing::FakeRequest &request) {
            if (request.queryValue("profileUserId") != "31")
                return FakeReply::json({{"type", "success"}, {"login", "ann_velmoro"}, {"realName", "Ann Velmoro"}});
            Json friends = Json::object();
            const char *logins[] = {"timo", "lena_k", "pebble", "orchid", "kestrel", "ann_velmoro", "juniper"};
            for (int i = 0; i < 7; ++i)
                friends[std::to_string(70 + i)] = {{"login", logins[i]}};
            return FakeReply::json({{"type", "success"},
                                    {"id", "31"},
                                    {"login", "mira_stone"},
                                    {"realName", "Mira Stone"},
                                    {"status", "Building a harbour in Sky Isles. Bring lanterns!"},
                                    {"friends", friends}});
        });
    }
    // Opens the top-up from the shell's own balance control when the layout has
    // it, else the given form directly.
    static void openTopUp(QWidget *screen, TourContext &c, bool dialog)
    {
        auto *button = screen->findChild<QPushButton *>(dialog ? "desktop_top_up_button" : "mobile_balance_button");
        // The control can exist and still be hidden, when it belongs to the layout of the other
        // width. Then the form is opened without it, which lets both forms be drawn at both sizes.
        if (button && button->isVisible()) {
            button->click();
        } else if (dialog) {
            (new OrmelTopUpDialog(c.session(), screen))->present();
        } else {
            SessionController &session = c.session();
            // The route's task ends only when the page is closed. It is started and left running
            // here, because waiting for it would hold up the picture for good.
            startGuarded(
                showAdaptiveMobileRoute(
                    screen, [&session](QWidget *parent) -> QWidget * { return new OrmelTopUpPage(session, parent); }),
                QStringLiteral("tour top-up page"));
        }
        // The packages (or the service's refusal) are what the picture is of.
        waitFor(
            [screen] {
                // loading() also ends when the service refuses, so the same wait serves the screen
                // of the empty store.
                const auto *choice = screen->findChild<TopUpChoiceState *>();
                return choice && !choice->loading();
            },
            "the top-up packages did not load");
    }
    // A drawn portrait served by the fake backend for the messenger's avatars: its address.
    std::string messengerPortrait(const char *name, QColor from, QColor to)
    {
        QImage image(96, 96, QImage::Format_ARGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient ground(0, 0, 96, 96);
        ground.setColorAt(0, from);
        ground.setColorAt(1, to);
        painter.fillRect(image.rect(), ground);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 255, 255, 200));
        painter.drawEllipse(QRectF(32, 18, 32, 32));
        // The shoulders reach down to 116 in an image 96 high, so the edge cuts them off as in a
        // portrait.
        painter.drawEllipse(QRectF(16, 56, 64, 60));
        painter.end();
        const QByteArray png = velmoro::testing::pngBytes(image);
        const QString path = QStringLiteral("/messenger-art/%1.png").arg(QLatin1String(name));
        // The path is made from the name alone. Asking for the same name twice routes the same
        // address again, as the group dialog does with harbour after the section has used it.
        m_fixture.backend.route("GET", path.toUtf8(), FakeReply::bytes(png));
        return QString(m_fixture.backend.baseUrl().toString() + path).toStdString();
    }
    // The messenger section with a few dialogs and a chat; `shown` opens the first dialog.
    // Two dialogs have pictures, one a picture that fails (its letter stays), one none.
    HomeShell *messengerShell()
    {
        using Json = nlohmann::ordered_json;
        // The times below are counted back from this one moment, so the ages and the order of the
        // messages hold whenever the tour runs.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const std::string miraPicture = messengerPortrait("mira", QColor(0xF9, 0xAF, 0x00), QColor(0xE0, 0x5A, 0x2B));
        const std::string harbourPicture =
            messengerPortrait("harbour", QColor(0x4F, 0xB3, 0xE8), QColor(0x2B, 0x4E, 0xB8));
        const std::string missingPicture = m_fixture.backend.baseUrl().toString().toStdString() + "/missing.png";
        // The sender's login follows from the id: 7 is the player, anyone else is written down as
        // mira_stone.
        const auto message = [now](const char *id, qint64 minutesAgo, const char *text, const char *userId) {
            return Json{{"id", id},
                        {"dialogId", 11},
                        {"mills", now - minutesAgo * 60000},
                        {"text", text},
                        {"userId", userId},
                        {"fromLogin", std::string(userId) == "7" ? "ann_velmoro" : "mira_stone"}};
        };
        // Oldest first, from 1500 minutes back to 3. The first two are about 25 hours old and so
        // fall on an earlier day than the last. The chat and gesture helpers look for t4, so its
        // id must stay.
        const Json messages = Json::array(
            {message("t1", 1500, "Did you see the new airship docks in Sky Isles?", "8"),
             message("t2", 1497, "Not yet! Are they open for everyone?", "7"),
             message("t3", 42, "Yes, since this morning. I built a tiny harbour next to them", "8"),
             message("t4", 41, "Want to fly over tonight?", "8"),
             message("t5", 12, "\u21A9 @mira_stone: Want to fly over tonight?\nSure, after dinner. Save me a spot!",
                     "7"),
             message("t6", 3, "Deal. I will ping you when the server is up <3", "8")});
        // Dialog 11 stands first because openFirstDialog() opens row 0 and only 11 has messages.
        // The LL suffixes keep the products out of 32-bit arithmetic: 40 * 86400000 is 3456000000,
        // more than an int holds. The four entries cover a plain chat, a group, an official
        // account and a high unread count.
        const Json dialogs = Json::array({{{"id", 11},
                                           {"title", "mira_stone"},
                                           {"unread", 0},
                                           {"lastMessageTime", now - 3 * 60000},
                                           {"avatar", miraPicture},
                                           {"lastMessage", "Deal. I will ping you when the server is up <3"}},
                                          {{"id", 12},
                                           {"title", "Harbour builders"},
                                           {"unread", 3},
                                           {"lastMessageTime", now - 30 * 60000},
                                           {"avatar", harbourPicture},
                                           {"lastMessage", "Who has spare lanterns?"},
                                           {"isGroup", true},
                                           {"memberCount", 5}},
                                          {{"id", 13},
                                           {"title", "Velmoro support"},
                                           {"unread", 1},
                                           {"lastMessageTime", now - 26 * 3600000LL},
                                           {"lastMessage", "Welcome to Velmoro! Ask us anything."},
                                           {"official", true},
                                           {"verified", true}},
                                          {{"id", 14},
                                           {"title", "timo"},
                                           {"unread", 120},
                                           {"lastMessageTime", now - 40 * 86400000LL},
                                           {"avatar", missingPicture},
                                           {"lastMessage", "gg! rematch tomorrow?"}}});
        // One address answers both the list and a chat, told apart by dialogId in the request
        // body. Without that member the value falls back to 0 and the reply has an empty message
        // list. The two Json values are captured by copy, since the handler outlives this
        // function.
        m_fixture.backend.route("POST", "/messenger", [dialogs, messages](const velmoro::testing::FakeRequest &r) {
            const bool open = r.json().value("dialogId", Json(0)) == Json(11);
            return FakeReply::json(
                {{"dialogs", dialogs}, {"messages", open ? messages : Json::array()}, {"messagesHasMore", open}});
        });
        m_fixture.backend.route("POST", "/dialog/read", FakeReply::json(Json::object()));
        return shell(LauncherSection::messenger);
    }
    static void openFirstDialog(QWidget *screen)
    {
        auto *page = screen->findChild<MessengerPage *>();
        if (!page)
            return;
        if (!QTest::qWaitFor([&] { return page->dialogsPanel()->model()->rowCount() > 0; }, 10000))
            return QTest::qFail("the dialog list did not load", __FILE__, __LINE__);
        // Row 0 exists at this point, because the wait above returns from the function when the
        // list stays empty.
        page->dialogsPanel()->activateRow(0);
    }
    // The review section over a demo queue (two submissions with drawn art), or an empty one.
    HomeShell *moderationShell(bool withItems)
    {
        using Json = nlohmann::ordered_json;
        // Draws one picture, routes it and returns its address, as messengerPortrait() does, but
        // in any size. The proportions are fractions of the size, so a 128 x 128 icon and a 320 x
        // 180 screenshot come from the same code.
        const auto art = [this](const char *name, QColor from, QColor to, QSize size) {
            QImage image(size, QImage::Format_ARGB32);
            QPainter painter(&image);
            QLinearGradient sky(0, 0, size.width(), size.height());
            sky.setColorAt(0, from);
            sky.setColorAt(1, to);
            painter.fillRect(image.rect(), sky);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(255, 255, 255, 90));
            painter.drawEllipse(
                QRectF(size.width() * 0.55, size.height() * 0.15, size.width() * 0.3, size.width() * 0.3));
            painter.setBrush(QColor(20, 60, 30, 120));
            painter.drawRect(QRectF(0, size.height() * 0.7, size.width(), size.height() * 0.3));
            painter.end();
            const QByteArray png = velmoro::testing::pngBytes(image);
            const QString path = QStringLiteral("/art/%1.png").arg(QLatin1String(name));
            m_fixture.backend.route("GET", path.toUtf8(), FakeReply::bytes(png));
            return QString(m_fixture.backend.baseUrl().toString() + path).toStdString();
        };
        Json reviews = Json::array();
        // Without items the array stays empty. It is still an array in the reply, and the code
        // below must not read reviews[0] from it.
        if (withItems) {
            const Json developer{{"id", "d-42"}, {"login", "mossworks"}, {"realName", "Moss Works Studio"}};
            // The full case: a new game with a snapshot, two screenshots, two languages and
            // changes to compare. Name and short description have text on both sides, the icon has
            // an empty before.
            reviews.push_back(
                {{"versionId", "mv-201"},
                 {"gameId", "moss-garden"},
                 {"versionName", "0.9.0"},
                 {"description", "First submission: a calm gardening world with trading between neighbours."},
                 {"submittedAt", QDateTime(QDate(2026, 12, 14), QTime(9, 7)).toMSecsSinceEpoch()},
                 {"isNewGame", true},
                 {"snapshotAvailable", true},
                 {"game", {{"name", "Moss Garden"}, {"developer", developer}}},
                 {"snapshot",
                  {{"name", "Moss Garden"},
                   {"icon", art("moss-icon", QColor(0x3F, 0x9D, 0x5A), QColor(0x1E, 0x5B, 0x3A), {128, 128})},
                   {"screens",
                    {art("moss-1", QColor(0x7C, 0xC6, 0xE8), QColor(0x3F, 0x9D, 0x5A), {320, 180}),
                     art("moss-2", QColor(0xF2, 0xC1, 0x6B), QColor(0x8E, 0x5B, 0x2E), {320, 180})}},
                   {"categoryIds", {"11", "12"}},
                   {"localizedContent", {{"EN", Json::object()}, {"UK", Json::object()}}},
                   {"v2Bundle", {{"documents", {"world", "items", "quests"}}}}}},
                 {"baseSnapshot", {{"name", "Moss Garden"}, {"smallDescription", "Grow a quiet garden."}}},
                 {"changes",
                  {{"smallDescription",
                    {{"before", "Grow a quiet garden."}, {"after", "Grow, water and trade rare mosses."}}},
                   {"name", {{"before", "Moss Yard"}, {"after", "Moss Garden"}}},
                   {"icon", {{"before", ""}, {"after", "moss-icon.png"}}}}}});
            // The sparse case, with no snapshot, developer or submission time, so the card has to
            // do without them. The category change carries its lists as JSON text inside a string,
            // not as arrays.
            reviews.push_back({{"versionId", "mv-202"},
                               {"gameId", "forge-keep"},
                               {"versionName", "1.3.0"},
                               {"description", "Night raids and a new tower."},
                               {"isNewGame", false},
                               {"game", {{"name", "Forge Keep"}}},
                               {"changes", {{"categoryIds", {{"before", "[\"11\"]"}, {"after", "[\"11\",\"10\"]"}}}}}});
        }
        // The total is sent as 7 with only two reviews in the list, so the service's count and the
        // length of the list can be told apart.
        m_fixture.backend.route(
            "GET", "/launcher/moderation/pending",
            FakeReply::json({{"type", "success"},
                             {"data", {{"canModerate", true}, {"total", withItems ? 7 : 0}, {"reviews", reviews}}}}));
        // The first submission is returned whichever version is asked for, so only mv-201 can be
        // opened in a picture. The condition keeps reviews[0] from being read on an empty array
        // and sends null instead.
        m_fixture.backend.route("GET", "/launcher/moderation/review",
                                FakeReply::json({{"type", "success"}, {"review", withItems ? reviews[0] : Json()}}));
        return shell(LauncherSection::moderation);
    }
    static void click(QWidget *screen, const QString &key)
    {
        if (auto *button = screen->findChild<QPushButton *>(key))
            button->click();
    }

    // The shell over a screenshots folder of drawn demo shots (two games and a loose one).
    HomeShell *galleryShell(std::optional<LauncherSection> section, LauncherGamePtr game = nullptr)
    {
        // The folder is filled before the service is made over it, and both are kept in members
        // because the shell gets only a plain pointer to the service. It has to live as long as
        // the window.
        m_shotsDir = std::make_unique<QTemporaryDir>();
        writeTourScreenshots(m_shotsDir->path());
        m_shots = std::make_unique<ScreenshotGalleryService>(m_shotsDir->path());
        // Signing in comes before the game's route below is set: the sign-in loads the small
        // catalogue, and only later requests meet the new route.
        SessionController &signedIn = signedInWithGames();
        if (game) {
            // The game page's detail: the same game, richer.
            using Json = nlohmann::ordered_json;
            const Json detail{{"id", game->id().toStdString()},
                              {"title", game->title().toStdString()},
                              {"version", "1.4"},
                              {"onlinePlayers", 128},
                              {"favorites", 2410},
                              {"visits", 58210},
                              {"smallDescription", "Floating islands, airships and a world that builds itself."},
                              {"fullDescription", "Hop between floating islands, build bridges and airships, and "
                                                  "trade with the settlers of the upper winds."},
                              {"categories", Json::array({{{"id", "adv"}, {"name", "Adventure"}}})}};
            // From here on a request with a gameId gets the detail and one without gets an empty
            // catalogue.
            m_fixture.backend.route("GET", "/games", [detail](const velmoro::testing::FakeRequest &request) {
                return request.queryValue("gameId").isEmpty() ? FakeReply::json({{"games", Json::array()}})
                                                              : FakeReply::json({{"game", detail}});
            });
        }
        auto *home = new HomeShell(signedIn, composeHomePages(), {.screenshotService = m_shots.get()});
        QObject::connect(&signedIn, &SessionController::changed, home, &HomeShell::refresh);
        // Waiting before the page is opened means that it is built with the screenshots already
        // known.
        if (!QTest::qWaitFor([home] { return home->screenshotGallery()->hasScreenshots(); }, 10000))
            QTest::qFail("the screenshots did not load", __FILE__, __LINE__);
        // Section and game are independent: the gallery screens pass a section only, the game page
        // passes a game only and leaves the shell's starting section as it is.
        if (section)
            home->openSection(*section);
        if (game)
            home->openGame(game);
        return home;
    }
    // A gallery page over an empty folder.
    QWidget *emptyGalleryPage()
    {
        m_shotsDir = std::make_unique<QTemporaryDir>();
        m_shots = std::make_unique<ScreenshotGalleryService>(m_shotsDir->path());
        // The controller wants a shared pointer, but m_shots already owns the service. The empty
        // deleter keeps the shared pointer from deleting it a second time.
        m_gallery = std::make_unique<ScreenshotGalleryController>(
            std::shared_ptr<ScreenshotGalleryDataSource>(m_shots.get(), [](ScreenshotGalleryDataSource *) {}));
        // Awaited so that the page starts from a finished, empty result and not from the loading
        // state.
        velmoro::testing::awaitTask(m_gallery->refresh());
        return new ScreenshotGalleryPage(m_gallery.get(), session().strings(), std::nullopt, std::nullopt);
    }
    static void writeTourScreenshots(const QString &folder)
    {
        // An empty gameId and title mean that the shot gets no metadata file; an empty version is
        // only left out of it.
        struct Shot {
            const char *name;
            const char *gameId;
            const char *title;
            const char *version;
            QRgb top, bottom;
            int hoursAgo;
        };
        // The five rows cover three shots of one game, the third without a version, one shot of
        // another game and one without any. The id g-sky is that of tourDemoGame(), and g5 is Moss
        // Keep in the demo catalogue.
        const Shot shots[] = {
            {"2026-03-04_18.20.11.png", "g-sky", "Sky Isles", "1.4 Winds", 0xFF5DA9FF, 0xFFFFD7A8, 2},
            {"2026-03-04_18.31.40.png", "g-sky", "Sky Isles", "1.4 Winds", 0xFF2B3A8F, 0xFFFF8A65, 1},
            {"2026-03-02_21.02.09.png", "g-sky", "Sky Isles", "", 0xFF0F1F3D, 0xFF5E6BBF, 50},
            {"2026-03-01_10.15.00.png", "g5", "Moss Keep", "0.9", 0xFF7CC576, 0xFFE9F5D0, 80},
            {"2026-02-27_08.44.52.png", "", "", "", 0xFF9AA3AE, 0xFFE1E5EA, 120},
        };
        const QDateTime now = QDateTime::currentDateTime();
        for (const Shot &shot : shots) {
            QImage image(1280, 720, QImage::Format_RGB32);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient sky(0, 0, 0, 720);
            sky.setColorAt(0, QColor::fromRgb(shot.top));
            sky.setColorAt(1, QColor::fromRgb(shot.bottom));
            p.fillRect(image.rect(), sky);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 244, 214, 220));
            p.drawEllipse(QPointF(980, 170), 70, 70);
            // Each island is x, y and width. The first, {260, 420, 320}, becomes an earth triangle
            // from 100 to 420 along y = 420 with its tip at 596, and a flat green ellipse laid
            // over its upper edge.
            const std::tuple<int, int, int> islands[] = {{260, 420, 320}, {760, 520, 260}, {1080, 380, 180}};
            for (const auto &[x, y, w] : islands) {
                p.setBrush(QColor(0x6D, 0x4C, 0x2F));
                p.drawPolygon(QPolygonF{QPointF(x - w / 2.0, y), QPointF(x + w / 2.0, y), QPointF(x, y + w * 0.55)});
                p.setBrush(QColor(0x4C, 0xAF, 0x50));
                p.drawEllipse(QRectF(x - w / 2.0, y - w * 0.12, w, w * 0.24));
            }
            p.end();
            const QString path = folder + "/" + shot.name;
            image.save(path, "PNG");
            // The metadata goes into a second file named after the picture, with .meta.json added
            // behind .png. The loose shot has neither id nor title and gets none.
            if (*shot.gameId || *shot.title) {
                nlohmann::ordered_json meta{{"schemaVersion", 1}, {"gameId", shot.gameId}, {"gameTitle", shot.title}};
                if (*shot.version)
                    meta["gameVersionLabel"] = shot.version;
                // Closed at the end of this block, which writes its content out before the gallery
                // reads the folder.
                QFile file(path + ".meta.json");
                file.open(QIODevice::WriteOnly);
                file.write(QByteArray::fromStdString(meta.dump()));
            }
            // The time is set last, because writing the picture would set it anew. setFileTime()
            // needs an open file, and ReadWrite opens it without emptying it, which WriteOnly
            // alone would do.
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            file.setFileTime(now.addSecs(-3600 * shot.hoursAgo), QFileDevice::FileModificationTime);
        }
    }

private:
    // Members are destroyed from the last to the first, so the order matters: the controller goes
    // before the service it uses, the service before its folder, and the session last of all.
    SessionFixture m_fixture;
    std::unique_ptr<QTemporaryDir> m_shotsDir;
    std::unique_ptr<ScreenshotGalleryService> m_shots;
    std::unique_ptr<ScreenshotGalleryController> m_gallery;
};

// One screen of the tour. make builds the widget, which the window frame takes over; it may sign
// in and wait, but the window is not shown yet. What needs a visible widget, such as clicks, keys
// and scrolling, belongs in shown.
struct TourScreen {
    // Used twice: as the name of the picture file, and as the object name that tour() must find in
    // the finished screen. A key that no widget carries fails the test.
    QString key;
    std::function<QWidget *(TourContext &)> make;
    // Runs once the screen is shown: demo input, a pressed button.
    std::function<void(QWidget *, TourContext &)> shown = {};
};

// A well-filled game for the game page.
LauncherGamePtr tourDemoGame()
{
    LauncherGame::Fields fields;
    // The screenshots written by writeTourScreenshots() name this id, so the game page has shots
    // of its own to show.
    fields.id = "g-sky";
    fields.title = "Sky Isles";
    fields.version = "1.4";
    fields.onlinePlayers = 128;
    fields.favorites = 2410;
    fields.visits = 58210;
    fields.smallDescription = "Floating islands, airships and a world that builds itself while you play.";
    fields.fullDescription = "Hop between floating islands, build bridges and airships, and trade with the "
                             "settlers of the upper winds. Every season adds new islands and quests.";
    fields.categories = {LauncherGameCategory({.id = "adv", .name = "Adventure"}),
                         LauncherGameCategory({.id = "build", .name = "Building"})};
    fields.mainVersion = LauncherGameVersion({.id = "55",
                                              .name = "1.4 Winds",
                                              .description = "New airship docks.",
                                              .status = 10,
                                              .date = QDateTime(QDate(2026, 11, 2), QTime(10, 0)),
                                              .coreVersion = "1.4.0"});
    fields.firstPublishDate = QDateTime(QDate(2024, 3, 5), QTime(9, 0));
    fields.creatorInfo = LauncherGameCreator({.id = "7", .login = "ann_velmoro", .realName = "Ann V."});
    fields.servers = {
        {"s-1", LauncherGameServer(
                    {.id = "1", .onlinePlayers = 42, .slotCount = 64, .host = "play.velmoro.test", .port = 25565})}};
    // Shared and const: the same game can go to the page and to the overlay, and neither can
    // change it.
    return std::make_shared<const LauncherGame>(std::move(fields));
}

// The crop dialog over a drawn landscape (sky, sun, hills), as the picked file.
QWidget *tourCropDialog(TourContext &context, ProfileImageTarget target)
{
    // Static, so the picked file still exists after this function returns: the dialog is given its
    // path as well as its bytes.
    static QTemporaryDir folder;
    QImage picture(1200, 800, QImage::Format_RGB32);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, 800);
        sky.setColorAt(0, QColor(0x5B, 0x8D, 0xEF));
        sky.setColorAt(1, QColor(0xF7, 0xC9, 0x8B));
        painter.fillRect(picture.rect(), sky);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF, 0xE0, 0x82));
        painter.drawEllipse(QPointF(820, 300), 90, 90);
        painter.setBrush(QColor(0x3E, 0x8E, 0x5A));
        painter.drawEllipse(QRectF(-200, 520, 900, 600));
        painter.setBrush(QColor(0x2F, 0x6B, 0x45));
        painter.drawEllipse(QRectF(450, 580, 1000, 600));
    }
    const QString path = folder.filePath(QStringLiteral("sky-isles.png"));
    picture.save(path);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    SessionController &session = context.signedInWithGames();
    return new ProfileImageCropDialog(session, target, CropTargetConfig::forTarget(session.strings(), target),
                                      {path, QStringLiteral("sky-isles.png")}, file.readAll());
}

// A friends dialog over the friends section.
enum class TourFriendDialog { invite, profile, request };
QWidget *tourFriendDialog(TourContext &context, TourFriendDialog which)
{
    // The shell comes first, since making it signs the player in; the dialogs below are then built
    // on a signed-in session.
    HomeShell *shell = context.friendsShell();
    SessionController &session = context.session();
    LauncherFriend::Fields fields;
    // The same id that routeFriendProfile() answers for, so the profile dialog can load Mira's
    // profile.
    fields.userId = "31";
    fields.login = "mira_stone";
    fields.realName = "Mira Stone";
    fields.relationship = LauncherFriendRelationship::friends;
    LauncherLayer *dialog = nullptr;
    switch (which) {
    case TourFriendDialog::invite:
        dialog =
            new FriendInviteDialog(session.strings(), "https://velmoro.test/friends/invite?invite=Q7mK2pLx9Vt4", shell);
        break;
    case TourFriendDialog::profile:
        dialog = new FriendProfileDialog(session, LauncherFriend(fields), nullptr, {}, shell);
        break;
    case TourFriendDialog::request:
        dialog = new FriendRequestDialog(session.strings(), LauncherFriend(fields), nullptr, shell);
        break;
    }
    // The dialog is a child of the shell, which owns it and is drawn beneath it. Returning the
    // shell puts both into the picture.
    dialog->present();
    return shell;
}

// The messenger's new-dialog dialog (conference mode, two friends picked) or
// the conference dialog of a managed group, over the messenger section.
QWidget *tourMessengerDialog(TourContext &context, bool group)
{
    HomeShell *shell = context.messengerShell();
    // The section's own picture cache is passed on, so the dialogs load through it and
    // networkImagesLanded() finds it below the window.
    auto *images = shell->findChild<NetworkImageCache *>();
    const std::string miraPicture =
        context.messengerPortrait("mira", QColor(0xF9, 0xAF, 0x00), QColor(0xE0, 0x5A, 0x2B));
    const std::string keeperPicture =
        context.messengerPortrait("keeper", QColor(0x3F, 0x9D, 0x5A), QColor(0x1E, 0x5B, 0x3A));
    SessionController &session = context.session();
    // A friend without a picture keeps avatar unset, so the dialog has both kinds to draw.
    const auto pal = [](const char *id, const char *login, const std::string &picture = {}) {
        LauncherFriend::Fields fields;
        fields.userId = id;
        fields.login = login;
        fields.relationship = LauncherFriendRelationship::friends;
        if (!picture.empty())
            fields.avatar = LauncherUserImage(QString::fromStdString(picture), std::nullopt);
        return LauncherFriend(fields);
    };
    const QList<LauncherFriend> friends{pal("31", "mira_stone", miraPicture), pal("32", "timo"),
                                        pal("33", "lantern_keeper", keeperPicture), pal("34", "sky_fox")};
    LauncherLayer *dialog = nullptr;
    // Without a messenger there is no dialog to make. Only the section comes back, and tour() then
    // fails on the key it cannot find.
    if (!session.messenger())
        return shell;
    if (group) {
        const auto person = [](const char *id, const char *name, bool owner, bool admin,
                               const std::string &picture = {}) {
            return MessengerMember(
                {.userId = id,
                 .name = name,
                 .avatarUrl = picture.empty() ? std::nullopt : std::optional(QString::fromStdString(picture)),
                 .isOwner = owner,
                 .isAdmin = admin});
        };
        // The group is put together here and not taken from the service, so it needs no chat to be
        // open first. canManage makes it one the player manages, and memberCount agrees with the
        // three members.
        MessengerDialog::Fields fields;
        fields.id = 12;
        fields.title = "Harbour builders";
        fields.description = "Lanterns, docks and the Friday build night.";
        fields.isGroup = true;
        fields.canManage = true;
        fields.avatarUrl = QString::fromStdString(
            context.messengerPortrait("harbour", QColor(0x4F, 0xB3, 0xE8), QColor(0x2B, 0x4E, 0xB8)));
        fields.members = {person("7", "ann_velmoro", true, true), person("31", "mira_stone", false, true, miraPicture),
                          person("32", "timo", false, false)};
        fields.memberCount = 3;
        dialog = new MessengerGroupDialog(session, *session.messenger(),
                                          std::make_shared<const MessengerDialog>(fields), friends, images, shell);
    } else {
        auto *fresh = new MessengerNewDialog(session, *session.messenger(), friends, images, shell);
        fresh->setMode(MessengerNewDialog::ConferenceMode);
        fresh->toggleSelected("33");
        fresh->toggleSelected("31");
        dialog = fresh;
    }
    dialog->present();
    return shell;
}

// The play flow's dialogs over the game page.
enum class TourGameDialog { version, worldType };
QWidget *tourGameDialog(TourContext &context, TourGameDialog which)
{
    SessionController &session = context.signedInWithGames();
    const AppStrings texts = session.strings();
    auto *page = new GamePage(session, tourDemoGame());
    if (which == TourGameDialog::worldType) {
        (new WorldTypeDialog(texts, {"default", "flat"}, page))->present();
        return page;
    }
    // Dates are a fixed start plus whole days of 86400000 ms, so they do not depend on when the
    // tour runs.
    const auto version = [](const char *name, const char *id, qint64 day, int status, bool production,
                            const char *core) {
        LauncherGameVersion::Fields fields;
        fields.name = name;
        fields.id = QString(id);
        fields.status = status;
        fields.date = QDateTime::fromMSecsSinceEpoch(1767225600000 + day * 86400000, Qt::UTC);
        fields.isProduction = production;
        fields.coreVersion = QString(core);
        return LauncherGameVersion(std::move(fields));
    };
    // One production version and two that are not. Their dates do not follow the list order: the
    // beta, day 52, is the newest. The separate 1.21.0 differs from the 1.20.1 of all three.
    const GameVersionPickerData data{{version("Harbour 1.4", "140", 40, 10, true, "1.20.1"),
                                      version("Harbour 1.5 beta", "151", 52, 1, false, "1.20.1"),
                                      version("Harbour 1.5 draft", "150", 50, 0, false, "1.20.1")},
                                     QString("1.21.0")};
    (new GameVersionDialog(texts, game_version_choice::choicesOf(data), {}, page))->present();
    return page;
}

// The first dialog open, its first page shown and the list settled on the newest message.
MessengerChatPanel *tourOpenChat(QWidget *screen)
{
    TourContext::openFirstDialog(screen);
    auto *chat = screen->findChild<MessengerChatPanel *>();
    if (!chat)
        return nullptr;
    QScrollBar *bar = chat->list()->verticalScrollBar();
    // Three things have to hold at the same time. Message t4 is looked for because an empty list
    // also has its scroll bar at the maximum, 0 of 0. The animations are collected anew at each
    // poll, since new ones may have started meanwhile.
    const bool settled = QTest::qWaitFor(
        [&] {
            const auto animations = chat->findChildren<QAbstractAnimation *>();
            return chat->model()->rowOfKey(QStringLiteral("messenger_message_t4")) >= 0
                   && bar->value() == bar->maximum()
                   && std::none_of(animations.begin(), animations.end(),
                                   [](QAbstractAnimation *a) { return a->state() == QAbstractAnimation::Running; });
        },
        10000);
    return settled ? chat : nullptr;
}

// The open chat in the middle of a gesture on a bubble: dragged to the right,
// or long pressed (its action sheet open).
void tourMessengerGesture(QWidget *screen, bool longPress)
{
    MessengerChatPanel *chat = tourOpenChat(screen);
    // QVERIFY2 outside a test function only leaves this helper; the failure is recorded and tour()
    // goes on.
    QVERIFY2(chat, "the chat did not load");
    const QString key = QStringLiteral("messenger_message_t4");
    const QModelIndex index = chat->model()->index(chat->model()->rowOfKey(key));
    auto *delegate = qobject_cast<MessengerMessageDelegate *>(chat->list()->itemDelegate());
    // The bubble takes up only part of its row, so the press is aimed at the bubble's rectangle
    // and not at the row's centre.
    const QPoint at = delegate->bubbleRect(index, chat->list()->visualRect(index)).center();
    QWidget *viewport = chat->list()->viewport();
    // Zero makes the long press fire without a wait; 60000 ms keeps it from cutting into the drag.
    // It is set before the press, so that it already holds for this one.
    chat->gestures()->setLongPressDelay(longPress ? 0 : 60000);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    if (longPress) {
        // The button is still down while the sheet opens; the release comes only after that, so
        // the press cannot pass for a click.
        QVERIFY(QTest::qWaitFor([&] { return screen->findChild<QWidget *>("messenger_message_actions"); }, 10000));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
        return;
    }
    QTest::mouseMove(viewport, at + QPoint(30, 0));
    QTest::mouseMove(viewport, at + QPoint(44, 0));
    // Let go elsewhere: the bubble stays dragged for the picture.
    QWidget elsewhere;
    // The release goes to a widget that has nothing to do with the chat, so the viewport gets no
    // event that would end the gesture.
    QTest::mouseRelease(&elsewhere, Qt::LeftButton);
}

// As a keyboard player reaches it: Tab until the control named `key` in the
// screen's window has the focus and shows the ring; with `open` its list is
// then opened by keys (Space on a combo box, Enter on a button).
void tourTabTo(QWidget *screen, const char *key, bool open = false)
{
    // initTestCase() does not install the ring, so the screens that show it ask for it themselves.
    theme::installFocusRing();
    QWidget *window = screen->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QWidget *control = nullptr;
    // Looked for from the window and not from the screen, because dialogs can open above the
    // screen.
    TourContext::waitFor([&] { return (control = window->findChild<QWidget *>(key)) && control->isVisible(); },
                         "no such control");
    // The key may belong to a wrapper around a combo box. The focus then lands on the box inside,
    // so that is what Tab has to reach.
    if (auto *dropdown = control->findChild<QComboBox *>())
        control = dropdown;
    // 80 steps at most, counted from the screen; the key is printed when the control is not
    // reached.
    QVERIFY2(velmoro::testing::tabTo(control, screen, 80), key);
    TourContext::waitFor([control] { return theme::focusRingShown(control); }, "no ring");
    if (open) {
        QTest::keyClick(control, qobject_cast<QComboBox *>(control) ? Qt::Key_Space : Qt::Key_Return);
        // An open list is a popup of its own, and tour() picks it up through the same call when it
        // takes the picture.
        TourContext::waitFor([] { return QApplication::activePopupWidget(); }, "the list did not open");
    }
}

// The list is built once and read by index: tour_data() writes one, tour() looks it up. The
// entries hold functions, so no screen is made before its own row runs, each time with a new
// TourContext.
const QList<TourScreen> &tourScreens()
{
    static const QList<TourScreen> screens{
        {"auth_bootstrap_loader", [](TourContext &c) { return new AuthBootstrapScreen(c.session()); }},
        {"auth_connection_error_screen", [](TourContext &c) { return new AuthConnectionErrorScreen(c.session()); }},
        {"profile_image_crop_dialog", [](TourContext &c) { return tourCropDialog(c, ProfileImageTarget::avatar); }},
        {"crop_side_panel", [](TourContext &c) { return tourCropDialog(c, ProfileImageTarget::header); }},
        {"mobile_app_settings_page", [](TourContext &c) { return new MobileAppSettingsPage(c.signedInWithGames()); }},
        {"language_sheet",
         [](TourContext &c) {
             // The session is taken out first because signing in has to happen before its strings
             // and language are read.
             SessionController &session = c.signedInWithGames();
             return new AppLanguageSheet(session.strings(), session.languageCode());
         }},
        {"welcome_screen", [](TourContext &c) { return new WelcomeScreen(c.session(), {}, {}); }},
        {"first_time_story", [](TourContext &c) { return new WelcomeScreen(c.session(), {}, {}); },
         [](QWidget *s, TourContext &) { TourContext::click(s, "welcome_first_time_button"); }},
        {"login_screen", [](TourContext &c) { return new LoginScreen(c.session(), [] {}); },
         [](QWidget *s, TourContext &) { TourContext::click(s, "login_submit_button"); }},
        {"game_detail_page", [](TourContext &c) { return new GamePage(c.session(), tourDemoGame()); }},
        {"register_screen", [](TourContext &c) { return new RegisterScreen(c.session(), [] {}, {}); },
         [](QWidget *s, TourContext &) { TourContext::click(s, "register_submit_button"); }},
        {"home_games_page", [](TourContext &c) { return c.shell(LauncherSection::home); }},
        {"home_shell", [](TourContext &c) { return c.shell(LauncherSection::friends); },
         [](QWidget *s, TourContext &) {
             if (auto *bars = s->findChild<ShellSnackBars *>())
                 bars->enqueue("The game servers are busy. Try again in a minute.", true, 7000);
         }},
        {"game_failure_dialog", [](TourContext &c) { return c.shell(LauncherSection::home); },
         [](QWidget *s, TourContext &) {
             (new GameFailureLayer(s, AppStrings("en"),
                                   "The game client stopped with exit code 1.\nJava reported: Could not reserve enough "
                                   "space for object heap.\nLower the game's memory in Game settings and try again.",
                                   QString("/home/player/Velmoro/logs/latest.log"), {}))
                 ->present();
         }},
        // A game client download and a running game over the home page.
        {"bottom_downloads_overlay", [](TourContext &c) { return c.shell(LauncherSection::home); },
         [](QWidget *s, TourContext &) {
             QTest::qWait(200); // the catalogue arrives first
             if (auto *overlay = s->findChild<DownloadOverlay *>())
                 overlay->refreshFrom({{DownloadTask({.id = "client-velmoro",
                                                      .title = "Game client",
                                                      .currentVersion = "1.20.4",
                                                      .status = DownloadStatus::downloading,
                                                      .progress = 0.42,
                                                      .speedLabel = "38 KB/s",
                                                      .remainingLabel = "4m 12s"})},
                                       tourDemoGame(),
                                       4242});
         }},
        {"messenger_page", [](TourContext &c) { return c.messengerShell(); },
         [](QWidget *s, TourContext &) { QVERIFY2(tourOpenChat(s), "the chat did not load"); }},
        {"messenger_dialog_search", [](TourContext &c) { return c.messengerShell(); }},
        {"messenger_new_dialog", [](TourContext &c) { return tourMessengerDialog(c, false); }},
        {"messenger_group_dialog", [](TourContext &c) { return tourMessengerDialog(c, true); }},
        {"catalog_page", [](TourContext &c) { return c.shell(LauncherSection::catalog); }},
        {"friends_page", [](TourContext &c) { return c.friendsShell(); }},
        {"friends_search_results", [](TourContext &c) { return c.friendsShell(); },
         [](QWidget *s, TourContext &) {
             if (auto *field = s->findChild<QLineEdit *>("friends_search_field"))
                 field->setText("mir");
             // Both parts are needed: before the search has started searching() is false as well,
             // and the wait would end on the plain friends list.
             if (auto *page = s->findChild<FriendsPage *>())
                 TourContext::waitFor([page] { return page->searchMode() && !page->searching(); }, "no search answer");
         }},
        {"friend_invite_dialog", [](TourContext &c) { return tourFriendDialog(c, TourFriendDialog::invite); }},
        {"friend_profile_dialog", [](TourContext &c) { return tourFriendDialog(c, TourFriendDialog::profile); },
         [](QWidget *, TourContext &) { QTest::qWait(300); }},
        {"friend_request_dialog", [](TourContext &c) { return tourFriendDialog(c, TourFriendDialog::request); }},
        {"game_version_dialog", [](TourContext &c) { return tourGameDialog(c, TourGameDialog::version); }},
        {"world_type_dialog", [](TourContext &c) { return tourGameDialog(c, TourGameDialog::worldType); }},
        {"moderation_world_type_dialog", [](TourContext &c) { return c.moderationShell(true); },
         [](QWidget *s, TourContext &c) {
             (new ModerationWorldTypeDialog(c.session().strings(), {"default", "flat", "void"}, s))->present();
         }},
        {"mobile_friend_profile_page",
         [](TourContext &c) {
             // Routed before the sign-in and the page, so the first request for friend 31 already
             // gets Mira's profile.
             c.routeFriendProfile();
             SessionController &session = c.signedInWithGames();
             LauncherFriend::Fields fields;
             fields.userId = "31";
             fields.login = "mira_stone";
             fields.presence = LauncherFriendPresence({.state = "ONLINE"});
             fields.relationship = LauncherFriendRelationship::friends;
             return new FriendProfilePage(session, LauncherFriend(fields), nullptr, {}, {});
         },
         [](QWidget *, TourContext &) { QTest::qWait(300); }},
        {"moderation_page", [](TourContext &c) { return c.moderationShell(true); },
         [](QWidget *, TourContext &) { QTest::qWait(300); }},
        {"moderation_empty_state", [](TourContext &c) { return c.moderationShell(false); }},
        {"moderation_review_details", [](TourContext &c) { return c.moderationShell(true); },
         [](QWidget *s, TourContext &c) {
             TourContext::waitFor(
                 [s] { return s->findChild<QAbstractButton *>("moderation_review_mv-201") != nullptr; },
                 "the queue did not load");
             // Looked up again, because waitFor() returns here also when the card never came.
             if (auto *card = s->findChild<QAbstractButton *>("moderation_review_mv-201"))
                 card->click();
             TourContext::waitFor([s] { return s->findChild<QWidget *>("moderation_review_details") != nullptr; },
                                  "the review did not open");
             TourContext::waitFor(
                 [s, &c] {
                     // A hidden progress bar alone would also be true before the load begins. The
                     // icon having been asked for and answered shows that the review's content was
                     // reached.
                     const auto *progress = s->findChild<QWidget *>("moderation_review_progress");
                     return c.served({"/art/moss-icon.png"}) // the screenshots only where they fit
                            && progress && !progress->isVisible();
                 },
                 "the review did not load");
         }},
        {"profile_settings_dialog", [](TourContext &c) { return c.profileEditorOverShell(false); }},
        {"profile_settings_sheet", [](TourContext &c) { return c.profileEditorOverShell(true); }},
        {"profile_security_section", [](TourContext &c) { return c.profileEditorOverShell(false); },
         [](QWidget *s, TourContext &) {
             if (auto *body = s->findChild<QScrollArea *>("profile_settings_body"))
                 body->verticalScrollBar()->setValue(body->verticalScrollBar()->maximum());
         }},
        {"ormel_top_up_dialog", [](TourContext &c) { return c.walletShell(); },
         [](QWidget *s, TourContext &c) { TourContext::openTopUp(s, c, true); }},
        {"mobile_ormels_store_page", [](TourContext &c) { return c.walletShell(); },
         [](QWidget *s, TourContext &c) { TourContext::openTopUp(s, c, false); }},
        {"mobile_store_empty", [](TourContext &c) { return c.walletShell(true); },
         [](QWidget *s, TourContext &c) { TourContext::openTopUp(s, c, false); }},
        {"catalog_search_field", [](TourContext &c) { return c.shell(LauncherSection::catalog); },
         [](QWidget *s, TourContext &) {
             // The category narrows the catalogue to racing, then the text to titles with sky. In
             // the demo catalogue only Sky Drift fits both.
             if (auto *tile = s->findChild<QAbstractButton *>("catalog_category_racing"))
                 tile->click();
             if (auto *field = s->findChild<QLineEdit *>("catalog_search_field"))
                 field->setText("sky");
         }},
        // The tour runs without the web view module: both show the fallback card.
        {"character_page", [](TourContext &c) { return c.shell(LauncherSection::character); }},
        {"profile_page", [](TourContext &c) { return c.profileShell(); }},
        {"downloads_settings_block", [](TourContext &c) { return c.profileShell(); },
         [](QWidget *s, TourContext &) {
             // The scroll bar's maximum depends on the page's full height, so the content gets a
             // moment to arrive before it is read.
             QTest::qWait(100);
             if (auto *frame = s->findChild<ShellPageFrame *>())
                 frame->verticalScrollBar()->setValue(frame->verticalScrollBar()->maximum());
         }},
        {"game_settings_dialog", [](TourContext &c) { return c.profileShell(); },
         [](QWidget *s, TourContext &c) {
             // The task ends only when the dialog closes, so it is started and not awaited. The
             // dialog is then looked for by one of its fields, from the window down.
             startGuarded(showGameSettingsDialog(s, c.session()), QStringLiteral("tour game settings"));
             // The data root is a new temporary folder in every run: show a player's folder instead.
             TourContext::waitFor(
                 [s] { return s->window()->findChild<QLineEdit *>("game_settings_install_path_field"); },
                 "the game settings did not open");
             s->window()->findChild<QLineEdit *>("game_settings_install_path_field")->setText("/home/ann/Velmoro");
         }},
        {"character_web_fallback",
         [](TourContext &c) {
             return new HomeShell(c.signedInWithGames(), composeHomePages(), {.showOnboarding = true});
         }},
        {"screenshot_gallery_page", [](TourContext &c) { return c.galleryShell(LauncherSection::screenshots); },
         [](QWidget *, TourContext &) { QTest::qWait(400); }}, // the pictures decode
        {"screenshot_gallery_grid", [](TourContext &c) { return c.emptyGalleryPage(); }},
        // The viewer opened over the gallery (a layer of the shell; the gallery names the picture).
        {"screenshot_gallery_content", [](TourContext &c) { return c.galleryShell(LauncherSection::screenshots); },
         [](QWidget *s, TourContext &) {
             // The middle Sky Isles shot: both arrows enabled.
             const QList<QWidget *> cards =
                 s->findChildren<QWidget *>(QRegularExpression("^screenshot_gallery_card:.*2026-03-04_18.20.11.png$"));
             // The object name ends in the file name, so the right card is found whatever the
             // order. By age this shot, 2 hours, lies between those of 1 and 50 hours.
             if (!cards.isEmpty())
                 QTest::mouseClick(cards.first(), Qt::LeftButton);
             TourContext::waitFor(
                 [s] {
                     // Searched from the window, where the layer is; loaded() is asked as well,
                     // because an open viewer may still be waiting for its picture.
                     const ScreenshotViewer *viewer = s->window()->findChild<ScreenshotViewer *>();
                     return viewer && viewer->imageArea()->loaded();
                 },
                 "the picture did not load");
         }},
        // Wide: the local screenshots card; narrow: the narrow form of the page.
        {"game_local_screenshots_card", [](TourContext &c) { return c.galleryShell(std::nullopt, tourDemoGame()); },
         [](QWidget *s, TourContext &) {
             TourContext::waitFor(
                 [s] {
                     if (s->window()->width() < 900)
                         return true; // the narrow page has no such card
                     const auto shots = s->findChildren<LocalScreenshotImage *>();
                     return std::any_of(shots.begin(), shots.end(), [](QWidget *shot) { return shot->isVisible(); });
                 },
                 "the folder's screenshots are not shown");
         }},
        {"messenger_message_list", [](TourContext &c) { return c.messengerShell(); },
         [](QWidget *s, TourContext &) { tourMessengerGesture(s, false); }},
        {"messenger_message_actions", [](TourContext &c) { return c.messengerShell(); },
         [](QWidget *s, TourContext &) { tourMessengerGesture(s, true); }},
        // By keys: the welcome language button's ring, and its list open on the language in use.
        {"welcome_language_dropdown", [](TourContext &c) { return new WelcomeScreen(c.session(), {}, {}); },
         [](QWidget *s, TourContext &) { tourTabTo(s, "welcome_language_dropdown"); }},
        {"welcome_language_list", [](TourContext &c) { return new WelcomeScreen(c.session(), {}, {}); },
         [](QWidget *s, TourContext &) { tourTabTo(s, "welcome_language_dropdown", true); }},
        {"catalog_search_box", [](TourContext &c) { return c.shell(LauncherSection::catalog); },
         [](QWidget *s, TourContext &) { tourTabTo(s, "catalog_search_field"); }},
        {"game_settings_language_field", [](TourContext &c) { return c.profileShell(); },
         [](QWidget *s, TourContext &c) {
             startGuarded(showGameSettingsDialog(s, c.session()), QStringLiteral("tour game settings"));
             TourContext::waitFor(
                 [s] { return s->window()->findChild<QLineEdit *>("game_settings_install_path_field"); },
                 "the game settings did not open");
             s->window()->findChild<QLineEdit *>("game_settings_install_path_field")->setText("/home/ann/Velmoro");
             tourTabTo(s, "game_settings_language_field", true);
         }},
        {"profile_birth_month", [](TourContext &c) { return c.profileEditorOverShell(false); },
         [](QWidget *s, TourContext &) { tourTabTo(s, "profile_birth_month", true); }},
        // The keyboard's focus ring on the second game card, reached by Tab.
        {"focus_ring", [](TourContext &c) { return c.shell(LauncherSection::home); },
         [](QWidget *s, TourContext &) {
             theme::installFocusRing();
             s->window()->activateWindow();
             QVERIFY(QTest::qWaitForWindowActive(s->window()));
             int cards = 0;
             // A step counts only when the focus lands on a game card, so the loop ends on the
             // second one however many controls come before. The limit of 40 ends it in any case.
             for (int i = 0; i < 40 && cards < 2; ++i)
                 cards += qobject_cast<GameCard *>(velmoro::testing::tabOnce(s)) ? 1 : 0;
         }},
    };
    return screens;
}

// Runs every finite animation to its end, so the picture shows the settled
// screen, and holds every endless one (a spinner) at its start, so it shows
// the same in every run.
void finishAnimations(QWidget *window)
{
    // Ending an animation can start another, such as the next step of a sequence, so this is done
    // three times with the events handled in between.
    for (int round = 0; round < 3; ++round) {
        for (QAbstractAnimation *animation : window->findChildren<QAbstractAnimation *>()) {
            if (animation->state() != QAbstractAnimation::Running)
                continue;
            // An endless animation has a loop count of -1 and no total duration to jump to, so it
            // takes the other branch.
            if (animation->loopCount() > 0) {
                // Jumping to the end makes the animation finish in the normal way, so whatever
                // waits for its end is run.
                animation->setCurrentTime(animation->totalDuration());
            } else {
                // Paused before it is set back: a running one would move on from 0 until the
                // picture is taken.
                animation->pause();
                animation->setCurrentTime(0);
            }
        }
        QCoreApplication::processEvents();
    }
}

// Every screenshot the window shows is decoded (they are read off the UI thread), or shown as broken.
bool screenshotsDecoded(QWidget *window)
{
    const auto images = window->findChildren<LocalScreenshotImage *>();
    return std::all_of(images.begin(), images.end(), [window](const LocalScreenshotImage *image) {
        return !image->isVisibleTo(window) || image->loaded() || image->broken();
    });
}

// Every network picture the window shows has landed (or failed, showing its
// fallback). A paint is what asks for them, and a picture that lands may lay
// out or paint more that ask again, so the window is painted until a paint
// asks for nothing new. False when the loads do not end.
bool networkImagesLanded(QWidget *window)
{
    const auto idle = [window] {
        // Collected at each call, because a dialog may bring a cache of its own. With no cache at
        // all the answer is true.
        const auto caches = window->findChildren<NetworkImageCache *>();
        return std::all_of(caches.begin(), caches.end(), [](const NetworkImageCache *cache) { return cache->idle(); });
    };
    // For a screen with three new pictures, the first paint asks for them and the wait lets them
    // land; the second paint asks for nothing, so idle() right after it ends the loop. 20 rounds
    // bound a screen that keeps asking.
    for (int round = 0; round < 20; ++round) {
        (void)window->grab();
        if (idle())
            return true;
        if (!QTest::qWaitFor(idle, 10000))
            return false;
        QCoreApplication::processEvents();
    }
    return false;
}

// Where every widget of the window sits and whether it shows.
QList<QRect> placesOf(QWidget *window)
{
    QList<QRect> places;
    // A hidden widget is entered as an empty rectangle, so showing or hiding one counts as a
    // change. So does a widget added or removed, since the list then has another length.
    for (QWidget *widget : window->findChildren<QWidget *>())
        places.append(widget->isVisibleTo(window) ? QRect(widget->mapTo(window, QPoint()), widget->size()) : QRect());
    return places;
}

// Runs the layout requests that the last changes posted, until a round moves
// nothing: a grab before them catches a page mid-relayout (a strip squeezed,
// a card cut). False when the window does not come to rest.
bool settleLayouts(QWidget *window)
{
    QList<QRect> before = placesOf(window);
    for (int round = 0; round < 50; ++round) {
        // A widget's style can change its size, so it is applied before the layouts run and not in
        // the middle of the next paint.
        for (QWidget *widget : window->findChildren<QWidget *>())
            widget->ensurePolished();
        // Layout requests are sent first, for all receivers, and the remaining events after them;
        // whatever those post is met by the next round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QList<QRect> after = placesOf(window);
        // One round without a movement counts as rest. 50 rounds are the limit for layouts that
        // push each other back and forth.
        if (after == before)
            return true;
        before = after;
    }
    return false;
}

} // namespace

class ScreenTourTest : public QObject {
    Q_OBJECT
public:
    // The offscreen platform's one screen is 800 x 800, smaller than the wide
    // window: an open list would be pushed inside it, away from where a player
    // sees it. Before the application starts, the platform gets a larger one.
    static void initMain()
    {
        // Only the bare name is changed. Another platform, or an offscreen one that already has
        // arguments, is left as the caller set it.
        if (qEnvironmentVariable("QT_QPA_PLATFORM") != QLatin1String("offscreen"))
            return;
        // Static because the platform reads the file later, when the application is made; a local
        // folder would be deleted on return.
        static QTemporaryDir folder;
        QFile config(folder.filePath(QStringLiteral("screens.json")));
        // When the file cannot be written, the variable stays as it was and the tour runs on the
        // platform's usual screen.
        if (!folder.isValid() || !config.open(QIODevice::WriteOnly)
            || config.write(R"({"screens": [{"name": "tour", "x": 0, "y": 0, "width": 2560, "height": 1440}]})") <= 0)
            return;
        config.close();
        // 2560 x 1440 holds the 1440 x 810 window with room for a list that opens past its edge.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    }

private slots:
    // The backgrounds load off the UI thread; have them ready so every picture shows them.
    void initTestCase()
    {
        (void)artwork::image(artwork::authBackground);
        (void)artwork::image(artwork::authBackgroundSmall);
        // As the application has them once its first frame is drawn.
        theme::installLauncherScrollBars();
        // A focused field's caret stays drawn, so each run's picture is the same.
        QApplication::setCursorFlashTime(0);
    }
    void tour_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("size");
        // Two rows for each screen, named like the picture: home_shell-1440x810 and
        // home_shell-760x700. Such a name also picks out a single row on the test's command line.
        for (int i = 0; i < tourScreens().size(); ++i)
            for (const QSize size : {QSize(1440, 810), QSize(760, 700)})
                QTest::addRow("%s-%dx%d", qPrintable(tourScreens()[i].key), size.width(), size.height()) << i << size;
    }
    void tour()
    {
        QFETCH(int, index);
        QFETCH(QSize, size);
        const TourScreen &entry = tourScreens()[index];
        // Made before the window, so it is destroyed after it: the widgets use the session and the
        // screenshot service until the end.
        TourContext context;
        QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
        auto *frame = new LauncherWindowFrame(&window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame);
        // make runs before the window has its size and is shown; the frame takes over the widget
        // it returns.
        frame->setChild(entry.make(context));
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(context.idle()); // the saved data and first notifications
        if (entry.shown)
            entry.shown(frame->child(), context);
        QTRY_VERIFY(context.idle()); // a sign-in against the fake backend answers
        // As the application draws it: the dark title bar only while nobody is signed in.
        frame->setDark(!context.session().isSignedIn());
        // The order of these steps matters. Animations end first, since a finished one may have
        // revealed more to load; pictures come next, since one that lands can change the layout;
        // the layouts are settled last, right before the picture is taken.
        finishAnimations(&window);
        QTRY_VERIFY2(screenshotsDecoded(&window), "a screenshot was not decoded");
        QVERIFY2(networkImagesLanded(&window), "a network picture did not land");
        QVERIFY2(settleLayouts(&window), "the window keeps laying itself out");

        // The macro of the same name gives the folder when the environment variable is not set.
        const QString folder = qEnvironmentVariable("VELMORO_SCREENS_DIR", QStringLiteral(VELMORO_SCREENS_DIR));
        QVERIFY(QDir().mkpath(folder));
        // For example home_shell-1440x810.png inside the folder, the same in every run, so a new
        // picture replaces the old one.
        const QString file =
            QStringLiteral("%1/%2-%3x%4.png").arg(folder, entry.key).arg(size.width()).arg(size.height());
        QImage picture = window.grab().toImage();
        // An open list is a window of its own: drawn where the player sees it.
        if (QWidget *popup = QApplication::activePopupWidget()) {
            // grab() draws only the window's own widgets. The two global positions give the
            // offset: a list at 300, 200 over a window at 100, 50 is painted at 200, 150.
            QPainter painter(&picture);
            painter.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), popup->grab());
        }
        // On a screen with a pixel ratio of 2 the picture has 2880 x 1620 pixels and still counts
        // as 1440 x 810. The check fails when a screen's minimum size has pushed the window wider
        // or higher.
        QCOMPARE(picture.size() / picture.devicePixelRatio(), size);
        QVERIFY2(picture.save(file), qPrintable(file));
        // Checked after the picture is saved, so a failure here leaves a picture to look at. The
        // key may belong to the screen itself, which findChild() does not search, hence the second
        // half.
        QVERIFY(frame->child()->findChild<QWidget *>(entry.key) || frame->child()->objectName() == entry.key);
    }
};

// The generated main() calls initMain() before it makes the application, which the screen setup
// above depends on.
QTEST_MAIN(ScreenTourTest)
#include "test_screen_tour.moc"

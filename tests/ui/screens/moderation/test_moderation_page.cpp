// The moderation page over the fake backend: which body the queue shows, the
// two-column breakpoint, the review load with late answers dropped, the launch
// button held while any game launches or runs, and a review launch that asks
// for a world type and starts the stand-in game; plus the page's pure rules.
#include "await_task.h"
#include "desktop_fixtures.h"
#include "keyboard_walk.h"
#include "landed_replies.h"
#include "session_fixture.h"

#include "core/backend/moderation_json_readers.h"
#include "ui/screens/moderation/moderation_page.h"
#include "ui/screens/moderation/moderation_review_page.h"
#include "ui/screens/moderation/moderation_rules.h"
#include "ui/screens/moderation/moderation_widgets.h"
#include "ui/screens/moderation/moderation_world_type_dialog.h"
#include "ui/theme/focus_ring.h"

#include "velmoro_standin_client.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;
namespace rules = velmoro::moderation_rules;

// QueueBody is used as a test table column, so it has to travel through QVariant. The declaration
// must stand at global scope and ahead of the first addColumn or QFETCH that names the type.
Q_DECLARE_METATYPE(velmoro::moderation_rules::QueueBody)

namespace {

// Builds one review as the server would send it, used both for queue entries and as the base of
// the full review. With no changes given the "changes" member is still present, as an empty array,
// so the page counts zero changes instead of meeting a missing field.
Json queueEntry(const char *versionId, const char *gameId, const char *name, Json changes = Json::array())
{
    return Json{{"versionId", versionId},
                {"gameId", gameId},
                {"versionName", "0.9"},
                {"description", "A calm world."},
                {"isNewGame", true},
                {"snapshotAvailable", true},
                {"game", {{"name", name}, {"developer", {{"id", "d-1"}, {"login", "studio"}}}}},
                {"changes", changes}};
}

// The total is passed apart from the list, so a reply can announce more reviews than it carries.
// The rig's default lists two and announces five.
Json pendingReply(const Json &reviews, int total)
{
    return Json{{"type", "success"}, {"data", {{"canModerate", true}, {"total", total}, {"reviews", reviews}}}};
}

// Holds the reply back before its headers, so the request stays in flight long enough for a test
// to look at the state in between. The reply is taken by value, so the caller's own copy keeps its
// timing.
FakeReply delayed(FakeReply reply, int ms)
{
    reply.delayBeforeHeadersMs = ms;
    return reply;
}

// Gives strings without their JSON quotes and everything else as dumped text. The string "v1"
// becomes v1, where dump() alone would give it with quotes and fail a comparison; the number 7
// becomes 7.
QString jsText(const Json &value)
{
    return QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
}

// A signed-in reviewer whose queue, review and launch answers each test sets.
struct ModerationRig {
    SessionFixture f;
    // Set by the constructor from what start() returns, and not owned here. The route handlers
    // capture the rig's own address, so a rig must stay where it was built and not be copied or
    // moved.
    SessionController *session = nullptr;
    // The two entries differ on purpose: v1 has no changes, which gives the "0 changes" text, and
    // v2 has one change whose after value is empty, which gives the "None" text in the diff.
    Json pending = pendingReply(Json::array({queueEntry("v1", "moss", "Moss Garden"),
                                             queueEntry("v2", "forge", "Forge Keep",
                                                        {{{"field", "name"}, {"before", "Forge"}, {"after", ""}}})}),
                                5);
    // The full review is told apart from its queue entry by its name.
    QMap<QString, int> reviewDelayMs;
    // While set, every review request gets this body at once, whatever its id. It is tested before
    // the delay is looked up, so a refusal is not held back by reviewDelayMs. Resetting it brings
    // the normal answers back for the next request.
    std::optional<Json> reviewRefusal;

    // Registers the routes, then starts the session, signs in and waits for the first queue load,
    // so a test begins with a settled queue. A pendingOverride replaces the default reply, and
    // pendingStatus sets the HTTP status it is sent with.
    explicit ModerationRig(std::optional<Json> pendingOverride = std::nullopt, int pendingStatus = 200)
    {
        if (pendingOverride)
            pending = *pendingOverride;
        f.backend.route(
            "POST", "/login/launcherPC",
            FakeReply::json(
                {{"type", "success"}, {"userId", 7}, {"token", "tok-7"}, {"login", "ann"}, {"role", "moderator"}}));
        f.backend.route("GET", "/games", FakeReply::json({{"games", Json::array()}}));
        // The body is read from the rig at each request, while the status is copied in when the
        // route is made. A test that needs another status or a delay later must register the route
        // anew.
        f.backend.route("GET", "/launcher/moderation/pending",
                        [this, pendingStatus](const FakeRequest &) { return FakeReply::json(pending, pendingStatus); });
        f.backend.route("GET", "/launcher/moderation/review", [this](const FakeRequest &request) {
            // The answer depends on the requested version, so a test can tell whose reply reached
            // the page. Any id other than v1 gets the Forge Keep review.
            const QString id = request.queryValue("versionId");
            if (reviewRefusal)
                return FakeReply::json(*reviewRefusal);
            // The full review is built without changes, unlike v2's queue entry. Once it has
            // replaced that entry, the entry's diff is no longer backed by any data.
            Json full = queueEntry(id.toUtf8().constData(), id == "v1" ? "moss" : "forge",
                                   id == "v1" ? "Moss Garden (full)" : "Forge Keep (full)");
            // The queue entries carry no submission time, so this member comes only with the full
            // review.
            full["submittedAt"] = 1709769600000;
            full["snapshot"] = {{"categoryIds", {"1", "2"}}, {"screens", Json::array()}};
            // An id without an entry in the map yields 0, which means no delay.
            return delayed(FakeReply::json({{"type", "success"}, {"review", full}}), reviewDelayMs.value(id));
        });
        // Echoes the requested ids into the launch ticket, so the version sent later in the
        // connect request can be traced back to the card that was opened. The ticket also names
        // the connect endpoint that askWorldTypeFirst answers and connectBodies reads.
        f.backend.route("GET", "/launcher/moderation/launch", [](const FakeRequest &request) {
            const std::string versionId = request.queryValue("versionId").toStdString();
            Json launch{{"reviewId", versionId},
                        {"gameId", request.queryValue("gameId").toStdString()},
                        {"gameVersionId", versionId},
                        {"connectEndpoint", "/launcher/moderation/connect"}};
            return FakeReply::json(Json{{"type", "success"}, {"launch", launch}});
        });
        // The routes above must exist before this point, because the login and the queue load run
        // against them. English is chosen before the sign-in since the tests compare literal
        // English texts.
        session = &f.start(false);
        awaitTask(session->updateLanguage("en"));
        awaitTask(session->signIn("ann", "secret"));
        // Without this wait the first queue load could still be running when a test builds its
        // page or swaps the pending route, and the reload tests would count the wrong request.
        QTRY_VERIFY(!session->walletModeration().moderationLoading());
    }

    // The Java runtime (a script handing over to the system Java 17) and the stand-in client.
    void serveGameRoad(int javaDelayMs = 0)
    {
        // The exec replaces the shell with Java, so the started process is the game itself and its
        // end is the game's end. "$@" passes each argument on unsplit, and the single quotes allow
        // a Java path with spaces.
        const QByteArray script = "#!/bin/sh\nexec '" VELMORO_SYSTEM_JAVA "' \"$@\"\n";
        // Only the manifest reply is delayed, which is enough to stretch the whole launch, as the
        // files are known only from it. The total size is the script's size because the script is
        // the only file served.
        f.backend.route("GET", "/v1/manifest/runtime/java17/windows/x64",
                        delayed(FakeReply::json({{"metadata", {{"runtime", {{"executable", "bin/java"}}}}},
                                                 {"files", serveFiles(f.backend, {{"bin/java.exe", script}})},
                                                 {"total_size", script.size()}}),
                                javaDelayMs));
        serveGameManifest(f.backend, "1.0",
                          serveFiles(f.backend, {{"Velmoro-client.jar", readFile(VELMORO_STANDIN_CLIENT_JAR)}}));
    }

    // The first connect asks for a world type, the next ones start the game.
    int connects = 0;
    void askWorldTypeFirst()
    {
        // The counter is raised before the comparison, so request 1 gets the question and request
        // 2 and later get a server address. The allowed types are listed with "default" last, so a
        // dialog that sorted them or moved the default to the front would fail the order check.
        f.backend.route("POST", "/launcher/moderation/connect", [this](const FakeRequest &) {
            return ++connects == 1 ? FakeReply::json({{"requiresWorldType", true},
                                                      {"requestId", "w1"},
                                                      {"allowedWorldTypes", {"void", "flat", "default"}}})
                                   : FakeReply::json({{"serverId", "s-1"}, {"ip", "127.0.0.1"}, {"port", 25565}});
        });
    }

    // Parses every connect request recorded so far, oldest first. The size tells whether a launch
    // reached the server, and the bodies tell what was sent.
    QList<Json> connectBodies() const
    {
        QList<Json> bodies;
        for (const FakeRequest &request : f.backend.requestsTo("/launcher/moderation/connect"))
            bodies.append(request.json());
        return bodies;
    }
};

// A widget that does not exist counts as not shown, so a check for absence holds whether the page
// hides the widget or never built it. isVisibleTo looks at the hidden flags up to the page and
// does not need the page itself to be on screen.
bool shown(QWidget *page, const char *key)
{
    auto *widget = page->findChild<QWidget *>(key);
    return widget && widget->isVisibleTo(page);
}

// A missing label gives an empty text, so a comparison fails with a readable message instead of
// crashing. The root must not be null. Where a key occurs more than once, pass the enclosing card
// or box as root, since findChild returns a single match.
QString labelText(QWidget *root, const char *key)
{
    auto *label = root->findChild<QLabel *>(key);
    return label ? label->text() : QString();
}

// click() runs the page's handler before it returns, so the caller may check the opened review on
// its next line. A failed QVERIFY leaves only this helper; the calling test goes on.
void clickCard(ModerationPage &page, const QString &versionId)
{
    auto *card = page.findChild<QAbstractButton *>("moderation_review_" + versionId);
    QVERIFY(card);
    card->click();
}

} // namespace

class ModerationPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Runs once before every test, so the variables are in the environment before any rig
        // starts a game. The run of 3000 ms is long enough to observe a running game and well
        // below the 20000 ms the tests allow for its end.
        qputenv("VELMORO_STANDIN_RUN_MS", "3000");
        qputenv("VELMORO_STANDIN_STDOUT", "");
        qputenv("VELMORO_STANDIN_STDERR", "");
        qputenv("VELMORO_STANDIN_EXIT", "0");
    }

    // ---- pure rules ------------------------------------------------------------------

    void queueBodyCasesInOrder_data()
    {
        // The first four columns are the arguments of queueBody in its order. Each row streams its
        // values in this column order, and QFETCH finds them by these names.
        QTest::addColumn<bool>("canModerate");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("items");
        QTest::addColumn<rules::QueueBody>("body");
        using B = rules::QueueBody;
        // Everything else is set as well, which proves that the rights are looked at first.
        QTest::newRow("no rights wins over all") << false << true << true << true << B::accessDenied;
        QTest::newRow("loading, nothing known") << true << true << false << false << B::loading;
        // A retry after a failure shows the loading body, not the failure it is trying to clear.
        QTest::newRow("loading beats an old error") << true << true << true << false << B::loading;
        QTest::newRow("error, nothing known") << true << false << true << false << B::errorCard;
        // Known entries win over both loading and error, as the next row shows too. The page then
        // reports those two states beside the entries instead of replacing them.
        QTest::newRow("reload keeps entries") << true << true << false << true << B::entries;
        QTest::newRow("error above entries") << true << false << true << true << B::entries;
        QTest::newRow("empty") << true << false << false << false << B::empty;
    }
    void queueBodyCasesInOrder()
    {
        QFETCH(bool, canModerate);
        QFETCH(bool, loading);
        QFETCH(bool, error);
        QFETCH(bool, items);
        QFETCH(rules::QueueBody, body);
        QCOMPARE(rules::queueBody(canModerate, loading, error, items), body);
    }

    void reviewRules()
    {
        const AppStrings en("en");
        QCOMPARE(rules::fieldLabel(en, "name"), QStringLiteral("Games"));
        QCOMPARE(rules::fieldLabel(en, "fullDescription"), QStringLiteral("Game description"));
        // A field the texts do not know is captioned with its own name, so a new server field
        // still shows up readably.
        QCOMPARE(rules::fieldLabel(en, "price"), QStringLiteral("price"));
        QCOMPARE(rules::fieldLabel(AppStrings("uk"), "v2Bundle"), QStringLiteral("Документи V2"));
        // The day 5, the month 3, the hour 9 and the minute 7 all need a leading zero, and day and
        // month differ, so both the padding and the order are tested. The time is given as local
        // time, so the result does not depend on the machine's zone.
        QCOMPARE(rules::formatDateTime(QDateTime(QDate(2026, 3, 5), QTime(9, 7), Qt::LocalTime)),
                 QStringLiteral("05.03.2026 09:07"));

        // The reviews go through the real JSON reader, so the rules are tested together with the
        // values it gives to absent fields.
        const auto review = [](const char *json) { return moderation_json::reviewFromJson(Json::parse(json)); };
        // A review that does not mention its snapshot counts as having one; only an explicit false
        // blocks it.
        QVERIFY(!rules::blockReason(en, review(R"({"versionId":"v","gameId":"g"})")));
        QCOMPARE(rules::blockReason(en, review(R"({"versionId":"v","gameId":"g","snapshotAvailable":false})")),
                 rules::snapshotBlockedText(en));
        // The missing snapshot wins over a missing game id.
        QCOMPARE(rules::blockReason(en, review(R"({"versionId":"v","snapshotAvailable":false})")),
                 rules::snapshotBlockedText(en));
        // With the snapshot no longer an obstacle, the missing game id alone blocks the launch,
        // with its own text.
        QCOMPARE(rules::blockReason(en, review(R"({"versionId":"v"})")), rules::idsBlockedText(en));
        // Nothing here has a display name: the title falls back to the game id, the empty version
        // name to a dash, and the absent developer to the "unknown" text.
        const auto card = review(R"({"versionId":"v9","gameId":"g9","versionName":""})");
        QCOMPARE(rules::cardTitle(en, card), QStringLiteral("Game ID g9"));
        QCOMPARE(rules::cardMetaLine(en, card), QStringLiteral("-  |  Version ID v9"));
        QCOMPARE(rules::developerLine(en, card), en.moderationUnknownDeveloper());
    }

    void launchButtonStates_data()
    {
        QTest::addColumn<bool>("page");
        QTest::addColumn<bool>("thisGame");
        QTest::addColumn<bool>("anyLaunch");
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("canModerate");
        QTest::addColumn<bool>("launching");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("idle") << false << false << false << false << true << false << true;
        // A launch from this page is enough to show the launching state, even while the session
        // has not yet reported one.
        QTest::newRow("from this page") << true << false << false << false << true << true << false;
        QTest::newRow("session launches this game") << false << true << true << false << true << true << false;
        // Another game's launch disables the button but keeps its normal label, because this
        // review is not the one being started.
        QTest::newRow("another game launches") << false << false << true << false << true << false << false;
        QTest::newRow("a game runs") << false << false << false << true << true << false << false;
        QTest::newRow("no rights") << false << false << false << false << false << false << false;
    }
    void launchButtonStates()
    {
        QFETCH(bool, page);
        QFETCH(bool, thisGame);
        QFETCH(bool, anyLaunch);
        QFETCH(bool, running);
        QFETCH(bool, canModerate);
        QFETCH(bool, launching);
        QFETCH(bool, enabled);
        const auto review = moderation_json::reviewFromJson(Json{{"versionId", "v"}, {"gameId", "g"}});
        // The five flags are filled in by position and are all bools, so a changed member order
        // would still compile and silently test the wrong thing. Keep them in the same order as
        // the columns.
        const auto state = rules::launchButtonState(review, {page, thisGame, anyLaunch, running, canModerate});
        QCOMPARE(state.launching, launching);
        QCOMPARE(state.enabled, enabled);
    }

    // The review's pieces turn from a column into a row at their widths.
    void reviewWidthBreakpoints_data()
    {
        QTest::addColumn<int>("rule");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        // Each width is tested one pixel below the limit and at it, as the limit itself already
        // belongs to the row layout: 649 stacks, 650 stands side by side.
        QTest::newRow("banner 649") << 0 << 649 << false;
        QTest::newRow("banner 650") << 0 << 650 << true;
        QTest::newRow("game and developer 719") << 1 << 719 << false;
        QTest::newRow("game and developer 720") << 1 << 720 << true;
    }
    void reviewWidthBreakpoints()
    {
        QFETCH(int, rule);
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        // The table's "rule" column is an index into this array: 0 is the banner's rule and 1 the
        // one for the game and developer details.
        const std::function<bool(int)> rules_[] = {rules::bannerSideBySide, rules::detailsSideBySide};
        ModerationSwitchBox box(rules_[rule]);
        box.box()->addWidget(new QWidget);
        box.box()->addWidget(new QWidget);
        box.resize(width, 100);
        box.show();
        // The size is settled only once the window is shown and events have run, so the direction
        // is checked after the width has been reached.
        QTRY_COMPARE(box.width(), width);
        QCOMPARE(box.isSideBySide(), sideBySide);
        QCOMPARE(box.box()->direction(), sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }

    // ---- queue -------------------------------------------------------------------------

    void queueShowsTheSessionsBody_data()
    {
        // The reply travels as JSON text. An empty value means the rig's own queue with its two
        // entries.
        QTest::addColumn<QByteArray>("pending");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("visible");
        QTest::newRow("entries") << QByteArray() << 200 << "moderation_queue_grid";
        QTest::newRow("empty") << QByteArray(R"({"type":"success","data":{"canModerate":true,"reviews":[]}})") << 200
                               << "moderation_empty_state";
        QTest::newRow("no rights") << QByteArray(R"({"type":"success","data":{"canModerate":false}})") << 200
                                   << "moderation_access_denied";
        QTest::newRow("failure") << QByteArray(R"({"type":"error","code":"INTERNAL"})") << 500
                                 << "moderation_error_state";
    }
    void queueShowsTheSessionsBody()
    {
        QFETCH(QByteArray, pending);
        QFETCH(int, status);
        QFETCH(QString, visible);
        // The empty text must not reach Json::parse, which throws on it, so it is turned into "no
        // override" first.
        ModerationRig rig(pending.isEmpty() ? std::nullopt : std::optional<Json>(Json::parse(pending)), status);
        ModerationPage page(*rig.session, true, nullptr);
        page.resize(1200, 900);
        page.show();
        const QStringList bodies{"moderation_queue_grid", "moderation_empty_state", "moderation_access_denied",
                                 "moderation_error_state", "moderation_loading"};
        // Exactly one body may show: the expected key must be visible and the other four must not.
        for (const QString &key : bodies)
            QCOMPARE(shown(&page, key.toUtf8().constData()), key == visible);
        auto *refresh = page.findChild<QAbstractButton *>("moderation_refresh_button");
        // Refresh stays usable after a failure and on an empty queue; it is disabled only when the
        // account may not moderate, where loading again is of no use to it.
        QCOMPARE(refresh->isEnabled(), visible != "moderation_access_denied");
        if (visible == "moderation_queue_grid") {
            // The session's total, larger than the cards shown.
            QCOMPARE(labelText(&page, "moderation_pending_count"), QStringLiteral("Pending: 5"));
            // Each card has its own count label under the same key, so the search starts at v1's
            // card.
            auto *withNone = page.findChild<QWidget *>("moderation_review_v1");
            QCOMPARE(labelText(withNone, "moderation_change_count"), QStringLiteral("0 changes"));
        }
        // The count is taken after the page is up, so the check holds however many loads came
        // before. The last wait lets the retry finish before the rig is torn down.
        if (visible == "moderation_error_state") {
            // The card's button loads again.
            const auto before = rig.f.backend.requestsTo("/launcher/moderation/pending").size();
            page.findChild<QWidget *>("moderation_error_state")->findChild<QPushButton *>()->click();
            QTRY_COMPARE(rig.f.backend.requestsTo("/launcher/moderation/pending").size(), before + 1);
            QTRY_VERIFY(!rig.session->walletModeration().moderationLoading());
        }
    }

    void reloadKeepsEntriesAndShowsTheErrorAboveThem()
    {
        ModerationRig rig;
        ModerationPage page(*rig.session, true, nullptr);
        page.resize(1200, 900);
        page.show();
        // Replaces the route after the first load has succeeded. The 400 ms delay keeps the second
        // load open while the checks below look at the page, and the 500 then makes it fail with
        // entries already known.
        rig.f.backend.route("GET", "/launcher/moderation/pending",
                            delayed(FakeReply::json({{"type", "error"}, {"code", "INTERNAL"}}, 500), 400));
        page.findChild<QAbstractButton *>("moderation_refresh_button")->click();
        QTRY_VERIFY(rig.session->walletModeration().moderationLoading());
        auto *refresh =
            static_cast<ModerationRefreshButton *>(page.findChild<QAbstractButton *>("moderation_refresh_button"));
        QVERIFY(refresh->loading());
        QVERIFY(!refresh->isEnabled());
        // While the reload runs, the old entries stay and the loading body stays away. The busy
        // state shows only on the refresh button.
        QVERIFY(shown(&page, "moderation_review_v1"));
        QVERIFY(!shown(&page, "moderation_loading"));
        QTRY_VERIFY(!rig.session->walletModeration().moderationLoading());
        // After the failure the message joins the entries; the full error card is reserved for a
        // queue with nothing to show.
        QVERIFY(shown(&page, "moderation_inline_error"));
        QVERIFY(shown(&page, "moderation_review_v2"));
        QVERIFY(!shown(&page, "moderation_error_state"));
    }

    void gridBreakpoint_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("bodyWidth");
        QTest::addColumn<int>("columns");
        // The width in the table is that of the queue's body, not of the page. 1049 still gives
        // one column and 1050 gives two, while a page that is not in desktop form keeps one column
        // at any width, here 1300.
        QTest::newRow("desktop 1049") << true << 1049 << 1;
        QTest::newRow("desktop 1050") << true << 1050 << 2;
        QTest::newRow("narrow and wide") << false << 1300 << 1;
    }
    void gridBreakpoint()
    {
        QFETCH(bool, desktop);
        QFETCH(int, bodyWidth);
        QFETCH(int, columns);
        ModerationRig rig;
        ModerationPage page(*rig.session, desktop, nullptr);
        // The page's side margins, both sides added up. For a body of 1050 on the desktop the page
        // is made 1106 wide. If the page's margins change, these numbers must follow, or the grid
        // never reaches the expected width.
        const int margins = desktop ? 56 : 24;
        page.resize(bodyWidth + margins, 1400);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *grid = page.findChild<QWidget *>("moderation_queue_grid");
        QTRY_COMPARE(grid->width(), bodyWidth);
        QCOMPARE(page.queueColumns(), columns);
        auto *first = page.findChild<QWidget *>("moderation_review_v1");
        auto *second = page.findChild<QWidget *>("moderation_review_v2");
        if (columns == 2) {
            // In two columns the cells have a fixed height, so cards with different amounts of
            // text still line up in a row.
            QCOMPARE(first->height(), rules::kGridCellHeight);
            QCOMPARE(second->height(), rules::kGridCellHeight);
            QCOMPARE(first->y(), second->y());
            // QRect::right() is the last pixel inside the card, hence the extra 1. A card at x 0
            // with width 519 has right() 518, and a neighbour at x 531 gives 531 - 518 - 1 = 12.
            QCOMPARE(second->x() - first->geometry().right() - 1, 12);
        } else {
            QVERIFY(second->y() >= first->geometry().bottom() + 12);
            QCOMPARE(first->width(), bodyWidth);
        }
    }

    // ---- review ---------------------------------------------------------------------------

    void openingShowsTheEntryThenTheFullReview()
    {
        ModerationRig rig;
        // Holds back v2's full review, so the checks down to the resize see the page while it has
        // only the queue entry.
        rig.reviewDelayMs["v2"] = 300;
        ModerationPage page(*rig.session, true, nullptr);
        page.resize(1200, 900);
        page.show();
        clickCard(page, "v2");
        QVERIFY(shown(&page, "moderation_review_details"));
        QCOMPARE(labelText(&page, "moderation_review_title"), QStringLiteral("Forge Keep"));
        QVERIFY(shown(&page, "moderation_review_progress"));
        // The entry's change with an empty after value shows "None"; "name" is captioned "Games".
        auto *after = page.findChild<QWidget *>("moderation_diff_after");
        // The value label is searched inside the "after" box, so the text "Forge" of the before
        // side cannot be picked up instead.
        QCOMPARE(labelText(after, "moderation_diff_value"), QStringLiteral("None"));
        QCOMPARE(labelText(&page, "moderation_diff_caption"), QStringLiteral("Games"));
        // Wide enough for the caption box beside the two values; a narrow page stacks them.
        auto *caption = page.findChild<QLabel *>("moderation_diff_caption");
        QTRY_COMPARE(caption->width(), 150);
        // Done before the full review arrives: that one has no changes, so the diff's boxes exist
        // only while the entry is shown.
        page.resize(640, 900);
        QTRY_VERIFY(after->y() > caption->geometry().bottom());
        // The name with "(full)" can come only from the review answer, so this marks the moment
        // when the entry has been replaced. The progress must be gone at that same moment.
        QTRY_COMPARE(labelText(&page, "moderation_review_title"), QStringLiteral("Forge Keep (full)"));
        QVERIFY(!shown(&page, "moderation_review_progress"));
        QVERIFY(labelText(&page, "moderation_review_submitted").startsWith("Submitted: "));
        page.findChild<QPushButton *>("moderation_back_button")->click();
        QVERIFY(!page.selectedReview());
        QVERIFY(shown(&page, "moderation_review_v1"));
    }

    // By keys alone: Enter on an entry's Open review takes the focus into the
    // review (not out of the page, to the sidebar before it), and Enter on its
    // back button gives it back to that entry's Open review.
    void reviewOpensAndClosesByKeys()
    {
        // The ring must be installed before the focus moves; the check with focusRingShown further
        // down relies on it.
        theme::installFocusRing();
        ModerationRig rig;
        rig.serveGameRoad();
        rig.askWorldTypeFirst();
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        row->addWidget(new QPushButton("Home", &window)); // the sidebar, before the page
        auto *page = new ModerationPage(*rig.session, true, nullptr, &window);
        row->addWidget(page, 1);
        window.resize(1200, 900);
        window.show();
        window.activateWindow();
        // Key presses and focusWidget() are only meaningful in the active window, so nothing is
        // pressed before it has become active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(shown(page, "moderation_review_v2"));
        QWidget *open =
            page->findChild<QWidget *>("moderation_review_v2")->findChild<QWidget *>("moderation_open_review");
        QVERIFY(tabTo(open, &window, 40));
        // The handler runs within the key press, so the selection is already there on the next
        // line.
        QTest::keyClick(open, Qt::Key_Return);
        QVERIFY(page->selectedReview());
        auto *review = page->findChild<QWidget *>("moderation_review_details");
        QVERIFY(review);
        // Still in the review once the full one has replaced the entry's.
        QTRY_COMPARE(labelText(page, "moderation_review_title"), QStringLiteral("Forge Keep (full)"));
        // The entry's widgets may have been replaced by those of the full review. Focus must not
        // be left on a hidden widget or fall to the button outside the page.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY2(focused && page->isAncestorOf(focused) && focused->isVisible(),
                 qPrintable(focused ? focused->objectName() : QString("(none)")));

        // Launch: a world type picked by keys starts the game. The button stays
        // disabled while the game runs, so the focus waits on the page, not on
        // the sidebar, and comes back to the button once the game has ended.
        auto *launch = page->findChild<QPushButton *>("moderation_launch_button");
        QVERIFY(tabTo(launch, &window, 40));
        QTest::keyClick(launch, Qt::Key_Return);
        QVERIFY(page->launching());
        // Reads the focus afresh at each call, and gives "(none)" when nothing has it, so a lost
        // focus fails with a clear text.
        const auto focusedKey = [] {
            QWidget *now = QApplication::focusWidget();
            return now ? now->objectName() : QStringLiteral("(none)");
        };
        // The launch button was disabled by its own press, and a disabled widget cannot hold the
        // focus. The back button takes it over at once.
        QCOMPARE(focusedKey(), QStringLiteral("moderation_back_button"));
        ModerationWorldTypeDialog *dialog = nullptr;
        // The search is repeated on each poll, since the dialog is created only after the runtime
        // and the client have been fetched and the first connect has been answered. The long limit
        // covers that road.
        QTRY_VERIFY_WITH_TIMEOUT((dialog = window.findChild<ModerationWorldTypeDialog *>()), 30000);
        auto *flat = dialog->findChild<QPushButton *>("moderation_world_type_flat");
        QVERIFY(tabTo(flat, &window));
        QTest::keyClick(flat, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(rig.session->gameLaunch().runningGame(), 30000);
        // The page's own launching flag ends once the game has started, yet the button stays
        // disabled, now because a game is running.
        QTRY_VERIFY(!page->launching());
        QVERIFY(!launch->isEnabled());
        QCOMPARE(focusedKey(), QStringLiteral("moderation_back_button"));
        QTRY_VERIFY(theme::focusRingShown(QApplication::focusWidget()));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->gameLaunch().runningGame(), 20000);
        QTRY_COMPARE(focusedKey(), QStringLiteral("moderation_launch_button"));

        auto *back = page->findChild<QPushButton *>("moderation_back_button");
        QVERIFY(tabTo(back, &window, 40));
        QTest::keyClick(back, Qt::Key_Return);
        QVERIFY(!page->selectedReview());
        // The button is looked up anew instead of being compared with the pointer from the start,
        // so the check also holds if the queue has built its cards again.
        QCOMPARE(QApplication::focusWidget(),
                 page->findChild<QWidget *>("moderation_review_v2")->findChild<QWidget *>("moderation_open_review"));
    }

    // A review answer for an entry that is no longer open is dropped.
    void lateReviewAnswersAreDropped()
    {
        ModerationRig rig;
        // Only v1 is slow, so its answer lands after v2 has been opened and has received its own.
        // Without the delay the two would arrive in the order asked and the late case would not
        // arise.
        rig.reviewDelayMs["v1"] = 500;
        LandedReplies landed;
        const auto v1Answers = [&landed] { return landed.count("/launcher/moderation/review", "versionId=v1"); };
        ModerationPage page(*rig.session, true, nullptr);
        page.resize(1200, 900);
        page.show();
        clickCard(page, "v1");
        page.closeReview();
        clickCard(page, "v2");
        QTRY_COMPARE(labelText(&page, "moderation_review_title"), QStringLiteral("Forge Keep (full)"));
        // This wait gives the next two checks their meaning: before v1's answer has landed, an
        // unchanged page would prove nothing.
        QTRY_COMPARE(v1Answers(), 1); // v1's answer has landed
        QCOMPARE(page.selectedReview()->versionId(), QStringLiteral("v2"));
        QCOMPARE(labelText(&page, "moderation_review_title"), QStringLiteral("Forge Keep (full)"));

        // Gone back to the queue: the answer does not reopen anything.
        clickCard(page, "v1");
        // Closed while the answer is still on its way. The count of landed v1 answers then reaches
        // 2, one from each time the entry was opened.
        page.closeReview();
        QTRY_COMPARE(v1Answers(), 2);
        QVERIFY(!page.selectedReview());
        QVERIFY(!page.findChild<QWidget *>("moderation_review_details"));
        QVERIFY(shown(&page, "moderation_review_v1"));
    }

    void reviewLoadFailureShowsTheCleanMessageAndRetries()
    {
        ModerationRig rig;
        // Set before the card is clicked, since the click is what sends the review request.
        rig.reviewRefusal = Json{{"type", "error"}, {"code", "REVIEW_NOT_FOUND"}};
        ModerationPage page(*rig.session, true, nullptr);
        page.resize(1200, 900);
        page.show();
        clickCard(page, "v1");
        QTRY_VERIFY(shown(&page, "moderation_detail_error"));
        auto *card = page.findChild<ModerationMessageCard *>("moderation_detail_error");
        QCOMPARE(card->titleText(), AppStrings("en").moderationReviewLoadFailed());
        // Collects every label of the card, so the checks do not depend on which label holds the
        // explanation.
        const QStringList texts = [card] {
            QStringList all;
            for (QLabel *label : card->findChildren<QLabel *>())
                all << label->text();
            return all;
        }();
        QVERIFY2(texts.contains(AppStrings("en").moderationReviewUnavailable()), qPrintable(texts.join('|')));
        QVERIFY(!texts.join('|').contains("Bad state"));
        QVERIFY(shown(&page, "moderation_error_back_button"));
        QVERIFY(!shown(&page, "moderation_review_details"));

        // The next request succeeds, but only after 300 ms, which leaves time to see that the
        // error card stays up while the retry is pending.
        rig.reviewRefusal.reset();
        rig.reviewDelayMs["v1"] = 300;
        card->button()->click();
        QVERIFY(page.reviewPending());
        QVERIFY(shown(&page, "moderation_detail_error")); // kept until the answer
        QTRY_VERIFY(shown(&page, "moderation_review_details"));
        QVERIFY(!shown(&page, "moderation_detail_error"));
        QCOMPARE(labelText(&page, "moderation_review_title"), QStringLiteral("Moss Garden (full)"));
    }

    // Any game launch holds the button; only one for this review's game shows "Launching review".
    void launchIsHeldWhileAnyGameLaunches_data()
    {
        QTest::addColumn<QString>("launchedGame");
        QTest::addColumn<bool>("launchingLabel");
        QTest::newRow("another game") << "other" << false;
        QTest::newRow("this review's game") << "moss" << true;
    }
    void launchIsHeldWhileAnyGameLaunches()
    {
        QFETCH(QString, launchedGame);
        QFETCH(bool, launchingLabel);
        ModerationRig rig;
        // The launch waits 1500 ms for the runtime's manifest, which leaves time to inspect the
        // button while the launch is under way.
        rig.serveGameRoad(1500);
        ModerationPage page(*rig.session, true, nullptr);
        page.resize(1200, 900);
        page.show();
        clickCard(page, "v1");
        QTRY_COMPARE(labelText(&page, "moderation_review_title"), QStringLiteral("Moss Garden (full)"));
        auto *button = page.findChild<ModerationLaunchButton *>("moderation_launch_button");
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Launch review"));

        // The launch goes straight to the session, not through the page, so the page has to learn
        // of it from the session's state. Opening v1 makes "moss" the reviewed game.
        LauncherGame::Fields fields;
        fields.id = launchedGame;
        fields.title = "Elsewhere";
        auto other =
            rig.session->gameLaunch().launchGame(std::make_shared<const LauncherGame>(std::move(fields)), std::nullopt);
        // The session reports the launch only once its task has got that far, so this is waited
        // for before the button is checked.
        QTRY_VERIFY(rig.session->gameLaunch().launchingGameId());
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), launchingLabel ? QStringLiteral("Launching review") : QStringLiteral("Launch review"));
        QCOMPARE(button->launching(), launchingLabel);
        // A press while held starts nothing.
        button->click();
        QVERIFY(!page.launching());
        // The task is run to its end here, so that it does not outlive the rig. Its outcome does
        // not matter, and any error it leaves is cleared.
        awaitTask(std::move(other));
        rig.session->clearErrorMessage();
        // No moderation connect may have been sent: neither the other launch nor the press on the
        // held button starts a review.
        QVERIFY(rig.connectBodies().isEmpty());
        // If the other launch did start a game, the button is still rightly held, so its release
        // is expected only when nothing runs.
        if (!rig.session->gameLaunch().runningGame())
            QTRY_VERIFY(button->isEnabled());
    }

    void reviewWithoutSnapshotIsBlocked()
    {
        // Both obstacles are present, an empty game id and no snapshot. The reason shown must be
        // the snapshot's, the same precedence that reviewRules tests on its own.
        ModerationRig rig(pendingReply(Json::array({[] {
                                           Json entry = queueEntry("v7", "", "No Snapshot");
                                           entry["snapshotAvailable"] = false;
                                           return entry;
                                       }()}),
                                       1));
        rig.reviewRefusal = Json{{"type", "error"}, {"code", "SUBMISSION_SNAPSHOT_UNAVAILABLE"}};
        ModerationPage page(*rig.session, true, nullptr);
        page.resize(1200, 900);
        page.show();
        clickCard(page, "v7");
        // The entry stays shown (with its reason) until the load fails.
        QCOMPARE(labelText(&page, "moderation_block_reason"), rules::snapshotBlockedText(AppStrings("en")));
        // The answer has not been handled yet at this point, so the block comes from the queue
        // entry alone.
        QVERIFY(!page.findChild<QPushButton *>("moderation_launch_button")->isEnabled());
    }

    // An id the texts do not know is shown as itself, never as a second "Default".
    void worldTypeRowsTellEveryIdApart_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("default") << "default"
                                 << "Default"
                                 << "Standard Velmoro generation.";
        QTest::newRow("flat") << "flat"
                              << "Flat"
                              << "A level surface for building and testing.";
        QTest::newRow("large biomes") << "largeBiomes"
                                      << "Large biomes"
                                      << "Normal terrain with much larger biomes.";
        QTest::newRow("void") << "void"
                              << "Void"
                              << "";
        // An unknown id becomes its own title with the first letter raised, skyIslands to
        // SkyIslands, and gets no subtitle.
        QTest::newRow("other id") << "skyIslands"
                                  << "SkyIslands"
                                  << "";
    }
    void worldTypeRowsTellEveryIdApart()
    {
        QFETCH(QString, id);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const AppStrings texts("en");
        QCOMPARE(rules::worldTypeTitle(texts, id), title);
        QCOMPARE(rules::worldTypeSubtitle(texts, id), subtitle);
        QWidget host;
        // The "default" row is always offered beside the tested one, so the two can be compared.
        // The host owns the dialog and deletes it at the end of the test.
        auto *dialog = new ModerationWorldTypeDialog(texts, {"default", id}, &host);
        auto *row = dialog->findChild<QPushButton *>("moderation_world_type_" + id);
        QVERIFY(row);
        const QList<QLabel *> labels = row->findChildren<QLabel *>();
        // The row's texts are in labels inside the button, not in the button's own text.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [&](QLabel *l) { return l->text() == title; }));
        // For "default" the two rows carry the same id, so there is nothing to tell apart.
        if (id != "default") {
            const QList<QLabel *> first =
                dialog->findChild<QPushButton *>("moderation_world_type_default")->findChildren<QLabel *>();
            QVERIFY(std::none_of(first.begin(), first.end(), [&](QLabel *l) { return l->text() == title; }));
        }
    }

    // Queue to launch: the server asks for a world type, every allowed type is
    // offered in its order, and the chosen one starts the stand-in game.
    void launchWithWorldTypeChoice_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("type chosen") << "flat";
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("pressed outside") << "outside";
    }
    void launchWithWorldTypeChoice()
    {
        QFETCH(QString, answer);
        ModerationRig rig;
        rig.serveGameRoad();
        rig.askWorldTypeFirst();
        ModerationPage page(*rig.session, true, nullptr);
        page.resize(1200, 900);
        page.show();
        clickCard(page, "v1");
        QTRY_COMPARE(labelText(&page, "moderation_review_title"), QStringLiteral("Moss Garden (full)"));
        auto *button = page.findChild<ModerationLaunchButton *>("moderation_launch_button");
        button->click();
        QVERIFY(page.launching());
        QCOMPARE(button->text(), QStringLiteral("Launching review"));
        QVERIFY(!button->isEnabled());

        // If the dialog never appears, the session's error message is printed, which tells at what
        // step the launch failed.
        QTRY_VERIFY2_WITH_TIMEOUT(page.findChild<ModerationWorldTypeDialog *>(),
                                  qPrintable(rig.session->errorMessage().value_or("no error")), 30000);
        auto *dialog = page.findChild<ModerationWorldTypeDialog *>();
        QCOMPARE(dialog->offeredTypes(), (QStringList{"void", "flat", "default"}));
        QVERIFY(dialog->findChild<QPushButton *>("moderation_world_type_void"));
        // The question came from the first connect, and no second one may be sent until the user
        // has answered.
        QCOMPARE(rig.connectBodies().size(), 1);
        QCOMPARE(jsText(rig.connectBodies().at(0)["gameVersionId"]), QStringLiteral("v1"));
        if (answer != "flat") {
            if (answer == "cancel")
                dialog->findChild<QPushButton *>("moderation_world_type_cancel")->click();
            else
                QTest::mousePress(dialog, Qt::LeftButton, {}, QPoint(5, 5));
            QTRY_VERIFY(!page.launching());
            // Gives a wrongly sent second connect time to arrive before the count is checked
            // again. Backing out is also no error, so no message may be set and the button is
            // usable at once.
            QTest::qWait(200);
            QCOMPARE(rig.connectBodies().size(), 1);
            QVERIFY(!rig.session->errorMessage());
            QVERIFY(!rig.session->gameLaunch().runningGame());
            QVERIFY(button->isEnabled());
            return;
        }
        dialog->findChild<QPushButton *>("moderation_world_type_flat")->click();
        QTRY_VERIFY2_WITH_TIMEOUT(rig.session->gameLaunch().runningGame(),
                                  qPrintable(rig.session->errorMessage().value_or("no error")), 30000);
        // The second connect must repeat the server's request id together with the chosen type, so
        // that the answer can be matched to the question, and still name the same version.
        const Json second = rig.connectBodies().value(1);
        QCOMPARE(jsText(second["requestId"]), QStringLiteral("w1"));
        QCOMPARE(jsText(second["worldType"]), QStringLiteral("flat"));
        QCOMPARE(jsText(second["gameVersionId"]), QStringLiteral("v1"));
        QCOMPARE(rig.session->successMessage().value_or(QString()),
                 QStringLiteral("The version was launched in review mode."));
        QTRY_VERIFY(!page.launching());
        // A running game holds the button.
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Launch review"));
        // The button is released by the end of the game, not by the end of the launch flow, which
        // was already over above.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->gameLaunch().runningGame(), 20000);
        QTRY_VERIFY(button->isEnabled());
    }

    // A failure that is no standard exception (here thrown by another observer
    // of the session) still ends the flow: the flag clears and the failure shows.
    void launchEndsOnAnyFailure()
    {
        ModerationRig rig;
        ModerationPage page(*rig.session, true, nullptr);
        page.resize(1200, 900);
        page.show();
        clickCard(page, "v1");
        QTRY_COMPARE(labelText(&page, "moderation_review_title"), QStringLiteral("Moss Garden (full)"));
        // The observer throws once only. Without the flag it would throw again at each later
        // change while the launch id is set, including those made while the launch is being ended.
        bool thrown = false;
        // The observer runs inside the session's emit, so what it throws travels up into the
        // launch code. Tying the connection to the page removes it together with the page.
        QObject::connect(rig.session, &SessionController::changed, &page, [&] {
            if (!thrown && rig.session->gameLaunch().launchingGameId()) {
                thrown = true;
                // An int is not derived from std::exception, so a handler for std::exception alone
                // would let it pass.
                throw 7;
            }
        });
        page.findChild<ModerationLaunchButton *>("moderation_launch_button")->click();
        QTRY_VERIFY(thrown);
        QTRY_VERIFY(!page.launching());
        QVERIFY(!page.snackText().isEmpty());
        // The session's own launch id must be cleared as well as the page's flag; if it stayed
        // set, it would go on holding the launch button.
        QVERIFY(!rig.session->gameLaunch().launchingGameId());
    }
};

// Creates the QApplication that the widgets need and runs the slots. The class is declared in this
// .cpp, so the generated moc code is included right after it.
QTEST_MAIN(ModerationPageTest)
#include "test_moderation_page.moc"

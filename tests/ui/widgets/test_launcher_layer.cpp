// The one dialog pattern: a layer inside the window beneath the title bar, and
// openAndWait, which resumes when the dialog finishes or is destroyed. The
// launcher's dialogs are checked on the real widgets.
#include "await_task.h"
#include "fake_backend.h"
#include "keyboard_walk.h"
#include "session_fixture.h"

#include "core/state/messenger/messenger_controller.h"
#include "ui/screens/friends/friend_invite_dialog.h"
#include "ui/screens/friends/friend_profile_dialog.h"
#include "ui/screens/gallery/screenshot_viewer.h"
#include "ui/screens/game/game_version_dialog.h"
#include "ui/screens/game/world_type_dialog.h"
#include "ui/screens/messenger/messenger_group_dialog.h"
#include "ui/screens/messenger/messenger_new_dialog.h"
#include "ui/screens/moderation/moderation_world_type_dialog.h"
#include "ui/screens/profile/app_settings_page.h"
#include "ui/screens/profile/image_crop_dialog.h"
#include "ui/theme/focus_ring.h"
#include "ui/widgets/launcher_layer.h"
#include "ui/widgets/launcher_window_frame.h"
#include "ui/widgets/root_page.h"

#include <QBuffer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

using Json = nlohmann::ordered_json;

// Waits on the dialog while holding `held`: the frame lets go of it only when it ends.
QCoro::Task<int> waitHolding(QDialog *dialog, std::shared_ptr<int> held)
{
    // Calling this coroutine runs it at once up to the co_await, so the dialog is already on show
    // when the caller gets the task back. The inner task is a named local and `held` a by-value
    // parameter, so both live in the coroutine frame until that frame is destroyed.
    auto showing = layer::openAndWait(dialog);
    const int result = co_await showing;
    // Reads `held` after the resume, so the frame has to own it across the wait. The test passes
    // 0, which leaves the dialog's result unchanged in the sum.
    co_return result + *held;
}

// The window as the app builds it: the frame's title bar over a root page, a screen inside it.
struct WindowRig {
    // Members are destroyed in reverse order, so the frame goes before the session fixture. Keep
    // `f` declared first, because the root page is built on its session.
    SessionFixture f;
    LauncherWindowFrame frame;
    RootPage *root = nullptr;
    QWidget *screen = nullptr;

    // Builds everything in dependency order: routes, session, optional sign-in, pages, then the
    // shown window. With `signedIn` the session also has a messenger, which the two messenger
    // dialogs dereference.
    explicit WindowRig(bool signedIn = false)
    {
        if (signedIn) {
            // The replies are registered before the session starts, so signIn() and refresh()
            // below find them waiting.
            f.backend.route("POST", "/login/launcherPC",
                            FakeReply::json({{"type", "success"}, {"userId", "7"}, {"token", "t-1"}, {"login", "me"}}));
            // The ids tie the stubs together: user "7" is both the login reply's user and the
            // group's owner, and 5 is the id passed to refresh() below.
            const Json group{{"id", 5},
                             {"title", "Raid"},
                             {"isGroup", true},
                             {"canManage", true},
                             {"members", Json::array({{{"userId", "7"}, {"login", "me"}, {"isOwner", true}},
                                                      {{"userId", "21"}, {"login", "anna"}}})}};
            f.backend.route(
                "POST", "/messenger",
                FakeReply::json(
                    {{"dialogs", Json::array({group})}, {"messages", Json::array()}, {"messagesHasMore", false}}));
            f.backend.route("POST", "/dialog/read", FakeReply::json(Json::object()));
        }
        SessionController &session = f.start(false);
        if (signedIn) {
            // A failing QVERIFY returns from the function it stands in. Inside a lambda it leaves
            // just the lambda, so the failure is recorded and the constructor goes on to its next
            // statement.
            [&] { QVERIFY(awaitTask(session.signIn("me", "secret1"))); }();
            [&] { QVERIFY(session.messenger()); }();
            // Has to finish before a dialog is made, because the group dialog's factory reads the
            // messenger's activeDialog().
            awaitTask(session.messenger()->refresh(5));
        }
        root = new RootPage(session, QStringLiteral("test_root"));
        screen = new QWidget(root);
        screen->resize(400, 300);
        frame.setChild(root);
        frame.resize(1100, 760);
        frame.show();
        // The tests read focus and geometry right after construction, so the rig waits here until
        // the window system has exposed the frame.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(&frame)); }();
    }
    SessionController &session() { return *f.session; }
};

// Encodes a one-colour picture in memory, so a dialog can be given real PNG data without a file on
// disk. A QImage made from a size starts with undefined pixels, hence the fill before saving.
QByteArray pngOf(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

LauncherFriend pal(const QString &id, const QString &login)
{
    LauncherFriend::Fields fields;
    fields.userId = id;
    fields.login = login;
    fields.relationship = LauncherFriendRelationship::friends;
    return LauncherFriend(fields);
}

using DialogFactory = std::function<LauncherLayer *(WindowRig &)>;

// A plain layer with two buttons in its card; the second opens `opens` when set.
struct ButtonLayer {
    // Plain pointers that own nothing. The buttons are children of the card and go with it, and a
    // layer may be deleted some time after it closes, so hold it in a QPointer if it is needed
    // beyond that.
    LauncherLayer *layer;
    QPushButton *first;
    QPushButton *second;
};

// Builds the layer without showing it; the caller has to call present(). The buttons are created
// in the order first, second, which is also their Tab order, and the object names derive from
// `name`: "editor" gives "editor_first" and "editor_second".
ButtonLayer buttonLayer(QWidget *context, const QString &name)
{
    auto *layer = new LauncherLayer(context);
    layer->setObjectName(name);
    auto *column = new QVBoxLayout(layer->card());
    auto *first = new QPushButton(name + " first", layer->card());
    first->setObjectName(name + "_first");
    auto *second = new QPushButton(name + " second", layer->card());
    second->setObjectName(name + "_second");
    column->addWidget(first);
    column->addWidget(second);
    return {layer, first, second};
}

// Whether the focus is in `layer` and stays there over a round of Tab presses.
bool tabStaysIn(QWidget *layer, int presses)
{
    // Fails on the first press that leaves no focus or puts it outside. The layer is compared
    // separately because isAncestorOf() is false for the widget itself, and focus on the bare
    // layer counts as inside.
    for (int i = 0; i < presses; ++i) {
        QWidget *focused = tabOnce(layer);
        if (!focused || (focused != layer && !layer->isAncestorOf(focused)))
            return false;
    }
    return true;
}

} // namespace

// Lets the std::function travel through QVariant, which addColumn and QFETCH need for a column of
// this type.
Q_DECLARE_METATYPE(DialogFactory)

class LauncherLayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Set once before the first test, so that the strings of each later session are looked up
        // under the same locale. The focus ring is installed here too, since several tests query
        // it.
        qputenv("LC_ALL", "en_US.UTF-8");
        theme::installFocusRing();
    }

    // When a layer closes, the focus goes back to what held it before it
    // opened; when that is gone, into the open layer beneath, else the window.
    void closingHandsTheFocusBack_data()
    {
        // The four rows are the full cross of the two flags, so each place the focus can return to
        // is reached with and without a layer beneath.
        QTest::addColumn<bool>("holderGone");
        QTest::addColumn<bool>("editorOpen");
        QTest::newRow("holder in the layer beneath") << false << true;
        QTest::newRow("holder gone, layer beneath") << true << true;
        QTest::newRow("holder on the screen") << false << false;
        QTest::newRow("holder gone, no layer") << true << false;
    }
    // Stacks up to two layers over a focused button, closes the top one with Escape and looks at
    // the focus. With both flags true, the editor's second button holds the focus, the crop layer
    // opens, that button is deleted, and the focus must land somewhere in the editor rather than
    // on "behind".
    void closingHandsTheFocusBack()
    {
        QFETCH(bool, holderGone);
        QFETCH(bool, editorOpen);
        WindowRig rig;
        auto *behind = new QPushButton("catalogue", rig.screen);
        behind->setObjectName("behind");
        QSignalSpy behindClicks(behind, &QPushButton::clicked);
        // A child added to a parent that is already visible stays hidden until it is shown, and a
        // hidden widget cannot take the focus.
        behind->show();
        behind->setFocus();
        // A QPointer, so it turns null instead of dangling when the holder is deleted below.
        QPointer<QWidget> holder = behind;
        ButtonLayer editor{};
        if (editorOpen) {
            editor = buttonLayer(rig.screen, "editor");
            editor.layer->present();
            // The click moves the focus off whatever present() chose, so the later check proves
            // that this very button was remembered and not just the layer's default.
            QTest::mouseClick(editor.second, Qt::LeftButton);
            QCOMPARE(QApplication::focusWidget(), editor.second);
            holder = editor.second;
        }
        // With the editor open, the crop layer is opened from inside the editor's card, as a
        // dialog opened by another dialog would be.
        ButtonLayer crop = buttonLayer(editorOpen ? editor.layer->card() : rig.screen, "crop");
        crop.layer->present();
        QVERIFY(crop.layer->isAncestorOf(QApplication::focusWidget()));
        if (holderGone)
            delete holder;
        // Sent to the focused button rather than to the layer, so the key has to travel up from
        // the child as a real press does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(crop.layer->dismissed());
        // Read without waiting: the focus must be handed back as part of the close itself, not on
        // a later event loop turn.
        QWidget *focused = QApplication::focusWidget();
        if (!holderGone)
            QCOMPARE(focused, holder.data());
        else if (editorOpen)
            QVERIFY(focused && editor.layer->isAncestorOf(focused));
        else
            QCOMPARE(focused, static_cast<QWidget *>(&rig.frame));
        // Keys now act inside the editor, never on the screen behind it.
        if (editorOpen) {
            // Space clicks a focused push button, so a focus left on "behind" would show up in its
            // click count. That button still exists in this branch, since with an editor open the
            // deleted holder is the editor's second button.
            QVERIFY(tabStaysIn(editor.layer, 6));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            QCOMPARE(behindClicks.size(), 0);
        }
    }

    // An opener disabled or hidden while its layer is up (Launch while the
    // game starts): the focus goes to the nearest control of its page, not out
    // of it, and back to a disabled opener once it is enabled.
    void closingBesideAnOpenerThatWent_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("disabled") << false;
        QTest::newRow("hidden") << true;
    }
    void closingBesideAnOpenerThatWent()
    {
        QFETCH(bool, hidden);
        WindowRig rig;
        // Belongs to the root page and not to the screen, so it stands for a control outside the
        // opener's page that must not receive the focus.
        auto *sidebar = new QPushButton("Home", rig.root); // before the screen in Tab order
        sidebar->lower();
        auto *column = new QVBoxLayout(rig.screen);
        auto *back = new QPushButton("Back", rig.screen);
        auto *opener = new QPushButton("Launch", rig.screen);
        column->addWidget(back);
        column->addWidget(opener);
        // Gives the chain Home, Back, Launch. The sidebar button is then a real candidate for a
        // search backwards from Launch, and stopping at Back shows that the nearest control wins.
        QWidget::setTabOrder(sidebar, back);
        for (QWidget *control :
             {static_cast<QWidget *>(sidebar), static_cast<QWidget *>(back), static_cast<QWidget *>(opener)})
            control->show();
        opener->setFocus();
        ButtonLayer dialog = buttonLayer(rig.screen, "world");
        dialog.layer->present();
        // Changed while the layer is up, so the widget remembered at opening can no longer take
        // the focus when the layer closes.
        if (hidden)
            opener->hide();
        else
            opener->setEnabled(false);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(dialog.layer->dismissed());
        QCOMPARE(QApplication::focusWidget(), back);
        // Both calls run in both rows. In the disabled row setEnabled() makes the opener usable
        // and the focus moves from Back to Launch; in the hidden row show() brings the button back
        // but the focus stays on Back.
        opener->setEnabled(true);
        opener->show();
        QCOMPARE(QApplication::focusWidget(), hidden ? back : opener);
    }

    // Focus that slipped out from under the topmost layer comes back on Tab.
    void tabReturnsToTheTopmostLayer()
    {
        WindowRig rig;
        auto *behind = new QPushButton("behind", rig.screen);
        behind->show();
        ButtonLayer lower = buttonLayer(rig.screen, "lower");
        lower.layer->present();
        ButtonLayer upper = buttonLayer(rig.screen, "upper");
        upper.layer->present();
        // Covers four cases: Tab and Shift+Tab, each from the screen and from the lower layer. The
        // start does not matter, only the direction: forward enters the upper layer at its first
        // button, backward at its last.
        for (const bool forward : {true, false}) {
            for (QWidget *outside : {static_cast<QWidget *>(behind), static_cast<QWidget *>(lower.second)}) {
                // Code can still move the focus out from under a layer, so it is the next Tab key
                // that has to bring it back.
                outside->setFocus();
                QTest::keyClick(outside, forward ? Qt::Key_Tab : Qt::Key_Backtab);
                QCOMPARE(QApplication::focusWidget(), forward ? upper.first : upper.second);
            }
        }
        // With the upper layer gone the lower one is topmost, so the same Tab from the screen now
        // leads to its first button.
        upper.layer->dismiss();
        behind->setFocus();
        QTest::keyClick(behind, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), lower.first);
    }

    // The ring follows the last input: Tab, Shift+Tab or an arrow key bring it,
    // a mouse press takes it away, and code moving the focus changes neither.
    void ringOnlyAfterANavigationKey()
    {
        WindowRig rig;
        auto *opener = new QPushButton("open", rig.screen);
        auto *other = new QPushButton("other", rig.screen);
        opener->move(0, 0);
        other->move(0, 60);
        opener->show();
        other->show();
        QPointer<LauncherLayer> layer;
        // Opens the layer from inside the click handler, so the mouse press is the last input when
        // the focus moves into the sheet.
        connect(opener, &QPushButton::clicked, this, [&] {
            layer = buttonLayer(rig.screen, "sheet").layer;
            layer->present();
        });
        QTest::mouseClick(opener, Qt::LeftButton);
        QVERIFY(layer && layer->isAncestorOf(QApplication::focusWidget()));
        // The focus is in the layer, yet no widget carries the ring, because the press came from
        // the mouse.
        QVERIFY(!theme::focusRingTarget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(theme::focusRingShown(QApplication::focusWidget()));
        layer->dismiss();
        // Still keyboard mode: the focus handed back shows the ring.
        QTRY_VERIFY(theme::focusRingShown(opener));
        QTest::mouseClick(other, Qt::LeftButton);
        QVERIFY(!theme::focusRingTarget());
        // Even a Tab focus reason brings no ring when code passes it: the ring depends on the key
        // event, not on the reason given to setFocus().
        opener->setFocus(Qt::TabFocusReason);
        QVERIFY(!theme::focusRingTarget());
        // An arrow key turns keyboard mode on again.
        QTest::keyClick(opener, Qt::Key_Down);
        // The focused widget is looked up again on each try, because an arrow key can move the
        // focus from one push button to its neighbour.
        QTRY_VERIFY(theme::focusRingShown(QApplication::focusWidget()));
    }

    void openAndWaitResumesHoweverTheDialogEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        // Being destroyed has no result code of its own: both destruction rows expect Rejected,
        // the same as Escape.
        QTest::newRow("accepted") << "accept" << int(QDialog::Accepted);
        QTest::newRow("escape") << "escape" << int(QDialog::Rejected);
        QTest::newRow("host destroyed") << "host" << int(QDialog::Rejected);
        QTest::newRow("opening screen destroyed") << "screen" << int(QDialog::Rejected);
    }
    // Starts the waiting coroutine, ends the dialog in the row's way, then checks three things in
    // turn: the task finishes with the expected result, the coroutine frame releases what it held,
    // and the dialog is deleted.
    void openAndWaitResumesHoweverTheDialogEnds()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        auto *host = new QWidget;
        host->resize(800, 600);
        host->show();
        auto *screen = new QWidget(host);
        auto *dialog = new LauncherLayer(screen);
        // The layer is made with the screen but becomes a child of the host. Deleting the screen
        // therefore does not delete the dialog through Qt's parent chain, which is why that row is
        // separate from the host's.
        QCOMPARE(dialog->parentWidget(), host);
        QPointer<LauncherLayer> watch(dialog);
        auto held = std::make_shared<int>(0);
        // A weak pointer adds no owner. Once `held` is moved into the coroutine, its frame is the
        // sole owner, so expiry shows that the frame is gone.
        const std::weak_ptr<int> frameHolds = held;
        {
            QCoro::Task<int> waiting = waitHolding(dialog, std::move(held));
            // Checked without an event loop turn, since the call itself has already opened the
            // dialog.
            QVERIFY(dialog->isVisible());
            if (how == "accept")
                dialog->accept();
            else if (how == "escape")
                QTest::keyClick(dialog, Qt::Key_Escape);
            else if (how == "host")
                delete host;
            else
                delete screen;
            // The resume may need a turn of the event loop, so this polls rather than checks once.
            QTRY_VERIFY(waiting.isReady());
            QCOMPARE(awaitTask(std::move(waiting)), result);
        }
        // The waiting frame is gone with what it held, and so is the dialog.
        QVERIFY(frameHolds.expired());
        QTRY_VERIFY(!watch);
        // In the "host" row the host was deleted above; in the others it is still the test's to
        // delete, and it takes the screen with it if that is left.
        if (how != "host")
            delete host;
    }

    void dialogsAreLayersBeneathTheTitleBar_data()
    {
        // The column holds a factory, not a dialog, because data rows are built before the test
        // body makes its rig. Each row's dialog is thus made on a window of its own.
        QTest::addColumn<DialogFactory>("make");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("tapOutsideCloses");
        // The one row where a click outside the card must leave the dialog open.
        QTest::newRow("play world type") << DialogFactory([](WindowRig &rig) -> LauncherLayer * {
            return new WorldTypeDialog(rig.session().strings(), {"default", "flat"}, rig.screen);
        }) << false << false;
        QTest::newRow("game version") << DialogFactory([](WindowRig &rig) -> LauncherLayer * {
            return new GameVersionDialog(rig.session().strings(), {}, {}, rig.screen);
        }) << false << true;
        QTest::newRow("moderation world type") << DialogFactory([](WindowRig &rig) -> LauncherLayer * {
            return new ModerationWorldTypeDialog(rig.session().strings(), {"default", "void"}, rig.screen);
        }) << false << true;
        QTest::newRow("friend profile") << DialogFactory([](WindowRig &rig) -> LauncherLayer * {
            return new FriendProfileDialog(rig.session(), pal("31", "mira"), nullptr, {}, rig.screen);
        }) << false << true;
        QTest::newRow("friend invitation") << DialogFactory([](WindowRig &rig) -> LauncherLayer * {
            return new FriendInviteDialog(rig.session().strings(), "https://velmoro.test/friends?invite=Q7",
                                          rig.screen);
        }) << false << true;
        QTest::newRow("friend request") << DialogFactory([](WindowRig &rig) -> LauncherLayer * {
            return new FriendRequestDialog(rig.session().strings(), pal("31", "mira"), nullptr, rig.screen);
        }) << false << true;
        // This row and the next sign in, since messenger() is dereferenced in their factories.
        QTest::newRow("new dialog") << DialogFactory([](WindowRig &rig) -> LauncherLayer * {
            return new MessengerNewDialog(rig.session(), *rig.session().messenger(), {pal("21", "anna")}, nullptr,
                                          rig.screen);
        }) << true << true;
        // Uses the dialog loaded by the rig's refresh(5). The friend offered, "22", is not among
        // that group's members, "7" and "21".
        QTest::newRow("group dialog") << DialogFactory([](WindowRig &rig) -> LauncherLayer * {
            MessengerController &messenger = *rig.session().messenger();
            return new MessengerGroupDialog(rig.session(), messenger, messenger.activeDialog(), {pal("22", "boris")},
                                            nullptr, rig.screen);
        }) << true << true;
        QTest::newRow("language sheet") << DialogFactory([](WindowRig &rig) -> LauncherLayer * {
            return new AppLanguageSheet(rig.session().strings(), "en", rig.screen);
        }) << false << true;
        // The picture travels as bytes beside a made-up path, so the dialog has an image of 320 by
        // 200 to work on.
        QTest::newRow("image crop") << DialogFactory([](WindowRig &rig) -> LauncherLayer * {
            const AppStrings texts = rig.session().strings();
            return new ProfileImageCropDialog(rig.session(), ProfileImageTarget::avatar,
                                              CropTargetConfig::forTarget(texts, ProfileImageTarget::avatar),
                                              {"/nowhere/sky.png", "sky.png"}, pngOf({320, 200}), rig.screen);
        }) << false << true;
        QTest::newRow("screenshot viewer") << DialogFactory([](WindowRig &rig) -> LauncherLayer * {
            const QList<GameScreenshot> shots{GameScreenshot({.path = "/nowhere/a.png"}),
                                              GameScreenshot({.path = "/nowhere/b.png"})};
            return new ScreenshotViewer(rig.session().strings(), shots, 0, {}, rig.screen);
        }) << false << true;
    }
    // One set of checks for all the dialogs: focus and ring on opening, Tab kept inside, place in
    // the window, then a click beside the card.
    void dialogsAreLayersBeneathTheTitleBar()
    {
        QFETCH(DialogFactory, make);
        QFETCH(bool, signedIn);
        QFETCH(bool, tapOutsideCloses);
        WindowRig rig(signedIn);
        LauncherLayer *dialog = make(rig);
        QPointer<LauncherLayer> watch(dialog);
        // Opened after a click: the focus goes in, but the ring waits for a key.
        QTest::mouseClick(rig.screen, Qt::LeftButton);
        dialog->present();
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(!theme::focusRingTarget());
        // Twelve presses, so that the walk can go round a small dialog more than once and a leak
        // at either end would show.
        QVERIFY(tabStaysIn(dialog, 12));
        // A lone control takes no new focus on Tab; the ring comes on the next turn.
        QTRY_VERIFY(theme::focusRingShown(QApplication::focusWidget()));
        QVERIFY(!dialog->isWindow());
        QCOMPARE(dialog->window(), &rig.frame);
        // The factories pass the screen, yet the layer must attach itself to the root page and
        // cover it whole. Its geometry is in the parent's coordinates, so it has to equal the
        // root's own rect.
        QCOMPARE(dialog->parentWidget(), rig.root);
        QCOMPARE(dialog->geometry(), rig.root->rect());
        QVERIFY(dialog->mapTo(&rig.frame, QPoint(0, 0)).y() >= WindowsTitleBar::barHeight);
        // The layer's corner is mapped to the frame first, because its own geometry is relative to
        // the root page and would start at 0,0 even below the title bar.
        QVERIFY(!rig.frame.titleBar()->geometry().intersects(
            QRect(dialog->mapTo(&rig.frame, QPoint(0, 0)), dialog->size())));
        // The card sits inside the layer with room around it.
        const QRect card = dialog->card()->geometry();
        QVERIFY(card.width() > 0 && card.height() > 0);
        QVERIFY(dialog->rect().contains(card));
        // Sent to the layer itself, near its top-left corner, and not to the card.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        if (tapOutsideCloses) {
            QTRY_VERIFY(!watch);
        } else {
            // Polling would pass at once here, since the dialog is still open at this moment. The
            // fixed wait gives a delayed close time to happen before the check.
            QTest::qWait(50);
            QVERIFY(watch && watch->isVisible());
        }
    }
};

// Widgets need a QApplication, which this main creates. The class sits in a .cpp file, so the moc
// output has to be included after it.
QTEST_MAIN(LauncherLayerTest)
#include "test_launcher_layer.moc"

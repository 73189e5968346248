// Network pictures in the messenger: the dialog rows, the chat header, the
// invite cards, the new-dialog friend rows and chips and the conference
// dialog. A picture served by the fake backend covers the letter; a refused or
// failing address leaves the letter on its grey ground. Pixels are sampled
// from what the widgets paint.
#include "await_task.h"
#include "png_bytes.h"
#include "session_fixture.h"

#include "core/state/messenger/messenger_controller.h"
#include "ui/screens/messenger/messenger_avatar.h"
#include "ui/screens/messenger/messenger_chat_panel.h"
#include "ui/screens/messenger/messenger_dialog_list.h"
#include "ui/screens/messenger/messenger_group_dialog.h"
#include "ui/screens/messenger/messenger_message_list.h"
#include "ui/screens/messenger/messenger_new_dialog.h"
#include "ui/screens/messenger/messenger_page.h"
#include "ui/widgets/network_image_cache.h"

#include <QBuffer>
#include <QListView>
#include <QTest>

#include <memory>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

using Json = nlohmann::ordered_json;

const QColor kServed(0xD0, 0x20, 0x30); // the colour of every served picture
const QColor kGround(0xE4, 0xE6, 0xEA); // the avatar's ground under its letter

// The qualified call is needed: inside this namespace an unqualified solidPng finds this
// one-parameter function first and the lookup stops here.
QByteArray solidPng(QSize size)
{
    return velmoro::testing::solidPng(size, kServed);
}

// The pixel of `widget` at `point`, as painted now.
QColor paintedAt(QWidget *widget, QPoint point)
{
    // grab() renders the widget at once, so the sample does not depend on a pending paint event.
    // The point is in the widget's own coordinates and is read as an image pixel, so the two agree
    // at a device pixel ratio of 1.
    return widget->grab().toImage().pixelColor(point);
}

// A tolerance of 6 per channel absorbs small rendering differences but still tells the two sampled
// colours apart: their greens are 0x20 (32) and 0xE6 (230). Alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

// A signed-in session whose messenger lists `dialogs`; the pictures live on the fake backend.
struct PicturesScreen {
    // The order of the members matters: they are destroyed in reverse, so the page goes before the
    // image cache and the session it points to.
    SessionFixture f;
    NetworkImageCache images;
    // The route set in signIn() reads these two arrays at each request, so a test may change them
    // later and the next request sees the new content. Both must stay JSON arrays.
    Json dialogs = Json::array();
    Json messages = Json::array();
    std::unique_ptr<MessengerPage> page;

    // Only served.png gets a route here; missing.png has none, which makes its address the failing
    // case.
    PicturesScreen() { f.backend.route("GET", "/pictures/served.png", FakeReply::bytes(solidPng({120, 80}))); }
    QString served() const { return f.backend.baseUrl().toString() + QStringLiteral("/pictures/served.png"); }
    QString missing() const { return f.backend.baseUrl().toString() + QStringLiteral("/pictures/missing.png"); }

    SessionController &signIn()
    {
        // One address answers both for the list and for an opened dialog. A request whose dialogId
        // is absent or 0 gets the dialogs with an empty message array; another id gets `messages`
        // too. The handler holds `this`, so the struct must stay where it was made.
        f.backend.route("POST", "/messenger", [this](const FakeRequest &request) {
            const bool open = request.json().value("dialogId", Json(0)) != Json(0);
            return FakeReply::json(
                {{"dialogs", dialogs}, {"messages", open ? messages : Json::array()}, {"messagesHasMore", false}});
        });
        f.backend.route("POST", "/dialog/read", FakeReply::json(Json::object()));
        // QVERIFY2 returns from the enclosing function without a value, which a function returning
        // a reference cannot do, hence the lambda. A failed check is recorded and leaves only the
        // lambda.
        [&] {
            QVERIFY2(f.signIn({.login = "me", .accessToken = "t-1"}, "secret1"),
                     qPrintable(f.session->errorMessage().value_or("")));
        }();
        return *f.session;
    }

    // Fill `dialogs` and `messages` before calling this, so that the first answers already carry
    // them. The page is made after the sign-in because it takes the signed-in session.
    void show()
    {
        SessionController &session = signIn();
        page = std::make_unique<MessengerPage>(session, true, &images);
        page->resize(1200, 800);
        page->show();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(page.get())); }();
    }
    MessengerController &messenger() { return *f.session->messenger(); }
};

// Where a letter-only avatar shows its ground: off the letter, inside the circle.
QPoint groundPoint(QPoint centre, int size)
{
    // For a size of 40 the offset is (-10, 10), about 14 px from the centre and so well inside the
    // radius of 20, down and to the left of the letter.
    return centre + QPoint(-size / 4, size / 4);
}

} // namespace

// Each run builds its own PicturesScreen, so cached pictures and request counts do not carry over
// from one data row to the next.
class MessengerPicturesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("LC_ALL", "en_US.UTF-8"); }

    void dialogRowAndChatHeaderShowThePictureOrTheLetter_data()
    {
        QTest::addColumn<QString>("address"); // "served" and "missing" are on the fake backend
        QTest::addColumn<bool>("pictured");
        QTest::newRow("served") << "served" << true;
        QTest::newRow("fails with 404") << "missing" << false;
        QTest::newRow("plain http elsewhere is refused") << "http://example.com/a.png" << false;
    }
    void dialogRowAndChatHeaderShowThePictureOrTheLetter()
    {
        QFETCH(QString, address);
        QFETCH(bool, pictured);
        PicturesScreen s;
        // The backend's address is known only once the fixture exists, so the table holds the
        // words "served" and "missing" and they become addresses here.
        const QString url = address == "served" ? s.served() : address == "missing" ? s.missing() : address;
        s.dialogs = Json::array({{{"id", 3}, {"title", "Zed"}, {"unread", 0}, {"avatar", url.toStdString()}}});
        s.show();
        MessengerDialogsPanel *panel = s.page->dialogsPanel();
        // The list arrives asynchronously, so the row is waited for before its index is taken.
        QTRY_COMPARE(panel->model()->rowCount(), 1);
        const QModelIndex row = panel->model()->index(0);
        // The address reaches the row unchanged in all three cases, also the refused one: the
        // model does not filter it, so the refusal has to show in the picture.
        QCOMPARE(row.data(MessengerDialogListModel::AvatarUrlRole).toString(), url);

        // The row's avatar: 14 px from the row's left edge, centred in its height.
        QListView *list = panel->list();
        const QRect rowRect = list->visualRect(row);
        const int size = MessengerDialogDelegate::kAvatarSize;
        // QRect::center() rounds down because its bottom edge is inclusive: a row from y 0 with
        // height 64 has its centre at 31, and adding 1 gives the middle, 32.
        const QPoint rowCentre(rowRect.left() + 14 + size / 2, rowRect.center().y() + 1);
        // Counting starts after the row has arrived, so the first filling of the list is not
        // counted.
        int rowChanges = 0;
        connect(panel->model(), &QAbstractItemModel::modelReset, this, [&] { ++rowChanges; });
        connect(panel->model(), &QAbstractItemModel::layoutChanged, this, [&] { ++rowChanges; });
        if (pictured) {
            // Only the landing picture can repaint the row: the rows stay as they are.
            QTRY_VERIFY(near(paintedAt(list->viewport(), rowCentre), kServed));
            QCOMPARE(rowChanges, 0);
            QCOMPARE(list->visualRect(row), rowRect);
        } else {
            // Let a failing load finish; the letter then stays on its ground.
            QTest::qWait(200);
            // A null image is expected both for the 404 and for the address that is refused.
            QVERIFY(s.images.image(url, 44).isNull());
            QVERIFY(near(paintedAt(list->viewport(), groundPoint(rowCentre, size)), kGround));
            // The centre may lie on the letter, so only the absence of the served colour is
            // checked there; the ground is checked beside the letter.
            QVERIFY(!near(paintedAt(list->viewport(), rowCentre), kServed));
        }

        panel->activateRow(0);
        QTRY_COMPARE(s.messenger().activeDialogId(), qint64(3));
        MessengerAvatarView *header = s.page->chatPanel()->headerAvatar();
        QTRY_VERIFY(header->isVisible());
        QCOMPARE(header->name(), QStringLiteral("Zed"));
        // Taken after the header is visible, when its size comes from the layout.
        const QPoint headerCentre(header->width() / 2, header->height() / 2);
        if (pictured) {
            QTRY_VERIFY(near(paintedAt(header, headerCentre), kServed));
            QVERIFY(!header->picture().isNull());
            // One download serves the row and the header.
            QCOMPARE(s.f.backend.requestsTo("/pictures/served.png").size(), 1);
        } else {
            QVERIFY(header->picture().isNull());
            QVERIFY(near(paintedAt(header, groundPoint(headerCentre, header->width())), kGround));
        }
    }

    void inviteCardShowsTheGameIcon()
    {
        PicturesScreen s;
        s.dialogs = Json::array({{{"id", 4}, {"title", "Dana"}, {"unread", 0}}});
        // Sent a minute ago and expiring ten minutes from now, so the invite is still open while
        // the test runs.
        Json invite{{"id", "m1"}, {"dialogId", 4}, {"mills", QDateTime::currentMSecsSinceEpoch() - 60000},
                    {"text", ""}, {"userId", "8"}, {"messageType", "game_invite"}};
        invite["payload"] = {{"inviteId", "i-1"},
                             {"gameId", "g1"},
                             {"gameTitle", "Sky Isles"},
                             {"gameIconUrl", s.served().toStdString()},
                             {"expiresAt", QDateTime::currentMSecsSinceEpoch() + 600000}};
        // The card reaches the chat only after the row is activated, since the route adds messages
        // only to requests that name a dialog.
        s.messages = Json::array({invite});
        s.show();
        QTRY_COMPARE(s.page->dialogsPanel()->model()->rowCount(), 1);
        s.page->dialogsPanel()->activateRow(0);
        MessengerChatPanel *chat = s.page->chatPanel();
        QTRY_COMPARE(chat->model()->rowCount(), 1);
        QListView *list = chat->list();
        auto *delegate = qobject_cast<MessengerMessageDelegate *>(list->itemDelegate());
        const QModelIndex row = chat->model()->index(0);
        // The view gives an empty rectangle until it has laid the row out, and gameIconRect()
        // derives the icon's place from that rectangle.
        QTRY_VERIFY(!list->visualRect(row).isEmpty());
        const QRect icon = delegate->gameIconRect(row, list->visualRect(row));
        QVERIFY(!icon.isEmpty());
        QTRY_VERIFY(near(paintedAt(list->viewport(), icon.center()), kServed));
    }

    void friendPickerChipsAndConferenceMembersShowPictures()
    {
        PicturesScreen s;
        // No messenger page is made here: the dialogs need only the session, its messenger and the
        // image cache, and a plain widget hosts them.
        SessionController &session = s.signIn();
        // Without a picture the avatar field stays unset, which is a different case from an
        // address that fails to load.
        const auto pal = [](const char *id, const char *login, std::optional<QString> picture) {
            LauncherFriend::Fields fields;
            fields.userId = id;
            fields.login = login;
            if (picture)
                fields.avatar = LauncherUserImage(std::nullopt, picture);
            return LauncherFriend(fields);
        };
        const QList<LauncherFriend> friends{pal("21", "anna", s.served()), pal("22", "boris", s.missing()),
                                            pal("23", "clara", std::nullopt)};
        // The search starts at `root` because the same object name occurs both in the friend rows
        // and inside a chip. A child that does not exist yet gives false, so QTRY_VERIFY can go on
        // polling.
        const auto pictured = [](QWidget *root, const QString &name) {
            auto *avatar = root->findChild<MessengerAvatarView *>(name);
            return avatar && near(paintedAt(avatar, avatar->rect().center()), kServed);
        };
        // Two conditions are needed: no picture is held, and the grey ground is what gets painted.
        const auto letterOnly = [](QWidget *root, const QString &name) {
            auto *avatar = root->findChild<MessengerAvatarView *>(name);
            return avatar && avatar->picture().isNull()
                   && near(paintedAt(avatar, groundPoint(avatar->rect().center(), avatar->width())), kGround);
        };

        QWidget host;
        host.resize(900, 700);
        host.show();
        // The host is the dialog's parent and owns it. It is declared after `s`, so the dialogs
        // are gone before the session and the cache they use.
        auto &picker = *new MessengerNewDialog(session, s.messenger(), friends, &s.images, &host);
        picker.setMode(MessengerNewDialog::ConferenceMode);
        picker.toggleSelected("21");
        picker.present();
        QTRY_VERIFY(pictured(&picker, "messenger_friend_avatar_21"));
        // Wait until the load has failed before checking the letter; otherwise the check would
        // also pass while the picture is still on its way.
        QTRY_VERIFY(s.images.failed(s.missing()));
        QVERIFY(letterOnly(&picker, "messenger_friend_avatar_22"));
        QVERIFY(letterOnly(&picker, "messenger_friend_avatar_23"));
        // The chip of the picked friend shows the same picture.
        auto *chips = picker.findChild<QWidget *>("messenger_new_dialog_chip_21");
        QVERIFY(chips);
        QTRY_VERIFY(pictured(chips, "messenger_friend_avatar_21"));
        picker.close();

        // The route reads `dialogs` at each request, so the refresh below gets this group although
        // the sign-in was answered with an empty list.
        s.dialogs = Json::array(
            {{{"id", 5},
              {"title", "Raid"},
              {"isGroup", true},
              {"canManage", true},
              {"avatar", s.served().toStdString()},
              {"members",
               Json::array({{{"userId", "7"}, {"login", "me"}, {"isOwner", true}},
                            {{"userId", "21"}, {"login", "anna"}, {"avatar", s.served().toStdString()}}})}}});
        // Refreshing with an id also makes that dialog the active one, which the group dialog
        // below takes from activeDialog().
        awaitTask(s.messenger().refresh(5));
        QCOMPARE(s.messenger().activeDialogId(), qint64(5));
        auto &group =
            *new MessengerGroupDialog(session, s.messenger(), s.messenger().activeDialog(), friends, &s.images, &host);
        group.present();
        QTRY_VERIFY(pictured(&group, "messenger_group_avatar"));
        QTRY_VERIFY(pictured(&group, "messenger_group_member_avatar_21"));
        // The member with id 7 comes without an avatar field, so the letter is the expected final
        // state.
        QVERIFY(letterOnly(&group, "messenger_group_member_avatar_7"));
        // The candidates to add: boris's address fails, clara has none.
        QVERIFY(letterOnly(&group, "messenger_friend_avatar_22"));
        QVERIFY(letterOnly(&group, "messenger_friend_avatar_23"));
    }
};

QTEST_MAIN(MessengerPicturesTest)
#include "test_messenger_pictures.moc"

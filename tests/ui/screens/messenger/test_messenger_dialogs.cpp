// The messenger's modal dialogs: the new-dialog dialog in both modes, the
// conference dialog's member rules and live updates, and the edit dialog's
// counter.
#include "await_task.h"
#include "fake_backend.h"
#include "keyboard_walk.h"
#include "session_fixture.h"

#include "core/state/messenger/messenger_controller.h"
#include "ui/screens/messenger/messenger_edit_dialog.h"
#include "ui/screens/messenger/messenger_group_dialog.h"
#include "ui/screens/messenger/messenger_new_dialog.h"
#include "ui/theme/focus_ring.h"
#include "ui/widgets/image_file_picker.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QToolButton>

#include <vector>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

using Json = nlohmann::ordered_json;

// Fills in only the id and the login, so a friend made here has no real name. The test that needs
// one builds its own list.
LauncherFriend pal(const QString &id, const QString &login)
{
    LauncherFriend::Fields fields;
    fields.userId = id;
    fields.login = login;
    return LauncherFriend(fields);
}

// The order of this list matters. Chips and the create request are expected to follow it whatever
// the order of picking, and the queries "bor" and "bo" are expected to match boris alone.
const QList<LauncherFriend> kFriends{pal("21", "anna"), pal("22", "boris"), pal("23", "clara")};

// No "isAdmin" key is written here. A test that needs an admin sets it on the finished JSON.
Json member(const std::string &id, const std::string &login, bool owner = false)
{
    // The JSON library turns a braced list of pairs, each starting with a string, into an object,
    // so this yields one object and not an array of arrays.
    return {{"userId", id}, {"login", login}, {"isOwner", owner}};
}

// Title, type and description are fixed, so replies built from this differ only in id, members and
// the right to manage. An update reply has to carry the full member list, not just the change.
Json groupJson(qint64 id, Json members, bool canManage = true)
{
    return {{"id", id},           {"title", "Raid"},        {"type", "group"},        {"isGroup", true},
            {"members", members}, {"canManage", canManage}, {"description", "Friday"}};
}

// A signed-in session (user "7") whose messenger lists `dialogs`.
struct DialogsScreen {
    SessionFixture f;
    // Read each time the messenger route answers, not when the route is set up. A test can
    // therefore fill it after signIn() and have refresh() pick up the new list.
    Json dialogs = Json::array();

    // Registers the routes before signing in, so that requests made during sign-in already find
    // them. The messenger route captures `this`, so the struct has to stay where it is while the
    // backend can still be called.
    SessionController &signIn()
    {
        f.backend.route("POST", "/messenger", [this](const FakeRequest &) {
            return FakeReply::json({{"dialogs", dialogs}, {"messages", Json::array()}, {"messagesHasMore", false}});
        });
        f.backend.route("POST", "/dialog/read", FakeReply::json(Json::object()));
        // QVERIFY2 expands to a bare return on failure, which does not compile in a function that
        // returns a reference. The void lambda gives it something to return from.
        [&] {
            QVERIFY2(f.signIn({.login = "me", .accessToken = "t-1"}, "secret1"),
                     qPrintable(f.session->errorMessage().value_or("")));
        }();
        return *f.session;
    }
    MessengerController &messenger() { return *f.session->messenger(); }
};

// Returns the ids of the rows the filter leaves shown, in child order. It asks isHidden() and not
// isVisible() because several tests never show the host window: a child of an unshown window is
// not visible, yet counts as hidden only if it was hidden itself.
QStringList shownTileIds(QWidget &dialog)
{
    QStringList ids;
    const auto rows = dialog.findChildren<QWidget *>(QRegularExpression("^messenger_friend_tile_"));
    for (QWidget *row : rows)
        if (!row->isHidden())
            ids.append(row->objectName().mid(QStringLiteral("messenger_friend_tile_").size()));
    return ids;
}

// Returns the ids of the shown chips from first to last in the layout. Only direct children of the
// scroll area's content are taken, so widgets nested inside a chip cannot match.
QStringList chipIds(QWidget &dialog)
{
    QStringList ids;
    auto *area = dialog.findChild<QScrollArea *>("messenger_new_dialog_chips");
    const auto chips = area->widget()->findChildren<QWidget *>(QRegularExpression("^messenger_new_dialog_chip_"),
                                                               Qt::FindDirectChildrenOnly);
    // Layout order, not creation order.
    QMap<int, QString> byX;
    // The layout index is the key and QMap iterates by ascending key, which gives the order on
    // screen. The 26 is the length of "messenger_new_dialog_chip_", so
    // "messenger_new_dialog_chip_21" leaves "21".
    for (QWidget *chip : chips)
        if (!chip->isHidden())
            byX.insert(area->widget()->layout()->indexOf(chip), chip->objectName().mid(26));
    return byX.values();
}

// Replaces the system file dialog. An unset answer plays a user who picks no file, a set one plays
// a chosen path, and the counter shows that the dialog really asked.
struct PickerStub : ProfileImageFilePicker {
    std::optional<QString> answer;
    int calls = 0;
    QCoro::Task<std::optional<QString>> pickImageFile(QWidget *, QString) override
    {
        ++calls;
        co_return answer;
    }
};

} // namespace

// Each test builds its own session and backend, so no state passes from one to the next. Where
// dialogs are children of a host widget, the host is declared after the session and so is
// destroyed first, taking its dialogs along while the session still exists. Keep that order in new
// tests.
class MessengerDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the first test. The tests compare English texts such as
    // "Selected: 2", so the locale of the machine must not decide them.
    void initTestCase() { qputenv("LC_ALL", "en_US.UTF-8"); }

    void modeSwitchClearsTheSearchButKeepsThePick()
    {
        DialogsScreen s;
        SessionController &session = s.signIn();
        QWidget host;
        auto &dialog = *new MessengerNewDialog(session, s.messenger(), kFriends, nullptr, &host);
        auto *search = dialog.findChild<QLineEdit *>("messenger_new_dialog_search");
        auto *create = dialog.findChild<QPushButton *>("messenger_new_dialog_create");
        QVERIFY(create->isHidden());
        // The check boxes already exist in direct mode and are merely hidden, so switching the
        // mode does not have to build new rows.
        for (QCheckBox *box : dialog.findChildren<QCheckBox *>())
            QVERIFY(box->isHidden());

        dialog.findChild<QPushButton *>("messenger_new_dialog_conference")->click();
        QCOMPARE(dialog.mode(), int(MessengerNewDialog::ConferenceMode));
        QVERIFY(!create->isHidden());
        // A conference needs at least one pick, so the button appears with the mode but stays
        // disabled until a friend is selected.
        QVERIFY(!create->isEnabled());
        // Picked against the list order on purpose: selectedIds() must keep the order of picking,
        // "23" then "21", while the chips show "21" then "23".
        dialog.toggleSelected("23");
        dialog.toggleSelected("21");
        QVERIFY(create->isEnabled());
        QCOMPARE(dialog.findChild<QLabel *>("messenger_new_dialog_selected_count")->text(), QString("Selected: 2"));
        // Chips follow the friends list, not the order of picking.
        QCOMPARE(chipIds(dialog), QStringList({"21", "23"}));
        QVERIFY(dialog.findChild<QCheckBox *>("messenger_new_dialog_check_23")->isChecked());

        // Only boris contains "bor". The filter hides the other two rows, so the three rows
        // counted after the switch prove that the search was really cleared.
        search->setText("bor");
        QCOMPARE(shownTileIds(dialog), QStringList({"22"}));
        dialog.findChild<QPushButton *>("messenger_new_dialog_direct")->click();
        QCOMPARE(search->text(), QString());
        QCOMPARE(shownTileIds(dialog).size(), 3);
        dialog.findChild<QPushButton *>("messenger_new_dialog_conference")->click();
        // The picks have to survive a round trip through direct mode, including their order.
        QCOMPARE(dialog.selectedIds(), QStringList({"23", "21"}));
        QVERIFY(dialog.findChild<QCheckBox *>("messenger_new_dialog_check_21")->isChecked());

        // A chip's delete button drops the pick.
        dialog.findChild<QToolButton *>("messenger_new_dialog_unpick_21")->click();
        QTRY_COMPARE(dialog.selectedIds(), QStringList({"23"}));
    }

    // A click repaints at once only when the row under the pointer stays the same widget.
    void rowsStayInPlaceAndShowAClickAtOnce()
    {
        DialogsScreen s;
        SessionController &session = s.signIn();
        QWidget host;
        host.resize(900, 700);
        host.show();
        auto &dialog = *new MessengerNewDialog(session, s.messenger(), kFriends, nullptr, &host);
        dialog.present();
        // A QPointer becomes null when its widget is destroyed. The later checks on these pointers
        // therefore fail if the dialog rebuilds its rows or mode buttons instead of updating them.
        QPointer<QPushButton> conference = dialog.findChild<QPushButton *>("messenger_new_dialog_conference");
        QPointer<QWidget> tile = dialog.findChild<QWidget *>("messenger_friend_tile_22");
        QTest::mouseClick(conference, Qt::LeftButton);
        // One pass of the event loop, without retrying, because the new state has to be there
        // right after the click. A QTRY check here would also accept a late update.
        QCoreApplication::processEvents();
        QVERIFY(conference && conference->isChecked());
        QPointer<QCheckBox> box = dialog.findChild<QCheckBox *>("messenger_new_dialog_check_22");
        QVERIFY(tile && box && box->isVisible());

        QTest::mouseClick(box, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(tile && box);
        QCOMPARE(dialog.selectedIds(), QStringList({"22"}));
        QVERIFY(box->isChecked());
        // The row carries its own "picked" property beside the check box, and both have to change
        // together.
        QVERIFY(tile->property("picked").toBool());
        // A tap on the row itself unpicks it, still in place.
        QTest::mouseClick(tile, Qt::LeftButton, {}, QPoint(tile->width() / 2, tile->height() / 2));
        QCoreApplication::processEvents();
        QVERIFY(tile && box);
        QVERIFY(dialog.selectedIds().isEmpty());
        QVERIFY(!box->isChecked());
        QVERIFY(!tile->property("picked").toBool());
        QTest::mouseClick(dialog.findChild<QPushButton *>("messenger_new_dialog_direct"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(tile && box && conference);
        QVERIFY(!conference->isChecked());
        // Hidden but still alive, as the pointer check above shows: leaving conference mode must
        // not delete the box.
        QVERIFY(box->isHidden());
    }

    // New dialog, direct: Tab reaches each friend's row with the ring, and
    // Enter or Space on one opens the chat with that friend.
    void directRowsWorkByKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void directRowsWorkByKeyboard()
    {
        QFETCH(int, key);
        theme::installFocusRing();
        DialogsScreen s;
        SessionController &session = s.signIn();
        QWidget host;
        host.resize(900, 700);
        host.show();
        host.activateWindow();
        // Keyboard focus works only in an active window, so the Tab walk must not start before
        // this.
        QVERIFY(QTest::qWaitForWindowActive(&host));
        auto *dialog = new MessengerNewDialog(session, s.messenger(), kFriends, nullptr, &host);
        // Connected before the dialog is shown, so no accepted signal can be missed.
        QSignalSpy accepted(dialog, &QDialog::accepted);
        dialog->present();
        // The walk passes "21" and ends on "22". The key press then lands on the second row, and a
        // dialog that opened the first friend's chat would fail the body check.
        for (const char *id : {"21", "22"}) {
            auto *tile = dialog->findChild<QWidget *>(QStringLiteral("messenger_friend_tile_") + id);
            QVERIFY2(tabTo(tile, &host), id);
            QTRY_VERIFY2(theme::focusRingShown(tile), id);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // Checked without waiting, since the dialog has to accept within the key press itself. The
        // request goes out asynchronously, so the next check polls for it.
        QCOMPARE(accepted.size(), 1);
        QTRY_COMPARE(s.f.backend.requestsTo("/message/getDialogId/byUserId2").size(), 1);
        QVERIFY(s.f.backend.requestsTo("/message/getDialogId/byUserId2").first().body.contains("22"));
    }

    void adminButtonStaysInPlaceAndShowsTheNewRight()
    {
        DialogsScreen s;
        SessionController &session = s.signIn();
        // Set after sign-in, then loaded by refresh(5), which also makes dialog 5 the active one
        // that the group dialog is built from.
        s.dialogs = Json::array(
            {groupJson(5, Json::array({member("7", "me", true), member("21", "anna"), member("22", "boris")}))});
        awaitTask(s.messenger().refresh(5));
        Json promoted =
            groupJson(5, Json::array({member("7", "me", true), member("21", "anna"), member("22", "boris")}));
        // Index 1 is anna, "21", since the owner comes first in the array. The route below answers
        // with this copy, so the new right reaches the dialog only through the reply.
        promoted["members"][1]["isAdmin"] = true;
        s.f.backend.route("POST", "/dialog/group/admins/update", FakeReply::json({{"dialog", promoted}}));
        QWidget host;
        host.resize(900, 700);
        host.show();
        auto &dialog =
            *new MessengerGroupDialog(session, s.messenger(), s.messenger().activeDialog(), kFriends, nullptr, &host);
        dialog.present();
        QPointer<QPushButton> admin = dialog.findChild<QPushButton *>("messenger_group_admin_21");
        QVERIFY(admin);
        QCOMPARE(admin->text(), QString("Make admin"));
        QTest::mouseClick(admin, Qt::LeftButton);
        // The null test comes first so that a destroyed button ends the wait instead of being
        // dereferenced. The check after it then fails, because the button must be the same widget
        // with a new text.
        QTRY_VERIFY(!admin || admin->text() == QString("Remove admin"));
        QVERIFY(admin);
    }

    void emptyTextsTellNoFriendsFromNoMatch()
    {
        DialogsScreen s;
        SessionController &session = s.signIn();
        QWidget host;
        auto &none = *new MessengerNewDialog(session, s.messenger(), {}, nullptr, &host);
        // Page 1 of the stack holds the empty text. An empty friends list and a search without a
        // match both lead there, and only the label tells them apart.
        QCOMPARE(none.findChild<QStackedWidget *>()->currentIndex(), 1);
        QCOMPARE(none.findChild<QLabel *>("messenger_new_dialog_empty")->text(), QString("No friends yet"));
        auto &some = *new MessengerNewDialog(session, s.messenger(), kFriends, nullptr, &host);
        some.findChild<QLineEdit *>("messenger_new_dialog_search")->setText("zzz");
        QCOMPARE(some.findChild<QStackedWidget *>()->currentIndex(), 1);
        QCOMPARE(some.findChild<QLabel *>("messenger_new_dialog_empty")->text(), QString("No friends found"));
    }

    void createSendsTheFriendsInListOrderAndTheDefaultTitle()
    {
        DialogsScreen s;
        SessionController &session = s.signIn();
        Json sent;
        s.f.backend.route("POST", "/dialog/group/create", [&](const FakeRequest &request) {
            // Kept for the checks at the end, since the request is sent only after the click and
            // the reply holds nothing about the picked friends.
            sent = request.json();
            return FakeReply::json({{"dialog", groupJson(9, Json::array({member("7", "me", true)}))}});
        });
        QWidget host;
        auto &dialog = *new MessengerNewDialog(session, s.messenger(), kFriends, nullptr, &host);
        dialog.setMode(MessengerNewDialog::ConferenceMode);
        // A name of blanks counts as no name, so the default title is used and also sent.
        dialog.findChild<QLineEdit *>("messenger_new_dialog_name")->setText("   ");
        QCOMPARE(dialog.conferenceTitle(), QString("Group chat"));
        // Picked as "22" then "21", so the order check below passes only if the request is sorted
        // by the friends list.
        dialog.toggleSelected("22");
        dialog.toggleSelected("21");
        dialog.findChild<QPushButton *>("messenger_new_dialog_create")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The id comes from the reply, so it becomes active only once the request has been
        // answered.
        QTRY_COMPARE(s.messenger().activeDialogId(), qint64(9));
        QCOMPARE(QString::fromStdString(sent.value("title", std::string())), QString("Group chat"));
        const std::string ids = sent.dump();
        // Compares positions in the dumped text, so the test does not depend on the key that holds
        // the ids. The quotes keep the match to whole strings.
        QVERIFY2(ids.find("\"21\"") < ids.find("\"22\""), ids.c_str());
    }

    // The rows state the rules: neither the owner nor the user gets buttons, a conference of two
    // offers no delete, and without the right to manage there are no buttons at all.
    void memberButtonsFollowTheRules_data()
    {
        QTest::addColumn<int>("members");
        QTest::addColumn<bool>("canManage");
        QTest::addColumn<QStringList>("adminButtons");
        QTest::addColumn<QStringList>("deleteButtons");
        QTest::newRow("two members: no delete") << 2 << true << QStringList{"31"} << QStringList{};
        QTest::newRow("three members") << 3 << true << QStringList{"31", "32"} << QStringList{"31", "32"};
        QTest::newRow("not manageable") << 3 << false << QStringList{} << QStringList{};
    }
    void memberButtonsFollowTheRules()
    {
        QFETCH(int, members);
        QFETCH(bool, canManage);
        QFETCH(QStringList, adminButtons);
        QFETCH(QStringList, deleteButtons);
        DialogsScreen s;
        SessionController &session = s.signIn();
        // The owner, the user and others.
        Json list = Json::array({member("30", "owner", true), member("7", "me"), member("31", "kim")});
        // The number selects a list and is not a count: 2 gives the user and "31" with no owner
        // entry, any other value gives "30", "7", "31" and "32".
        if (members == 2)
            list = Json::array({member("7", "me"), member("31", "kim")});
        else
            list.push_back(member("32", "lee"));
        s.dialogs = Json::array({groupJson(5, list, canManage)});
        awaitTask(s.messenger().refresh(5));
        QCOMPARE(s.messenger().activeDialogId(), qint64(5));
        QWidget host;
        auto &dialog =
            *new MessengerGroupDialog(session, s.messenger(), s.messenger().activeDialog(), kFriends, nullptr, &host);
        QStringList admins, deletes;
        for (auto *button : dialog.findChildren<QPushButton *>(QRegularExpression("^messenger_group_admin_")))
            admins.append(button->objectName().mid(22));
        for (auto *button : dialog.findChildren<QToolButton *>(QRegularExpression("^messenger_group_remove_")))
            deletes.append(button->objectName().mid(23));
        // findChildren() follows the widget tree, so both lists are sorted to make the comparison
        // independent of how the rows are laid out.
        admins.sort();
        deletes.sort();
        QCOMPARE(admins, adminButtons);
        QCOMPARE(deletes, deleteButtons);
        QCOMPARE(dialog.windowTitle(), canManage ? QString("Manage conference") : QString("Conference info"));
        // Without the right to manage, the text fields stay readable but disabled, while the
        // camera and save buttons disappear.
        QCOMPARE(dialog.findChild<QLineEdit *>("messenger_group_name")->isEnabled(), canManage);
        QCOMPARE(dialog.findChild<QPlainTextEdit *>("messenger_group_description")->isEnabled(), canManage);
        QCOMPARE(dialog.findChild<QToolButton *>("messenger_group_camera")->isHidden(), !canManage);
        QCOMPARE(dialog.findChild<QPushButton *>("messenger_group_save")->isHidden(), !canManage);
    }

    void addedFriendLeavesTheCandidatesAndPictureUploadsOnlyWhenPicked()
    {
        DialogsScreen s;
        SessionController &session = s.signIn();
        s.dialogs = Json::array({groupJson(5, Json::array({member("7", "me", true), member("21", "anna")}))});
        awaitTask(s.messenger().refresh(5));
        s.f.backend.route(
            "POST", "/dialog/group/members/add",
            FakeReply::json({{"dialog", groupJson(5, Json::array({member("7", "me", true), member("21", "anna"),
                                                                  member("22", "boris")}))}}));
        int uploads = 0;
        s.f.backend.route("POST", "/dialog/group/avatar/upload", [&](const FakeRequest &) {
            ++uploads;
            return FakeReply::json({{"dialog", groupJson(5, Json::array({member("7", "me", true), member("21", "anna"),
                                                                         member("22", "boris")}))}});
        });
        QWidget host;
        auto &dialog =
            *new MessengerGroupDialog(session, s.messenger(), s.messenger().activeDialog(), kFriends, nullptr, &host);
        // Friends who are already members are left out, so anna is missing from the start.
        QCOMPARE(shownTileIds(dialog), QStringList({"22", "23"}));
        auto *search = dialog.findChild<QLineEdit *>("messenger_group_search");
        search->setText("bo");
        QCOMPARE(shownTileIds(dialog), QStringList({"22"}));
        dialog.addCandidate(kFriends[1]);
        // The search is cleared at once, without waiting for the reply. Otherwise "bo" would still
        // hide clara in the next check.
        QCOMPARE(search->text(), QString());
        // Boris leaves the candidates once the reply lists him as a member. The same reply gives
        // the 3 in the member count.
        QTRY_COMPARE(shownTileIds(dialog), QStringList({"23"}));
        QCOMPARE(dialog.findChild<QLabel *>("messenger_group_member_count")->text(), QString("3/50"));

        PickerStub picker;
        setProfileImageFilePicker(&picker);
        // The stub has no answer yet, so the dialog asks for a file, gets none and must not
        // upload.
        awaitTask(dialog.pickAvatar());
        QCOMPARE(picker.calls, 1);
        QCOMPARE(uploads, 0);
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("\xFF\xD8\xFF");
        // Closing writes the bytes to disk, while the file itself stays until the QTemporaryFile
        // is destroyed, so the dialog can open it by name.
        file.close();
        picker.answer = file.fileName();
        awaitTask(dialog.pickAvatar());
        // The picker is installed globally but lives on this stack frame, so it has to be taken
        // out before the function returns.
        setProfileImageFilePicker(nullptr);
        QCOMPARE(uploads, 1);
    }

    // By keys, every text field of the three dialogs shows one focus mark, the
    // ring round it from outside, clear of its text and its search glass; Tab
    // leaves the multi-line fields for the next control.
    void textFieldsShowTheRingOutside()
    {
        theme::installFocusRing();
        DialogsScreen s;
        SessionController &session = s.signIn();
        s.dialogs = Json::array({groupJson(5, Json::array({member("7", "me", true), member("21", "anna")}))});
        awaitTask(s.messenger().refresh(5));
        QWidget host;
        host.resize(900, 700);
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        MessengerMessage::Fields fields;
        fields.id = "m1";
        fields.dialogId = 5;
        fields.text = "hello";
        // Functions and not finished dialogs, so each dialog is created only when its turn comes
        // and the Tab walk meets one dialog at a time. The strings name the fields to visit.
        const std::vector<std::pair<std::function<LauncherLayer *()>, QStringList>> dialogs = {
            {[&] {
                 auto *dialog = new MessengerNewDialog(session, s.messenger(), kFriends, nullptr, &host);
                 // The name field belongs to a conference, so direct mode would not do here.
                 dialog->setMode(MessengerNewDialog::ConferenceMode);
                 return dialog;
             },
             {"messenger_new_dialog_name", "messenger_new_dialog_search"}},
            {[&] {
                 return new MessengerGroupDialog(session, s.messenger(), s.messenger().activeDialog(), kFriends,
                                                 nullptr, &host);
             },
             {"messenger_group_name", "messenger_group_description", "messenger_group_search"}},
            {[&] { return new MessengerEditDialog(session, s.messenger(), MessengerMessage(fields), &host); },
             {"messenger_edit_field"}},
        };
        for (const auto &[make, keys] : dialogs) {
            LauncherLayer *dialog = make();
            dialog->present();
            for (const QString &key : keys) {
                auto *field = dialog->findChild<QWidget *>(key);
                QVERIFY2(field, qPrintable(key));
                // Taken before the walk reaches the field. The same edge is compared once the ring
                // is shown, so a focus mark drawn by the field itself would show up as a
                // difference.
                const QImage plain = leftEdge(field);
                QVERIFY2(tabTo(field, &host, 40), qPrintable(key));
                QTRY_VERIFY2(theme::focusRingShown(field), qPrintable(key));
                QVERIFY2(ringGoesRound(focusRingRect(field->window()), field), qPrintable(key));
                QTRY_VERIFY2(leftEdge(field) == plain, qPrintable(key));
                // A QPlainTextEdit inserts a tab character by default, so only these fields need
                // the check that Tab moves on.
                if (qobject_cast<QPlainTextEdit *>(field))
                    QVERIFY2(tabOnce(&host) != field, qPrintable(key));
            }
            dialog->dismiss();
            // Waits until the dialog is gone, so the next one does not share the window and the
            // Tab order with it.
            QTRY_VERIFY(!dialog->isVisible());
        }
    }

    void editCounterCountsCharactersAndRefusesWhatTheServiceWould()
    {
        DialogsScreen s;
        SessionController &session = s.signIn();
        MessengerMessage::Fields fields;
        fields.id = "m1";
        fields.dialogId = 5;
        fields.text = "> kim: hi\nhello";
        MessengerEditDialog dialog(session, s.messenger(), MessengerMessage(fields));
        QCOMPARE(dialog.field()->toPlainText(), QString("> kim: hi\nhello"));
        // Nine characters in the quoted line, one line break and five in "hello" make 15, so the
        // quote and the break count too.
        QCOMPARE(dialog.counter()->text(), QString("15/500"));

        const QString thumbs = QString::fromUtf8("\xF0\x9F\x91\x8D"); // two UTF-16 units, one character
        // 300 characters take 600 UTF-16 units. The counter shows 300 and the field keeps them
        // all, yet saving is refused; 250 characters, exactly 500 units, are accepted below.
        dialog.field()->setPlainText(thumbs.repeated(300));
        QCOMPARE(dialog.counter()->text(), QString("300/500"));
        QVERIFY(!dialog.saveButton()->isEnabled());
        dialog.field()->setPlainText(thumbs.repeated(250));
        QVERIFY(dialog.saveButton()->isEnabled());
        // The field stops at 500 characters.
        dialog.field()->setPlainText(QString("a").repeated(520));
        // size() counts UTF-16 units, which equals characters here because "a" takes one.
        QCOMPARE(dialog.field()->toPlainText().size(), 500);
        QCOMPARE(dialog.counter()->text(), QString("500/500"));
    }

    // Both friend pickers match the query against logins only, whatever the case.
    void pickersMatchLoginsOnly_data()
    {
        // "OR" finds boris despite the case, "Smith" is everyone's real name and must find nobody,
        // and a query of blanks filters nothing.
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("part of a login") << "OR" << QStringList{"22"};
        QTest::newRow("a real name only") << "Smith" << QStringList{};
        QTest::newRow("blanks") << "   " << QStringList{"22", "23"};
    }
    void pickersMatchLoginsOnly()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        DialogsScreen s;
        SessionController &session = s.signIn();
        QList<LauncherFriend> friends;
        // Copies the shared friends and gives each the same real name, so a picker that also
        // searched real names would show every row for "Smith".
        for (LauncherFriend person : kFriends) {
            LauncherFriend::Fields fields;
            fields.userId = person.userId();
            fields.login = person.login();
            fields.realName = QStringLiteral("Ann Smith");
            friends.append(LauncherFriend(fields));
        }
        // Dropping anna leaves both pickers with the same candidates, so one expected list serves
        // for both.
        friends.removeFirst(); // "21" is a member below
        QWidget host;
        auto &picker = *new MessengerNewDialog(session, s.messenger(), friends, nullptr, &host);
        picker.findChild<QLineEdit *>("messenger_new_dialog_search")->setText(query);
        QCOMPARE(shownTileIds(picker), shown);

        s.dialogs = Json::array({groupJson(5, Json::array({member("7", "me", true), member("21", "anna")}))});
        awaitTask(s.messenger().refresh(5));
        auto &group =
            *new MessengerGroupDialog(session, s.messenger(), s.messenger().activeDialog(), friends, nullptr, &host);
        group.findChild<QLineEdit *>("messenger_group_search")->setText(query);
        QTRY_COMPARE(shownTileIds(group), shown);
    }
};

// Creates the QApplication that widgets need and runs the slots. The include after it is required
// because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(MessengerDialogsTest)
#include "test_messenger_dialogs.moc"

// The profile editor and its controls: the checks before a save, the date
// lists, where the editor opens and how it lays out, and the save, password
// and e-mail flows over the fake backend (privacy only after a good profile save).
#include "await_task.h"
#include "keyboard_walk.h"
#include "scroll_watch.h"
#include "signed_in_rig.h"

#include "core/startup/root_zone.h"
#include "ui/screens/profile/profile_dialog_controls.h"
#include "ui/screens/profile/profile_editor_rules.h"
#include "ui/screens/profile/profile_editor_widgets.h"
#include "ui/screens/profile/profile_settings_editor.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;
namespace rules = velmoro::profile_editor_rules;

namespace {

// Tests the profile editor from its plain rules up to complete saves against a scripted backend.
// The first slots call the rules with fixed input, the next build single controls, and the rest
// open the editor alone, in its overlay or through showProfileSettingsDialog(). EditorRig scripts
// the replies, signs in and then empties the request log, so what a test finds there was caused by
// the editor. Routes for a save are set before Save is pressed. As replies arrive through the
// event loop, tests wait for a recorded request or an idle session before they read results.
const Json kOk{{"type", "success"}};

// Returns a changed copy of the reply. The delay keeps the session busy long enough for a test to
// look at the editor meanwhile.
FakeReply delayed(FakeReply reply, int ms)
{
    reply.delayBeforeHeadersMs = ms;
    return reply;
}

// A signed-in player whose stored profile has no date of birth.
struct EditorRig : SignedInRig {
    // The routes come before signIn(), so that the reads it causes find their replies. The default
    // binding has an address but no confirmed flag, which is why the editor then offers to confirm
    // the address; a test can pass another binding.
    explicit EditorRig(const Json &binding = {{"type", "success"}, {"email", "ann@velmoro.test"}})
    {
        f.backend.route("GET", "/profile", FakeReply::json({{"type", "success"}, {"login", "ann"}}));
        f.backend.route("GET", "/settings/info",
                        FakeReply::json({{"type", "success"}, {"login", "ann"}, {"realName", "Ann"}}));
        f.backend.route("GET", "/settings/privacy", FakeReply::json({{"type", "success"}}));
        f.backend.route("GET", "/email/bind/check", FakeReply::json(binding));
        signIn({.login = "ann", .accessToken = "tok"}, "secret1");
        // Drops the requests of the sign-in. Tests that look at the first request or at the order
        // of requests rely on an empty log here.
        f.backend.clearRequests();
    }
};

// Types through key events, so the field reports edits as it does for a player. A single-line
// field is emptied first; in a text area the keys add to what is there.
void typeInto(ProfileTextField *field, const QString &text)
{
    // The two branches are pointers to different classes, so one is cast to their common base to
    // give the expression a type.
    QWidget *input = field->lineEdit() ? static_cast<QWidget *>(field->lineEdit()) : field->textEdit();
    if (field->lineEdit())
        field->lineEdit()->clear();
    QTest::keyClicks(input, text);
}

// Chooses an entry by its stored value, not by its text, so the callers do not depend on the
// language of the list.
void choose(ProfileDropdown *dropdown, const QVariant &value)
{
    const int index = dropdown->comboBox()->findData(value);
    // A failed check in a helper ends this helper and marks the test as failed; the calling test
    // still runs on.
    QVERIFY2(index >= 0, qPrintable(value.toString()));
    dropdown->comboBox()->setCurrentIndex(index);
    // Qt sends activated() for a choice made by the user, not for setCurrentIndex(), so the signal
    // is sent by hand to make this count as the player's choice.
    emit dropdown->comboBox()->activated(index);
}

// Finds a descendant by type and object name. Callers use the result at once, so the warning is
// what names the widget when a lookup comes back empty.
template <typename T> T *child(QWidget *root, const char *key)
{
    auto *found = root->findChild<T *>(QString::fromLatin1(key));
    if (!found)
        qWarning("missing %s", key);
    return found;
}

// The editor over an active window 760 wide (one column), for walks by keys.
struct KeyboardEditor {
    // Held by reference: the rig has to be declared before the editor and outlive it.
    EditorRig &rig;
    QWidget window;
    // Empty until open() starts the dialog. Declared after the window, so it is destroyed before
    // the window is.
    std::optional<QCoro::Task<>> task;
    // Owned by the window's widget tree, and set by open().
    ProfileSettingsOverlay *overlay = nullptr;

    explicit KeyboardEditor(EditorRig &editorRig)
        : rig(editorRig)
    {
        window.resize(760, 800);
    }
    // Starts the dialog and waits until the overlay exists and fills the window. Returns false
    // when the window does not become active or the overlay does not get that far in time. The
    // window's size can be changed before this call.
    bool open()
    {
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        task.emplace(showProfileSettingsDialog(&window, *rig.session));
        return QTest::qWaitFor([this] {
            overlay = window.findChild<ProfileSettingsOverlay *>();
            // A new overlay may not have its final size yet; positions measured before that would
            // be wrong.
            return overlay && overlay->size() == window.size();
        });
    }
    // Closes the editor by its Cancel button and waits for the opener's task to end, so that
    // nothing is left waiting when the window and the rig go.
    bool cancel()
    {
        child<QPushButton>(overlay, "profile_dialog_cancel")->click();
        return QTest::qWaitFor([this] { return task->isReady(); });
    }
};

// Keeps the order in which the requests were recorded, which the tests use to tell what was sent
// first.
QList<QByteArray> pathsOf(const QList<FakeRequest> &requests)
{
    QList<QByteArray> paths;
    for (const FakeRequest &request : requests)
        paths << request.path;
    return paths;
}

} // namespace

// QTest calls the private slots, pairing each _data slot with the slot it feeds. Tests that need a
// session make their own EditorRig, so a changed route or a busy session does not carry over.
class ProfileEditorTest : public QObject {
    Q_OBJECT
private slots:
    // Rows come mostly in pairs on both sides of a limit. At most one field is wrong in a row and
    // the others hold valid or empty values, so an error cannot hide behind another.
    void validation_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QList<int>>("date"); // day, month, year
        QTest::addColumn<QString>("field");   // the one failing field, or ""
        QTest::addColumn<QString>("text");
        const AppStrings en("en");
        // Zero stands for a part that was not chosen; three zeros are an empty date, which is
        // valid.
        const QList<int> none{0, 0, 0};
        QTest::newRow("two letters") << "an"
                                     << ""
                                     << "" << none << "login" << en.profileLoginError();
        QTest::newRow("three letters") << "ann"
                                       << ""
                                       << "" << none << ""
                                       << "";
        // One past fifteen, the greatest length the login field itself lets in. Too long gives the
        // same message as too short.
        QTest::newRow("sixteen") << QString(16, 'a') << ""
                                 << "" << none << "login" << en.profileLoginError();
        // Four characters, so the length is fine and the message is the one on allowed characters.
        QTest::newRow("space inside") << "an n"
                                      << ""
                                      << "" << none << "login" << en.profileLoginAllowedError();
        QTest::newRow("hyphen") << "ann-v"
                                << ""
                                << "" << none << "login" << en.profileLoginAllowedError();
        // Three letters, enough for the length, but outside the accepted alphabet.
        QTest::newRow("cyrillic") << "аня"
                                  << ""
                                  << "" << none << "login" << en.profileLoginAllowedError();
        // The spaces around are cut off before the check; what remains, "ann_7", shows that a
        // digit and an underscore are accepted.
        QTest::newRow("spaces around") << "  ann_7  "
                                       << ""
                                       << "" << none << ""
                                       << "";
        // 33 characters as typed, 2 + 30 + 1, and exactly 30 once trimmed: the limit applies to
        // the trimmed name.
        QTest::newRow("name 30 after trim") << "ann"
                                            << "  " + QString(30, 'n') + " "
                                            << "" << none << ""
                                            << "";
        QTest::newRow("name 31") << "ann" << QString(31, 'n') << "" << none << "name" << en.profileRealNameError();
        QTest::newRow("status 150") << "ann"
                                    << "" << QString(150, 's') << none << ""
                                    << "";
        QTest::newRow("status 151") << "ann"
                                    << "" << QString(151, 's') << none << "status" << en.profileStatusError();
        // A date with some parts chosen and others not is incomplete, which has a message of its
        // own, apart from that of a date that does not exist.
        QTest::newRow("only a year") << "ann"
                                     << ""
                                     << "" << QList<int>{0, 0, 2000} << "birth" << en.profileBirthIncompleteError();
        QTest::newRow("day and month") << "ann"
                                       << ""
                                       << "" << QList<int>{3, 4, 0} << "birth" << en.profileBirthIncompleteError();
        QTest::newRow("31 April") << "ann"
                                  << ""
                                  << "" << QList<int>{31, 4, 2000} << "birth" << en.profileBirthInvalidError();
        // Together with the next row this pins the leap year: 29 February fails in 2023 and passes
        // in 2024.
        QTest::newRow("29 Feb common year")
            << "ann"
            << ""
            << "" << QList<int>{29, 2, 2023} << "birth" << en.profileBirthInvalidError();
        QTest::newRow("29 Feb leap year") << "ann"
                                          << ""
                                          << "" << QList<int>{29, 2, 2024} << ""
                                          << "";
        QTest::newRow("next year") << "ann"
                                   << ""
                                   << "" << QList<int>{1, 1, 2027} << "birth" << en.profileBirthInvalidError();
        // Later than the fixed day of 1 June 2026 that validation() passes in, yet accepted: the
        // limit is the year, not the day.
        QTest::newRow("31 Dec this year") << "ann"
                                          << ""
                                          << "" << QList<int>{31, 12, 2026} << ""
                                          << "";
    }
    void validation()
    {
        QFETCH(QString, login);
        QFETCH(QString, name);
        QFETCH(QString, status);
        QFETCH(QList<int>, date);
        QFETCH(QString, field);
        QFETCH(QString, text);
        // The current day is handed in, so the results do not depend on the clock of the machine.
        const rules::ProfileErrors errors = rules::validateProfile({login, name, status, date[0], date[1], date[2]},
                                                                   AppStrings("en"), QDate(2026, 6, 1));
        // Names the four errors by the words used in the data rows, so one loop can check them
        // together.
        const QHash<QString, std::optional<QString>> byField{
            {"login", errors.login}, {"name", errors.realName}, {"status", errors.status}, {"birth", errors.birthDate}};
        // The named field must carry the expected text and the other three must be empty. For a
        // valid row the name is "", which matches no key, so all four have to be empty.
        for (auto it = byField.cbegin(); it != byField.cend(); ++it)
            QCOMPARE(it.value(), it.key() == field ? std::optional<QString>(text) : std::nullopt);
        QCOMPARE(errors.passed(), field.isEmpty());
    }

    // The last argument of daysInMonth() and clampedDay() is the current year, which stands in
    // while no year is chosen.
    void dateLists()
    {
        QCOMPARE(rules::daysInMonth(4, 2000, 2026), 30);
        QCOMPARE(rules::daysInMonth(2, 2025, 2026), 28);
        QCOMPARE(rules::daysInMonth(2, 2024, 2026), 29);
        QCOMPARE(rules::daysInMonth(0, 0, 2026), 31); // no month: January
        // 2028 is a leap year, so 29 shows that the current year was used.
        QCOMPARE(rules::daysInMonth(2, 0, 2028), 29); // no year: the current one
        // April has 30 days, so 31 is pulled down to 30, while 12 in the next line stays as it is.
        QCOMPARE(rules::clampedDay(31, 4, 2000, 2026), 30);
        QCOMPARE(rules::clampedDay(12, 4, 2000, 2026), 12);
        const QList<int> years = rules::birthYears(2026);
        // A hundred years counted down from the current one: 2026 first, and 2026 - 99 = 1927
        // last.
        QCOMPARE(years.size(), 100);
        QCOMPARE(years.first(), 2026);
        QCOMPARE(years.last(), 1927);
        // The list starts at index 0 for January, whereas the month numbers elsewhere start at 1.
        QCOMPARE(rules::monthNames("uk").value(0), "Січень");
        QCOMPARE(rules::monthNames("es").value(11), "diciembre");
        QCOMPARE(rules::monthNames("cs").value(6), "červenec");
        // An unknown language code falls back to the English names.
        QCOMPARE(rules::monthNames("xx"), rules::monthNames("en"));
        QCOMPARE(rules::monthNames("en").size(), 12);
    }

    void passwordAndEmailRules()
    {
        const AppStrings en("en");
        // The new password is long enough here, so the message can only concern the empty old one.
        QCOMPARE(rules::passwordError("", "secret12", en), en.oldPassword());
        QCOMPARE(rules::passwordError(" ", "12345", en), en.validationPasswordShort(6));
        QCOMPARE(rules::passwordError(" ", "123456", en), std::nullopt); // one space is a password
        QCOMPARE(rules::emailToSend(" Ann@Mail.COM "), QString("ann@mail.com"));
        // A domain without a dot is not accepted, and an empty result means that there is nothing
        // to send.
        QCOMPARE(rules::emailToSend("ann@mail"), std::nullopt);
        // Trimming works at the ends; a space inside makes the address invalid.
        QCOMPARE(rules::emailToSend("an n@mail.com"), std::nullopt);

        // Builds a binding from its three flags, in the order confirmed, change used, change
        // pending.
        const auto binding = [](bool confirmed, bool used, bool pending) {
            return std::optional<LauncherEmailBinding>(LauncherEmailBinding({.email = "a@b.c",
                                                                             .isConfirmedEmail = confirmed,
                                                                             .emailChangeUsed = used,
                                                                             .pendingEmailChange = pending}));
        };
        QCOMPARE(rules::emailStateText(std::nullopt, en), en.emailNotConfirmed());
        // With several flags set, the order of precedence shows: a used change wins over a pending
        // one, and a pending one over confirmed.
        QCOMPARE(rules::emailStateText(binding(true, true, true), en), en.emailChangeUsed());
        QCOMPARE(rules::emailStateText(binding(true, false, true), en), en.emailChangePending());
        QCOMPARE(rules::emailStateText(binding(true, false, false), en), en.emailConfirmed());
        QCOMPARE(rules::emailStateText(binding(false, false, false), en), en.emailNotConfirmed());
        QCOMPARE(rules::emailButtonText(std::nullopt, en), en.confirmEmail());
        QCOMPARE(rules::emailButtonText(binding(true, false, false), en), en.changeEmail());
        // The used change blocks on its own, even though the address is not confirmed; without a
        // binding nothing is blocked.
        QVERIFY(rules::emailChangeBlocked(binding(false, true, false)));
        QVERIFY(!rules::emailChangeBlocked(std::nullopt));
    }

    // Both limits belong to the wider form: 700 already opens a dialog and 820 already has two
    // columns. An unknown width counts as wide enough for the dialog.
    void breakpoints()
    {
        QVERIFY(rules::opensAsDialog(700));
        QVERIFY(!rules::opensAsDialog(699));
        QVERIFY(rules::opensAsDialog(std::nullopt));
        QVERIFY(rules::usesTwoColumns(820));
        QVERIFY(!rules::usesTwoColumns(819));
    }

    // ---- controls -----------------------------------------------------------------------

    void primaryButtonBusyIgnoresPresses()
    {
        ProfilePrimaryButton button("Save");
        int pressed = 0;
        button.setOnPressed([&] { ++pressed; });
        button.setBusy(true);
        // Tried both from code and with the mouse, since a press could arrive either way; neither
        // may reach the callback.
        button.click();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(pressed, 0);
        QVERIFY(!button.isEnabled());
        button.setBusy(false);
        button.click();
        QCOMPARE(pressed, 1);
        // Without a callback the button has nothing to do and disables itself, even when it is not
        // busy.
        button.setOnPressed({});
        QVERIFY(!button.isEnabled());
    }

    void headerAndFields()
    {
        // Without a callback the close button is there but disabled, and without a subtitle no
        // label is made at all, rather than an empty one.
        ProfileDialogHeader bare("Title", std::nullopt, {});
        QVERIFY(!bare.closeButton()->isEnabled());
        QVERIFY(!bare.findChild<QLabel *>("profile_dialog_subtitle"));
        int closes = 0;
        ProfileDialogHeader full("Title", QString("Sub"), [&] { ++closes; });
        QVERIFY(full.findChild<QLabel *>("profile_dialog_subtitle"));
        full.closeButton()->click();
        QCOMPARE(closes, 1);

        ProfileTextField limited({.label = "Login", .maxLength = 15});
        // Sixteen keys for fifteen places: the last letter is dropped and the counter stays at
        // 15/15.
        QTest::keyClicks(limited.lineEdit(), QString(16, 'a'));
        QCOMPARE(limited.text().size(), 15);
        QCOMPARE(limited.counterLabel()->text(), "15/15");
        // The counter belongs to the length limit, so a field without one has no counter label.
        ProfileTextField unlimited({.label = "Password", .obscureText = true});
        QVERIFY(!unlimited.counterLabel());
        QCOMPARE(unlimited.lineEdit()->echoMode(), QLineEdit::Password);
        // Asking for several lines gives the field a text area in place of the line edit, so
        // textEdit() is the one to use.
        ProfileTextField lines({.label = "About", .maxLength = 150, .minLines = 3, .maxLines = 5});
        QVERIFY(lines.textEdit());
        QSignalSpy edits(&lines, &ProfileTextField::edited);
        QTest::keyClicks(lines.textEdit(), QString(151, 'x'));
        QCOMPARE(lines.text().size(), 150);
        QVERIFY(!edits.isEmpty());
        // Placed before the count, so a signal sent by setText() would raise it above the number
        // of typed keys.
        lines.setText("set by code");
        QCOMPARE(edits.size(), 151); // a set text is not an edit
    }

    // ---- the editor -------------------------------------------------------------------------

    void opensAsDialogOrSheetByWindowWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("key");
        QTest::newRow("700") << 700 << "profile_settings_dialog";
        QTest::newRow("699") << 699 << "profile_settings_sheet";
    }
    void opensAsDialogOrSheetByWindowWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, key);
        EditorRig rig;
        QWidget window;
        window.resize(width, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The task runs on while the test turns the event loop, and becomes ready once the editor
        // has closed. It is therefore kept in a variable and checked at the end.
        auto task = showProfileSettingsDialog(&window, *rig.session);
        ProfileSettingsOverlay *overlay = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (overlay = window.findChild<ProfileSettingsOverlay *>()) != nullptr; }));
        // The binding was reloaded before the editor opened.
        QCOMPARE(pathsOf(rig.f.backend.requests()).value(0), QByteArray("/email/bind/check"));
        QCOMPARE(overlay->objectName(), key);
        QTRY_COMPARE(overlay->size(), window.size());
        const QRect panel = overlay->panelGeometry();
        if (key.endsWith("sheet")) {
            // 92 per cent of the window's height of 800, cut to 736, and resting on the bottom
            // edge.
            QCOMPARE(panel.height(), int(800 * 0.92));
            QCOMPARE(panel.bottom(), overlay->rect().bottom());
        } else {
            // The dialog keeps 24 free on every side: a window of 700 by 800 gives a panel of 652
            // by 752.
            QCOMPARE(panel, QRect(24, 24, width - 48, 800 - 48));
        }
        // Ends the task while the window and the rig still exist.
        child<QPushButton>(overlay, "profile_dialog_cancel")->click();
        QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }));
    }

    // Tab goes as the editor reads, top to bottom: the close button, every
    // control of the body, then Cancel and Save (the footer was made first).
    void tabFollowsTheScreen()
    {
        EditorRig rig;
        KeyboardEditor editor(rig);
        QVERIFY(editor.open());
        QWidget &window = editor.window;
        ProfileSettingsOverlay *overlay = editor.overlay;
        // Where each control is before Tab scrolls the body.
        QHash<QWidget *, QPoint> place;
        // Taken in the overlay's coordinates before the first Tab. Positions read during the walk
        // would shift with the scrolling and could not be compared.
        for (QWidget *control : overlay->findChildren<QWidget *>())
            place.insert(control, control->mapTo(overlay, QPoint(0, 0)));
        auto *close = child<QWidget>(overlay, "profile_dialog_close");
        close->setFocus(Qt::TabFocusReason);
        QList<QWidget *> visited{close};
        // Walks until the focus is back at the close button. The bound ends the loop if it does
        // not come back.
        for (int i = 0; i < 80; ++i) {
            QWidget *next = velmoro::testing::tabOnce(&window);
            if (next == close)
                break;
            visited.append(next);
        }
        // Guards the order check below, which would prove little after a very short walk.
        QVERIFY(visited.size() > 10);
        QCOMPARE(visited.at(visited.size() - 2)->objectName(), QStringLiteral("profile_dialog_cancel"));
        QCOMPARE(visited.last()->objectName(), QStringLiteral("profile_dialog_save"));
        // The footer stays at the panel's foot, below the scrolled body: from the body's end on, its own row.
        for (qsizetype i = 1; i < visited.size(); ++i) {
            // The step from the last control of the body to Cancel is left out: the body's
            // positions run on below the visible part, so Cancel may well have the smaller y.
            if (i == visited.size() - 2)
                continue;
            const QPoint before = place.value(visited.at(i - 1));
            const QPoint now = place.value(visited.at(i));
            // Controls in one row may differ by a few pixels in height. Going from y 100 to 103
            // counts as the same row and must lead to the right; going to 105 counts as down.
            const bool down = now.y() > before.y() + 4;
            const bool sameRowRight = std::abs(now.y() - before.y()) <= 4 && now.x() > before.x();
            QVERIFY2(down || sameRowRight,
                     qPrintable(visited.at(i - 1)->objectName() + " -> " + visited.at(i)->objectName()));
        }
        QVERIFY(editor.cancel());
    }

    // By keys, the date and description fields show one focus mark: the ring
    // round the field from outside, while the field keeps its plain border.
    void fieldsShowOneFocusMarkOutside()
    {
        theme::installFocusRing();
        EditorRig rig;
        KeyboardEditor editor(rig);
        QVERIFY(editor.open());
        QWidget &window = editor.window;
        ProfileSettingsOverlay *overlay = editor.overlay;
        for (const char *key :
             {"profile_birth_day", "profile_birth_month", "profile_birth_year", "profile_description_field"}) {
            auto *field = child<QWidget>(overlay, key);
            // The date fields hold a combo box; the description has none, so the lookup moves on
            // to its text area.
            QWidget *input = field->findChild<QComboBox *>();
            if (!input)
                input = field->findChild<QPlainTextEdit *>();
            QWidget *frame = input->parentWidget();
            // Cuts a strip from the frame's left edge, 2 pixels wide and 8 high around the middle.
            // In a picture 40 high these are the rows 16 to 23, where the border runs straight.
            const auto edge = [frame] {
                const QImage picture = frame->grab().toImage();
                return picture.copy(0, picture.height() / 2 - 4, 2, 8);
            };
            // Taken before the focus arrives, as the look the border has to keep.
            const QImage plain = edge();
            QVERIFY2(tabTo(input, &window, 80), key);
            QTRY_VERIFY2(theme::focusRingShown(input), key);
            // The ring is measured against the frame, not the input inside it; a ring drawn round
            // the inner widget would fail.
            QVERIFY2(ringGoesRound(focusRingRect(&window), frame), key);
            QTRY_VERIFY2(edge() == plain, key);
        }
        QVERIFY(editor.cancel());
    }

    // At 760x700 Tab into the description scrolls the whole field (its box,
    // the label in it) into view, not only the line with the cursor.
    void tabShowsTheWholeDescription()
    {
        theme::installFocusRing();
        EditorRig rig;
        KeyboardEditor editor(rig);
        // Before open(), which waits for the overlay to take on the window's size.
        editor.window.resize(760, 700);
        QVERIFY(editor.open());
        auto *input = child<QWidget>(editor.overlay, "profile_description_field")->findChild<QPlainTextEdit *>();
        QWidget *frame = input->parentWidget();
        QScrollArea *scroll = nullptr;
        // Climbs from the field to the nearest scroll area around it.
        for (QWidget *up = frame->parentWidget(); up && !scroll; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea *>(up);
        QVERIFY(scroll);
        // The field must be able to fit; in a lower viewport it could not be wholly in view,
        // however the form scrolled.
        QVERIFY(frame->height() < scroll->viewport()->height());
        QVERIFY(tabTo(input, &editor.window, 80));
        const auto wholeInView = [&] {
            // The field's box in the viewport's coordinates. contains() needs the whole box
            // inside, so a field cut off at one edge does not pass.
            const QRect box(frame->mapTo(scroll->viewport(), QPoint(0, 0)), frame->size());
            return scroll->viewport()->rect().contains(box);
        };
        QTRY_VERIFY(wholeInView());
        QVERIFY(editor.cancel());
    }

    // Saving, by a click on Save or by Enter on it: Save and Cancel are
    // disabled meanwhile and the focus waits in the form (on its last field,
    // at "Account security"), then comes back to Save. The form stays where
    // the player left it all along, in every frame painted.
    void savingLeavesTheFormWhereItWas_data()
    {
        QTest::addColumn<bool>("byEnter");
        QTest::newRow("click") << false;
        QTest::newRow("Enter") << true;
    }
    void savingLeavesTheFormWhereItWas()
    {
        QFETCH(bool, byEnter);
        theme::installFocusRing();
        EditorRig rig;
        // Read by the held reply through a reference: while it is false the save stays under way,
        // and the test can examine the form for as long as it needs.
        bool answered = false;
        // Refused, so the editor stays open and Save comes back.
        FakeReply refused = FakeReply::json({{"type", "error"}, {"error", 1}});
        refused.holdUntil = [&answered] { return answered; };
        rig.f.backend.route("POST", "/settings/info/change", refused);
        KeyboardEditor editor(rig);
        QVERIFY(editor.open());
        auto *body = child<QScrollArea>(editor.overlay, "profile_settings_body");
        auto *save = child<QPushButton>(editor.overlay, "profile_dialog_save");
        // The player is on the birth year, in the form's middle, come by keys.
        QWidget *year = child<ProfileDropdown>(editor.overlay, "profile_birth_year")->comboBox();
        QVERIFY(tabTo(year, &editor.window, 60));
        // Lets the scrolling caused by the walk come to rest, so that the place noted below is the
        // final one.
        QVERIFY(settle());
        // A form that fits without scrolling could not move, and the watch would prove nothing.
        QVERIFY(body->verticalScrollBar()->maximum() > 0);
        const int place = body->verticalScrollBar()->value();
        // Starts before Save is pressed, so a short jump that is undone again is noticed too.
        ScrollWatch watch(body);
        if (byEnter) {
            save->setFocus(Qt::TabFocusReason); // the footer lies outside the scrolled form
            QTest::keyClick(save, Qt::Key_Return);
        } else {
            QTest::mouseClick(save, Qt::LeftButton);
        }
        // The request has arrived but its reply is held back, so from here on the test sees the
        // editor in the middle of a save.
        QTRY_VERIFY(!rig.f.backend.requestsTo("/settings/info/change").isEmpty());
        QVERIFY(!save->isEnabled());
        // A widget that gets disabled cannot keep the focus. It has to land inside the form, not
        // on some other control.
        QVERIFY(body->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(settle());
        QVERIFY2(watch.stayedAt(place), qPrintable(watch.describe()));
        // Lets the refusal through, which ends the save.
        answered = true;
        QTRY_VERIFY(save->isEnabled());
        QCOMPARE(QApplication::focusWidget(), save);
        QVERIFY(settle());
        // Checked a second time, because handing the focus back to Save is another moment at which
        // the form could scroll.
        QVERIFY2(watch.stayedAt(place), qPrintable(watch.describe()));
        QVERIFY(editor.cancel());
    }

    // By keys the date fields open the launcher's list (the welcome screen's
    // look) at the frame the player sees, on the chosen value or the first
    // row; Down and Enter take the next value.
    void dateListsAreTheLaunchersList()
    {
        theme::installFocusRing();
        EditorRig rig;
        KeyboardEditor editor(rig);
        QVERIFY(editor.open());
        for (const char *key : {"profile_birth_day", "profile_birth_month", "profile_birth_year"}) {
            auto *dropdown = child<ProfileDropdown>(editor.overlay, key);
            QComboBox *combo = dropdown->comboBox();
            QVERIFY2(tabTo(combo, &editor.window, 80), key);
            // Without a choice the current index is -1 and the list opens on row 0, so Down leads
            // to row 1. With row 4 chosen it would lead to row 5.
            const int next = std::max(0, combo->currentIndex()) + 1;
            QTest::keyClick(combo, Qt::Key_Space);
            QWidget *popup = nullptr;
            QTRY_VERIFY2((popup = QApplication::activePopupWidget()), key);
            QVERIFY2(popup->property("launcherListPopup").toBool(), key);
            const QRect frame(dropdown->frame()->mapToGlobal(QPoint(0, 0)), dropdown->frame()->size());
            // The list lies completely below the field or completely above it, so the field is not
            // covered; which side it takes is left open.
            QVERIFY2(popup->geometry().top() > frame.bottom() || popup->geometry().bottom() < frame.top(), key);
            QVERIFY2(popup->width() >= frame.width(), key);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_VERIFY2(!popup->isVisible(), key);
            // Compares the stored value, so the choice must have reached the dropdown and not
            // merely the highlighted row.
            QCOMPARE(dropdown->value(), std::optional<QVariant>(combo->itemData(next)));
        }
        QVERIFY(editor.cancel());
    }

    // A press beside the panel closes it, unless the session was busy when it opened.
    void pressOutsideClosesWhenDismissible()
    {
        EditorRig rig;
        for (const bool dismissible : {true, false}) {
            QWidget host;
            host.resize(1000, 700);
            auto *overlay = new ProfileSettingsOverlay(*rig.session, false, dismissible, &host);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
            QSignalSpy closes(overlay, &ProfileSettingsOverlay::closeRequested);
            // The corner lies within the free margin round the panel. The second press is at the
            // panel's centre and must not ask to close, hence one signal and not two.
            QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
            QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->panelGeometry().center());
            QCOMPARE(closes.size(), dismissible ? 1 : 0);
        }
    }

    // The sheet closes when its header is dragged down past a quarter of its height, else springs back.
    void sheetClosesOnALongDownwardDrag()
    {
        EditorRig rig;
        QWidget host;
        // A window 800 high gives a sheet of 736, a quarter of which is 184: the drag of 60 stays
        // short of that and the drag of 300 goes past it.
        host.resize(600, 800);
        auto *overlay = new ProfileSettingsOverlay(*rig.session, true, true, &host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QSignalSpy closes(overlay, &ProfileSettingsOverlay::closeRequested);
        QWidget *header = overlay->editor()->header();
        const QPoint start(100, 20);
        for (const int distance : {60, 300}) {
            QTest::mousePress(header, Qt::LeftButton, {}, start);
            QTest::mouseMove(header, start + QPoint(0, distance));
            QTest::mouseRelease(header, Qt::LeftButton, {}, start + QPoint(0, distance));
            // Holds after the long drag as well: closeRequested is merely counted here, so the
            // editor stays and must be back in its place.
            QCOMPARE(overlay->editor()->geometry(), overlay->panelGeometry());
        }
        QCOMPARE(closes.size(), 1);
    }

    // The window going away with the editor open still ends the opener's wait.
    void closingTheWindowEndsTheWait()
    {
        EditorRig rig;
        // On the heap, because the test itself deletes it while the task is still waiting.
        auto *window = new QWidget;
        window->resize(900, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto task = showProfileSettingsDialog(window, *rig.session);
        QVERIFY(QTest::qWaitFor([&] { return window->findChild<ProfileSettingsOverlay *>() != nullptr; }));
        // Takes the overlay along as its child, with neither Save nor Cancel pressed. The task
        // must notice this; otherwise the wait below runs out.
        delete window;
        QVERIFY(QTest::qWaitFor([&] { return task.isReady(); }, 1000));
    }

    void twoColumnsFromBodyWidth()
    {
        EditorRig rig;
        // Built without the overlay, so that the test sets the editor's width directly.
        ProfileSettingsEditor editor(*rig.session, false);
        editor.resize(1000, 700);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Goes below the limit and back again, so the change of layout is tested in both
        // directions.
        for (const int wanted : {820, 819, 820}) {
            // The body is narrower than the editor by an amount not known here, so the width is
            // corrected by the difference. If an editor of 1000 had a body of 960, wanting 820
            // would give 1000 + 820 - 960 = 860. A new layout can shift the difference, so this is
            // repeated up to three times.
            for (int round = 0; round < 3 && editor.bodyWidth() != wanted; ++round) {
                editor.resize(editor.width() + wanted - editor.bodyWidth(), 700);
                QCoreApplication::processEvents();
            }
            QCOMPARE(editor.bodyWidth(), wanted);
            QCOMPARE(editor.twoColumns(), wanted >= 820);
            QWidget *media = child<QWidget>(&editor, "profile_media_section");
            QWidget *info = child<QWidget>(&editor, "profile_info_section");
            // Equal tops mean that the sections stand side by side.
            QTRY_COMPARE(media->y() == info->y(), wanted >= 820); // side by side, or one above the other
        }
    }

    // The cover keeps 4:1 in both forms and the first section starts at the
    // body's margin; an avatar without a picture is light orange.
    void coverKeepsItsRatio_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("twoColumns");
        QTest::newRow("one column") << 700 << false;
        QTest::newRow("two columns") << 1000 << true;
    }
    void coverKeepsItsRatio()
    {
        QFETCH(int, width);
        QFETCH(bool, twoColumns);
        EditorRig rig;
        ProfileSettingsEditor editor(*rig.session, false);
        editor.resize(width, 700);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTRY_COMPARE(editor.twoColumns(), twoColumns);
        QWidget *cover = child<QWidget>(&editor, "profile_cover_preview");
        // Integer division: a width of 603 asks for a height of 150.
        QTRY_COMPARE(cover->height(), cover->width() / 4);
        QCOMPARE(child<QWidget>(&editor, "profile_media_section")->y(), profile_editor_view::bodyMargin);

        QWidget *avatar = child<QWidget>(&editor, "profile_avatar_preview");
        const QImage drawn = avatar->grab().toImage();
        // The grabbed picture is in physical pixels, so the point is scaled by the device pixel
        // ratio to hit the same spot on any screen.
        const QColor fill = drawn.pixelColor(QPoint(53, 12) * avatar->devicePixelRatioF());
        QCOMPARE(fill.rgb(), QColor::fromRgba(theme::avatarPlaceholderFill).rgb());
    }

    // Follows the chosen day through changes of month and year: the list of days is cut to the
    // month's length, and a day that no longer exists is lowered to the last one.
    void dayFollowsMonthAndYear()
    {
        EditorRig rig;
        ProfileSettingsEditor editor(*rig.session, false);
        auto *day = child<ProfileDropdown>(&editor, "profile_birth_day");
        auto *month = child<ProfileDropdown>(&editor, "profile_birth_month");
        auto *year = child<ProfileDropdown>(&editor, "profile_birth_year");
        QCOMPARE(day->value(), std::nullopt); // a profile without a date shows the empty fields
        // The editor takes the year from the real clock, so the expected value does too, unlike in
        // the tests of the rules.
        QCOMPARE(year->itemTexts().first(), QString::number(QDate::currentDate().year()));
        QCOMPARE(year->itemTexts().size(), 100);
        QCOMPARE(month->itemTexts().value(3), "April");
        choose(day, 31);
        choose(month, 4);
        QCOMPARE(editor.day(), 30);
        QCOMPARE(day->itemTexts().last(), "30");
        QCOMPARE(day->value(), std::optional<QVariant>(30));
        // 29 still exists in April, also after the year is set to 2025. February 2025 has 28 days,
        // so the last choice lowers it.
        choose(day, 29);
        choose(year, 2025);
        choose(month, 2);
        QCOMPARE(editor.day(), 28);
        QCOMPARE(day->itemTexts().size(), 28);
    }

    void saveSendsPrivacyOnlyAfterGoodProfileSave_data()
    {
        // One row stops at the profile and the other at the privacy step. Both end in a failure,
        // so the error message and the open editor can be checked for both.
        QTest::addColumn<bool>("profileSaves");
        QTest::newRow("profile refused") << false;
        QTest::newRow("profile saved, privacy refused") << true;
    }
    void saveSendsPrivacyOnlyAfterGoodProfileSave()
    {
        QFETCH(bool, profileSaves);
        EditorRig rig;
        rig.f.backend.route("POST", "/settings/info/change",
                            profileSaves ? FakeReply::json(kOk) : FakeReply::json({{"type", "error"}, {"error", 1}}));
        // The reloaded profile names someone else: the fields keep what was typed.
        rig.f.backend.route("GET", "/settings/info", FakeReply::json({{"type", "success"}, {"login", "server"}}));
        rig.f.backend.route("POST", "/settings/privacy/change", FakeReply::json(Json::object(), 503));
        ProfileSettingsEditor editor(*rig.session, false);
        QSignalSpy closes(&editor, &ProfileSettingsEditor::closeRequested);
        // Spaces on both sides let the test tell the trimmed login that is sent from the untouched
        // text that must stay in the field.
        typeInto(child<ProfileTextField>(&editor, "profile_login_field"), "  ann_v  ");
        choose(child<ProfileDropdown>(&editor, "profile_privacy_messages"), "friends");
        child<QAbstractButton>(&editor, "profile_gender_2")->click();

        child<ProfilePrimaryButton>(&editor, "profile_dialog_save")->click();
        // An idle session is not enough, as it is idle before the save begins too. The recorded
        // request shows that the save has taken place.
        QTRY_VERIFY(!rig.session->busy() && !rig.f.backend.requestsTo("/settings/info/change").isEmpty());

        const Json sent = rig.f.backend.requestsTo("/settings/info/change").value(0).json();
        QCOMPARE(sent["login"], "ann_v");
        QCOMPARE(sent["gender"], 2);
        // A birth date that was not chosen is sent as three zeros, not left out.
        QCOMPARE(sent["birthDay"], 0);
        QCOMPARE(sent["birthMonth"], 0);
        QCOMPARE(sent["birthYear"], 0);
        const QList<FakeRequest> privacy = rig.f.backend.requestsTo("/settings/privacy/change");
        QCOMPARE(privacy.size(), profileSaves ? 1 : 0);
        if (profileSaves) {
            QCOMPARE(privacy.value(0).json()["messages"], "friends");
            const QList<QByteArray> order = pathsOf(rig.f.backend.requests());
            // Compares places in the request log: the profile must have been sent before the
            // privacy settings.
            QVERIFY(order.indexOf("/settings/info/change") < order.indexOf("/settings/privacy/change"));
        }
        QVERIFY(rig.session->errorMessage().has_value()); // the shell shows the failure
        QCOMPARE(child<ProfileTextField>(&editor, "profile_login_field")->text(), "  ann_v  ");
        QCOMPARE(closes.size(), 0); // the editor stays open
    }

    // Two mistakes at once, a login that is too short and a lone year, to show that both are
    // reported by one press and are cleared separately.
    void invalidInputSendsNothingAndClearsOnEdit()
    {
        EditorRig rig;
        ProfileSettingsEditor editor(*rig.session, false);
        auto *login = child<ProfileTextField>(&editor, "profile_login_field");
        typeInto(login, "an");
        choose(child<ProfileDropdown>(&editor, "profile_birth_year"), 2000);
        child<ProfilePrimaryButton>(&editor, "profile_dialog_save")->click();
        // There is no event to wait for when nothing should be sent, so a fixed pause gives an
        // unwanted request the time to show up.
        QTest::qWait(50);
        QVERIFY(rig.f.backend.requestsTo("/settings/info/change").isEmpty());
        QCOMPARE(login->errorText(), rig.session->strings().profileLoginError());
        auto *birth = child<FieldError>(&editor, "profile_birth_error");
        QCOMPARE(birth->message(), rig.session->strings().profileBirthIncompleteError());
        // The editor is not shown in this test, so isVisible() would be false in either case.
        // isHidden() tells whether the label itself was hidden.
        QVERIFY(!birth->isHidden());
        QTest::keyClicks(child<ProfileTextField>(&editor, "profile_real_name_field")->lineEdit(), "x");
        QCOMPARE(login->errorText(), std::nullopt); // any info edit clears the info errors
        QVERIFY(!birth->isHidden());                // but not the date's
    }

    void busyDisablesOperationsButNotFields()
    {
        EditorRig rig;
        // 400 ms of delay is the time in which the checks below find the session busy.
        rig.f.backend.route("POST", "/settings/info/change", delayed(FakeReply::json(kOk), 400));
        ProfileSettingsEditor editor(*rig.session, false);
        // Nothing was edited: the loaded login "ann" and the empty date pass the checks, so the
        // save goes straight to the backend.
        child<ProfilePrimaryButton>(&editor, "profile_dialog_save")->click();
        QTRY_VERIFY(rig.session->busy());
        QVERIFY(child<ProfilePrimaryButton>(&editor, "profile_dialog_save")->isBusy());
        QVERIFY(!child<QPushButton>(&editor, "profile_dialog_cancel")->isEnabled());
        QVERIFY(!editor.header()->closeButton()->isEnabled());
        QVERIFY(!child<ProfileDropdown>(&editor, "profile_privacy_presence")->frame()->isEnabled());
        QVERIFY(!child<QAbstractButton>(&editor, "profile_private_switch")->isEnabled());
        QVERIFY(!child<QAbstractButton>(&editor, "profile_change_avatar")->isEnabled());
        QVERIFY(!child<ProfileTextField>(&editor, "profile_email_field")->isFieldEnabled());
        // The password button turns busy although the profile is being saved, since both work
        // through the same session.
        QVERIFY(child<ProfilePrimaryButton>(&editor, "profile_change_password")->isBusy());
        // The fields of the profile itself stay open, so the player can go on typing during a
        // save.
        QVERIFY(child<ProfileTextField>(&editor, "profile_login_field")->isFieldEnabled());
        QVERIFY(child<ProfileDropdown>(&editor, "profile_birth_day")->frame()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->busy(), 5000);
        QVERIFY(child<QPushButton>(&editor, "profile_dialog_cancel")->isEnabled());
        QVERIFY(editor.header()->closeButton()->isEnabled());
    }

    void passwordChangeClearsFieldsOnlyOnSuccess_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("changed") << true;
        QTest::newRow("refused") << false;
    }
    void passwordChangeClearsFieldsOnlyOnSuccess()
    {
        QFETCH(bool, accepted);
        EditorRig rig;
        rig.f.backend.route("POST", "/changePassword",
                            accepted ? FakeReply::json(kOk)
                                     : FakeReply::json({{"type", "error_message"}, {"message", "Wrong password"}}));
        ProfileSettingsEditor editor(*rig.session, false);
        auto *oldPassword = child<ProfileTextField>(&editor, "profile_old_password");
        auto *newPassword = child<ProfileTextField>(&editor, "profile_new_password");
        auto *button = child<ProfilePrimaryButton>(&editor, "profile_change_password");

        // Two faults at first, no old password and a new one of five characters; the missing old
        // one is reported first.
        QTest::keyClicks(newPassword->lineEdit(), "12345");
        button->click();
        QCOMPARE(oldPassword->errorText(), rig.session->strings().oldPassword());
        QTest::keyClicks(oldPassword->lineEdit(), " ");
        QCOMPARE(oldPassword->errorText(), std::nullopt);
        button->click();
        // The message on the new password's length also appears at the old password's field, which
        // is why both are read there.
        QCOMPARE(oldPassword->errorText(), rig.session->strings().validationPasswordShort(6));
        QVERIFY(rig.f.backend.requestsTo("/changePassword").isEmpty());

        // Adds the sixth character, making "123456", the shortest accepted length.
        QTest::keyClicks(newPassword->lineEdit(), "6");
        button->click();
        // The request is awaited first, because a session that has not started yet is idle as
        // well.
        QTRY_VERIFY(!rig.f.backend.requestsTo("/changePassword").isEmpty());
        QTRY_VERIFY(!rig.session->busy());
        const Json body = rig.f.backend.requestsTo("/changePassword").value(0).json();
        QCOMPARE(body["oldPassword"], " "); // sent unchanged, not trimmed
        QCOMPARE(body["newPassword"], "123456");
        // A refused change leaves both entries in place, so the player can correct them without
        // typing everything again.
        QCOMPARE(oldPassword->text(), accepted ? QString() : QString(" "));
        QCOMPARE(newPassword->text(), accepted ? QString() : QString("123456"));
    }

    void emailIsSentTrimmedAndLowerCased()
    {
        EditorRig rig;
        rig.f.backend.route("POST", "/email/bind/send", FakeReply::json(kOk));
        ProfileSettingsEditor editor(*rig.session, false);
        auto *email = child<ProfileTextField>(&editor, "profile_email_field");
        QCOMPARE(email->text(), "ann@velmoro.test"); // from the loaded binding
        auto *button = child<ProfilePrimaryButton>(&editor, "profile_email_button");
        QCOMPARE(button->text(), rig.session->strings().confirmEmail());
        // Without a dot in the domain the address is turned down in the form, with the message at
        // the field.
        typeInto(email, "ann@mail");
        button->click();
        QCOMPARE(email->errorText(), rig.session->strings().validationEmail());
        // Typing clears the earlier message. The capitals and the space at the end are there to be
        // normalised on sending.
        typeInto(email, "Ann@Mail.COM ");
        QCOMPARE(email->errorText(), std::nullopt);
        button->click();
        QTRY_VERIFY(!rig.f.backend.requestsTo("/email/bind/send").isEmpty());
        QCOMPARE(rig.f.backend.requestsTo("/email/bind/send").value(0).json()["newEmail"], "ann@mail.com");
    }

    void usedEmailChangeBlocksTheEmailControls()
    {
        // All three flags are set, so the state text also shows that the used change takes
        // precedence.
        EditorRig rig({{"type", "success"},
                       {"email", "a@b.c"},
                       {"isConfirmedEmail", true},
                       {"emailChangeUsed", true},
                       {"pendingEmailChange", true}});
        ProfileSettingsEditor editor(*rig.session, false);
        QVERIFY(!child<ProfileTextField>(&editor, "profile_email_field")->isFieldEnabled());
        QVERIFY(!child<ProfilePrimaryButton>(&editor, "profile_email_button")->isEnabled());
        QCOMPARE(child<QLabel>(&editor, "profile_email_state")->text(), rig.session->strings().emailChangeUsed());
        // The text depends on the confirmed address, not on the block: the button offers a change
        // although it is disabled.
        QCOMPARE(child<ProfilePrimaryButton>(&editor, "profile_email_button")->text(),
                 rig.session->strings().changeEmail());
    }
};

// Provides main() and the application the widgets need; the generated code included below belongs
// to the Q_OBJECT class above.
QTEST_MAIN(ProfileEditorTest)
#include "test_profile_editor.moc"

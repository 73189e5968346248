// The game settings dialog over a real session: what it starts from, what
// Save hands on (and that a second Save cannot race the first), the busy
// rule, the memory tile, the folder choice and the ways it closes unsaved.
#include "await_task.h"
#include "keyboard_walk.h"
#include "session_fixture.h"

#include "core/install/launcher_data_store.h"
#include "core/startup/root_zone.h"
#include "ui/app/home_composition.h"
#include "ui/screens/game/game_settings_dialog.h"
#include "ui/screens/home/home_shell.h"
#include "ui/theme/focus_ring.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <QCoro/QCoroTimer>

#include <memory>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// The total is handed out through a coroutine so that a test can choose when it arrives. With a
// delay of 0 it is ready as soon as the reader runs; with a positive delay the reader is suspended
// first. An empty optional stands for a device whose total is unknown.
SystemMemoryService memoryWith(std::optional<qint64> total, int delayMs = 0)
{
    return SystemMemoryService([total, delayMs]() -> QCoro::Task<std::optional<qint64>> {
        if (delayMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        co_return total;
    });
}

// An account operation that keeps the session busy for a moment.
QCoro::Task<> saveSettingsOnce(SessionController &session, LauncherSettings settings)
{
    // The settings come in by value, so the coroutine frame owns them while the update is
    // suspended. The session is only referenced and has to outlive the call.
    auto saving = session.updateSettings(std::move(settings));
    co_await saving;
}

// Opens the dialog and notes when the call has completed.
QCoro::Task<> openAndNoteCompletion(QWidget *host, SessionController &session, std::shared_ptr<bool> completed)
{
    auto showing = showGameSettingsDialog(host, session);
    // The flag is written only after the dialog call has returned normally, so an exception leaves
    // it false. The shared pointer is held by value in the frame, which keeps the write valid even
    // when the caller's own copy is already gone.
    co_await showing;
    *completed = true;
}

// Members are destroyed in reverse order: first this rig's hold on the flag, then the host with
// its dialog, then the fixture with the session. Keep that order when adding members that the
// dialog or session refers to.
struct DialogRig {
    SessionFixture f;
    SessionController *session = nullptr;
    // Declared after the fixture: the dialog inside goes before the session.
    QWidget host;

    // The memory service is replaced before the session starts, so the session begins with the
    // total and delay of this test. The host is shown because a child dialog counts as visible
    // only when its ancestors are.
    explicit DialogRig(std::optional<qint64> totalMb = 8192, int planDelayMs = 0)
    {
        f.memory = memoryWith(totalMb, planDelayMs);
        session = &f.start(false);
        host.resize(1000, 720);
        host.show();
    }

    // Starts the call without awaiting it, then runs the event loop for up to 3 seconds until the
    // dialog turns up as a child of the host. On a timeout it returns null, which is why callers
    // check the result before using it.
    GameSettingsDialog *open()
    {
        *completed = false;
        startGuarded(openAndNoteCompletion(&host, *session, completed), QStringLiteral("test dialog"));
        GameSettingsDialog *dialog = nullptr;
        (void)QTest::qWaitFor([&] { return (dialog = host.findChild<GameSettingsDialog *>()) != nullptr; }, 3000);
        return dialog;
    }

    // The opening call completes once the dialog has closed.
    std::shared_ptr<bool> completed = std::make_shared<bool>(false);

    // Looks a part up by object name and type. The type may be a base class, as when both fields
    // are fetched as QWidget; a wrong name or an unrelated type gives null.
    template <typename T> static T *part(GameSettingsDialog *dialog, const char *key)
    {
        return dialog->findChild<T *>(QLatin1String(key));
    }
};

} // namespace

// Qt Test runs each private slot as a test, with a matching _data slot supplying its rows. Most
// tests first await updateLanguage("en"), which leaves the session with settings and fixes the
// language of the texts they compare, and only then open the dialog.
class GameSettingsDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // "~/Velmoro" must land in a folder of ours, not the real home.
        QVERIFY(m_home.isValid());
        // Both variables are set because Unix takes the home folder from HOME and Windows from
        // USERPROFILE. They apply to the whole process, so every later test sees the temporary
        // home.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("USERPROFILE", QFile::encodeName(m_home.path()));
    }

    // Runs after each test and each data row, also when a check fails early. The picker set in
    // folderChoice refers to that function's locals, so it must not stay installed once the
    // function has returned.
    void cleanup() { game_settings::setFolderPicker({}); }

    void startsFromFreshDefaultsWithoutSettings()
    {
        DialogRig rig;
        // This test leaves out the updateLanguage call on purpose: the session must have no
        // settings yet, so that the dialog has to fall back to its defaults.
        QVERIFY(!rig.session->settings());
        GameSettingsDialog *dialog = rig.open();
        QVERIFY(dialog);
        const QString path = DialogRig::part<QLineEdit>(dialog, "game_settings_install_path_field")->text();
        QCOMPARE(path, LauncherDataStore::normalizeInstallPath(QStringLiteral("~/Velmoro")));
        QVERIFY(!path.contains('~'));
        QVERIFY(path.startsWith(QDir::toNativeSeparators(m_home.path())));
        QCOMPARE(dialog->selectedLanguage(), rig.session->languageCode());

        // QPointer turns null when the dialog is deleted, so waiting for it shows that the dialog
        // is really gone and not merely hidden. The raw pointer must not be used after that.
        QPointer<GameSettingsDialog> shown(dialog);
        DialogRig::part<QPushButton>(dialog, "game_settings_save_button")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown, 3000);
        const std::optional<LauncherSettings> &saved = rig.session->settings();
        QVERIFY(saved);
        QVERIFY(saved->closeOnLaunch());
        QVERIFY(!saved->enableSnapshots());
        QVERIFY(!saved->allowPrerelease());
        QCOMPARE(saved->maxMemoryMb(), 1024);
    }

    // The order is checked through the item data, which holds the codes, and the shown names at
    // rows 0, 2 and 13, the last of the 14.
    void languagesInTheirOrder()
    {
        DialogRig rig;
        GameSettingsDialog *dialog = rig.open();
        QVERIFY(dialog);
        auto *field = DialogRig::part<QComboBox>(dialog, "game_settings_language_field");
        QStringList codes;
        for (int i = 0; i < field->count(); ++i)
            codes << field->itemData(i).toString();
        QCOMPARE(codes,
                 (QStringList{"uk", "ru", "en", "pl", "fr", "de", "es", "tr", "pt", "sl", "sk", "cs", "et", "kk"}));
        QCOMPARE(field->itemText(0), QStringLiteral("Українська"));
        QCOMPARE(field->itemText(2), QStringLiteral("English"));
        QCOMPARE(field->itemText(13), QStringLiteral("Қазақша"));
    }

    // By keys, both fields show the ring round them from outside; the language
    // opens the launcher's list (the welcome screen's look), on the selected
    // language, and Down and Enter select the next one.
    void fieldsByKeys()
    {
        theme::installFocusRing();
        DialogRig rig;
        awaitTask(rig.session->updateLanguage("en"));
        // Keyboard focus needs an active window, so the test waits for activation before it starts
        // tabbing.
        rig.host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.host));
        GameSettingsDialog *dialog = rig.open();
        QVERIFY(dialog);
        for (const char *key : {"game_settings_install_path_field", "game_settings_language_field"}) {
            auto *field = DialogRig::part<QWidget>(dialog, key);
            QVERIFY2(tabTo(field, &rig.host, 20), key);
            QTRY_VERIFY2(theme::focusRingShown(field), key);
            QVERIFY2(ringGoesRound(focusRingRect(field->window()), field), key);
        }
        auto *language = DialogRig::part<QComboBox>(dialog, "game_settings_language_field");
        QTest::keyClick(language, Qt::Key_Space);
        QWidget *popup = nullptr;
        // The assignment sits inside the retried condition, so the popup is looked up again on
        // each try until there is one.
        QTRY_VERIFY((popup = QApplication::activePopupWidget()));
        QVERIFY(popup->property("launcherListPopup").toBool());
        auto *list = popup->findChild<QListWidget *>();
        QCOMPARE(list->count(), 14);
        // Rows count from 0: uk is 0, ru is 1 and en is 2. One Down therefore lands on row 3,
        // which is pl.
        QCOMPARE(list->currentRow(), 2);
        QVERIFY(list->currentItem()->font().bold());
        // The keys go to whatever holds the focus at that moment, as they would from a real
        // keyboard, so this also checks that the popup has taken the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(dialog->selectedLanguage(), QStringLiteral("pl"));
        dialog->reject();
    }

    void textsStayInTheLanguageItOpenedIn()
    {
        DialogRig rig;
        awaitTask(rig.session->updateLanguage("en"));
        GameSettingsDialog *dialog = rig.open();
        QVERIFY(dialog);
        // The session changes language while the dialog is open. The two texts checked below must
        // still be the English ones.
        awaitTask(rig.session->updateLanguage("uk"));
        QCOMPARE(rig.session->languageCode(), QStringLiteral("uk"));
        QCOMPARE(DialogRig::part<QLabel>(dialog, "game_settings_title")->text(), QStringLiteral("Game settings"));
        QCOMPARE(DialogRig::part<QPushButton>(dialog, "game_settings_save_button")->text(), QStringLiteral("Save"));
    }

    // Each Save may move the installation: a second one while the first runs must not start.
    void secondSaveWhileOneRunsIsIgnored()
    {
        DialogRig rig;
        // The settings are an optional, and the next line dereferences it. The language update
        // makes sure there is something in it.
        awaitTask(rig.session->updateLanguage("en"));
        const QString pathBefore = rig.session->settings()->installPath();
        GameSettingsDialog *dialog = rig.open();
        QVERIFY(dialog);
        auto *save = DialogRig::part<QPushButton>(dialog, "game_settings_save_button");
        QPointer<GameSettingsDialog> shown(dialog);
        dialog->selectLanguage("pl");
        save->click();
        // Checked straight after the click, before the event loop runs again: the saving state and
        // the disabled button have to be in place by the time click() returns.
        QVERIFY(dialog->saving());
        QVERIFY(!save->isEnabled());
        dialog->selectLanguage("de");
        // Calling save() directly gets past the disabled button, so this tests the guard inside
        // save() itself. Had the second run started, the language would end as de instead of pl.
        dialog->save();
        QVERIFY(!*rig.completed);
        QTRY_VERIFY_WITH_TIMEOUT(!shown, 3000);
        QTRY_VERIFY(*rig.completed);
        QTest::qWait(400); // a second run would land now
        QVERIFY(!rig.session->busy());
        QCOMPARE(rig.session->settings()->languageCode(), QStringLiteral("pl"));
        QCOMPARE(rig.session->languageCode(), QStringLiteral("pl"));
        QCOMPARE(rig.session->settings()->installPath(), pathBefore);
    }

    void saveFollowsTheSessionsBusyFlag()
    {
        DialogRig rig;
        awaitTask(rig.session->updateLanguage("en"));
        GameSettingsDialog *dialog = rig.open();
        QVERIFY(dialog);
        auto *save = DialogRig::part<QPushButton>(dialog, "game_settings_save_button");
        QVERIFY(save->isEnabled());
        // Another account operation runs: Save is off and ignored until it ends.
        startGuarded(saveSettingsOnce(*rig.session, *rig.session->settings()), QStringLiteral("other save"));
        QVERIFY(rig.session->busy());
        QVERIFY(!save->isEnabled());
        dialog->selectLanguage("fr");
        // As the button is disabled, save() is called directly. It must return without starting,
        // and fr must not reach the settings, which still say en at the end.
        dialog->save();
        QVERIFY(!dialog->saving());
        QTRY_VERIFY_WITH_TIMEOUT(!rig.session->busy(), 3000);
        QVERIFY(save->isEnabled());
        QCOMPARE(rig.session->settings()->languageCode(), QStringLiteral("en"));
    }

    void blankPathKeepsTheInstallPath()
    {
        DialogRig rig;
        awaitTask(rig.session->updateLanguage("en"));
        const QString before = rig.session->settings()->installPath();
        GameSettingsDialog *dialog = rig.open();
        QVERIFY(dialog);
        // Three spaces rather than an empty text, so the field has to be judged by its trimmed
        // content. The save itself goes through and closes the dialog.
        DialogRig::part<QLineEdit>(dialog, "game_settings_install_path_field")->setText("   ");
        QPointer<GameSettingsDialog> shown(dialog);
        dialog->save();
        QTRY_VERIFY_WITH_TIMEOUT(!shown, 3000);
        QCOMPARE(rig.session->settings()->installPath(), before);
    }

    void failedSaveKeepsTheDialogAndInput()
    {
        DialogRig rig;
        awaitTask(rig.session->updateLanguage("en"));
        // The settings file cannot be replaced.
        const QString settingsFile = rig.f.store->settingsFile();
        QFile::remove(settingsFile);
        // A folder with something in it now stands where the settings file should be, so a file
        // can neither be written there nor renamed over it. This comes after the language update,
        // which still has to succeed.
        QVERIFY(QDir().mkpath(settingsFile + "/blocked"));
        GameSettingsDialog *dialog = rig.open();
        QVERIFY(dialog);
        auto *path = DialogRig::part<QLineEdit>(dialog, "game_settings_install_path_field");
        const QString typed = QDir::toNativeSeparators(m_home.path() + "/Games/Velmoro");
        path->setText(typed);
        dialog->selectLanguage("es");
        QPointer<GameSettingsDialog> shown(dialog);
        dialog->save();
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->saving(), 3000);
        QVERIFY(shown);
        QVERIFY(dialog->isVisible());
        QCOMPARE(path->text(), typed);
        QCOMPARE(dialog->selectedLanguage(), QStringLiteral("es"));
        QVERIFY(rig.session->errorMessage());
        QVERIFY(DialogRig::part<QPushButton>(dialog, "game_settings_save_button")->isEnabled());
    }

    // The expected maximum is 90 percent of the total, held between 1024 and 4096. For 16384 that
    // would be about 14745, so 4096 applies; 3000 gives 2700; 1000 gives 900, which is raised to
    // 1024. With no total the maximum is 4096 and the sentence about the device is left out.
    void memoryTile_data()
    {
        QTest::addColumn<std::optional<qint64>>("total");
        QTest::addColumn<QString>("description");
        QTest::newRow("16 GB") << std::optional<qint64>(16384)
                               << "The game uses 1024 MB. Minimum is 1024 MB, maximum is 4096 MB. Device total: "
                                  "16384 MB.";
        QTest::newRow("3000 MB") << std::optional<qint64>(3000)
                                 << "The game uses 1024 MB. Minimum is 1024 MB, maximum is 2700 MB. Device total: "
                                    "3000 MB.";
        QTest::newRow("1000 MB") << std::optional<qint64>(1000)
                                 << "The game uses 1024 MB. Minimum is 1024 MB, maximum is 1024 MB. Device total: "
                                    "1000 MB.";
        QTest::newRow("unknown") << std::optional<qint64>()
                                 << "The game uses 1024 MB. Minimum is 1024 MB, maximum is 4096 MB.";
    }
    void memoryTile()
    {
        QFETCH(std::optional<qint64>, total);
        QFETCH(QString, description);
        DialogRig rig(total);
        awaitTask(rig.session->updateLanguage("en"));
        GameSettingsDialog *dialog = rig.open();
        QVERIFY(dialog);
        QCOMPARE(DialogRig::part<QLabel>(dialog, "game_settings_memory_description")->text(), description);
        QCOMPARE(DialogRig::part<QLabel>(dialog, "game_settings_memory_heading")->text(),
                 QStringLiteral("RAM, MB: Automatic"));
        // The choice stays at 1024 in every row, even on the device with only 1000 MB in total.
        QCOMPARE(dialog->selectedMemoryMb(), 1024);
    }

    // An empty expectedInitial means the picker is given no starting folder, and an empty picked
    // means the user dismissed it. The two are kept apart from a blank answer, which is a text but
    // must change nothing either.
    void folderChoice_data()
    {
        QTest::addColumn<QString>("fieldText");
        QTest::addColumn<std::optional<QString>>("expectedInitial");
        QTest::addColumn<std::optional<QString>>("picked");
        QTest::addColumn<QString>("fieldAfter");
        QTest::newRow("picked, trimmed") << " /srv/games " << std::optional<QString>("/srv/games")
                                         << std::optional<QString>("  /data/velmoro  ") << "/data/velmoro";
        QTest::newRow("blank answer") << "/srv/games" << std::optional<QString>("/srv/games")
                                      << std::optional<QString>("   ") << "/srv/games";
        // The field must keep its three spaces exactly: a dismissed picker does not even trim what
        // was typed.
        QTest::newRow("dismissed, blank field")
            << "   " << std::optional<QString>() << std::optional<QString>() << "   ";
    }
    void folderChoice()
    {
        QFETCH(QString, fieldText);
        QFETCH(std::optional<QString>, expectedInitial);
        QFETCH(std::optional<QString>, picked);
        QFETCH(QString, fieldAfter);
        // These locals are declared before the rig, so they outlive the dialog whose picker call
        // writes to them.
        std::optional<QString> initialSeen;
        QString confirmSeen;
        int calls = 0;
        game_settings::setFolderPicker([&, picked](QWidget *, std::optional<QString> initial,
                                                   QString confirm) -> QCoro::Task<std::optional<QString>> {
            ++calls;
            initialSeen = initial;
            confirmSeen = confirm;
            co_return picked;
        });
        DialogRig rig;
        awaitTask(rig.session->updateLanguage("en"));
        GameSettingsDialog *dialog = rig.open();
        QVERIFY(dialog);
        auto *path = DialogRig::part<QLineEdit>(dialog, "game_settings_install_path_field");
        path->setText(fieldText);
        DialogRig::part<QToolButton>(dialog, "game_settings_choose_folder_button")->click();
        // The picker never suspends, so its answer is ready as soon as it has been called. The
        // count also shows that one click asks only once.
        QTRY_COMPARE(calls, 1);
        QCOMPARE(initialSeen, expectedInitial);
        QCOMPARE(confirmSeen, QStringLiteral("Choose folder"));
        QCOMPARE(path->text(), fieldAfter);
    }

    // "outside" is a marker for a click beside the card; the other values are the object names of
    // the buttons to press.
    void closesUnsaved_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("tap outside") << "outside";
        QTest::newRow("cancel") << "game_settings_cancel_button";
        QTest::newRow("cross") << "game_settings_close_button";
    }
    void closesUnsaved()
    {
        QFETCH(QString, how);
        DialogRig rig;
        awaitTask(rig.session->updateLanguage("en"));
        GameSettingsDialog *dialog = rig.open();
        QVERIFY(dialog);
        // An unsaved change is needed here: if any way of closing did save, the language would end
        // as de and not en.
        dialog->selectLanguage("de");
        // A tap on the card itself keeps it open.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->card()->geometry().center());
        QVERIFY(dialog->isVisible());
        QPointer<GameSettingsDialog> shown(dialog);
        // The point (4, 4) is in the dialog's own coordinates, in its top left corner and clear of
        // the card.
        if (how == "outside")
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        else
            dialog->findChild<QAbstractButton *>(how)->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown, 2000);
        QTRY_VERIFY(*rig.completed);
        QCOMPARE(rig.session->settings()->languageCode(), QStringLiteral("en"));
        QVERIFY(!rig.session->busy());
    }

    void sidebarEntryOpensTheDialogOverTheShell()
    {
        DialogRig rig;
        awaitTask(rig.session->updateLanguage("en"));
        HomeShell shell(*rig.session, composeHomePages(), {});
        shell.resize(1300, 800);
        shell.show();
        shell.findChild<QAbstractButton *>("desktop_nav_game_settings")->click();
        QTRY_VERIFY(shell.findChild<GameSettingsDialog *>());
        auto *dialog = shell.findChild<GameSettingsDialog *>();
        // The dialog's geometry is relative to its parent, so being equal to the shell's rect
        // means it covers the whole shell.
        QCOMPARE(dialog->geometry(), shell.rect());
        QVERIFY(dialog->card()->width() <= 560);
        shell.resize(500, 600);
        QCOMPARE(dialog->geometry(), shell.rect());
        // The card keeps a margin of 24 on each side: 500 - 48 = 452, which is below the limit of
        // 560. At a width of 1300 the margins would leave 1252, so there the limit decides.
        QCOMPARE(dialog->card()->width(), 500 - 2 * 24);
    }

    void openingCallEndsWhenTheHostGoes()
    {
        DialogRig rig;
        auto *host = new QWidget;
        host->resize(800, 600);
        host->show();
        auto completed = std::make_shared<bool>(false);
        startGuarded(openAndNoteCompletion(host, *rig.session, completed), QStringLiteral("test dialog"));
        QTRY_VERIFY(host->findChild<GameSettingsDialog *>());
        // Deleting the host deletes the dialog as its child, without any close or reject. The
        // awaiting call must still finish, or its coroutine would stay suspended for good.
        delete host;
        QTRY_VERIFY(*completed);
    }

    void notShownWhenTheScreenWentDuringThePlan()
    {
        // The 300 ms delay keeps the call waiting for the memory total while the screen is
        // deleted. The wait of 500 ms below must stay longer than this delay, or the check would
        // run before a dialog could have appeared.
        DialogRig rig(8192, 300);
        auto *screen = new QWidget(&rig.host);
        startGuarded(showGameSettingsDialog(screen, *rig.session), QStringLiteral("test dialog"));
        delete screen;
        QTest::qWait(500);
        // The search starts from the surviving parent, so it would also find a dialog that had
        // been attached above the deleted screen.
        QVERIFY(!rig.host.findChild<GameSettingsDialog *>());
    }

private:
    // Lives as long as the test object and removes the folder when destroyed, so the home path set
    // in initTestCase stays valid for all tests.
    QTemporaryDir m_home;
};

// Supplies main() with an application object and runs the class. The moc include after it is
// needed because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(GameSettingsDialogTest)
#include "test_game_settings_dialog.moc"

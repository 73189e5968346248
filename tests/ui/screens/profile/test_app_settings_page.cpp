// The narrow form's app settings page: where each row leads, what a refused
// or disallowed address shows, and the language sheet changing the language.
#include "await_task.h"
#include "framed_window.h"
#include "keyboard_walk.h"
#include "signed_in_rig.h"

#include "core/backend/velmoro_web_config.h"
#include "platform/fakes/fake_url_opener.h"
#include "ui/screens/home/shell_frame.h"
#include "ui/screens/profile/app_settings_page.h"
#include "ui/theme/focus_ring.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// Drives the narrow form's settings page with real clicks and keys, and reads the outcome in three
// places: the addresses a fake opener recorded, the texts in the snack bars, and the session's
// settings. Tests find rows, options and the language sheet by object name or type, so those names
// are part of what is checked. The opener is a member of the rig: it exists before signIn() runs
// and outlives a page declared after the rig. One test starts a bare session fixture instead, to
// reach the state without stored settings.
struct SettingsRig : SignedInRig {
    FakeUrlOpener opener;

    SettingsRig() { signIn(); }
};

// Lists the text on show first, then the queued ones in their order. A page without snack bars
// gives an empty list too, so an empty result means that nothing was announced.
QStringList snackTexts(QWidget &page)
{
    QStringList texts;
    if (const auto *bars = page.findChild<ShellSnackBars *>()) {
        // An idle bar has an empty text; adding it would make a list of one empty string, and the
        // isEmpty() checks of the callers would fail.
        if (!bars->shownText().isEmpty())
            texts.append(bars->shownText());
        texts += bars->queuedTexts();
    }
    return texts;
}

// Works on its own copy of the address, so a call can be wrapped straight round legalUri() in a
// data row.
QUrl withFragment(QUrl url, const QString &fragment)
{
    url.setFragment(fragment);
    return url;
}

// Presses the language row and waits up to two seconds for a visible sheet. The search starts at
// the page's window, because the sheet need not be a child of the page. The result can be null, so
// callers check it before use; the sheet stays owned by the widgets.
AppLanguageSheet *openLanguageSheet(MobileAppSettingsPage &page)
{
    page.findChild<AppSettingsLinkRow *>("mobile_language_row")->click();
    AppLanguageSheet *sheet = nullptr;
    (void)QTest::qWaitFor(
        [&] { return (sheet = page.window()->findChild<AppLanguageSheet *>()) && sheet->isVisible(); }, 2000);
    return sheet;
}

} // namespace

// QTest runs the private slots one by one, and a slot ending in _data supplies the rows for the
// slot of the same name. Tests that need a session build their own, so none depends on what
// another left behind.
class AppSettingsPageTest : public QObject {
    Q_OBJECT
private slots:
    // The language sheet lies over the page, beneath the window's title bar:
    // the caption buttons are reached and act, and leave the sheet open.
    void languageSheetLeavesTheTitleBarInReach()
    {
        SettingsRig rig;
        velmoro::testing::FramedWindow framed(*rig.session);
        // Parented to the frame's page, which deletes it; that is why it is made with new and not
        // deleted here.
        auto *page = new MobileAppSettingsPage(*rig.session, framed.page);
        page->setGeometry(framed.page->rect());
        page->show();
        AppLanguageSheet *sheet = openLanguageSheet(*page);
        // The sheet has to be a child inside the window: mapTo() below is defined only for an
        // ancestor of the widget, and a separate window would not share the title bar's
        // coordinates.
        QVERIFY(sheet && !sheet->isWindow());
        QCOMPARE(sheet->mapTo(&framed.window, QPoint(0, 0)).y(), WindowsTitleBar::barHeight);
        const QStringList expected{"minimize", "maximize", "close"};
        const QList<QAbstractButton *> buttons = framed.captionButtons();
        // The index ties three lists together: the i-th button, the i-th expected name and the
        // i-th recorded call. Pressing the second button must therefore add exactly the second
        // call, "maximize". value(i) gives an empty string when no call came, which fails the
        // comparison.
        for (int i = 0; i < buttons.size(); ++i) {
            // mouseClick() hands the event straight to the widget, so it would succeed even under
            // a covering sheet. Asking which widget lies at the button's centre is what proves
            // that a real pointer reaches it.
            QCOMPARE(velmoro::testing::FramedWindow::widgetAtCentreOf(buttons.at(i)), buttons.at(i));
            QTest::mouseClick(buttons.at(i), Qt::LeftButton);
            QCOMPARE(framed.control.calls.value(i), expected.at(i));
            QVERIFY(sheet->isVisible());
        }
        // Escape goes to whichever widget holds the focus after the three presses, as a real key
        // would, so this also shows that the caption buttons did not take the keyboard away from
        // the sheet.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!framed.window.findChild<AppLanguageSheet *>());
    }

    void linkRows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QUrl>("address");
        const QString en = QStringLiteral("en");
        QTest::newRow("terms") << "mobile_terms_row" << VelmoroWebConfig::legalUri(en, "terms");
        QTest::newRow("privacy") << "mobile_privacy_policy_row" << VelmoroWebConfig::legalUri(en, "privacy");
        // Leads to a section of the privacy document, so the fragment alone tells this address
        // from the one of the row before.
        QTest::newRow("parental controls")
            << "mobile_parental_row" << withFragment(VelmoroWebConfig::legalUri(en, "privacy"), "children");
        QTest::newRow("purchase rules") << "mobile_ormels_rules_row"
                                        << withFragment(VelmoroWebConfig::legalUri(en, "terms"), "payments");
        QTest::newRow("licence") << "mobile_license_row" << VelmoroWebConfig::legalUri(en, "eula");
        QTest::newRow("cookies") << "mobile_cookie_row" << VelmoroWebConfig::legalUri(en, "cookie-policy");
        QTest::newRow("support page") << "mobile_support_row" << VelmoroWebConfig::supportUri(en);
        QTest::newRow("support mail") << "mobile_email_support_row" << app_settings::supportMailUri();
    }
    // Presses the same row twice, first with an opener that accepts and then with one that
    // refuses. The snack bars are checked to be empty in between, so the text found at the end
    // comes from the second press.
    void linkRows()
    {
        QFETCH(QString, row);
        QFETCH(QUrl, address);
        SettingsRig rig;
        MobileAppSettingsPage page(*rig.session);
        page.show();
        page.findChild<AppSettingsLinkRow *>(row)->click();
        // Comparing the whole list also fails when one press opens the address twice or opens
        // something else beside it.
        QCOMPARE(rig.opener.opened, QList<QUrl>{address});
        QVERIFY(snackTexts(page).isEmpty());

        // Refused by the system: the row's own address in the snack bar.
        rig.opener.refuse = true;
        page.findChild<AppSettingsLinkRow *>(row)->click();
        QCOMPARE(snackTexts(page), QStringList{address.toString()});
    }

    void mailAndSubtitles()
    {
        const QUrl mail = app_settings::supportMailUri();
        QCOMPARE(mail.scheme(), "mailto");
        // A mailto address has no host; QUrl keeps the recipient in the path.
        QCOMPARE(mail.path(), app_settings::supportEmailAddress());
        QCOMPARE(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded), "Velmoro Launcher");
        // The encoded form is pinned as well, because the space must travel as %20: in a mailto
        // query a plus sign stands for itself and would show up in the subject.
        QCOMPARE(mail.toString(QUrl::FullyEncoded),
                 "mailto:" + app_settings::supportEmailAddress() + "?subject=Velmoro%20Launcher");

        SettingsRig rig;
        MobileAppSettingsPage page(*rig.session);
        QCOMPARE(page.findChild<AppSettingsLinkRow *>("mobile_support_row")->subtitle(),
                 VelmoroWebConfig::baseUri().host() + "/support");
        QCOMPARE(page.findChild<AppSettingsLinkRow *>("mobile_email_support_row")->subtitle(),
                 app_settings::supportEmailAddress());
        QCOMPARE(page.findChild<AppSettingsLinkRow *>("mobile_account_privacy_row")->subtitle(), "Privacy");
        QCOMPARE(page.findChild<AppSettingsLinkRow *>("mobile_language_row")->subtitle(), "English");
        QVERIFY(page.findChild<AppSettingsLinkRow *>("mobile_terms_row")->subtitle().isEmpty());
    }

    void onlyWebAndMailLeave_data()
    {
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << QUrl("https://velmoro.net/terms") << true;
        QTest::newRow("mail") << QUrl("mailto:support@velmoro.net?subject=x") << true;
        // Same host and path as the https row, so the scheme decides.
        QTest::newRow("plain http") << QUrl("http://velmoro.net/terms") << false;
        QTest::newRow("local file") << QUrl("file:///etc/passwd") << false;
        QTest::newRow("script") << QUrl("javascript:alert(1)") << false;
        QTest::newRow("custom scheme") << QUrl("velmoro://friend/abc") << false;
        // The scheme is an accepted one, but the path is empty: a mail without a recipient is
        // turned down.
        QTest::newRow("mail without address") << QUrl("mailto:") << false;
    }
    // Asks the rule first and then the page, so a page that skipped the rule would fail here.
    // openUri() is called directly, since no row of the page leads to the forbidden addresses.
    void onlyWebAndMailLeave()
    {
        QFETCH(QUrl, address);
        QFETCH(bool, allowed);
        QCOMPARE(app_settings::mayOpenExternally(address), allowed);
        SettingsRig rig;
        MobileAppSettingsPage page(*rig.session);
        page.openUri(address);
        QCOMPARE(rig.opener.opened.size(), allowed ? 1 : 0);
        // The two outcomes exclude each other: an opened address leaves the snack bars empty, a
        // disallowed one puts a text there.
        QCOMPARE(snackTexts(page).isEmpty(), allowed);
    }

    // Opens the sheet three times over one session, and the order matters: the first pick needs
    // English to be the current language, and the later steps build on the switch to Polish.
    void languageSheet()
    {
        SettingsRig rig;
        SessionController &session = *rig.session;
        MobileAppSettingsPage page(session);
        page.resize(420, 800);
        page.show();
        // A copy, so the write further down cannot change what the result is compared with.
        const std::optional<LauncherSettings> before = session.settings();

        // The current language: nothing is written.
        AppLanguageSheet *sheet = openLanguageSheet(page);
        QVERIFY(sheet);
        // Walks languageCodes() and keeps those that have a button in the sheet. The order
        // compared is thus that of languageCodes(), not the position on screen.
        QStringList offered;
        for (const QString &code : app_settings::languageCodes())
            if (sheet->findChild<QAbstractButton *>("language_option_" + code))
                offered.append(code);
        QCOMPARE(offered,
                 (QStringList{"uk", "ru", "en", "pl", "fr", "de", "es", "tr", "pt", "sl", "sk", "cs", "et", "kk"}));
        // The badge is not simply the code in capitals: "uk" gives "UA", while "kk" does give
        // "KK".
        QCOMPARE(app_settings::languageBadge("uk"), "UA");
        QCOMPARE(app_settings::languageBadge("kk"), "KK");
        // Made after the sheet is open, so signals from the opening are not counted.
        QSignalSpy quiet(&session, &SessionController::changed);
        sheet->findChild<QAbstractButton *>("language_option_en")->click();
        QTRY_VERIFY(!page.findChild<AppLanguageSheet *>());
        QCOMPARE(quiet.size(), 0);
        QCOMPARE(session.languageCode(), "en");

        // Another language: the settings are written with it and the page follows.
        sheet = openLanguageSheet(page);
        QVERIFY(sheet);
        sheet->findChild<QAbstractButton *>("language_option_pl")->click();
        QTRY_COMPARE(session.languageCode(), "pl");
        // The settings are read once the session is idle, so that a write still under way is not
        // compared.
        QTRY_VERIFY(!session.busy());
        QVERIFY(session.settings());
        QCOMPARE(session.settings()->languageCode(), "pl");
        // Without earlier settings the comparison falls back to fresh ones, whose switches are the
        // defaults. The memory is compared with 1024 itself.
        const LauncherSettings expected = before.value_or(LauncherSettings("en"));
        QCOMPARE(session.settings()->maxMemoryMb(), 1024);
        QCOMPARE(session.settings()->closeOnLaunch(), expected.closeOnLaunch());
        QCOMPARE(session.settings()->enableSnapshots(), expected.enableSnapshots());
        QCOMPARE(session.settings()->allowPrerelease(), expected.allowPrerelease());
        QCOMPARE(page.findChild<AppSettingsLinkRow *>("mobile_language_row")->subtitle(), "Polski");

        // A press outside the sheet answers nothing.
        sheet = openLanguageSheet(page);
        QVERIFY(sheet);
        QSignalSpy none(&session, &SessionController::changed);
        // The point is in the coordinates of the sheet widget, which reaches beyond the panel the
        // player sees; its top left corner counts as outside.
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!page.findChild<AppLanguageSheet *>());
        QCOMPARE(none.size(), 0);
    }

    // Opened by keys, the sheet starts on the language in use (scrolled to
    // it), not on its first row: Shift+Tab and Enter then pick the one above.
    void languageSheetOpensOnTheLanguageInUse_data()
    {
        // The neighbour above follows from the order of the offered languages: "ru" stands before
        // "en", and "et" before "kk".
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("above");
        QTest::newRow("en, in view") << "en"
                                     << "ru";
        QTest::newRow("kk, below the fold") << "kk"
                                            << "et";
    }
    void languageSheetOpensOnTheLanguageInUse()
    {
        QFETCH(QString, current);
        QFETCH(QString, above);
        theme::installFocusRing();
        SettingsRig rig;
        SessionController &session = *rig.session;
        // Finished before the page is built, so the sheet opens with this language already in use.
        awaitTask(session.updateLanguage(current));
        MobileAppSettingsPage page(session);
        page.resize(420, 600);
        page.show();
        page.activateWindow();
        // Without an active window QApplication::focusWidget() is null, and the key presses below
        // would have no target.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        auto *row = page.findChild<AppSettingsLinkRow *>("mobile_language_row");
        QVERIFY(tabTo(row, &page, 30));
        QTest::keyClick(row, Qt::Key_Return);
        AppLanguageSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = page.findChild<AppLanguageSheet *>()) && sheet->isVisible());
        auto *option = sheet->findChild<QAbstractButton *>("language_option_" + current);
        QCOMPARE(QApplication::focusWidget(), option);
        // Having the focus does not prove that the option is on screen. For "kk" the list must
        // have scrolled; until then its visible region is empty.
        QTRY_VERIFY(!option->visibleRegion().isEmpty());
        QTest::keyClick(option, Qt::Key_Backtab, Qt::ShiftModifier);
        QWidget *up = QApplication::focusWidget();
        QCOMPARE(up, sheet->findChild<QWidget *>("language_option_" + above));
        QTRY_VERIFY(theme::focusRingShown(up));
        QTest::keyClick(up, Qt::Key_Return);
        QTRY_COMPARE(session.languageCode(), above);
    }

    // Picks a language when there is nothing to copy from. The choice supplies the language, and
    // the other fields must come out at their defaults: 1024 MB, closing on launch, no snapshots
    // or prereleases, no Java path.
    void withoutStoredSettingsTheDefaultsAreWritten()
    {
        SessionFixture f;
        FakeUrlOpener opener;
        SessionController &session = f.start(false);
        // The precondition of the test. With settings loaded at start the pick would change those,
        // and the defaults would not be exercised.
        if (session.settings())
            QSKIP("this session loads settings at start");
        MobileAppSettingsPage page(session);
        page.show();
        AppLanguageSheet *sheet = openLanguageSheet(page);
        QVERIFY(sheet);
        sheet->findChild<QAbstractButton *>("language_option_de")->click();
        QTRY_VERIFY(session.settings());
        QTRY_VERIFY(!session.busy());
        const LauncherSettings &written = *session.settings();
        QCOMPARE(written.languageCode(), "de");
        QCOMPARE(written.maxMemoryMb(), 1024);
        QVERIFY(written.closeOnLaunch());
        QVERIFY(!written.enableSnapshots() && !written.allowPrerelease());
        QVERIFY(!written.javaExecutablePath());
    }
};

// Supplies main() with an application object. The include after it brings in the generated
// meta-object code, needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(AppSettingsPageTest)
#include "test_app_settings_page.moc"

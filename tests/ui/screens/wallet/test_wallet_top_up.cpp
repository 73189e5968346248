// The Ormel top-up over the fake payments service: the dialog of wide windows
// and the page of narrow ones, the package each recommends, the selection
// kept by id, the checkout page handed to the browser once per press, and
// what the player sees when there is nothing to buy.
#include "await_task.h"
#include "keyboard_walk.h"
#include "scroll_watch.h"
#include "signed_in_rig.h"

#include "platform/fakes/fake_url_opener.h"
#include "ui/app/home_composition.h"
#include "ui/screens/home/home_shell.h"
#include "ui/screens/wallet/wallet_rules.h"
#include "ui/screens/wallet/wallet_top_up.h"
#include "ui/screens/wallet/wallet_top_up_forms.h"
#include "ui/screens/wallet/wallet_widgets.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/adaptive_mobile_route.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

using namespace velmoro;
using namespace velmoro::testing;
using Json = nlohmann::ordered_json;

namespace {

// One package as the fake service sends it. The default price of 499 minor units lets a test write
// only id and amount, as in {"p100", 100}; Continue then reads "4.99 USD".
struct PackageRow {
    const char *id;
    qint64 amount;
    qint64 priceMinor = 499;
};

// The service's list, largest amount first as the service sends it.
Json packagesReply(const QList<PackageRow> &rows)
{
    // Json::array() rather than a plain Json: with no rows the reply then carries an empty list,
    // where an untouched Json value would go out as null.
    Json list = Json::array();
    for (const PackageRow &row : rows)
        list.push_back(
            {{"id", row.id}, {"ormelsAmount", row.amount}, {"price", row.priceMinor}, {"realMoneyCurrency", "USD"}});
    return {{"type", "success"}, {"packages", list}};
}

// Makes packages for the pure selection rules, in the order given. The id is derived from the
// amount, 25 giving "p25", so a data row can name its expected package without listing ids.
QList<LauncherTopUpPackage> packagesOf(const QList<qint64> &amounts)
{
    QList<LauncherTopUpPackage> packages;
    for (qint64 amount : amounts)
        packages.append(LauncherTopUpPackage({.id = QStringLiteral("p%1").arg(amount), .amount = amount}));
    return packages;
}

// A signed-in player, in English, with a browser stand-in.
struct TopUpRig : SignedInRig {
    // Keeps the addresses it was asked to open in opened, and with refuse set it turns them down.
    // A refused address is recorded too, which the retry tests count on.
    FakeUrlOpener opener;

    // The routes are set before signIn() because signing in starts the loads; a route changed
    // later in a test only reaches requests made after that. Tests pass their own packages reply
    // to get a failing or a longer list.
    explicit TopUpRig(const FakeReply &packages = FakeReply::json(
                          packagesReply({{"p50", 50, 1999}, {"p25", 25, 999}, {"p10", 10, 499}, {"p5", 5, 299}})))
    {
        f.backend.route("GET", "/logout", FakeReply::json({{"type", "success"}}));
        f.backend.route("POST", "/balance", FakeReply::json({{"type", "success"}, {"balance", 120}}));
        f.backend.route("GET", "/topup/packages", packages);
        // Signing in starts the balance load, and the wait below lets it end, so a test begins
        // with 120 on hand. Both conditions are needed: a value may already be there while a
        // further load is running.
        signIn();
        (void)QTest::qWaitFor([this] {
            return session->walletModeration().walletBalance().has_value()
                   && !session->walletModeration().walletLoading();
        });
    }
};

// Waits for the form's packages request to end. A template because dialog and page are separate
// types that both offer choice(). A refused load also ends loading(), so true means an answer has
// come, not that there is something to buy; the 503 test relies on that.
template <typename Form> bool packagesShown(Form *form)
{
    return QTest::qWaitFor([form] { return !form->choice().loading(); }, 3000);
}

// A window of the given width holding one plain widget, the context of the top-up.
struct HostWindow {
    // The window owns context through Qt's parent link, so context needs no delete. The height of
    // 720 is what the card's size check in pressBesideTheDialogClosesIt() is worked out from.
    QWidget window;
    QWidget *context;
    explicit HostWindow(int width)
    {
        window.resize(width, 720);
        context = new QWidget(&window);
        // Shown after the child is made, so the child is shown with it. Without a shown window,
        // isVisible() would be false for everything a test looks up in it.
        window.show();
    }
};

} // namespace

// Each test that opens the top-up makes the rig first and the window second. Locals are destroyed
// in reverse order, so the forms are gone before the session they point to; keep that order in new
// tests.
class WalletTopUpTest : public QObject {
    Q_OBJECT
private slots:
    // The expected values fit two rules. The dialog takes the smallest amount of at least 20, or
    // the largest when none gets there. The page takes the package at position size / 2 of the
    // amounts sorted upwards: of 5, 10, 25, 50 that is position 2, 25.
    void recommendedPackagePerForm_data()
    {
        QTest::addColumn<QList<qint64>>("amounts");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("page");
        QTest::newRow("5 10 25 50") << QList<qint64>{50, 25, 10, 5} << "p25"
                                    << "p25";
        // Nothing reaches 20, so the dialog falls back to the largest, 15. The page does not look
        // at 20 at all: of 5, 10, 15 it takes the middle, 10.
        QTest::newRow("none reaches 20") << QList<qint64>{15, 10, 5} << "p15"
                                         << "p10";
        // Both are over 20 and the dialog takes the smaller. With an even count the page takes the
        // upper of the two middle amounts, here 100.
        QTest::newRow("two packages") << QList<qint64>{100, 50} << "p50"
                                      << "p100";
        QTest::newRow("single") << QList<qint64>{7} << "p7"
                                << "p7";
        QTest::newRow("exactly 20") << QList<qint64>{30, 20, 19} << "p20"
                                    << "p20";
        QTest::newRow("19 is not enough") << QList<qint64>{19, 5} << "p19"
                                          << "p19";
        // The list order must not matter. The dialog picks 22 over 40, which comes first in the
        // list; sorted, the page's middle of 1, 5, 10, 22, 40 is 10.
        QTest::newRow("unsorted") << QList<qint64>{5, 40, 10, 22, 1} << "p22"
                                  << "p10";
        // With no packages the answer is an empty id, which settledSelection() must not take for a
        // choice; selectionRulesAndLabels() checks that it stays at none.
        QTest::newRow("empty") << QList<qint64>{} << ""
                               << "";
    }
    void recommendedPackagePerForm()
    {
        QFETCH(QList<qint64>, amounts);
        QFETCH(QString, dialog);
        QFETCH(QString, page);
        using wallet_rules::TopUpForm;
        QCOMPARE(wallet_rules::recommendedId(TopUpForm::dialog, packagesOf(amounts)), dialog);
        QCOMPARE(wallet_rules::recommendedId(TopUpForm::page, packagesOf(amounts)), page);
    }

    void selectionRulesAndLabels()
    {
        const QList<LauncherTopUpPackage> packages = packagesOf({50, 25, 10});
        using wallet_rules::TopUpForm;
        // None becomes the recommended id once; a chosen id stays even when it is gone.
        QCOMPARE(wallet_rules::settledSelection(TopUpForm::dialog, std::nullopt, packages),
                 std::optional<QString>("p25"));
        // Nothing to recommend leaves the selection at none rather than at an empty id, so a list
        // that arrives later can still bring its recommendation.
        QCOMPARE(wallet_rules::settledSelection(TopUpForm::page, std::nullopt, {}), std::nullopt);
        QCOMPARE(wallet_rules::settledSelection(TopUpForm::page, QString("p99"), packages),
                 std::optional<QString>("p99"));
        // The other side of keeping a vanished id: looking it up gives no package. Code that
        // dereferences the result has to check it first.
        QVERIFY(!wallet_rules::selectedPackage(packages, QString("p99")));
        QCOMPARE(wallet_rules::selectedPackage(packages, QString("p10"))->amount(), 10);

        const LauncherTopUpPackage cents({.id = "c", .priceMinor = 499, .currency = "USD"});
        QCOMPARE(wallet_rules::packagePriceLabel(std::nullopt, cents), QString("4.99 USD"));
        QCOMPARE(wallet_rules::packagePriceLabel(QString("€4,49"), cents), QString("€4,49"));
        QCOMPARE(wallet_rules::continueLabel("Continue", "4.99 USD"), QString("Continue · 4.99 USD"));
        // An unknown balance shows as a dash, so it cannot be read as a balance of zero.
        QCOMPARE(wallet_rules::balanceNumber(std::nullopt), QString("—"));
        QCOMPARE(wallet_rules::balanceNumber(LauncherWalletBalance(120)), QString("120"));

        const QUrl mail = wallet_rules::supportMailUri();
        QCOMPARE(mail.scheme(), QString("mailto"));
        QCOMPARE(QUrlQuery(mail).queryItemValue("subject", QUrl::FullyDecoded), QString("ORMELS purchase"));
        QCOMPARE(wallet_rules::purchaseRulesUri("en").fragment(), QString("payments"));
    }

    void windowWidthPicksDialogOrPage_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("899: page") << 899 << false;
        QTest::newRow("900: dialog") << 900 << true;
    }
    void windowWidthPicksDialogOrPage()
    {
        QFETCH(int, width);
        QFETCH(bool, dialog);
        TopUpRig rig;
        HostWindow host(width);
        // The coroutine runs at once up to its first wait, so the form already exists on the next
        // line. The task is kept because it becomes ready only when the form has closed; that is
        // how the tests tell open from closed.
        QCoro::Task<> shown = showOrmelTopUpModal(host.context, *rig.session);
        QCOMPARE(host.window.findChild<OrmelTopUpDialog *>() != nullptr, dialog);
        QCOMPARE(host.window.findChild<OrmelTopUpPage *>("mobile_ormels_store_page") != nullptr, !dialog);
        // The dialog is itself the layer that covers the window, while the page sits inside a
        // route that does. Either way the covering widget has to fill the whole window and not
        // just the context widget.
        QWidget *layer = dialog ? static_cast<QWidget *>(host.window.findChild<OrmelTopUpDialog *>())
                                : host.window.findChild<AdaptiveMobileRoute *>();
        QCOMPARE(layer->geometry(), host.window.rect());
        QVERIFY(!shown.isReady());

        // Escape closes either form, and the flow that opened it goes on.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : layer, Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return shown.isReady(); }, 2000));
        // The state that holds the choice belongs to the form and has to go with it; one left
        // behind would outlive the flow that opened it.
        QVERIFY(!host.window.findChild<TopUpChoiceState *>());
    }

    void dialogPreselectsOpensCheckoutAndCloses()
    {
        TopUpRig rig;
        HostWindow host(1200);
        QCoro::Task<> shown = showOrmelTopUpModal(host.context, *rig.session);
        auto *dialog = host.window.findChild<OrmelTopUpDialog *>();
        QVERIFY(packagesShown(dialog));

        // Rows in the service's order; the recommended one (25) is selected and tagged.
        auto rows = dialog->findChildren<TopUpPackageRow *>();
        QCOMPARE(rows.size(), 4);
        auto *row25 = dialog->findChild<TopUpPackageRow *>("top_up_package_p25");
        auto *row10 = dialog->findChild<TopUpPackageRow *>("top_up_package_p10");
        QVERIFY(row25->isSelectedPackage() && row25->isRecommended());
        QCOMPARE(row10->priceLabel(), QString("4.99 USD"));

        QTest::mouseClick(row10, Qt::LeftButton);
        QVERIFY(row10->isSelectedPackage() && !row25->isSelectedPackage());
        QVERIFY(row25->isRecommended());

        auto *next = dialog->findChild<QPushButton *>("ormel_top_up_continue");
        QVERIFY(next->isVisible() && next->isEnabled());
        next->click();
        QVERIFY(QTest::qWaitFor([&] { return shown.isReady(); }, 2000));
        QCOMPARE(rig.opener.opened.size(), 1);
        QCOMPARE(QUrlQuery(rig.opener.opened.first()).queryItemValue("packageId"), QString("p10"));
        // Comparing the whole address with the one the session builds also catches a lost or
        // changed parameter other than packageId. The dereference holds because p10 is in the
        // routed list.
        QCOMPARE(rig.opener.opened.first(),
                 rig.session->walletModeration().topUpCheckoutUri(
                     *wallet_rules::selectedPackage(rig.session->walletModeration().topUpPackages(), QString("p10"))));
    }

    // By keyboard: Tab stays in the dialog and reaches the packages, which
    // show the ring and are picked with Space; Enter on Continue opens the checkout.
    void packagesAndContinueWorkByKeyboard()
    {
        TopUpRig rig;
        HostWindow host(1200);
        theme::applyLauncherTheme(&host.window);
        // A widget has the keyboard focus only in an active window, so without this the Tab steps
        // and hasFocus() checks would find nothing.
        host.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        QCoro::Task<> shown = showOrmelTopUpModal(host.context, *rig.session);
        auto *dialog = host.window.findChild<OrmelTopUpDialog *>();
        QVERIFY(packagesShown(dialog));
        auto *row10 = dialog->findChild<TopUpPackageRow *>("top_up_package_p10");
        QTRY_VERIFY(row10->isVisible());
        // At most 20 steps, so a package that Tab cannot reach ends in a failed check and not in
        // an endless loop. Each step also checks that the focus has not left the dialog.
        for (int i = 0; i < 20 && !row10->hasFocus(); ++i)
            QVERIFY(dialog->isAncestorOf(velmoro::testing::tabOnce(dialog)));
        QVERIFY(row10->hasFocus());
        QVERIFY(theme::focusRingShown(row10));
        QTest::keyClick(row10, Qt::Key_Space);
        QVERIFY(row10->isSelectedPackage());

        auto *next = dialog->findChild<QPushButton *>("ormel_top_up_continue");
        next->setFocus(Qt::TabFocusReason);
        QVERIFY(theme::focusRingShown(next));
        QTest::keyClick(next, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return shown.isReady(); }, 2000));
        QCOMPARE(QUrlQuery(rig.opener.opened.value(0)).queryItemValue("packageId"), QString("p10"));
    }

    // Tab goes in reading order, top to bottom: the close or back button,
    // the packages as listed, then Continue (the packages were made last).
    void tabFollowsTheScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("order");
        // The list ends with the name it starts with: from Continue, Tab goes round to the top of
        // the form and does not leave it.
        QTest::newRow("dialog") << 1200
                                << QStringList{"ormel_top_up_close", "top_up_package_p50", "top_up_package_p25",
                                               "top_up_package_p10", "top_up_package_p5",  "ormel_top_up_continue",
                                               "ormel_top_up_close"};
        QTest::newRow("page") << 700 << QStringList{"mobile_top_up_back",        "mobile_top_up_support",
                                                    "mobile_wallet_refresh",     "mobile_top_up_package_p50",
                                                    "mobile_top_up_package_p25", "mobile_top_up_package_p10",
                                                    "mobile_top_up_package_p5",  "mobile_top_up_rules",
                                                    "mobile_top_up_continue",    "mobile_top_up_back"};
    }
    void tabFollowsTheScreen()
    {
        QFETCH(int, width);
        QFETCH(QStringList, order);
        TopUpRig rig;
        HostWindow host(width);
        theme::applyLauncherTheme(&host.window);
        host.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        QCoro::Task<> shown = showOrmelTopUpModal(host.context, *rig.session);
        QTRY_VERIFY(host.window.findChild<QWidget *>(order.at(1)));
        // The entry before the last is Continue in both rows. It is hidden while no package is
        // selected, so once it shows, the packages have loaded and one is preselected.
        QTRY_VERIFY(host.window.findChild<QWidget *>(order.at(order.size() - 2))->isVisible());
        host.window.findChild<QWidget *>(order.first())->setFocus(Qt::TabFocusReason);
        QStringList visited{order.first()};
        // One Tab for each remaining name, six for the dialog's seven entries. Counting steps ends
        // the loop even when the focus goes astray, and the comparison then prints the real path.
        while (visited.size() < order.size())
            visited.append(velmoro::testing::tabOnce(&host.window)->objectName());
        QCOMPARE(visited, order);
        // Space picks the last package; the next Tab goes on down, not round to the top.
        const qsizetype last = order.indexOf(QRegularExpression(".*package_p5"));
        // The pattern has to match a whole name, so p50 is not taken for p5. That gives position 4
        // in the dialog's list, followed by Continue, and position 6 in the page's, followed by
        // mobile_top_up_rules.
        auto *package = host.window.findChild<QWidget *>(order.at(last));
        package->setFocus(Qt::TabFocusReason);
        QTest::keyClick(package, Qt::Key_Space);
        QCOMPARE(velmoro::testing::tabOnce(&host.window)->objectName(), order.at(last + 1));
        QVERIFY(!shown.isReady());
    }

    void secondPressWhileOpeningDoesNothingAndRefusalIsShown()
    {
        TopUpRig rig;
        rig.opener.refuse = true;
        HostWindow host(1200);
        QCoro::Task<> shown = showOrmelTopUpModal(host.context, *rig.session);
        auto *dialog = host.window.findChild<OrmelTopUpDialog *>();
        QVERIFY(packagesShown(dialog));
        auto *next = dialog->findChild<WalletBusyButton *>("ormel_top_up_continue");
        // The package right above Continue, where the notice would go.
        QWidget *chosen = nullptr;
        // The list and Continue have different parents, so heights are compared in the dialog's
        // coordinates. Going by position avoids relying on the order in which findChildren()
        // returns the rows.
        for (QWidget *row : dialog->findChildren<QWidget *>(QRegularExpression("^top_up_package_")))
            if (!chosen || row->mapTo(dialog, QPoint(0, 0)).y() > chosen->mapTo(dialog, QPoint(0, 0)).y())
                chosen = row;
        QVERIFY(chosen);
        QTest::mouseClick(chosen, Qt::LeftButton);
        // The object name is the prefix plus the id: cutting the 15 characters of top_up_package_
        // off top_up_package_p5 leaves p5.
        QCOMPARE(dialog->choice().selectedId(), chosen->objectName().mid(QString("top_up_package_").size()));

        // Called directly and not through a click, because the button is disabled once the first
        // press is under way and would swallow the second. This way the guard inside
        // continueToCheckout() is what gets tested.
        dialog->continueToCheckout();
        QVERIFY(dialog->choice().opening());
        QVERIFY(next->busy() && !next->isEnabled());
        dialog->continueToCheckout(); // a second press while the first is under way
        QVERIFY(QTest::qWaitFor([&] { return !dialog->choice().opening(); }, 2000));
        QCOMPARE(rig.opener.opened.size(), 1);

        // Refused: the error's text, the dialog stays, Continue can be pressed again.
        const QString link = rig.opener.opened.first().toString(QUrl::FullyEncoded);
        QCOMPARE(dialog->snackText(), "Unable to open " + link);
        // Above Continue, which stays in reach.
        const QWidget *snack = dialog->findChild<QWidget *>("top_up_snack");
        QVERIFY(snack->geometry().bottom() < next->mapTo(dialog, QPoint(0, 0)).y());
        // And clear of the package just chosen.
        QVERIFY(!snack->geometry().intersects(QRect(chosen->mapTo(dialog, QPoint(0, 0)), chosen->size())));
        QVERIFY(!shown.isReady());
        QVERIFY(next->isEnabled() && !next->busy());
        rig.opener.refuse = false;
        next->click();
        QVERIFY(QTest::qWaitFor([&] { return shown.isReady(); }, 2000));
        QCOMPARE(rig.opener.opened.size(), 2);
    }

    // By keys, with the checkout refused: Continue is disabled while the page
    // opens, and the focus is on it again once it is enabled, so a second
    // Enter tries again rather than acting on the close button.
    void aRefusedCheckoutLeavesTheFocusOnContinue_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("key");
        QTest::newRow("dialog") << 1200 << "ormel_top_up_continue";
        QTest::newRow("page") << 700 << "mobile_top_up_continue";
    }
    void aRefusedCheckoutLeavesTheFocusOnContinue()
    {
        QFETCH(int, width);
        QFETCH(QString, key);
        TopUpRig rig;
        rig.opener.refuse = true;
        HostWindow host(width);
        theme::applyLauncherTheme(&host.window);
        host.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        QCoro::Task<> shown = showOrmelTopUpModal(host.context, *rig.session);
        QWidget *next = nullptr;
        QTRY_VERIFY((next = host.window.findChild<QWidget *>(key)) && next->isVisible());
        QVERIFY(velmoro::testing::tabTo(next, &host.window, 20));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            // Sent to whatever has the focus, not to next: had the focus slipped to the close
            // button, the form would close and no further address would be opened.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTRY_COMPARE(rig.opener.opened.size(), attempt);
            QTRY_VERIFY(next->isEnabled());
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QVERIFY(!shown.isReady());
    }

    // At 960×540 the packages scroll. The player picks one by the mouse and
    // presses Enter on Continue, refused: the list stays where it was while
    // Continue is disabled (the focus waits on the last package) and when the
    // focus is back on it, so the package just chosen stays in view.
    void continueLeavesTheListWhereItWas()
    {
        TopUpRig rig(FakeReply::json(packagesReply(
            {{"p100", 100}, {"p80", 80}, {"p50", 50}, {"p25", 25}, {"p10", 10}, {"p5", 5}, {"p3", 3}, {"p1", 1}})));
        rig.opener.refuse = true;
        HostWindow host(960);
        host.window.resize(960, 540);
        theme::applyLauncherTheme(&host.window);
        host.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        QCoro::Task<> shown = showOrmelTopUpModal(host.context, *rig.session);
        auto *dialog = host.window.findChild<OrmelTopUpDialog *>();
        QVERIFY(packagesShown(dialog));
        // A scroll area puts its content widget inside a viewport, so the area is two parents
        // above the rows.
        auto *list = qobject_cast<QScrollArea *>(
            dialog->findChild<QWidget *>("ormel_top_up_rows")->parentWidget()->parentWidget());
        QVERIFY(list);
        // A maximum above zero proves that there is something to scroll; otherwise the last check
        // would hold without testing anything.
        QTRY_VERIFY(list->isVisible() && list->verticalScrollBar()->maximum() > 0);
        QVERIFY(settle());
        const int place = list->verticalScrollBar()->value();
        // Started before the click, after the layout has come to rest, so that the pick, the
        // disabled moment and the return of the focus all fall under the one check at the end.
        ScrollWatch watch(list);
        QTest::mouseClick(dialog->findChild<QWidget *>("top_up_package_p80"), Qt::LeftButton);
        auto *next = dialog->findChild<QWidget *>("ormel_top_up_continue");
        next->setFocus(Qt::TabFocusReason); // below the list, outside it
        QTest::keyClick(next, Qt::Key_Return);
        QVERIFY(!next->isEnabled());
        // Disabling the focused button makes Qt hand the focus on, here to a package in the list.
        // A scroll area tends to scroll to a child that gets the focus, and that is the jump this
        // test guards against.
        QVERIFY(list->isAncestorOf(QApplication::focusWidget()));
        QTRY_COMPARE(rig.opener.opened.size(), 1);
        QTRY_VERIFY(next->isEnabled());
        QCOMPARE(QApplication::focusWidget(), next);
        QVERIFY(settle());
        QVERIFY2(watch.stayedAt(place), qPrintable(watch.describe()));
        QVERIFY(!shown.isReady());
    }

    void pressBesideTheDialogClosesIt()
    {
        TopUpRig rig;
        HostWindow host(1200);
        QCoro::Task<> shown = showOrmelTopUpModal(host.context, *rig.session);
        auto *dialog = host.window.findChild<OrmelTopUpDialog *>();
        QVERIFY(packagesShown(dialog));
        QWidget *card = dialog->findChild<QWidget *>("ormel_top_up_dialog_card");
        QVERIFY(card->width() <= 620 && card->height() <= 720 - 32);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 6)); // inside: stays
        QVERIFY(!shown.isReady());
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(QTest::qWaitFor([&] { return shown.isReady(); }, 2000));
    }

    void nothingToBuyShowsTheSessionErrorAndRefreshLoadsAgain()
    {
        TopUpRig rig(FakeReply::text("down", 503));
        const QString down = "The payment service is not responding. We know about it, try again later.";
        HostWindow wide(1200);
        QCoro::Task<> dialogShown = showOrmelTopUpModal(wide.context, *rig.session);
        auto *dialog = wide.window.findChild<OrmelTopUpDialog *>();
        QVERIFY(packagesShown(dialog));
        QCOMPARE(dialog->findChild<QLabel *>("ormel_top_up_empty")->text(), down);
        QVERIFY(!dialog->findChild<QPushButton *>("ormel_top_up_continue")->isVisible());

        HostWindow narrow(600);
        QCoro::Task<> pageShown = showOrmelTopUpModal(narrow.context, *rig.session);
        auto *page = narrow.window.findChild<OrmelTopUpPage *>();
        QVERIFY(packagesShown(page));
        auto *empty = page->findChild<MobileStoreEmpty *>();
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->message(), down);
        QVERIFY(!page->findChild<QWidget *>("mobile_top_up_bottom_bar")->isVisible());

        rig.f.backend.route("GET", "/topup/packages", FakeReply::json(packagesReply({{"p100", 100}, {"p20", 20}})));
        empty->findChild<QPushButton *>("mobile_store_refresh")->click();
        QVERIFY(
            QTest::qWaitFor([&] { return page->findChild<MobileTopUpPackageCard *>("mobile_top_up_package_p20"); }));
        QVERIFY(!empty->isVisible());
        // The page recommends the upper middle: 100.
        auto *card = page->findChild<MobileTopUpPackageCard *>("mobile_top_up_package_p100");
        QVERIFY(card->isSelectedPackage() && card->isRecommended());
        QCOMPARE(page->findChild<QPushButton *>("mobile_top_up_continue")->text(), QString("Continue · 4.99 USD"));
        QVERIFY(page->findChild<QWidget *>("mobile_top_up_bottom_bar")->isVisible());
        // The route is found from a widget inside it, here the page itself. Only the page's task
        // ends by this; the dialog stays open until its window is destroyed.
        QVERIFY(closeAdaptiveMobileRoute(page));
        QVERIFY(QTest::qWaitFor([&] { return pageShown.isReady(); }, 2000));
    }

    void pageKeepsTheSelectionByIdAcrossRefreshes()
    {
        TopUpRig rig;
        HostWindow host(600);
        QCoro::Task<> shown = showOrmelTopUpModal(host.context, *rig.session);
        auto *page = host.window.findChild<OrmelTopUpPage *>();
        QVERIFY(packagesShown(page));
        QCOMPARE(page->choice().selectedId(), std::optional<QString>("p25"));
        QTest::mouseClick(page->findChild<MobileTopUpPackageCard *>("mobile_top_up_package_p50"), Qt::LeftButton);
        auto *next = page->findChild<QPushButton *>("mobile_top_up_continue");
        QCOMPARE(next->text(), QString("Continue · 19.99 USD"));

        page->pullToRefresh();
        QVERIFY(QTest::qWaitFor([&] { return !page->pullRefreshing(); }));
        QCOMPARE(page->choice().selectedId(), std::optional<QString>("p50"));

        // A fresh list without the chosen package: nothing is selected, no bottom bar.
        awaitTask(rig.session->signOut()); // empties the session's cached list
        rig.f.backend.route("GET", "/topup/packages", FakeReply::json(packagesReply({{"p25", 25}, {"p10", 10}})));
        page->pullToRefresh();
        QVERIFY(QTest::qWaitFor([&] { return !page->pullRefreshing() && !page->choice().loading(); }));
        QCOMPARE(page->findChildren<MobileTopUpPackageCard *>().size(), 2);
        // The id p50 is kept but matches nothing in 25 and 10. The recommended package does not
        // take its place: the player would otherwise be led to buy something they did not pick.
        QVERIFY(!page->choice().selected());
        QVERIFY(!page->findChild<QWidget *>("mobile_top_up_bottom_bar")->isVisible());

        // The page stays after a checkout page has opened.
        QTest::mouseClick(page->findChild<MobileTopUpPackageCard *>("mobile_top_up_package_p10"), Qt::LeftButton);
        next->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.opener.opened.size() == 1 && !page->choice().opening(); }));
        QVERIFY(!shown.isReady() && page->isVisible());
        QTest::mouseClick(page->findChild<QToolButton *>("mobile_top_up_back"), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return shown.isReady(); }, 2000));
    }

    void walletCardFollowsTheSession()
    {
        TopUpRig rig;
        HostWindow host(600);
        QCoro::Task<> shown = showOrmelTopUpModal(host.context, *rig.session);
        auto *wallet = host.window.findChild<MobileWalletCard *>();
        QCOMPARE(wallet->balanceText(), QString("120"));
        FakeReply slow = FakeReply::json({{"type", "success"}, {"balance", 340}});
        // The delay keeps the request open long enough to see the loading state; an instant answer
        // could be over before the first check.
        slow.delayBeforeHeadersMs = 300;
        rig.f.backend.route("POST", "/balance", slow);
        wallet->refreshButton()->click();
        QVERIFY(QTest::qWaitFor([&] { return rig.session->walletModeration().walletLoading(); }));
        QVERIFY(!wallet->refreshButton()->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return wallet->balanceText() == "340"; }, 3000));
        QVERIFY(wallet->refreshButton()->isEnabled());

        awaitTask(rig.session->signOut());
        // Nothing is pressed or refreshed here: the card takes the change from the session itself,
        // and a signed-out player's balance is unknown, not zero.
        QCOMPARE(wallet->balanceText(), QString("—"));
        QVERIFY(closeAdaptiveMobileRoute(wallet));
        QVERIFY(QTest::qWaitFor([&] { return shown.isReady(); }, 2000));
    }

    void shellBalanceControlsOpenTheTopUp_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("control");
        QTest::newRow("sidebar add button") << 1200 << "desktop_top_up_button";
        QTest::newRow("header balance pill") << 700 << "mobile_balance_button";
    }
    void shellBalanceControlsOpenTheTopUp()
    {
        QFETCH(int, width);
        QFETCH(QString, control);
        TopUpRig rig;
        HomeShell shell(*rig.session, composeHomePages(), {});
        shell.resize(width, 760);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        // Nothing in this test connects the session's changed signal to the shell, so the shell is
        // told by hand to take over the loaded balance.
        shell.refresh();
        auto *button = shell.findChild<QPushButton *>(control);
        QVERIFY(button && button->isVisible());
        button->click();
        // Over the shell's own area, so the window's title bar stays usable.
        const bool wide = width >= 900;
        QVERIFY(QTest::qWaitFor([&] {
            return wide ? shell.findChild<OrmelTopUpDialog *>() != nullptr
                        : shell.findChild<QWidget *>("mobile_ormels_store_page") != nullptr;
        }));
    }

    void adaptiveRouteShowsAnyPageUntilClosed()
    {
        HostWindow host(600);
        // Becomes null when the widget is destroyed, which the last check uses to see that closing
        // the route deletes the page.
        QPointer<QWidget> built;
        QCoro::Task<> shown = showAdaptiveMobileRoute(host.context, [&built](QWidget *parent) {
            built = new QLabel(QStringLiteral("settings"), parent);
            return built.data();
        });
        QVERIFY(built && built->isVisible());
        // The context widget lies outside the route, so there is nothing to close from there: the
        // call says so and the page stays.
        QVERIFY(!closeAdaptiveMobileRoute(host.context));
        QTest::mouseClick(built, Qt::BackButton);
        QVERIFY(QTest::qWaitFor([&] { return shown.isReady(); }, 2000));
        QVERIFY(!built);
    }
};

QTEST_MAIN(WalletTopUpTest)
#include "test_wallet_top_up.moc"

// The welcome screen: its content made after the window's first frame, its two
// measures, the returning-player texts, the first-time story and the language
// picker, which keeps the intro going.
#include "await_task.h"
#include "core/startup/first_frame_gate.h"
#include "keyboard_walk.h"
#include "session_fixture.h"
#include "ui/screens/auth/welcome_screen.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"

#include <QApplication>
#include <QFile>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <memory>

using namespace velmoro;
using velmoro::testing::SessionFixture;

namespace {

struct Welcome {
    SessionFixture f;
    std::unique_ptr<WelcomeScreen> screen;
    int existing = 0;
    int create = 0;

    SessionController &session() { return f.start(false); }
    void save(const QString &login, const QString &password)
    {
        session();
        // A saved session keeps the login even without a password.
        velmoro::testing::awaitTask(
            f.credentials->save({.login = login, .password = password, .userId = "7", .accessToken = "t"}));
    }
    WelcomeScreen &show(QSize size = {760, 700})
    {
        velmoro::testing::awaitTask(session().restoreSavedCredentials(false));
        screen = std::make_unique<WelcomeScreen>(
            session(), [this] { ++existing; }, [this] { ++create; });
        screen->resize(size);
        screen->show();
        return *screen;
    }
    // Shown in the launcher's look as the active window, as keys and rings
    // need it, in `code` when given; false when it never became active.
    bool showActive(const QString &code = {})
    {
        if (!code.isEmpty())
            velmoro::testing::awaitTask(session().updateLanguage(code));
        show();
        theme::applyLauncherTheme(screen.get());
        screen->activateWindow();
        return QTest::qWaitForWindowActive(screen.get());
    }
    QString text(const QString &key) const { return screen->findChild<QLabel *>(key)->text(); }
    void click(const QString &key) const { screen->findChild<QPushButton *>(key)->click(); }
    QString card() const { return screen->findChild<QStackedWidget *>()->currentWidget()->objectName(); }
    QListWidgetItem *language(const QString &code) const
    {
        auto *list = screen->findChild<QListWidget *>("welcome_language_list");
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toString() == code)
                return list->item(i);
        return nullptr;
    }
    bool marked(const QString &code) const { return language(code)->font().bold(); }
    // Opens the picker and clicks the language's row.
    void choose(const QString &code) const
    {
        screen->findChild<QToolButton *>("welcome_language_dropdown")->click();
        QListWidgetItem *row = language(code);
        QListWidget *list = row->listWidget();
        list->scrollToItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
    }
};

} // namespace

class WelcomeScreenTest : public QObject {
    Q_OBJECT
private slots:
    void measures_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("logo");
        QTest::addColumn<int>("buttons");
        QTest::newRow("920 by 700") << QSize(920, 700) << true << false << 218 << 58;
        QTest::newRow("919 by 699") << QSize(919, 699) << false << true << 136 << 52;
        QTest::newRow("wide and low") << QSize(1200, 650) << true << true << 158 << 52;
        QTest::newRow("narrow and tall") << QSize(760, 800) << false << false << 178 << 58;
    }
    void measures()
    {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        QFETCH(bool, compact);
        QFETCH(int, logo);
        QFETCH(int, buttons);
        Welcome w;
        WelcomeScreen &screen = w.show(size);
        QCOMPARE(screen.isWide(), wide);
        QCOMPARE(screen.isCompact(), compact);
        QCOMPARE(screen.logoWidth(), logo);
        QCOMPARE(screen.findChild<QPushButton *>("welcome_first_time_button")->height(), buttons);
    }

    void returningPlayer_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("returning");
        QTest::newRow("nothing saved") << ""
                                       << "" << false;
        QTest::newRow("login of spaces") << "   "
                                         << "secret-1" << false;
        QTest::newRow("login and password") << "ann"
                                            << "secret-1" << true;
        QTest::newRow("login without password") << "ann"
                                                << "" << true;
    }
    void returningPlayer()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, returning);
        Welcome w;
        if (!login.isEmpty())
            w.save(login, password);
        w.show();
        const AppStrings texts(QStringLiteral("en"));
        QCOMPARE(w.text("welcome_title"), returning ? texts.welcomeReturningTitle() : texts.welcomeTitle());
        QCOMPARE(w.text("welcome_subtitle"),
                 returning ? texts.welcomeReturningSubtitle(login) : texts.welcomeSubtitle());
        // The story and back: the same choice card with the same texts.
        w.click("welcome_first_time_button");
        QVERIFY(w.screen->showsFirstTimeStory());
        QCOMPARE(w.card(), QStringLiteral("first_time_story"));
        w.click("welcome_back_choice_button");
        QVERIFY(!w.screen->showsFirstTimeStory());
        QCOMPARE(w.card(), QStringLiteral("welcome_choice"));
        QCOMPARE(w.text("welcome_title"), returning ? texts.welcomeReturningTitle() : texts.welcomeTitle());
        QCOMPARE(w.existing + w.create, 0);
    }

    void choicesLeaveThroughTheCallbacks()
    {
        Welcome w;
        w.show();
        w.click("welcome_existing_account_button");
        QCOMPARE(w.existing, 1);
        w.click("welcome_first_time_button");
        w.click("welcome_create_account_button");
        QCOMPARE(w.create, 1);
    }

    // The picker shows the whole name beside its chevron, and its menu opens
    // laid out in its own style (styled on first opening, not with the page),
    // the active language marked.
    void languagePickerOpensItsStyledMenu()
    {
        Welcome w;
        WelcomeScreen &screen = w.show();
        auto *button = screen.findChild<QToolButton *>("welcome_language_dropdown");
        QVERIFY(button);
        QCOMPARE(button->text(), AppStrings("en").languageName("en"));
        QVERIFY(button->width() >= QFontMetrics(button->font()).horizontalAdvance(button->text()) + 14);
        auto *menu = screen.findChild<QWidget *>("welcome_language_menu");
        QVERIFY(menu && menu->styleSheet().isEmpty());
        button->click();
        QVERIFY(menu->isVisible());
        QVERIFY(!menu->styleSheet().isEmpty());
        auto *list = menu->findChild<QListWidget *>("welcome_language_list");
        QCOMPARE(list->count(), 14);
        QVERIFY2(list->visualItemRect(list->item(0)).height() >= 48,
                 qPrintable(QString::number(list->visualItemRect(list->item(0)).height())));
        for (int i = 0; i < list->count(); ++i)
            QCOMPARE(list->item(i)->font().bold(), list->item(i)->data(Qt::UserRole).toString() == "en");
        menu->close();
    }

    // Before the process's first frame the screen is only its backdrop: the
    // content, invisible in that frame anyway, comes when the gate opens, with
    // its texts, measures and a visible card, and the intro still running.
    void contentWaitsForTheFirstFrame()
    {
        Welcome w;
        first_frame_gate::close();
        WelcomeScreen &screen = w.show();
        QVERIFY(!screen.findChild<QLabel *>("welcome_title"));
        QCOMPARE(screen.logoWidth(), 0);
        QVERIFY(screen.introController());
        first_frame_gate::open();
        QTRY_VERIFY(screen.findChild<QLabel *>("welcome_title"));
        QCOMPARE(w.text("welcome_title"), AppStrings("en").welcomeTitle());
        QCOMPARE(screen.logoWidth(), WelcomeScreen::logoWidthFor(screen.isWide(), screen.isCompact()));
        QTRY_VERIFY(screen.findChild<QPushButton *>("welcome_existing_account_button")->isVisible());
        QCOMPARE(screen.introController()->state(), QAbstractAnimation::Running);
        w.click("welcome_existing_account_button");
        QCOMPARE(w.existing, 1);
    }

    // A language change redraws the texts in place: the intro keeps its
    // place and the story stays open; the active language changes nothing.
    void languageSwitchKeepsTheIntro()
    {
        Welcome w;
        WelcomeScreen &screen = w.show();
        QVariantAnimation *intro = screen.introController();
        QVERIFY(intro);
        QCOMPARE(intro->state(), QAbstractAnimation::Running);
        w.click("welcome_first_time_button");
        QTRY_VERIFY(intro->currentTime() > 0);
        const int reached = intro->currentTime();
        // Kept in place: the intro never steps back, also not for a moment.
        int lowest = reached;
        const auto watch = connect(intro, &QVariantAnimation::valueChanged, this,
                                   [&] { lowest = std::min(lowest, intro->currentTime()); });
        w.choose("uk");
        QTRY_COMPARE(w.session().languageCode(), QStringLiteral("uk"));
        disconnect(watch);
        QCOMPARE(screen.introController(), intro);
        QCOMPARE(lowest, reached);
        QVERIFY(intro->currentTime() >= reached);
        QVERIFY(screen.showsFirstTimeStory());
        QCOMPARE(w.text("welcome_story_title"), AppStrings("uk").welcomeFirstTimeTitle());
        QCOMPARE(w.text("welcome_language_label"), AppStrings("uk").welcomeDetectedLanguage() + ":");
        QVERIFY(w.marked("uk"));

        QSignalSpy changes(&w.session(), &SessionController::changed);
        w.choose("uk");
        QTest::qWait(100);
        QCOMPARE(changes.count(), 0);
        QVERIFY(w.marked("uk"));
        QTRY_COMPARE(intro->state(), QAbstractAnimation::Stopped);
        QCOMPARE(intro->currentTime(), WelcomeScreen::introMs);
    }

    // Without a settings file, choosing the language in use writes none (the
    // store works without suspending, so a write would be done by now).
    void activeLanguageStoresNothing()
    {
        Welcome w;
        WelcomeScreen &screen = w.show();
        QVERIFY(!QFile::exists(w.f.store->settingsFile()));
        QSignalSpy changes(&w.session(), &SessionController::changed);
        w.choose(w.session().languageCode());
        QVERIFY(!screen.findChild<QWidget *>("welcome_language_menu")->isVisible());
        QVERIFY(!QFile::exists(w.f.store->settingsFile()));
        QCOMPARE(changes.count(), 0);
        QVERIFY(w.marked(w.session().languageCode()));
    }

    // Tab reaches both choices, each shows the focus ring, and Enter or Space
    // acts as a press does.
    void choicesWorkByKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }
    void choicesWorkByKeyboard()
    {
        QFETCH(int, key);
        Welcome w;
        QVERIFY(w.showActive());
        WelcomeScreen &screen = *w.screen;
        auto *existing = screen.findChild<QPushButton *>("welcome_existing_account_button");
        QTRY_VERIFY(existing && existing->isVisible());
        const QImage plain = existing->grab().toImage();
        QVERIFY(velmoro::testing::tabTo(existing, &screen));
        QVERIFY(theme::focusRingShown(existing));
        QVERIFY(existing->grab().toImage() != plain);
        QTest::keyClick(existing, Qt::Key(key));
        QCOMPARE(w.existing, 1);
    }

    // By keys: Enter on the picker opens the menu below it with the language
    // in use as the current row (in view, also when it is one of the last), so
    // Down goes to the next language and Enter chooses it.
    void languageMenuOpensOnTheLanguageInUse_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::newRow("en") << "en"
                            << "pl";
        QTest::newRow("et, near the end") << "et"
                                          << "kk";
    }
    void languageMenuOpensOnTheLanguageInUse()
    {
        QFETCH(QString, current);
        QFETCH(QString, next);
        Welcome w;
        QVERIFY(w.showActive(current));
        WelcomeScreen &screen = *w.screen;
        auto *button = screen.findChild<QToolButton *>("welcome_language_dropdown");
        QTRY_VERIFY(button && button->isVisible());
        QVERIFY(velmoro::testing::tabTo(button, &screen));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        auto *menu = screen.findChild<QWidget *>("welcome_language_menu");
        QTRY_VERIFY(menu->isVisible());
        const int gap = menu->geometry().top() - button->mapToGlobal(QPoint(0, button->height())).y();
        QVERIFY2(gap >= 0 && gap < 8, qPrintable(QString::number(gap)));
        auto *list = menu->findChild<QListWidget *>("welcome_language_list");
        const auto currentCode = [list] {
            return list->currentItem() ? list->currentItem()->data(Qt::UserRole).toString() : QString();
        };
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(currentCode(), current);
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->currentItem())));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(currentCode(), next);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!menu->isVisible());
        QTRY_COMPARE(w.session().languageCode(), next);
    }
    // Near each corner of the screen the list stays inside the screen's
    // available area, above the button when the button is low, and the
    // language in use is its current row, in view on the screen.
    void languageMenuStaysOnTheScreen_data()
    {
        QTest::addColumn<Qt::Corner>("corner");
        QTest::addColumn<QString>("current");
        QTest::newRow("top-left") << Qt::TopLeftCorner << "uk";
        QTest::newRow("top-right") << Qt::TopRightCorner << "kk";
        QTest::newRow("bottom-left") << Qt::BottomLeftCorner << "et";
        QTest::newRow("bottom-right") << Qt::BottomRightCorner << "kk";
    }
    void languageMenuStaysOnTheScreen()
    {
        QFETCH(Qt::Corner, corner);
        QFETCH(QString, current);
        Welcome w;
        QVERIFY(w.showActive(current));
        WelcomeScreen &screen = *w.screen;
        auto *button = screen.findChild<QToolButton *>("welcome_language_dropdown");
        QTRY_VERIFY(button && button->isVisible());
        const QRect available = button->screen()->availableGeometry();
        const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
        const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
        // The window moved so that the button sits in the corner (the platform
        // may keep the window's frame a few pixels inside the screen).
        const auto buttonBox = [button] { return QRect(button->mapToGlobal(QPoint(0, 0)), button->size()); };
        const QPoint wanted(right ? available.right() + 1 - button->width() : available.left(),
                            bottom ? available.bottom() + 1 - button->height() : available.top());
        const QPoint start = buttonBox().topLeft();
        screen.move(screen.pos() + wanted - start);
        QTRY_VERIFY(buttonBox().topLeft() != start);
        QVERIFY2((buttonBox().topLeft() - wanted).manhattanLength() <= 8,
                 qPrintable(QStringLiteral("%1,%2").arg(buttonBox().x()).arg(buttonBox().y())));

        QVERIFY(velmoro::testing::tabTo(button, &screen));
        QTest::keyClick(button, Qt::Key_Return);
        auto *menu = screen.findChild<QWidget *>("welcome_language_menu");
        QTRY_VERIFY(menu->isVisible());
        QVERIFY2(
            available.contains(menu->geometry()),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(menu->x()).arg(menu->y()).arg(menu->width()).arg(menu->height())));
        if (bottom)
            QVERIFY(menu->geometry().bottom() < buttonBox().top());
        else
            QVERIFY(menu->geometry().top() > buttonBox().bottom());
        auto *list = menu->findChild<QListWidget *>("welcome_language_list");
        QCOMPARE(list->currentItem(), w.language(current));
        const QRect row = list->visualItemRect(list->currentItem());
        QVERIFY(list->viewport()->rect().contains(row));
        QVERIFY(available.contains(QRect(list->viewport()->mapToGlobal(row.topLeft()), row.size())));
        menu->close();
    }

    // The row under the mouse is marked as the current row, as in a menu.
    void languageListShowsTheRowUnderTheMouse()
    {
        Welcome w;
        WelcomeScreen &screen = w.show();
        auto *button = screen.findChild<QToolButton *>("welcome_language_dropdown");
        QTRY_VERIFY(button && button->isVisible());
        button->click();
        auto *list = screen.findChild<QListWidget *>("welcome_language_list");
        QTRY_VERIFY(list->isVisible());
        QListWidgetItem *polski = w.language("pl");
        const QRect row = list->visualItemRect(polski);
        const QPoint spot(row.left() + 8, row.center().y());
        const QColor plain = list->viewport()->grab().toImage().pixelColor(spot);
        // The first move only notes where the pointer rests.
        QTest::mouseMove(list->viewport(), row.center() - QPoint(20, 0));
        QTest::mouseMove(list->viewport(), row.center());
        QTRY_COMPARE(list->currentItem(), polski);
        QTRY_VERIFY(list->viewport()->grab().toImage().pixelColor(spot) != plain);
        list->window()->close();
    }

    // By keys the picker's button shows one mark, the ring round it from
    // outside, clear of the name; after a pick by mouse nothing is left on it.
    void languageButtonShowsOneMarkOutside()
    {
        Welcome w;
        QVERIFY(w.showActive());
        WelcomeScreen &screen = *w.screen;
        auto *button = screen.findChild<QToolButton *>("welcome_language_dropdown");
        QTRY_VERIFY(button && button->isVisible());
        QTRY_COMPARE(screen.introController()->state(), QAbstractAnimation::Stopped);
        const QImage plain = button->grab().toImage();
        QVERIFY(velmoro::testing::tabTo(button, &screen));
        QVERIFY(theme::focusRingShown(button));
        QVERIFY(velmoro::testing::ringGoesRound(velmoro::testing::focusRingRect(&screen), button));
        QCOMPARE(button->grab().toImage(), plain);

        QTest::mouseClick(button, Qt::LeftButton);
        auto *list = screen.findChild<QListWidget *>("welcome_language_list");
        QTRY_VERIFY(list->isVisible());
        QListWidgetItem *english = w.language("en");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(english).center());
        QTRY_VERIFY(!list->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), button);
        QVERIFY(!theme::focusRingTarget());
        QCOMPARE(button->grab().toImage(), plain);
    }
};

QTEST_MAIN(WelcomeScreenTest)
#include "test_welcome_screen.moc"

#include "await_task.h"
#include "fake_backend.h"
#include "session_fixture.h"

#include "core/state/catalog_filter.h"
#include "ui/app/home_composition.h"
#include "ui/screens/home/catalog_counts.h"
#include "ui/screens/home/games_grid.h"
#include "ui/screens/home/home_shell.h"
#include "ui/screens/home/shell_chrome.h"
#include "ui/theme/launcher_theme.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

using namespace velmoro;
using velmoro::testing::FakeReply;
using Json = nlohmann::ordered_json;

namespace {

LauncherGameCategory gridCategory(const QString &id, const QString &url, const QString &name)
{
    return LauncherGameCategory({.id = id, .url = url, .name = name});
}

// `round` changes the counters, as a refresh from the server does.
QList<LauncherGamePtr> gridGames(int count, int round = 0)
{
    QList<LauncherGamePtr> games;
    for (int i = 0; i < count; ++i) {
        LauncherGame::Fields fields;
        fields.id = QStringLiteral("g%1").arg(i);
        fields.title = QStringLiteral("World %1").arg(i);
        fields.onlinePlayers = (i + round) % 50;
        games.append(std::make_shared<const LauncherGame>(std::move(fields)));
    }
    return games;
}

int gameCardsUnder(QWidget *root)
{
    return int(root->findChildren<GameCard *>().size());
}

// A grid inside the page frame the shell uses, 1000 px wide: 6 columns.
struct GridHarness {
    ShellPageFrame frame;
    GamesGrid *grid = new GamesGrid;
    AppStrings strings{QStringLiteral("en")};
    explicit GridHarness(int count)
    {
        frame.column()->addWidget(grid);
        frame.resize(1056, 700);
        grid->setGames(gridGames(count), strings, false);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QRect viewportInGrid() const
    {
        return QRect(grid->mapFrom(frame.viewport(), QPoint(0, 0)), frame.viewport()->size());
    }
    // Every game whose card would be in view has its card, at its place.
    void checkViewCovered() const
    {
        const QRect view = viewportInGrid();
        int inView = 0;
        for (int i = 0; i < grid->games().size(); ++i) {
            const QRect box = grid->cardRect(i);
            if (!box.intersects(view))
                continue;
            ++inView;
            GameCard *card = grid->cardFor(grid->games()[i]->id());
            QVERIFY2(card, qPrintable(QStringLiteral("no card for game %1").arg(i)));
            QVERIFY(card->isVisible());
            QCOMPARE(card->geometry(), box);
            QCOMPARE(card->game(), grid->games()[i]);
            QCOMPARE(card->objectName(), QStringLiteral("game_card_") + grid->games()[i]->id());
        }
        QVERIFY(inView > 0);
    }
};

} // namespace

class GamesGridTest : public QObject {
    Q_OBJECT
private slots:
    void refreshKeepsTheCardsInView()
    {
        GridHarness h(3000);
        const int cols = h.grid->columns();
        QVERIFY(cols >= 5);
        // The grid is as tall as all its rows, but only rows near the view have cards.
        QCOMPARE(h.grid->height(), h.grid->heightForWidth(h.grid->width()));
        QVERIFY(h.grid->cardRect(2999).bottom() < h.grid->height());
        QVERIFY(h.grid->cardRect(2999).bottom() > h.grid->height() - 100);
        h.checkViewCovered();
        const int cards = gameCardsUnder(h.grid);
        QVERIFY2(cards <= 6 * cols, qPrintable(QString::number(cards)));
        QPointer<GameCard> first = h.grid->cardFor(QStringLiteral("g0"));
        QPointer<GameCard> seventh = h.grid->cardFor(QStringLiteral("g7"));

        // A refresh hands fresh copies with new counters: the same widgets take them.
        const QList<LauncherGamePtr> refreshed = gridGames(3000, 1);
        h.grid->setGames(refreshed, h.strings, false);
        QCOMPARE(h.grid->cardFor(QStringLiteral("g0")), first.data());
        QCOMPARE(h.grid->cardFor(QStringLiteral("g7")), seventh.data());
        QCOMPARE(first->game(), refreshed[0]);
        QCOMPARE(gameCardsUnder(h.grid), cards);

        // A game that moves to another place keeps its card there.
        QList<LauncherGamePtr> moved = refreshed;
        moved.move(7, 1);
        h.grid->setGames(moved, h.strings, true);
        QCOMPARE(h.grid->cardFor(QStringLiteral("g7")), seventh.data());
        QCOMPARE(seventh->geometry(), h.grid->cardRect(1));
        QVERIFY(seventh->showsBadge());
        h.checkViewCovered();

        // Repeated refreshes neither add cards nor leave deleted ones behind.
        for (int round = 2; round < 12; ++round)
            h.grid->setGames(gridGames(3000, round), h.strings, false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(gameCardsUnder(h.grid), cards);
    }

    void scrollingShowsTheRightGames()
    {
        GridHarness h(3000);
        QScrollBar *bar = h.frame.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus(); // a focused card would stay wherever the view goes
        const int cols = h.grid->columns();
        for (const double part : {0.37, 0.81, 1.0, 0.0}) {
            bar->setValue(int(bar->maximum() * part));
            h.checkViewCovered();
            QVERIFY(gameCardsUnder(h.grid) <= 6 * cols + 24); // in view, around it and the small pool
        }
        // Far from the top the first game has no card, and no left-over card answers to its key.
        bar->setValue(bar->maximum());
        QVERIFY(h.grid->cardFor(QStringLiteral("g2999")));
        QVERIFY(!h.grid->cardFor(QStringLiteral("g0")));
        QVERIFY(!h.grid->findChild<GameCard *>(QStringLiteral("game_card_g0")));
        // A narrower frame: fewer columns, the view still covered.
        h.frame.resize(700, 600);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(h.grid->columns() < cols);
        h.checkViewCovered();
    }

    void gameListedTwiceHasTwoCards()
    {
        GridHarness h(0);
        QList<LauncherGamePtr> games = gridGames(3);
        games.append(games[0]);
        h.grid->setGames(games, h.strings, false);
        QCOMPARE(gameCardsUnder(h.grid), 4);
        QList<QRect> places;
        for (GameCard *card : h.grid->liveCards())
            places.append(card->geometry());
        for (int i = 0; i < 4; ++i)
            QVERIFY(places.contains(h.grid->cardRect(i)));
    }

    void keyboardWalksEveryGame()
    {
        GridHarness h(600);
        QList<LauncherGamePtr> opened;
        connect(h.grid, &GamesGrid::openGame, this, [&](LauncherGamePtr game) { opened.append(game); });
        h.frame.activateWindow();
        const int cols = h.grid->columns();
        const auto focusedId = [] {
            auto *card = qobject_cast<GameCard *>(QApplication::focusWidget());
            return card ? card->game()->id() : QString();
        };
        const auto game = [](int index) { return QStringLiteral("g%1").arg(index); };
        GameCard *card = h.grid->cardFor(QStringLiteral("g0"));
        card->setFocus();
        QTest::keyClick(card, Qt::Key_Right);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(focusedId(), game(1 + cols));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); // nothing above the first row
        QCOMPARE(focusedId(), game(0));
        // To the last game, far below the first view: its card is made and scrolled into view.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        auto *last = qobject_cast<GameCard *>(QApplication::focusWidget());
        QVERIFY(last);
        QCOMPARE(last->game()->id(), QStringLiteral("g599"));
        QVERIFY(h.viewportInGrid().contains(last->geometry()));
        // Tab goes on past the cards that existed; Back-tab returns.
        QTest::keyClick(last, Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusedId(), game(598 - cols));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusedId(), game(600 - cols));
        // The focused card stays through a refresh and Enter opens its game.
        h.grid->setGames(gridGames(600, 3), h.strings, false);
        QCOMPARE(focusedId(), game(600 - cols));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0]->id(), game(600 - cols));
    }

    void countsInOnePassMatchTheRule()
    {
        // Same by id when both have one, else by address when both have one, else by name.
        const QList<LauncherGameCategory> targets{
            gridCategory("race", "", "Racing"),     gridCategory("", "/c/race", "Racing"),
            gridCategory("", "", " Racing "),       gridCategory("", "/c/sky", "Sky"),
            gridCategory("other", "/c/sky", "Sky"), gridCategory("", "", "Sky"),
            gridCategory("lonely", "", "Nobody"),
        };
        const QList<QList<LauncherGameCategory>> owns{
            {gridCategory(" race ", "", "Other name")},
            {gridCategory("", "/c/race", "Racing")},
            {gridCategory("", "", "Racing")},
            {gridCategory("x", "/c/sky", "Sky")},
            {gridCategory("", "/c/sky", "Sky"), gridCategory("", "", "Sky")}, // two of its own meet the same
            {gridCategory("other", "", "Sky")},
            {gridCategory("", "/c/else", "Sky")},
            {},
        };
        QList<LauncherGamePtr> games;
        for (int i = 0; i < owns.size(); ++i) {
            LauncherGame::Fields fields;
            fields.id = QString::number(i);
            fields.categories = owns[i];
            games.append(std::make_shared<const LauncherGame>(std::move(fields)));
        }
        games.append(nullptr);
        const QList<int> counts = catalog_counts::gamesCountsForCategories(games, targets);
        QCOMPARE(counts.size(), targets.size());
        for (int i = 0; i < targets.size(); ++i)
            QCOMPARE(counts[i], catalog_filter::gamesCountForCategory(games, targets[i]));
        QCOMPARE(counts.last(), 0);
    }

    void catalogueSearchKeepsCardsAndTilesBounded()
    {
        velmoro::testing::SessionFixture fixture;
        SessionController &session = fixture.start(false);
        Json categories = Json::array();
        for (int c = 0; c < 120; ++c)
            categories.push_back({{"id", "cat-" + std::to_string(c)}, {"name", "Category " + std::to_string(c)}});
        Json games = Json::array();
        for (int i = 0; i < 900; ++i)
            games.push_back({{"id", "g" + std::to_string(i)},
                             {"title", (i % 2 ? "Moss " : "Sky ") + std::to_string(i)},
                             {"categories", Json::array({categories[i % 120]})}});
        fixture.backend.route("GET", "/games", FakeReply::json({{"games", games}, {"categories", categories}}));
        fixture.signIn();
        velmoro::testing::awaitTask(session.refreshGames(true));
        HomeShell shell(session, composeHomePages(), {});
        shell.resize(1280, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        shell.openSection(LauncherSection::catalog);
        QWidget *page = shell.currentPage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        // 121 tiles are listed, but only the rows near the view have widgets.
        const auto tiles = [page] {
            int shown = 0;
            for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
                const QString name = button->objectName();
                shown += name == QStringLiteral("catalog_all_games_tile")
                         || name.startsWith(QStringLiteral("catalog_category_"));
            }
            return shown;
        };
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("catalog_all_games_tile")));
        QVERIFY(tiles() > 4);
        QVERIFY2(tiles() < 121 / 2, qPrintable(QString::number(tiles())));

        // Scroll to the grid: its first cards appear; a search keeps the card of a game still listed.
        auto *frame = page->findChild<ShellPageFrame *>();
        auto *grid = page->findChild<GamesGrid *>(QStringLiteral("catalog_games_grid"));
        QVERIFY(frame && grid);
        const auto showGridTop = [frame, grid] {
            frame->verticalScrollBar()->setValue(grid->mapTo(frame->widget(), QPoint()).y());
        };
        showGridTop();
        QPointer<GameCard> sky = grid->cardFor(QStringLiteral("g0"));
        QVERIFY(sky);
        QCOMPARE(grid->games().size(), 900);
        auto *search = page->findChild<QLineEdit *>(QStringLiteral("catalog_search_field"));
        QTest::keyClicks(search, QStringLiteral("sky"));
        QCOMPARE(grid->games().size(), 450);
        showGridTop();
        QCOMPARE(grid->cardFor(QStringLiteral("g0")), sky.data());
        QVERIFY(!grid->cardFor(QStringLiteral("g1"))); // filtered out
        QVERIFY(gameCardsUnder(grid) <= 6 * 8 + 24);
        // The counts on the tiles ignore the query.
        search->clear();
        frame->verticalScrollBar()->setValue(0);
        auto *all = page->findChild<QAbstractButton *>(QStringLiteral("catalog_all_games_tile"));
        QVERIFY(all);
        QTest::mouseClick(page->findChild<QAbstractButton *>(QStringLiteral("catalog_category_cat-1")), Qt::LeftButton);
        QCOMPARE(grid->games().size(), 8);
        // The last tile is there once scrolled to.
        auto *tilesHolder =
            page->findChild<QAbstractButton *>(QStringLiteral("catalog_category_cat-1"))->parentWidget();
        frame->ensureVisible(0, tilesHolder->mapTo(frame->widget(), QPoint(0, tilesHolder->height() - 5)).y());
        QVERIFY(page->findChild<QAbstractButton *>(QStringLiteral("catalog_category_cat-119")));
        QVERIFY(!page->findChild<QAbstractButton *>(QStringLiteral("catalog_category_cat-2")));
        // The tapped tile keeps the focus, so it stays while its category is listed.
        QVERIFY(page->findChild<QAbstractButton *>(QStringLiteral("catalog_category_cat-1")));
        QVERIFY(tiles() < 121 / 2);
    }

    // A cover drawn after other text in the cover's face (glyphs rendered at
    // sub-pixel places, as a page's labels are) comes out the same as before.
    void aCoverComesOutTheSameWhateverTextWasDrawn()
    {
        const AppStrings strings(QStringLiteral("en"));
        const LauncherGamePtr game = gridGames(1).first();
        const auto cover = [&] {
            GameCard card; // a new card draws its square afresh
            card.setGame(game, false, gamePublicationStatus(strings, *game));
            card.resize(212, 270);
            return card.grab(QRect(0, 0, 212, 212)).toImage();
        };
        const QImage first = cover();
        QImage scratch(400, 80, QImage::Format_ARGB32_Premultiplied);
        for (int round = 0; round < 12; ++round) {
            {
                QPainter painter(&scratch);
                painter.setFont(theme::launcherFont(11 + 3 * round, QFont::ExtraBold));
                painter.drawText(QPointF(0.3 + 0.17 * round, 60), QStringLiteral("Sphinx of black quartz"));
            }
            QCOMPARE(cover(), first);
        }
    }
};

QTEST_MAIN(GamesGridTest)
#include "test_games_grid.moc"

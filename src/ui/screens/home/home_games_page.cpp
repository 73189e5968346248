/*
 * Shows the session's games as four titled grids in one column, for both the wide and the narrow
 * layout. The constructor builds the frame and then the sections; after that setDesktop() changes
 * only the layout, and refreshFromSession() only texts, games and visibility. An opened game and a
 * press on refresh are handed on through the ShellPageActions callbacks, so the page itself
 * neither navigates nor loads. A plain page with just a title is defined here as well.
 */
#include "core/state/session_controller.h"
#include "ui/screens/home/games_grid.h"
#include "ui/screens/home/shell_chrome.h"
#include "ui/screens/home/shell_pages.h"
#include "ui/theme/launcher_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmoro {

HomeGamesPage::HomeGamesPage(SessionController &session, bool isDesktop, ShellPageActions actions, QWidget *parent)
    : ShellSectionPage(parent)
    , m_session(session)
    , m_actions(std::move(actions))
    , m_desktop(isDesktop)
{
    setObjectName(QStringLiteral("home_games_page"));
    // The callback looks at m_actions when refresh is pressed, so an empty refresh action makes
    // the press do nothing.
    const GamesPageTop top = buildGamesPageTop(this, [this] {
        if (m_actions.refresh)
            m_actions.refresh();
    });
    m_frame = top.frame;
    m_header = top.header;
    m_refresh = top.refresh;
    m_narrowRefreshRow = top.narrowRefreshRow;
    m_narrowRefresh = top.narrowRefresh;
    QVBoxLayout *column = m_frame->column();

    // The order of these calls is the order on screen. addSection() needs m_frame and m_actions,
    // and setDesktop() and refreshFromSession() go through all four sections, so they come after.
    m_mine = addSection(QStringLiteral("home_my_games"));
    m_favourites = addSection(QStringLiteral("home_favorite_games"));
    m_new = addSection(QStringLiteral("home_new_games"));
    m_popular = addSection(QStringLiteral("home_popular_games"));
    column->addStretch(1);
    setDesktop(isDesktop);
    refreshFromSession();
}

HomeGamesPage::Section HomeGamesPage::addSection(const QString &key)
{
    QLabel *title = makeSectionTitle(nullptr);
    title->setObjectName(key + QStringLiteral("_title"));
    auto *grid = new GamesGrid;
    grid->setObjectName(key);
    grid->setImageCache(m_actions.images);
    connect(grid, &GamesGrid::openGame, this, [this](LauncherGamePtr game) {
        if (m_actions.openGame)
            m_actions.openGame(std::move(game));
    });
    m_frame->column()->addWidget(title);
    m_frame->column()->addSpacing(0);
    m_frame->column()->addWidget(grid);
    return {title, grid};
}

void HomeGamesPage::setDesktop(bool desktop)
{
    m_desktop = desktop;
    m_frame->setDesktop(desktop);
    m_header->setVisible(desktop);
    m_narrowRefreshRow->setVisible(!desktop);
    // A Section carries pointers, so the copies made by this list still reach the real title and
    // grid.
    for (const Section &section : {m_mine, m_favourites, m_new, m_popular}) {
        section.grid->setDesktop(desktop);
        section.title->setContentsMargins(desktop ? 0 : 16, 0, desktop ? 0 : 16, 10);
    }
}

void HomeGamesPage::refreshFromSession()
{
    const AppStrings strings = m_session.strings();
    m_header->setTexts(strings.gamesTitle(), strings.gamesSubtitle());
    m_refresh->setRefreshing(m_session.gamesRefreshing());
    m_narrowRefresh->setRefreshing(m_session.gamesRefreshing());
    m_refresh->setToolTip(
        strings.pick(QStringLiteral("Оновити"), QStringLiteral("Обновить"), QStringLiteral("Refresh")));
    m_narrowRefresh->setToolTip(m_refresh->toolTip());

    const QList<LauncherGamePtr> discoverable = m_session.discoverableGames();
    const QList<LauncherGamePtr> fresh = m_session.newGames();
    const auto fill = [&](const Section &section, const QString &title, const QList<LauncherGamePtr> &games,
                          bool badges) {
        // An empty list hides the title together with its grid, so a section without games leaves
        // no lone heading.
        section.title->setText(title);
        section.title->setVisible(!games.isEmpty());
        section.grid->setVisible(!games.isEmpty());
        section.grid->setEmptyState(true, {}, {});
        section.grid->setGames(games, strings, badges);
    };
    fill(m_mine, strings.myGames(), m_session.myGames(), true);
    fill(m_favourites, strings.favorites(), m_session.favoriteGames(), false);
    // Without new games this section falls back to the discoverable ones: with 0 new and 12
    // discoverable games, this grid and the popular one are given the same 12.
    fill(m_new, strings.newGames(), fresh.isEmpty() ? discoverable : fresh, false);
    fill(m_popular, strings.popularGames(), discoverable, false);
}

SectionStandInPage::SectionStandInPage(const QString &identityKey, const QString &title, QWidget *parent)
    : ShellSectionPage(parent)
{
    setObjectName(identityKey);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    QLabel *label = makeSectionTitle(this, 32);
    label->setText(title);
    column->addWidget(label);
    column->addStretch(1);
}

} // namespace velmoro

/*
 * Shows the session's games as a home page of four grids and as a searchable catalog, with a plain
 * page for sections built elsewhere. Session changes enter through refreshFromSession and a change
 * of layout through setDesktop, so query, selection and widgets can survive both. User actions
 * leave through the ShellPageActions callbacks. The catalog keeps the description of its tiles
 * apart from the tile widgets, so that few widgets can serve a long list.
 */
#pragma once
// The pages the shell builds for its sections. Each updates itself in place
// from the session; the shell replaces a page only when its identity changes.

#include "core/models/launcher_game.h"
#include "core/models/launcher_game_category.h"
#include "ui/widgets/section_page.h"

#include <QHash>

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace velmoro {

class SessionController;
class GamesGrid;
class GamesRefreshButton;
class DesktopPageHeader;
class ShellPageFrame;

class NetworkImageCache;

// Each page stores its own copy, but the copies share one image cache by plain pointer, so that
// cache has to outlive the pages.
struct ShellPageActions {
    std::function<void(LauncherGamePtr)> openGame;
    std::function<void()> refresh;
    NetworkImageCache *images = nullptr;
};

class HomeGamesPage : public ShellSectionPage {
    Q_OBJECT
public:
    HomeGamesPage(SessionController &session, bool isDesktop, ShellPageActions actions, QWidget *parent = nullptr);
    void refreshFromSession() override;
    void setDesktop(bool desktop) override;

private:
    // Neither pointer has a default, so a Section is usable only once both are set.
    struct Section {
        QLabel *title;
        GamesGrid *grid;
    };
    Section addSection(const QString &key);

    SessionController &m_session;
    ShellPageActions m_actions;
    bool m_desktop;
    ShellPageFrame *m_frame;
    DesktopPageHeader *m_header;
    GamesRefreshButton *m_refresh;
    QWidget *m_narrowRefreshRow;
    // Both layouts have their own refresh button, so a change in the refresh state has to reach
    // this one and m_refresh.
    GamesRefreshButton *m_narrowRefresh;
    Section m_mine, m_favourites, m_new, m_popular;
};

class CategoryTile;
class VisiblePartWatch;

// What one category tile shows; the tiles themselves exist only near the view.
struct CatalogTileState {
    // Plain values without a widget pointer, so a state can exist for a tile that has no widget at
    // the moment.
    QString key;
    QString objectName;
    QString label;
    int count = 0;
    bool selected = false;
    bool allGames = false;
    QString categoryId;
    QString imageUrl;
};

class CatalogPage : public ShellSectionPage {
    Q_OBJECT
public:
    CatalogPage(SessionController &session, bool isDesktop, ShellPageActions actions, QWidget *parent = nullptr);
    void refreshFromSession() override;
    void setDesktop(bool desktop) override;

    const QString &query() const { return m_query; }
    // No value means that no category is selected, which differs from a selected key that happens
    // to be empty.
    const std::optional<QString> &selectedCategoryKey() const { return m_selectedKey; }

protected:
    // Sees events only of objects it was installed on; returning true keeps an event from its
    // target.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void tapCategory(const QString &key);
    QWidget *buildSearchBox();
    void buildCategoriesSection(QVBoxLayout *column);
    void buildGamesSection(QVBoxLayout *column);
    // Also fills countByKey, which is an output despite the const method.
    QList<LauncherGameCategory> categoriesWorthATile(const std::optional<LauncherGameCategory> &selected,
                                                     QHash<QString, int> &countByKey) const;
    QList<CatalogTileState> tileStates(const QList<LauncherGameCategory> &shown, const QHash<QString, int> &countByKey,
                                       const std::optional<LauncherGameCategory> &selected, int gameCount,
                                       const QString &allGamesLabel, const QString &language) const;
    void placeTiles();
    void placeTilesOnce();
    // Takes the grid as width, columns and rows and returns positions in the tile list, leaving
    // the widgets untouched; assignTiles takes such a list.
    QList<int> tileIndicesToPlace(double width, int columns, int rows) const;
    void assignTiles(const QList<int> &indices);
    void countCategories(const QList<LauncherGamePtr> &games);
    CategoryTile *takeSpareTile();

    SessionController &m_session;
    ShellPageActions m_actions;
    bool m_desktop;
    QString m_query;
    std::optional<QString> m_selectedKey;
    ShellPageFrame *m_frame;
    DesktopPageHeader *m_header;
    GamesRefreshButton *m_refresh;
    QWidget *m_narrowRefreshRow;
    GamesRefreshButton *m_narrowRefresh;
    QWidget *m_searchHolder;
    QWidget *m_searchBox;
    QLineEdit *m_search;
    QToolButton *m_clear;
    QLabel *m_categoriesHeading;
    QWidget *m_tiles;
    QList<CatalogTileState> m_tileStates;
    // Tiles in use, by key. A hash holds one value per key, so two states with the same key would
    // compete for one widget. A tile belongs either here or in m_spareTiles, never in both.
    QHash<QString, CategoryTile *> m_liveTiles;
    QList<CategoryTile *> m_spareTiles;
    VisiblePartWatch *m_tilesWatch;
    // Moving or resizing tiles can trigger events that ask for placing again before the first run
    // ends; the two flags let such a request be remembered instead of nested.
    bool m_placingTiles = false;
    bool m_placeTilesAgain = false;
    // The merged categories and their counts for the games last counted: the
    // counts ignore the query, so typing does not count again.
    QList<LauncherGamePtr> m_countedGames;
    // An address kept for comparison only; it must not be read through, as the list it came from
    // may be gone. The count beside it catches a list that changed length at the same address.
    const void *m_countedServerCategories = nullptr;
    // No list has the size -1, so the first comparison fails even for an empty list and the first
    // count takes place.
    qsizetype m_countedServerCategoryCount = -1;
    QList<LauncherGameCategory> m_mergedCategories;
    // Runs parallel to m_mergedCategories: the same index means the same category, so both must be
    // changed together.
    QList<int> m_mergedCounts;
    QLabel *m_noCategories;
    QLabel *m_gamesHeading;
    GamesGrid *m_grid;
};

// A labelled stand-in for a section whose page is built elsewhere.
class SectionStandInPage : public ShellSectionPage {
    Q_OBJECT
public:
    // Overrides neither refreshFromSession nor setDesktop, so the base class's versions run for
    // this page.
    SectionStandInPage(const QString &identityKey, const QString &title, QWidget *parent = nullptr);
};

} // namespace velmoro

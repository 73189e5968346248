/*
 * Shows a searchable catalog: category tiles above a grid of games, both narrowed by the query and
 * the grid also by the selected category. Typing, clearing the search and tapping a tile all end
 * in refreshFromSession(), which recounts the categories if the session's data changed, works out
 * the tile states and fills the grid. The tiles are virtual: m_tileStates describes the whole
 * list, while placeTiles() gives widgets to the rows near the view and recycles them between
 * m_liveTiles and m_spareTiles. Tiles are matched by category key, so a category keeps its widget
 * across refreshes while it stays placed.
 */
#include "core/state/catalog_filter.h"
#include "core/state/session_controller.h"
#include "ui/screens/home/catalog_counts.h"
#include "ui/screens/home/games_grid.h"
#include "ui/screens/home/shell_chrome.h"
#include "ui/screens/home/shell_pages.h"
#include "ui/screens/home/shell_rules.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/network_image_cache.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmoro {

// One category tile (or the All games tile): label, count pill and icon.
class CategoryTile : public QAbstractButton {
public:
    // The height of 104 plus a gap of 10 is the row step of 114 used in placeTilesOnce() and
    // tileIndicesToPlace(); change them together.
    explicit CategoryTile(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(104);
    }
    // Tiles are recycled: a tile takes another category's key as the view moves.
    void setKey(const QString &key, bool allGames)
    {
        if (m_key == key && m_allGames == allGames)
            return;
        m_key = key;
        m_allGames = allGames;
        update();
    }
    const QString &key() const { return m_key; }
    void setState(const QString &label, int count, bool selected)
    {
        // Placement runs often while the view moves, so an unchanged tile returns here without a
        // repaint.
        if (text() == label && m_count == count && m_selected == selected)
            return;
        setText(label);
        m_count = count;
        m_selected = selected;
        update();
    }
    bool selected() const { return m_selected; }
    int count() const { return m_count; }
    // Where the icon comes from: the bundled picture named by the id, else the server's picture.
    void setIconSource(const QString &categoryId, const QString &imageUrl, NetworkImageCache *images)
    {
        // Connected when the cache pointer changes, not on each placement, so repeated calls with
        // the same cache do not pile up connections. The handler compares with m_imageUrl at the
        // time of the signal, so a recycled tile answers for its present picture.
        if (m_images != images && images)
            connect(images, &NetworkImageCache::imageReady, this, [this](const QString &url) {
                if (url == m_imageUrl)
                    update();
            });
        m_images = images;
        // m_categoryId starts out empty, so an empty id would look already handled on the first
        // call; m_assetChecked makes that first lookup happen. Later calls with the same id skip
        // loading the file again.
        if (!m_assetChecked || categoryId != m_categoryId) {
            m_assetChecked = true;
            m_categoryId = categoryId;
            const std::optional<QString> path = home_shell::categoryIconAssetPath(categoryId);
            // A null image here means there is no usable bundled picture, and paintEvent() then
            // turns to the server's one.
            m_asset = path ? QImage(*path) : QImage();
            update();
        }
        const QString url = imageUrl.trimmed();
        if (url != m_imageUrl) {
            m_imageUrl = url;
            update();
        }
    }
    QString imageUrl() const { return m_imageUrl; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(QColor::fromRgba(m_selected ? theme::launcherOrange : theme::catalogCardBorder), 1));
        painter.setBrush(m_selected ? QColor::fromRgba(theme::launcherOrange) : QColor(Qt::white));
        painter.drawRoundedRect(box, 8, 8);
        // A square of 44 in the bottom right corner, 12 from both edges.
        const QRectF icon(width() - 12 - 44, height() - 12 - 44, 44, 44);
        const QColor ink = m_selected ? QColor(Qt::white) : QColor::fromRgba(theme::homeInk);
        // placeTilesOnce() does not set an icon source for the All games tile, so a recycled
        // widget may still hold a former category's picture; it must be ignored here.
        QImage picture = m_allGames ? QImage() : m_asset;
        // While the cache gives a null image the gamepad icon is drawn instead, and imageReady
        // brings the repaint. The width asked for allows for the screen's pixel ratio.
        if (picture.isNull() && !m_allGames && m_images && !m_imageUrl.isEmpty())
            picture = m_images->image(m_imageUrl, NetworkImageCache::decodeWidth(44, devicePixelRatioF()));
        if (!picture.isNull()) {
            if (m_selected) {
                // SourceIn keeps the picture's alpha and replaces its colour, so the icon turns
                // white on the orange tile. This needs a format with alpha, and works on the local
                // image so that m_asset keeps its colours.
                picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                QPainter tint(&picture);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(picture.rect(), Qt::white);
            }
            // The whole picture fits without distortion: one of 100 x 50 becomes 44 x 22, centred
            // in the square.
            const QSizeF fitted = QSizeF(picture.size()).scaled(icon.size(), Qt::KeepAspectRatio);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(icon.center().x() - fitted.width() / 2, icon.center().y() - fitted.height() / 2,
                                     fitted.width(), fitted.height()),
                              picture);
        } else {
            shell_chrome::paintIcon(painter, icon, m_allGames ? ShellIcon::dots : ShellIcon::gamepad,
                                    m_selected ? QColor(Qt::white) : QColor::fromRgba(theme::launcherOrange));
        }
        const QFont font = theme::launcherFont(15, QFont::ExtraBold);
        painter.setFont(font);
        painter.setPen(ink);
        // The label stops 8 short of the icon. On a tile 200 wide the icon starts at 144, so the
        // text is 124 wide and ends at 136.
        const QRectF textBox(12, 12, icon.left() - 8 - 12, 44);
        const QFontMetrics metrics(font);
        QString shown = text();
        // A label that wraps higher than 44 is cut to roughly two lines of text: with a width of
        // 124, to 124 * 2 - 10 = 238. The 10 allows for space lost where the line breaks.
        if (metrics.boundingRect(textBox.toRect(), Qt::TextWordWrap, shown).height() > textBox.height())
            shown = metrics.elidedText(shown, Qt::ElideRight, int(textBox.width() * 2 - 10));
        painter.drawText(textBox, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, shown);
        const QFont pillFont = theme::launcherFont(12, QFont::ExtraBold);
        const QString number = QString::number(m_count);
        // The pill grows with its number, 9 of padding on either side; its corner radius of 11 is
        // half its height, which rounds the ends fully.
        const QRectF pill(12, height() - 12 - 22, QFontMetrics(pillFont).horizontalAdvance(number) + 18, 22);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m_selected ? theme::catalogPillSelected : theme::catalogPillFill));
        painter.drawRoundedRect(pill, 11, 11);
        painter.setPen(ink);
        painter.setFont(pillFont);
        painter.drawText(pill, Qt::AlignCenter, number);
    }

private:
    QString m_key;
    bool m_allGames = false;
    int m_count = 0;
    bool m_selected = false;
    QString m_categoryId;
    QImage m_asset;
    bool m_assetChecked = false;
    QString m_imageUrl;
    NetworkImageCache *m_images = nullptr;
};

namespace {

// The All games tile uses the same key field as the categories, in m_liveTiles and tapCategory();
// the leading control character sets it apart from ordinary key text.
const QString catalogAllTileKey = QStringLiteral("\x01all");

QLabel *catalogHeading(QWidget *parent)
{
    QLabel *label = makeSectionTitle(parent, 18);
    return label;
}

} // namespace

// The order matters: setDesktop() and refreshFromSession() use the widgets made by the build
// steps. The first placement, from setDesktop(), still has no tile states and gives the tiles'
// area a height of 0.
CatalogPage::CatalogPage(SessionController &session, bool isDesktop, ShellPageActions actions, QWidget *parent)
    : ShellSectionPage(parent)
    , m_session(session)
    , m_actions(std::move(actions))
    , m_desktop(isDesktop)
{
    setObjectName(QStringLiteral("catalog_page"));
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
    column->addWidget(buildSearchBox());
    buildCategoriesSection(column);
    buildGamesSection(column);
    column->addStretch(1);
    setDesktop(isDesktop);
    refreshFromSession();
}

// The search field with its glass and clear button, in a holder that keeps the narrow margins.
QWidget *CatalogPage::buildSearchBox()
{
    m_searchBox = new QWidget;
    m_searchBox->setObjectName(QStringLiteral("catalog_search_box"));
    m_searchBox->setAttribute(Qt::WA_StyledBackground);
    m_searchBox->setStyleSheet(
        QStringLiteral("#catalog_search_box { background: white; border: 1px solid %1; border-radius: 8px; }")
            .arg(QColor(theme::catalogCardBorder).name()));
    m_searchBox->setFixedHeight(48);
    auto *searchRow = new QHBoxLayout(m_searchBox);
    searchRow->setContentsMargins(16, 0, 14, 0);
    searchRow->setSpacing(12);
    auto *glass = new QLabel;
    QPixmap glassPicture(18, 19);
    glassPicture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the label takes the pixmap, which should not be
        // shared while it is being painted on.
        QPainter painter(&glassPicture);
        painter.setOpacity(0.65);
        shell_chrome::paintIcon(painter, QRectF(0, 0, 18, 19), ShellIcon::search, QColor::fromRgba(theme::homeInk));
    }
    glass->setPixmap(glassPicture);
    searchRow->addWidget(glass);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("catalog_search_field"));
    m_search->setFrame(false);
    m_search->setFont(theme::launcherFont(15));
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    searchRow->addWidget(m_search, 1);
    // The box is the field the player sees: the ring goes round it, clear of the typed text.
    theme::setFocusRingOutside(m_search, m_searchBox);
    m_clear = new QToolButton;
    m_clear->setObjectName(QStringLiteral("catalog_search_clear_button"));
    m_clear->setText(QStringLiteral("✕"));
    m_clear->setAutoRaise(true);
    m_clear->hide();
    searchRow->addWidget(m_clear);
    // The query is kept as typed, spaces included; refreshFromSession() trims it just for deciding
    // on the empty note.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        refreshFromSession();
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_search->clear();
        m_query.clear();
        refreshFromSession();
    });
    // The margins sit on this holder and not on the box, so the white field itself is inset in the
    // narrow layout; setDesktop() sets them again.
    m_searchHolder = new QWidget;
    auto *holderRow = new QHBoxLayout(m_searchHolder);
    holderRow->setContentsMargins(0, 0, 0, 16);
    holderRow->addWidget(m_searchBox);
    return m_searchHolder;
}

// The categories heading, the tiles (placed near the view) and the note when the search finds none.
void CatalogPage::buildCategoriesSection(QVBoxLayout *column)
{
    m_categoriesHeading = catalogHeading(nullptr);
    m_categoriesHeading->setObjectName(QStringLiteral("catalog_categories_heading"));
    column->addWidget(m_categoriesHeading);
    m_tiles = new QWidget;
    // m_tiles has no layout: its children are positioned by placeTilesOnce(), so a change of its
    // size, position or visibility has to lead back to placeTiles().
    m_tiles->installEventFilter(this);
    m_tilesWatch = new VisiblePartWatch(
        m_tiles, [this] { placeTiles(); }, this);
    column->addWidget(m_tiles);
    m_noCategories = new QLabel;
    m_noCategories->setObjectName(QStringLiteral("catalog_no_categories"));
    m_noCategories->setAlignment(Qt::AlignCenter);
    m_noCategories->setFont(theme::launcherFont(15, QFont::Bold));
    column->addSpacing(10);
    column->addWidget(m_noCategories);
    column->addSpacing(18);
}

void CatalogPage::buildGamesSection(QVBoxLayout *column)
{
    m_gamesHeading = catalogHeading(nullptr);
    m_gamesHeading->setObjectName(QStringLiteral("catalog_games_heading"));
    column->addWidget(m_gamesHeading);
    m_grid = new GamesGrid;
    m_grid->setObjectName(QStringLiteral("catalog_games_grid"));
    m_grid->setImageCache(m_actions.images);
    // The page does not open games itself; it hands the game on, and a tap does nothing when no
    // action was given.
    connect(m_grid, &GamesGrid::openGame, this, [this](LauncherGamePtr game) {
        if (m_actions.openGame)
            m_actions.openGame(std::move(game));
    });
    column->addWidget(m_grid);
}

void CatalogPage::setDesktop(bool desktop)
{
    m_desktop = desktop;
    m_frame->setDesktop(desktop);
    m_header->setVisible(desktop);
    m_narrowRefreshRow->setVisible(!desktop);
    const int side = desktop ? 0 : 16;
    m_searchHolder->layout()->setContentsMargins(side, 0, side, 16);
    for (QWidget *widget : {static_cast<QWidget *>(m_categoriesHeading), static_cast<QWidget *>(m_gamesHeading)})
        widget->setContentsMargins(side, 0, side, 10);
    // No layout applies these margins to the tiles; placeTilesOnce() reads them when it works out
    // the width and the left edge.
    m_tiles->setContentsMargins(side, 0, side, 0);
    // The narrow layout keeps the empty note off the window's edges, like the tiles.
    m_noCategories->setStyleSheet(QStringLiteral("#catalog_no_categories { background: white; border: 1px solid "
                                                 "%1; border-radius: 8px; padding: 24px 18px; margin: 0 %2px; }")
                                      .arg(QColor(theme::catalogCardBorder).name())
                                      .arg(side));
    m_grid->setDesktop(desktop);
    // The column count depends on m_desktop as well as on the width, so the tiles are placed again
    // even if no resize follows.
    placeTiles();
}

// A tap selects, and a second tap on the selected category returns to all games.
void CatalogPage::tapCategory(const QString &key)
{
    if (key == catalogAllTileKey) {
        m_selectedKey.reset();
    } else {
        // Brings the merged list up to date with the session before keys are looked up in it; it
        // returns early when nothing changed since the last count.
        countCategories(m_session.discoverableGames());
        const QList<LauncherGameCategory> &categories = m_mergedCategories;
        const std::optional<LauncherGameCategory> selected =
            catalog_filter::findCategoryByKey(categories, m_selectedKey);
        const std::optional<LauncherGameCategory> tapped = catalog_filter::findCategoryByKey(categories, key);
        // Compared as categories and not as key strings, so the selection is also cleared when
        // both keys lead to the same category.
        if (tapped && catalog_filter::sameCategory(*tapped, selected))
            m_selectedKey.reset();
        else
            m_selectedKey = key;
    }
    refreshFromSession();
}

// The one place that brings the page in line with the session, the query and the selection. It can
// be called at any time after construction; each call sets the texts again too, so a change of
// language needs no other path.
void CatalogPage::refreshFromSession()
{
    const AppStrings strings = m_session.strings();
    const QString language = m_session.languageCode();
    m_header->setTexts(strings.navCatalog(), strings.catalogSubtitle());
    m_refresh->setRefreshing(m_session.gamesRefreshing());
    m_narrowRefresh->setRefreshing(m_session.gamesRefreshing());
    m_search->setPlaceholderText(strings.search());
    m_clear->setToolTip(strings.clearSearch());
    m_clear->setVisible(!m_search->text().isEmpty());

    const QList<LauncherGamePtr> games = m_session.discoverableGames();
    // Must come before the selected key is looked up, since the lookup reads m_mergedCategories.
    countCategories(games);
    // A key that finds no category leaves nothing selected, so all games are shown; m_selectedKey
    // itself is kept and can match again after a later refresh.
    const std::optional<LauncherGameCategory> selected =
        catalog_filter::findCategoryByKey(m_mergedCategories, m_selectedKey);
    QHash<QString, int> countByKey;
    // Counts are taken before the search narrows the list, so a pill shows the category's games in
    // full, not those matching the query.
    const QList<LauncherGameCategory> shown =
        catalog_filter::filteredCategories(categoriesWorthATile(selected, countByKey), language, m_query);
    const QList<LauncherGamePtr> shownGames = catalog_filter::filteredGames(games, selected, language, m_query);
    const bool noGames = games.isEmpty();

    m_categoriesHeading->setText(strings.moderationCategories());
    m_categoriesHeading->setVisible(!noGames);
    m_tiles->setVisible(!noGames);
    m_noCategories->setText(strings.catalogNoCategories());
    // The note answers a search without a category match; it stays hidden for a blank query and
    // when there are no games at all.
    m_noCategories->setVisible(!noGames && shown.isEmpty() && !m_query.trimmed().isEmpty());

    // Showing m_tiles above may already have placed tiles from the previous states, so the new
    // states are put in whole and then placed explicitly.
    m_tileStates = tileStates(shown, countByKey, selected, int(games.size()), strings.catalogAllGames(), language);
    placeTiles();

    m_gamesHeading->setText(selected ? selected->localizedName(language) : strings.gamesTitle());
    // An empty catalog and a filter that leaves no games get different texts; just the first
    // passes on whether a refresh is running.
    if (noGames)
        m_grid->setEmptyState(m_session.gamesRefreshing(), strings.catalogEmptyTitle(), strings.catalogEmptyHint());
    else
        m_grid->setEmptyState(false, strings.catalogNoGames(), {});
    m_grid->setGames(shownGames, strings, false);
}

// The categories worth a tile: those with a game, plus the selected one; `countByKey` gets their counts.
QList<LauncherGameCategory> CatalogPage::categoriesWorthATile(const std::optional<LauncherGameCategory> &selected,
                                                              QHash<QString, int> &countByKey) const
{
    const QList<LauncherGameCategory> &categories = m_mergedCategories;
    QList<LauncherGameCategory> visible;
    for (int i = 0; i < categories.size(); ++i) {
        // m_mergedCounts runs parallel to m_mergedCategories. The selected category stays listed
        // without games so that it can still be seen and tapped off: with counts 3, 0, 0 and the
        // third selected, the first and third get a tile.
        if (m_mergedCounts[i] > 0 || catalog_filter::sameCategory(categories[i], selected)) {
            visible.append(categories[i]);
            countByKey.insert(catalog_filter::categoryKey(categories[i]), m_mergedCounts[i]);
        }
    }
    return visible;
}

// What each tile shows, the All games tile first; placeTiles() gives widgets to the rows near the view.
QList<CatalogTileState> CatalogPage::tileStates(const QList<LauncherGameCategory> &shown,
                                                const QHash<QString, int> &countByKey,
                                                const std::optional<LauncherGameCategory> &selected, int gameCount,
                                                const QString &allGamesLabel, const QString &language) const
{
    QList<CatalogTileState> states;
    states.reserve(shown.size() + 1);
    // This entry is added whatever the search finds, so the list is not empty after a refresh and
    // a way back to all games remains. Its count is that of the unfiltered games.
    states.append({catalogAllTileKey,
                   QStringLiteral("catalog_all_games_tile"),
                   allGamesLabel,
                   gameCount,
                   !selected,
                   true,
                   {},
                   {}});
    for (const LauncherGameCategory &category : shown) {
        const QString key = catalog_filter::categoryKey(category);
        states.append({key, QStringLiteral("catalog_category_") + category.id(), category.localizedName(language),
                       countByKey.value(key), catalog_filter::sameCategory(category, selected), false, category.id(),
                       category.imageUrl().value_or(QString())});
    }
    return states;
}

// Merging and counting walk all the games, so both results are kept for the refreshes that follow
// each typed letter and each tap.
void CatalogPage::countCategories(const QList<LauncherGamePtr> &games)
{
    const QList<LauncherGameCategory> &server = m_session.categories();
    // The server's list is recognised by its buffer address and size, not by its contents; the
    // stored pointer is compared and not read through.
    if (games == m_countedGames && server.constData() == m_countedServerCategories
        && server.size() == m_countedServerCategoryCount)
        return;
    m_countedGames = games;
    m_countedServerCategories = server.constData();
    m_countedServerCategoryCount = server.size();
    m_mergedCategories = catalog_filter::mergedCategories(server, games);
    // Counted from the list merged just above: both must be renewed together, or the indexes of
    // counts and categories would no longer agree.
    m_mergedCounts = catalog_counts::gamesCountsForCategories(games, m_mergedCategories);
}

bool CatalogPage::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: it goes on to the base class and still reaches m_tiles unless
    // that class stops it.
    if (watched == m_tiles
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show))
        placeTiles();
    return ShellSectionPage::eventFilter(watched, event);
}

CategoryTile *CatalogPage::takeSpareTile()
{
    if (!m_spareTiles.isEmpty())
        return m_spareTiles.takeLast();
    auto *tile = new CategoryTile(m_tiles);
    // The key is read at the moment of the click, so this one connection stays right however often
    // the tile is recycled.
    connect(tile, &QAbstractButton::clicked, this, [this, tile] { tapCategory(tile->key()); });
    return tile;
}

void CatalogPage::placeTiles()
{
    // Hiding a tile that holds the focus moves the focus, which may scroll the
    // frame and ask for the tiles again: run those requests after this pass.
    if (m_placingTiles) {
        // A nested request just leaves a mark. Running it at once would let it see m_liveTiles
        // half filled in the middle of assignTiles().
        m_placeTilesAgain = true;
        return;
    }
    m_placingTiles = true;
    // Setting the height can resize m_tiles and so ask for another pass; once the height is
    // settled the requests normally stop. The limit of 4 prevents an endless loop if they do not.
    for (int pass = 0; pass < 4; ++pass) {
        m_placeTilesAgain = false;
        placeTilesOnce();
        if (!m_placeTilesAgain)
            break;
    }
    m_placingTiles = false;
}

void CatalogPage::placeTilesOnce()
{
    const QMargins margins = m_tiles->contentsMargins();
    const double width = m_tiles->width() - margins.left() - margins.right();
    const int columns = home_shell::catalogTileColumns(std::max(0.0, width), m_desktop);
    // Rounds up to whole rows: 9 states in 4 columns give (9 + 3) / 4 = 3 rows. The height is then
    // 3 * 114 - 10 = 332, as the last row has no gap below it.
    const int rows = int((m_tileStates.size() + columns - 1) / columns);
    m_tiles->setFixedHeight(std::max(0, rows * 114 - 10));
    const double tileWidth = home_shell::catalogTileWidth(width, columns);

    // Comes after the height is set, because the visible part depends on the size of m_tiles.
    const QList<int> indices = tileIndicesToPlace(width, columns, rows);
    assignTiles(indices);
    for (int i : std::as_const(indices)) {
        const CatalogTileState &state = m_tileStates[i];
        // assignTiles() has just given each of these indexes a tile, so the lookup finds one.
        CategoryTile *tile = m_liveTiles.value(state.key);
        tile->setKey(state.key, state.allGames);
        if (tile->objectName() != state.objectName)
            tile->setObjectName(state.objectName);
        tile->setState(state.label, state.count, state.selected);
        if (!state.allGames)
            tile->setIconSource(state.categoryId, state.imageUrl, m_actions.images);
        const int row = i / columns;
        const int col = i % columns;
        // State 6 in 4 columns lands in row 1, column 2: two tile widths and two gaps from the
        // left margin, 114 down.
        tile->setGeometry(QRectF(margins.left() + col * (tileWidth + 10), row * 114, tileWidth, 104).toRect());
        // New tiles start hidden and spares were hidden when put aside; they are shown after their
        // content and position are set, so no former category flashes up.
        if (!tile->isVisible())
            tile->show();
    }
}

// Only the rows in view and one row either side hold tiles, and a tile
// that holds the focus while its category is listed.
QList<int> CatalogPage::tileIndicesToPlace(double width, int columns, int rows) const
{
    QList<int> indices;
    const QRect seen = m_tilesWatch->visiblePart();
    if (width > 0 && m_tiles->isVisible() && !seen.isEmpty()) {
        // With 38 states in 4 columns and a view from 300 to 500, the first row is 300 / 114 - 1 =
        // 1 and the last is 500 / 114 + 1 = 5, so indexes 4 to 23 are placed. The bounds keep the
        // range inside the list when the view is at either end.
        const int first = std::max(0, seen.top() / 114 - 1) * columns;
        const int last =
            std::min(int(m_tileStates.size()) - 1, (std::min(rows - 1, seen.bottom() / 114 + 1) + 1) * columns - 1);
        for (int i = first; i <= last; ++i)
            indices.append(i);
    }
    // Hiding a focused tile would send the keyboard focus elsewhere, so it is kept even when
    // scrolled out of view. If its key has left m_tileStates it is not added, and it is released
    // like the others.
    for (CategoryTile *tile : std::as_const(m_liveTiles)) {
        if (!tile || !tile->hasFocus())
            continue;
        for (int i = 0; i < m_tileStates.size(); ++i) {
            if (m_tileStates[i].key == tile->key() && !indices.contains(i))
                indices.append(i);
        }
    }
    return indices;
}

// Each listed category keeps its tile; tiles leaving view go back to the spares
// before the new rows take theirs.
void CatalogPage::assignTiles(const QList<int> &indices)
{
    // With tiles A, B and C live and B, C and D wanted, B and C are taken back by key, D waits, A
    // goes to the spares, and D then receives A's widget.
    QHash<QString, CategoryTile *> old;
    old.swap(m_liveTiles);
    QList<int> waiting;
    for (int i : std::as_const(indices)) {
        CategoryTile *tile = old.take(m_tileStates[i].key);
        if (!tile)
            waiting.append(i);
        // May store a null tile to hold the key's place; the last loop fills it before the map is
        // used for placing.
        m_liveTiles.insert(m_tileStates[i].key, tile);
    }
    for (CategoryTile *stale : std::as_const(old)) {
        stale->hide();
        // A spare must not be found under the object name of the category it showed before.
        stale->setObjectName(QString());
        // Up to 24 spares are kept for reuse. The rest go through deleteLater(), since a tile
        // released here may be the one whose click is still being handled.
        if (m_spareTiles.size() < 24)
            m_spareTiles.append(stale);
        else
            stale->deleteLater();
    }
    // Runs after the stale tiles are put aside, so they are reused before new widgets are created.
    for (int i : std::as_const(waiting))
        m_liveTiles[m_tileStates[i].key] = takeSpareTile();
}

} // namespace velmoro

// The game page's parts, each a white block of the page's column: the head
// (identity and actions), the figures, the description, the screenshots, the
// latest version beside the developer, and the running servers.
#include "ui/screens/game/game_page.h"

#include "core/l10n/launcher_localizations.h"
#include "core/state/session_controller.h"
#include "ui/screens/game/game_action_button.h"
#include "ui/screens/game/game_network_image.h"
#include "ui/screens/game/game_text_label.h"
#include "ui/screens/game/game_version_choice.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/theme/shell_icons.h"
#include "ui/widgets/avatar_painter.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// A white card holding one block of the page.
QFrame *gamePageBlock(QWidget *parent, QVBoxLayout **inner)
{
    // Returns the card for the page's column and hands its layout back through inner, which must
    // not be null. The layout has zero spacing, so callers put in each gap between parts
    // themselves with addSpacing.
    auto *card = new QFrame(parent);
    // The name and the id selector in the sheet below belong together: the selector keeps the
    // white fill and the radius on the card and off the labels and frames inside it. A caller that
    // renames the card must give it a sheet with the new id as well, or the card loses its look.
    card->setObjectName(QStringLiteral("game_detail_block"));
    card->setStyleSheet(QStringLiteral("#game_detail_block{background:white;border-radius:8px;}"));
    *inner = new QVBoxLayout(card);
    (*inner)->setContentsMargins(10, 10, 10, 10);
    (*inner)->setSpacing(0);
    return card;
}

// Adds the heading with its own gap of 10 px below, because a block's layout has no spacing of its
// own.
void addGamePageTitle(QVBoxLayout *layout, const QString &text, QWidget *parent)
{
    layout->addWidget(gameTextLabel(text, 18, 700, theme::gameTitleText, parent));
    layout->addSpacing(10);
}

// Outlined gives the larger bordered pill of the tag row, otherwise the small filled chip of the
// head. The callers here pass no parent: the pill gets one when gamePageFlow takes it in, so a
// pill that is not handed on would have no owner.
QLabel *gamePagePill(const QString &text, bool outlined, QWidget *parent)
{
    auto *pill = gameTextLabel(text, outlined ? 14 : 11, 400, theme::gameBodyText, parent);
    // The sheet sets the colour and the font size itself, so a filled chip ends up with the chip
    // text colour and not with the body colour passed to gameTextLabel above.
    pill->setStyleSheet(outlined ? QStringLiteral("color:%1;font-size:14px;border:1px solid %2;"
                                                  "border-radius:15px;padding:4px 12px;background:white;")
                                       .arg(QColor(theme::gameBodyText).name(), QColor(theme::gameTagBorder).name())
                                 : QStringLiteral("color:%1;font-size:11px;background:%2;"
                                                  "border-radius:9px;padding:3px 9px;")
                                       .arg(QColor(theme::gameChipText).name(), QColor(theme::gameChipFill).name()));
    return pill;
}

// The version text: the main version's name, else the game's version.
QString gamePageVersionText(const LauncherGame &game)
{
    // The head's chip, the tag row and the title of the version card read the version through
    // here, so the three show the same text.
    return game.mainVersion() ? game.mainVersion()->name() : game.version();
}

// Texts in first-insertion order without duplicates.
QStringList gamePageTags(const LauncherGame &game, const AppStrings &texts, const QString &language)
{
    QStringList tags;
    // Keeps the first of two equal texts: a category with the same name as the status appears
    // once, at the category's place. The comparison is case-sensitive, so "Arcade" and "arcade"
    // both stay.
    const auto add = [&tags](const QString &tag) {
        if (!tags.contains(tag))
            tags.append(tag);
    };
    // The order of these calls is the order on screen: the categories, then the status, then the
    // version.
    for (const LauncherGameCategory &category : game.categories())
        add(category.localizedName(language));
    add(texts.gameStatus(game.status()));
    add(QStringLiteral("v") + gamePageVersionText(game));
    return tags;
}

// Draws the icon into a pixmap at build time and sets it beside the text. Nothing is kept for
// later updates, so a new number or colour needs a new widget.
QWidget *gamePageInlineStat(ShellIcon icon, const QString &text, const QColor &iconColour, QWidget *parent)
{
    auto *stat = new QWidget(parent);
    auto *row = new QHBoxLayout(stat);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *glyph = new QLabel(stat);
    // 32 device pixels at a ratio of 2 make 16 logical ones, which is why the icon is painted into
    // a 16 by 16 rectangle. The double density keeps it sharp on high-density screens.
    QPixmap pixmap(32, 32);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap goes to the label; a pixmap should
        // not be copied while a painter is still active on it.
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        shell_chrome::paintIcon(p, QRectF(0, 0, 16, 16), icon, iconColour);
    }
    glyph->setPixmap(pixmap);
    row->addWidget(glyph);
    row->addWidget(gameTextLabel(text, 13, 600, theme::gameBodyText, stat));
    return stat;
}

// Takes over the items: each gets the new row as its parent and is deleted with it. Callers can
// therefore build them without a parent. The run does not wrap, so the sum of the items' widths
// sets the least width of the row.
QWidget *gamePageFlow(const QList<QWidget *> &items, int spacing, QWidget *parent)
{
    // A plain left-aligned run; the items are few and short.
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget *item : items) {
        item->setParent(row);
        layout->addWidget(item);
    }
    // The stretch takes the width left over, so the items keep their own size at the left instead
    // of spreading out.
    layout->addStretch(1);
    return row;
}

// The head's chips: the status, the version and the first category.
QWidget *gamePageChips(const LauncherGame &game, const AppStrings &texts, const QString &language, QWidget *parent)
{
    QList<QWidget *> chips;
    chips << gamePagePill(game.published() ? texts.gameStatus(game.status()) : texts.gameStatus(game.status()), false,
                          nullptr);
    chips << gamePagePill(QStringLiteral("v") + gamePageVersionText(game), false, nullptr);
    // The list is checked before first(), which must not be called on an empty list. A category
    // whose name is empty in this language adds no chip, so the row has two or three chips.
    if (!game.categories().isEmpty()) {
        const QString category = game.categories().first().localizedName(language);
        if (!category.isEmpty())
            chips << gamePagePill(category, false, nullptr);
    }
    return gamePageFlow(chips, 6, parent);
}

// The narrow form's counters under the title: the favourites and the players online.
QWidget *gamePageInlineStats(const LauncherGame &game, const AppStrings &texts, QWidget *parent)
{
    // buildIdentityRow adds these counters in the narrow form alone. Both numbers also stand in
    // the figures block, so a change in how they are read belongs in both places.
    auto *counters = new QWidget(parent);
    counters->setObjectName(QStringLiteral("game_inline_stats"));
    auto *line = new QHBoxLayout(counters);
    line->setContentsMargins(0, 2, 0, 0);
    line->setSpacing(12);
    line->addWidget(gamePageInlineStat(ShellIcon::star, QString::number(game.favorites()),
                                       QColor(theme::gameFavouriteStar), counters));
    line->addWidget(gamePageInlineStat(ShellIcon::gamepad, texts.onlinePlayersCount(game.onlinePlayers()),
                                       QColor(theme::gameSecondaryText), counters));
    // Keeps the two counters together at the left; without it they would share out the whole
    // width.
    line->addStretch(1);
    return counters;
}

// One figure of the figures block: the value over its caption.
QWidget *gamePageFigure(const QString &key, const QString &value, const QString &caption, QWidget *parent)
{
    auto *figure = new QWidget(parent);
    // The key names the whole figure, while the value label inside is called "value" in each of
    // them. A lookup of a value must therefore start from its figure, not from the page.
    figure->setObjectName(key);
    auto *stack = new QVBoxLayout(figure);
    stack->setSpacing(2);
    auto *valueLabel = gameTextLabel(value, 16, 700, theme::gameTitleText, figure);
    valueLabel->setObjectName(QStringLiteral("value"));
    stack->addWidget(valueLabel, 0, Qt::AlignHCenter);
    stack->addWidget(gameTextLabel(caption, 13, 400, theme::gameCaptionText, figure), 0, Qt::AlignHCenter);
    return figure;
}

// Sets the colour alone. The caller gives the size and so the direction: 1 by 42 px for a rule
// between two figures, a height of 1 px for the one across.
QFrame *gamePageRule(QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setStyleSheet(QStringLiteral("background:%1;").arg(QColor(theme::gameDivider).name()));
    return rule;
}

// One running server: its number, its players and its address when known.
QFrame *gamePageServerRow(const LauncherGameServer &server, const AppStrings &texts, QWidget *parent)
{
    auto *rowBox = new QFrame(parent);
    rowBox->setObjectName(QStringLiteral("game_server_row"));
    rowBox->setStyleSheet(QStringLiteral("#game_server_row{background:%1;border-radius:10px;}")
                              .arg(QColor(theme::gameServerRowFill).name()));
    auto *rowLayout = new QVBoxLayout(rowBox);
    rowLayout->setContentsMargins(10, 10, 10, 10);
    rowLayout->addWidget(gameTextLabel(texts.serverNumber(server.id()), 14, 700, theme::gameTitleText, rowBox));
    rowLayout->addWidget(gameTextLabel(texts.serverOnline(server.onlinePlayers(), server.slotCount()), 13, 400,
                                       theme::gameBodyText, rowBox));
    // The endpoint is optional: without one the row simply ends after the players line and is that
    // much lower.
    if (const auto endpoint = server.endpoint())
        rowLayout->addWidget(gameTextLabel(*endpoint, 11, 400, theme::gameFaintText, rowBox));
    return rowBox;
}

} // namespace

// Built in both forms of the page and merely hidden in the narrow one, so m_backLink points to a
// button either way.
QWidget *GamePage::buildBackLink(const AppStrings &texts, QWidget *content)
{
    auto *back = new QPushButton(QStringLiteral("‹  ") + texts.goBack(), content);
    back->setObjectName(QStringLiteral("game_back_link"));
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(QStringLiteral("QPushButton{color:%1;font-size:16px;border:none;text-align:left;}")
                            .arg(QColor(theme::gameBackLinkText).name()));
    // The link has no padding: the ring goes round it, clear of the chevron and the last letter.
    theme::setFocusRingOutside(back);
    // Signal to signal: a click emits backRequested at once. The gestures emit the same signal,
    // but from a zero timer, after the event they are filtering has been dealt with.
    connect(back, &QPushButton::clicked, this, &GamePage::backRequested);
    // The button already has content as its parent here. Making a widget without a parent visible
    // would open it as a window of its own.
    back->setVisible(m_desktop);
    m_backLink = back;
    return back;
}

// Head: icon, information, actions.
QFrame *GamePage::buildHeadBlock(const AppStrings &texts, const QString &language, QWidget *content)
{
    // gamePageBlock fills this in; it is null only until the next line. The identity row and the
    // actions both choose their sizes from m_desktop while they are built, so setting m_desktop
    // later does not change a finished head.
    QVBoxLayout *inner = nullptr;
    QFrame *card = gamePageBlock(content, &inner);
    inner->addWidget(buildIdentityRow(texts, language, card));
    inner->addSpacing(16);
    inner->addWidget(buildActions(texts, card));
    return card;
}

QWidget *GamePage::buildIdentityRow(const AppStrings &texts, const QString &language, QWidget *card)
{
    // m_shown is read without a check, here and in the other builders that show the game's data,
    // so it must hold a game before they are called.
    const LauncherGame &game = *m_shown;
    auto *identity = new QWidget(card);
    identity->setObjectName(QStringLiteral("mobile_game_identity_row"));
    // Kept as a member, like the icon below, so that later code can reach the row without
    // searching for it by name.
    m_identityRow = identity;
    auto *row = new QHBoxLayout(identity);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(m_desktop ? 20 : 14);
    auto *icon = new GameNetworkImage(m_images, identity);
    icon->setObjectName(QStringLiteral("mobile_game_icon"));
    icon->setFixedSize(150, 150); // the narrow side follows the width (applyWidthRules)
    m_icon = icon;
    icon->setRadius(10);
    icon->setBorder(2);
    // Takes the full icon if its address is there and not empty, else the thumbnail, else an empty
    // string. With no icon address and the thumbnail "t.png", value_or gives an empty text and
    // "t.png" is used. The plain dereference is reached only when the address is set.
    icon->setSource(game.iconUrl().value_or(QString()).isEmpty() ? game.iconThumbnailUrl().value_or(QString())
                                                                 : *game.iconUrl());
    // Aligned to the top so that the icon stays level with the title when the texts beside it grow
    // taller than the icon.
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *info = new QVBoxLayout;
    info->setSpacing(7);
    auto *title = gameTextLabel(game.title(), m_desktop ? 30 : 20, 800, theme::gameTitleText, identity);
    title->setObjectName(QStringLiteral("game_title"));
    // Wrapping lets a long title grow downwards; without it the title's full width would become
    // the least width of the row.
    title->setWordWrap(true);
    info->addWidget(title);
    info->addWidget(gamePageChips(game, texts, language, identity));
    if (!m_desktop)
        info->addWidget(gamePageInlineStats(game, texts, identity));
    // Trimmed before the test, so a description of spaces alone counts as empty and leaves neither
    // a label nor a gap.
    const QString small = game.localizedSmallDescription(language).trimmed();
    if (!small.isEmpty()) {
        auto *smallLabel = gameTextLabel(small, m_desktop ? 15 : 13, 400, theme::gameSecondaryText, identity);
        smallLabel->setObjectName(QStringLiteral("game_small_description"));
        smallLabel->setWordWrap(true);
        // Limits the text to ten lines on the desktop and six in the narrow form, plus 4 px to
        // spare; what goes beyond is cut off. With a line spacing of 20 px that is 204 px and 124
        // px. The height comes from the label's own font, so it follows the size chosen above.
        smallLabel->setMaximumHeight(smallLabel->fontMetrics().lineSpacing() * (m_desktop ? 10 : 6) + 4);
        info->addSpacing(2);
        info->addWidget(smallLabel);
    }
    // Takes up the spare height when the texts are shorter than the icon, so they stay together at
    // the top.
    info->addStretch(1);
    row->addLayout(info, 1);
    return identity;
}

QWidget *GamePage::buildActions(const AppStrings &texts, QWidget *card)
{
    auto *actions = new QWidget(card);
    actions->setObjectName(QStringLiteral("mobile_game_actions"));
    // Desktop: one run of buttons as wide as their labels. Narrow: Play and
    // favourite sharing a row, Controls and Edit sharing a second one.
    auto *rows = new QVBoxLayout(actions);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    auto *firstRow = new QHBoxLayout;
    firstRow->setSpacing(10);
    rows->addLayout(firstRow);
    // Starts as another name for the first row. On the desktop it stays so, and the four buttons
    // land in one row in the order they are made below; the narrow form points it to a row of its
    // own.
    QHBoxLayout *secondRow = firstRow;
    // Reset first, so that a desktop build does not keep a pointer to the row of an earlier narrow
    // build.
    m_editRow = nullptr;
    if (!m_desktop) {
        // The second row is a widget and not just a layout, so it can be shown or hidden as a
        // whole together with its buttons.
        m_editRow = new QWidget(actions);
        m_editRow->setObjectName(QStringLiteral("game_edit_row"));
        secondRow = new QHBoxLayout(m_editRow);
        secondRow->setContentsMargins(0, 0, 0, 0);
        secondRow->setSpacing(10);
        rows->addWidget(m_editRow);
    }
    const auto makeButton = [&](QHBoxLayout *line, const char *key, QRgb colour, const QString &label,
                                GameActionButton::Glyph glyph) {
        // The buttons of the second row become children of m_editRow, through the layout's
        // parentWidget, and those of the first row children of actions. On the desktop both names
        // mean the same layout, so the first case holds for the four of them.
        auto *button = new GameActionButton(QColor(colour), line == firstRow ? actions : line->parentWidget());
        button->setObjectName(QLatin1String(key));
        button->setText(label);
        button->setGlyph(glyph);
        button->setCompact(!m_desktop);
        // A stretch of 1 makes the buttons of a narrow row share its width; 0 leaves the desktop
        // ones at the width of their labels.
        line->addWidget(button, m_desktop ? 0 : 1);
        return button;
    };
    m_play =
        makeButton(firstRow, "mobile_game_play", theme::gamePlayButton, texts.play(), GameActionButton::Glyph::play);
    m_favorite = makeButton(firstRow, "mobile_game_favorite", theme::gameFavouriteButton, texts.favorites(),
                            GameActionButton::Glyph::heart);
    m_manage = makeButton(secondRow, "mobile_game_manage", theme::gameControlsButton, texts.controls(),
                          GameActionButton::Glyph::settings);
    // The short label is for the narrow form, where this button has to share the row with
    // Controls.
    m_edit = makeButton(secondRow, "mobile_game_edit", theme::gameEditButton,
                        m_desktop ? texts.editGameInfo() : texts.edit(), GameActionButton::Glyph::edit);
    // Pushes the desktop buttons to the left. In the narrow form a stretch of 1 here would count
    // as a third partner and take about a third of the row from the two buttons.
    if (m_desktop)
        firstRow->addStretch(1);
    // Comes last, when m_play, m_favorite, m_manage and m_edit point to the buttons just made and
    // no longer to those of an earlier build.
    connectActions();
    return actions;
}

// Figures: four in one row, or two rows of two (applyWidthRules places them).
QFrame *GamePage::buildFiguresBlock(const AppStrings &texts, QWidget *content)
{
    const LauncherGame &game = *m_shown;
    QVBoxLayout *inner = nullptr;
    QFrame *card = gamePageBlock(content, &inner);
    m_statsCard = card;
    // The loop below appends, so both lists must be emptied first. Otherwise a second build would
    // leave the widgets of the first one at the front, and the places by index would be wrong.
    m_figures.clear();
    m_figureRules.clear();
    // The grid stays empty here. The figures and rules are created as children of the card and
    // wait in m_figures and m_figureRules to be placed.
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    inner->addLayout(grid);
    // A game without a first publish date shows a dash, so the block has four figures in any case.
    const QString created =
        game.firstPublishDate() ? game_version_choice::formatDate(*game.firstPublishDate()) : QStringLiteral("—");
    const QList<std::tuple<QString, QString, QString>> figures{
        {QStringLiteral("game_stat_favorites"), QString::number(game.favorites()), texts.favorites()},
        {QStringLiteral("game_stat_online"), QString::number(game.onlinePlayers()), texts.online()},
        {QStringLiteral("game_stat_visits"), QString::number(game.visits()), texts.visits()},
        {QStringLiteral("game_stat_created"), created, texts.created()},
    };
    // The rules are made from the second figure on, one before each: four figures give three
    // upright rules. The figures keep the order of the list above, and whoever places them by
    // index depends on it.
    for (int i = 0; i < figures.size(); ++i) {
        if (i > 0) {
            QFrame *rule = gamePageRule(card);
            rule->setFixedSize(1, 42);
            m_figureRules << rule;
        }
        m_figures << gamePageFigure(std::get<0>(figures[i]), std::get<1>(figures[i]), std::get<2>(figures[i]), card);
    }
    // The rule between the two rows of the narrow arrangement.
    QFrame *across = gamePageRule(card);
    across->setFixedHeight(1);
    // Appended after the upright rules, so it is the last entry: index 3 with four figures. Its
    // height alone is fixed, which leaves its width free to span the grid.
    m_figureRules << across;
    return card;
}

// Description and tags.
QFrame *GamePage::buildDescriptionBlock(const AppStrings &texts, const QString &language, QWidget *content)
{
    const LauncherGame &game = *m_shown;
    QVBoxLayout *inner = nullptr;
    QFrame *card = gamePageBlock(content, &inner);
    addGamePageTitle(inner, texts.gameDescription(), card);
    auto *full = gameTextLabel(game.localizedFullDescription(language), 14, 400, theme::gameDetailText, card);
    full->setObjectName(QStringLiteral("game_full_description"));
    full->setWordWrap(true);
    // Lets the player mark and copy the text with the mouse.
    full->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inner->addWidget(full);
    inner->addSpacing(14);
    // The pills are made without a parent and gathered first; gamePageFlow below then takes them
    // into the row. gamePageTags has already dropped repeated texts.
    QList<QWidget *> tags;
    for (const QString &tag : gamePageTags(game, texts, language))
        tags << gamePagePill(tag, true, nullptr);
    auto *tagRow = gamePageFlow(tags, 7, card);
    tagRow->setObjectName(QStringLiteral("game_tags"));
    inner->addWidget(tagRow);
    return card;
}

// The player's own screenshots of this game (desktop; filled by updateLocalScreenshots).
QFrame *GamePage::buildLocalScreenshotsBlock(QWidget *content)
{
    QVBoxLayout *inner = nullptr;
    QFrame *card = gamePageBlock(content, &inner);
    // The new name no longer matches the id in the sheet from gamePageBlock, so the next line sets
    // the same look again under this name.
    card->setObjectName(QStringLiteral("game_local_screenshots_card"));
    card->setStyleSheet(QStringLiteral("#game_local_screenshots_card{background:white;border-radius:8px;}"));
    m_localShotsCard = card;
    // This card has no strip of pictures yet, and a pointer from an earlier build must not be
    // taken for one.
    m_localShots = nullptr;
    // Hidden while it is empty, so that the column shows no blank white card.
    card->hide();
    return card;
}

// Published screenshots: a strip of 16:9 tiles that scrolls sideways.
QFrame *GamePage::buildScreenshotsBlock(QWidget *content)
{
    const LauncherGame &game = *m_shown;
    // No screenshots means no card at all: the caller gets null and must check for it before
    // adding the block to the column.
    if (game.screenshots().isEmpty())
        return nullptr;
    QVBoxLayout *inner = nullptr;
    QFrame *card = gamePageBlock(content, &inner);
    // While the tiles are wider than the strip, its horizontal scroll bar has a maximum above
    // zero. GamePage::handleWheel looks for just that and leaves a sideways scroll to the strip
    // instead of closing the page. With few tiles the maximum is 0 and the scroll can close the
    // page.
    auto *strip = new QScrollArea(card);
    strip->setObjectName(QStringLiteral("game_screenshots_strip"));
    strip->setFrameShape(QFrame::NoFrame);
    // The tiles' 190 px and 14 px more, which leave room below them for the horizontal scroll bar.
    // The height of the tiles below must change together with this number.
    strip->setFixedHeight(190 + 14);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *tiles = new QWidget(strip);
    auto *row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (const LauncherGameImage &image : game.screenshots()) {
        auto *tile = new GameNetworkImage(m_images, tiles);
        // Multiplied before divided, in whole numbers: 190 * 16 = 3040, and 3040 / 9 = 337.
        // Working out 16 / 9 first would give 1 and a square tile.
        tile->setFixedSize(190 * 16 / 9, 190);
        tile->setRadius(8);
        tile->setSource(image.originalUrl().isEmpty() ? image.thumbnailUrl() : image.originalUrl());
        row->addWidget(tile);
    }
    // Must come after the tiles are in the row: the strip does not resize its widget by itself,
    // but takes over the size the layout asks for at this moment. It also becomes the widget's
    // owner.
    strip->setWidget(tiles);
    inner->addWidget(strip);
    return card;
}

// Latest version and developer, side by side or one under the other (applyWidthRules).
QWidget *GamePage::buildVersionAndDeveloper(const AppStrings &texts, QWidget *content)
{
    auto *pair = new QWidget(content);
    m_versionPair = pair;
    // A QBoxLayout with an explicit direction, so that the same layout can be turned from side by
    // side to one under the other without moving the cards.
    auto *row = new QBoxLayout(QBoxLayout::LeftToRight, pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(26);
    // The version card takes the spare width and the developer card keeps its own. Aligned to the
    // top, each card keeps its own height instead of growing to that of the taller one.
    row->addWidget(buildVersionCard(texts, pair), 1, Qt::AlignTop);
    m_developerCard = buildDeveloperCard(texts, pair);
    row->addWidget(m_developerCard, 0, Qt::AlignTop);
    return pair;
}

QFrame *GamePage::buildVersionCard(const AppStrings &texts, QWidget *pair)
{
    const LauncherGame &game = *m_shown;
    const std::optional<LauncherGameVersion> &main = game.mainVersion();
    QVBoxLayout *inner = nullptr;
    QFrame *versionCard = gamePageBlock(pair, &inner);
    addGamePageTitle(inner, texts.latestVersion(gamePageVersionText(game)), versionCard);
    inner->addWidget(gameTextLabel(texts.changes(), 12, 400, theme::gameCaptionText, versionCard));
    inner->addSpacing(5);
    // Without a main version, or with one that has no description, the card shows the game's
    // status in place of the changes, so the line under the caption is never missing.
    const bool hasChanges = main && !main->description().isEmpty();
    auto *changes = gameTextLabel(hasChanges ? main->description() : texts.statusLine(texts.gameStatus(game.status())),
                                  14, 400, theme::gameBodyText, versionCard);
    changes->setWordWrap(true);
    inner->addWidget(changes);
    inner->addSpacing(10);
    auto *gameId =
        gameTextLabel(texts.gameId() + QStringLiteral(": ") + game.id(), 13, 400, theme::gameDetailText, versionCard);
    gameId->setObjectName(QStringLiteral("game_id_line"));
    gameId->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inner->addWidget(gameId);
    // The line is left out when there is no main version, no core version, or one of spaces alone.
    // The trimming serves this test; the text is shown as it came.
    if (main && !main->coreVersion().value_or(QString()).trimmed().isEmpty()) {
        inner->addSpacing(4);
        inner->addWidget(gameTextLabel(texts.gameCoreVersion() + QStringLiteral(": ") + *main->coreVersion(), 13, 400,
                                       theme::gameDetailText, versionCard));
    }
    // The main version's own date goes first, then the game's first publish date. If neither is
    // set, both the gap and the line are left out.
    const std::optional<QDateTime> versionDate = main && main->date() ? main->date() : game.firstPublishDate();
    if (versionDate) {
        inner->addSpacing(10);
        inner->addWidget(
            gameTextLabel(game_version_choice::formatDate(*versionDate), 13, 400, theme::gameDetailText, versionCard));
    }
    inner->addStretch(1);
    return versionCard;
}

QFrame *GamePage::buildDeveloperCard(const AppStrings &texts, QWidget *pair)
{
    const LauncherGame &game = *m_shown;
    QVBoxLayout *inner = nullptr;
    QFrame *developerCard = gamePageBlock(pair, &inner);
    addGamePageTitle(inner, texts.moderationDeveloperDetails(), developerCard);
    auto *box = new QFrame(developerCard);
    box->setObjectName(QStringLiteral("game_developer_box"));
    // Of the 70 px, the margins take 2 * 10 and the border 2 * 1, which leaves 48 px for the two
    // lines of names.
    box->setFixedHeight(70);
    box->setStyleSheet(QStringLiteral("#game_developer_box{border:1px solid %1;border-radius:10px;}")
                           .arg(QColor(theme::gameDivider).name()));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 10, 10, 10);
    boxRow->setSpacing(14);
    // A game without creator information shows a fixed team name. The same name supplies the
    // letter for the avatar's fallback, so the two match.
    const QString name = game.creatorInfo() ? game.creatorInfo()->login() : QStringLiteral("Velmoro Team");
    auto *avatar = new GameNetworkImage(m_images, box);
    avatar->setObjectName(QStringLiteral("game_developer_avatar"));
    avatar->setFixedSize(50, 50);
    avatar->setRadius(10);
    // A creator without a login gets a plain tile, not the lists' "?".
    avatar->setFallback(GameNetworkImage::Fallback::avatarLetter, initialOf(name, QString()),
                        QColor(theme::gameAvatarFallback));
    // The source is set only when the creator has an avatar address; otherwise the fallback
    // prepared above is what the tile has to show.
    if (game.creatorInfo() && game.creatorInfo()->avatarUrl())
        avatar->setSource(*game.creatorInfo()->avatarUrl());
    boxRow->addWidget(avatar);
    // Its own spacing: inherited from the row (14) the two lines overflow the
    // 48 px inside the box and the login's lower part (an underscore) is cut.
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // This stretch and the one after the names share the spare height, so one line or two stand in
    // the middle of the box.
    names->addStretch(1);
    auto *login = gameTextLabel(name, 17, 400, theme::gameTitleText, box);
    login->setObjectName(QStringLiteral("game_developer_name"));
    names->addWidget(login);
    // Empty both without a creator and without a real name; the login then stands alone, with no
    // blank second line.
    const QString realName = game.creatorInfo() ? game.creatorInfo()->realName().value_or(QString()) : QString();
    if (!realName.isEmpty())
        names->addWidget(gameTextLabel(realName, 13, 400, theme::gameFaintText, box));
    names->addStretch(1);
    boxRow->addLayout(names, 1);
    inner->addWidget(box);
    return developerCard;
}

// Running servers.
QFrame *GamePage::buildServersBlock(const AppStrings &texts, QWidget *content)
{
    const LauncherGame &game = *m_shown;
    // As with the screenshots, null stands for "nothing to show", and the caller must check for
    // it.
    if (game.servers().isEmpty())
        return nullptr;
    QVBoxLayout *inner = nullptr;
    QFrame *card = gamePageBlock(content, &inner);
    // Renamed after gamePageBlock, so the sheet has to be set again with the new id to keep the
    // card white and rounded.
    card->setObjectName(QStringLiteral("game_servers_block"));
    card->setStyleSheet(QStringLiteral("#game_servers_block{background:white;border-radius:8px;}"));
    addGamePageTitle(inner, texts.runningServers(), card);
    // The rows follow the order of the container. Its key is not shown: the number in the row
    // comes from the server itself.
    for (const auto &entry : game.servers()) {
        inner->addWidget(gamePageServerRow(entry.second, texts, card));
        inner->addSpacing(8);
    }
    return card;
}

} // namespace velmoro

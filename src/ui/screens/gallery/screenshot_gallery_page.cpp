/*
 * Shows the local screenshots as tiles grouped by game, with a game filter, a refresh button and
 * an error banner. The controller supplies the data; its changed signal, the filter and
 * setInitialGame() all lead to updateFromState(), which works out the group to show and passes the
 * result to the filter and the canvas. The canvas rebuilds its widgets when their signature
 * changes and lays them out again when its width changes. A click on a tile opens the viewer with
 * that group's list. Without a controller the page stays empty.
 */
#include "ui/screens/gallery/screenshot_gallery_page.h"

#include "core/startup/root_zone.h"
#include "core/state/screenshot_gallery_controller.h"
#include "ui/screens/gallery/gallery_widgets.h"
#include "ui/screens/gallery/local_screenshot_image.h"
#include "ui/screens/gallery/screenshot_gallery_rules.h"
#include "ui/screens/gallery/screenshot_viewer.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/launcher_list_popup.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

namespace velmoro {

namespace {

// Passed on as the fallback title for tiles and filter entries; group headers take
// texts.screenshotUnknownGame() instead, so changing one wording leaves the other as it was.
QString galleryUnknownGameInline(const AppStrings &texts)
{
    return texts.pick(QStringLiteral("Невідома гра"), QStringLiteral("Неизвестная игра"),
                      QStringLiteral("Unknown game"));
}

// The game filter: a style sheet that shapes the drop-down hides the
// toolkit's arrow, so the chevron is drawn here.
class GalleryFilterCombo final : public LauncherComboBox {
public:
    using LauncherComboBox::LauncherComboBox;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The chevron goes over what the base class painted. It spans 20 to 6 pixels from the
        // right edge, inside the 22 pixel drop-down area that buildFilter() sets in the style
        // sheet.
        LauncherComboBox::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF arrow(width() - 20, (height() - 14) / 2.0, 14, 14);
        gallery_widgets::paintGlyph(p, arrow, GalleryGlyph::chevronDown, QColor(theme::galleryFilterChevron));
    }
};

// The group title and an amber count badge.
class ScreenshotGroupHeader : public QWidget {
public:
    ScreenshotGroupHeader(const QString &title, int count, QWidget *parent)
        : QWidget(parent)
        , m_title(title)
        , m_count(count)
    {
        // The text is painted rather than held in a label, so the accessible name is what tells a
        // screen reader the title. relayout() reads the fixed height to place the grid below.
        setFixedHeight(30);
        setAccessibleName(title);
    }
    const QString &title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFont badgeFont = theme::launcherFont(12, QFont::ExtraBold);
        const QString count = QString::number(m_count);
        const int badgeWidth = std::max(30, QFontMetrics(badgeFont).horizontalAdvance(count) + 16);
        const QRectF badge(width() - badgeWidth, (height() - 24) / 2.0, badgeWidth, 24);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(theme::galleryGroupCountFill));
        p.drawRoundedRect(badge, 12, 12);
        p.setFont(badgeFont);
        p.setPen(QColor(theme::galleryGroupCountText));
        p.drawText(badge, Qt::AlignCenter, count);
        const QFont titleFont = theme::launcherFont(18, QFont::ExtraBold);
        p.setFont(titleFont);
        p.setPen(QColor(theme::galleryText));
        const QRectF text(0, 0, badge.left() - 12, height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(titleFont).elidedText(m_title, Qt::ElideRight, int(text.width())));
    }

private:
    QString m_title;
    int m_count;
};

// One tile: the picture over a bar with the game, version and time.
class ScreenshotCard : public QWidget {
public:
    // Title and subtitle are worked out once here; a changed shot gets a new card from the canvas.
    // The image child lets the mouse through, so the card itself gets the clicks and shows the
    // pointing hand.
    ScreenshotCard(const GameScreenshot &shot, const QString &unknown, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_title(gallery_rules::shotTitle(shot, unknown))
        , m_subtitle(gallery_rules::shotSubtitle(shot))
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("screenshot_gallery_card:") + shot.path());
        setToolTip(shot.fileName());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        m_image = new LocalScreenshotImage(this);
        m_image->setObjectName(QStringLiteral("screenshot_gallery_image"));
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_image->setBrokenIconSize(38);
        // The decode width comes from a fixed base, the screen's pixel ratio and the picture's own
        // width, not from the card's size, so resizing the window decodes nothing again.
        m_image->setShot(shot.path(), gallery_rules::imageKey(shot),
                         gallery_rules::decodeWidth(gallery_rules::tileDecodeBase, devicePixelRatioF(), shot.width()));
    }
    LocalScreenshotImage *image() const { return m_image; }

protected:
    // The lower 68 pixels are the text bar that paintEvent() draws, so both must use the same
    // number. A card lower than that gives the picture height 0 instead of a negative one.
    void resizeEvent(QResizeEvent *) override { m_image->setGeometry(0, 0, width(), std::max(0, height() - 68)); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (theme::isActivationKey(*event) && m_onTap)
            m_onTap();
        else
            QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(shape);
        p.fillRect(rect(), Qt::white);
        // For a card 300 wide the bar runs from 14 to 286, the icon starts at 267, and the text
        // gets 267 - 10 - 14 = 243 pixels. Down the bar, title and subtitle take 14 to 34 and 36
        // to 54, which leaves 14 below as above.
        const QRectF bar(14, height() - 68, width() - 28, 68);
        const QRectF icon(bar.right() - 19, bar.center().y() - 9.5, 19, 19);
        gallery_widgets::paintGlyph(p, icon, GalleryGlyph::expand, QColor(theme::galleryTileExpandIcon));
        const qreal textWidth = icon.left() - 10 - bar.left();
        const QFont titleFont = theme::launcherFont(14, QFont::Bold);
        const QFont subtitleFont = theme::launcherFont(12, QFont::Medium);
        p.setFont(titleFont);
        p.setPen(QColor(theme::galleryText));
        p.drawText(QRectF(bar.left(), bar.top() + 14, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(titleFont).elidedText(m_title, Qt::ElideRight, int(textWidth)));
        p.setFont(subtitleFont);
        p.setPen(QColor(theme::galleryMutedText));
        p.drawText(QRectF(bar.left(), bar.top() + 36, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(subtitleFont).elidedText(m_subtitle, Qt::ElideRight, int(textWidth)));
    }

private:
    QString m_title;
    QString m_subtitle;
    std::function<void()> m_onTap;
    LocalScreenshotImage *m_image;
};

} // namespace

// The scrolled content: each shown group's header over its grid of tiles.
class ScreenshotGalleryCanvas : public QWidget {
public:
    using QWidget::QWidget;

    struct Group {
        ScreenshotGroupHeader *header;
        QList<ScreenshotCard *> cards;
    };

    // Rebuilt only when what is shown changed, so scrolling and decoded pictures stay.
    void setGroups(const QList<ScreenshotGameGroup> &groups, const AppStrings &texts,
                   const std::function<void(const QList<GameScreenshot> &, int)> &open)
    {
        // Holds what makes a rebuild needed: group keys and titles, and the image key and version
        // label of each shot, in display order. Anything new that a header or card shows must be
        // added here, or a change to it would not appear.
        QString signature;
        for (const ScreenshotGameGroup &group : groups) {
            signature += group.key() + QLatin1Char('|') + group.gameTitle().value_or(QString()) + QLatin1Char('|');
            for (const GameScreenshot &shot : group.screenshots())
                signature += gallery_rules::imageKey(shot) + QLatin1Char('|')
                             + shot.gameVersionLabel().value_or(QString()) + QLatin1Char('|');
            signature += QLatin1Char('\n');
        }
        if (signature == m_signature)
            return;
        m_signature = signature;
        for (const Group &group : m_groups) {
            delete group.header;
            qDeleteAll(group.cards);
        }
        m_groups.clear();
        const QString unknownTile = galleryUnknownGameInline(texts);
        for (const ScreenshotGameGroup &group : groups) {
            Group built;
            built.header = new ScreenshotGroupHeader(gallery_rules::groupTitle(group, texts.screenshotUnknownGame()),
                                                     int(group.screenshots().size()), this);
            built.header->setObjectName(QStringLiteral("screenshot_game_group:") + group.key());
            // A child added to a parent that is already visible stays hidden until it is shown.
            built.header->show();
            const QList<GameScreenshot> shots = group.screenshots();
            for (int i = 0; i < shots.size(); ++i) {
                // The callback keeps its own copy of the group's list, which shares the data, so
                // its index fits the list passed with it. The viewer therefore gets this group's
                // shots, not those of the whole page.
                auto *card = new ScreenshotCard(
                    shots.at(i), unknownTile, [open, shots, i] { open(shots, i); }, this);
                card->show();
                built.cards << card;
            }
            m_groups << built;
        }
        // New widgets have no place yet, and the canvas width did not change, so no resize event
        // would lay them out.
        relayout();
    }

    // Places the widgets from top to bottom with y as the running edge: header, 10 pixels, grid,
    // 24 pixels, next header. The first header is 30 high, so its grid starts at 40. The final y,
    // plus 12, becomes the canvas height, from which the scroll area gets its range.
    void relayout()
    {
        const int width = this->width();
        const gallery_rules::GridShape shape = gallery_rules::gridShape(width);
        int y = 0;
        for (const Group &group : m_groups) {
            group.header->setGeometry(0, y, width, group.header->height());
            y += group.header->height() + 10;
            for (int i = 0; i < group.cards.size(); ++i) {
                // Tiles fill row by row: with 3 columns, tile 5 goes to row 1, column 2. The shape
                // must have at least one column, as that number is the divisor.
                const int row = i / shape.columns;
                const int column = i % shape.columns;
                group.cards[i]->setGeometry(column * (shape.tileWidth + gallery_rules::tileSpacing),
                                            y + row * (shape.tileHeight + gallery_rules::tileSpacing), shape.tileWidth,
                                            shape.tileHeight);
            }
            y += gallery_rules::gridHeight(shape, int(group.cards.size())) + 24;
        }
        y += 12;
        // Changes the height alone, and resizeEvent() below acts on a changed width alone, so this
        // does not lead back into relayout().
        if (height() != y)
            setFixedHeight(y);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (event->oldSize().width() != event->size().width())
            relayout();
    }

private:
    QString m_signature;
    QList<Group> m_groups;
};

namespace {

// Keeps the canvas as wide as the viewport; its height follows its content.
class ScreenshotGalleryScroll : public QScrollArea {
public:
    ScreenshotGalleryScroll(ScreenshotGalleryCanvas *canvas, QWidget *parent)
        : QScrollArea(parent)
        , m_canvas(canvas)
    {
        setWidget(canvas);
        setWidgetResizable(false);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QScrollArea::resizeEvent(event);
        // This also runs when the vertical bar appears or goes and the viewport changes width. The
        // explicit relayout() covers a canvas not shown yet, whose own resize event Qt holds back
        // until it is.
        m_canvas->setFixedWidth(viewport()->width());
        m_canvas->relayout();
    }

private:
    ScreenshotGalleryCanvas *m_canvas;
};

QIcon galleryAllGamesIcon()
{
    // 38 pixels at ratio 2 give 19 drawing units, the icon size that the filter uses, so the glyph
    // stays sharp on dense screens.
    QPixmap pixmap(38, 38);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    gallery_widgets::paintGlyph(p, QRectF(0, 0, 19, 19), GalleryGlyph::gamepad, QColor(theme::galleryMutedText));
    return QIcon(pixmap);
}

} // namespace

ScreenshotGalleryPage::ScreenshotGalleryPage(ScreenshotGalleryController *controller, const AppStrings &texts,
                                             std::optional<QString> initialGameId,
                                             std::optional<QString> initialGameTitle, QWidget *parent)
    : ShellSectionPage(parent)
    , m_controller(controller)
    , m_texts(texts)
    , m_initialGameId(std::move(initialGameId))
    , m_initialGameTitle(std::move(initialGameTitle))
    , m_useInitialGameFilter(m_initialGameId.has_value())
{
    setObjectName(QStringLiteral("screenshot_gallery_page"));
    // A QWidget subclass paints no style sheet background without this attribute. The rule below
    // names the page's id, so child widgets do not get the fill.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#screenshot_gallery_page{background:%1;}").arg(QColor(theme::pageBackground).name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(38, 30, 38, 0);
    column->setSpacing(0);

    column->addLayout(buildHeader());
    column->addSpacing(20);
    column->addWidget(buildErrorBanner());
    column->addSpacing(16);
    m_errorBanner->hide();
    column->addWidget(buildGrid(), 1);

    if (m_controller)
        connect(m_controller.data(), &Controller::changed, this, &ScreenshotGalleryPage::updateFromState);
    // Last, because it writes to the refresh button, banner, filter and canvas made by the build
    // functions above.
    updateFromState();
}

// Header: title over the folder label, the filter, refresh.
QHBoxLayout *ScreenshotGalleryPage::buildHeader()
{
    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = gallery_widgets::label(
        m_texts.pick(QStringLiteral("Скриншоти"), QStringLiteral("Скриншоты"), QStringLiteral("Screenshots")), 32, 800,
        QColor(theme::galleryText), this);
    title->setObjectName(QStringLiteral("screenshot_gallery_title"));
    titles->addWidget(title);
    auto *folder =
        gallery_widgets::label(QStringLiteral("~/Velmoro/screenshots"), 15, 400, QColor(theme::galleryMutedText), this);
    folder->setMinimumWidth(40);
    titles->addWidget(folder);
    header->addLayout(titles, 1);
    header->addSpacing(16);

    header->addWidget(buildFilter(), 0, Qt::AlignVCenter);
    header->addSpacing(10);

    m_refresh = new GalleryIconButton(GalleryGlyph::refresh, 22, this);
    m_refresh->setObjectName(QStringLiteral("screenshot_gallery_refresh_button"));
    // Both states have the same colour, because the button is disabled during a refresh and should
    // not turn grey then.
    m_refresh->setColours(QColor(theme::launcherOrange), QColor(theme::launcherOrange));
    m_refresh->setBoxed(true);
    m_refresh->setFixedSize(44, 44);
    m_refresh->setToolTip(m_texts.refresh());
    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        if (m_controller && !m_controller->loading())
            startGuarded(m_controller->refresh(), QStringLiteral("screenshot gallery"));
    });
    header->addWidget(m_refresh, 0, Qt::AlignVCenter);
    return header;
}

QWidget *ScreenshotGalleryPage::buildFilter()
{
    auto *filterBox = new QWidget(this);
    filterBox->setObjectName(QStringLiteral("screenshot_game_filter_box"));
    filterBox->setFixedSize(238, 44);
    filterBox->setAttribute(Qt::WA_StyledBackground);
    filterBox->setStyleSheet(
        QStringLiteral("#screenshot_game_filter_box{background:white;border:1px solid %1;border-radius:8px;}")
            .arg(QColor(theme::galleryBorder).name()));
    auto *filterRow = new QHBoxLayout(filterBox);
    filterRow->setContentsMargins(6, 2, 6, 2);
    auto *filter = new GalleryFilterCombo(filterBox);
    // The list opens at the box, the field the player sees.
    filter->setPopupAnchor(filterBox);
    m_filter = filter;
    m_filter->setObjectName(QStringLiteral("screenshot_game_filter"));
    m_filter->setFont(theme::launcherFont(14, QFont::Medium));
    m_filter->setIconSize(QSize(19, 19));
    m_filter->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_filter->setStyleSheet(QStringLiteral("QComboBox{border:none;background:transparent;color:%1;padding:4px;}"
                                           "QComboBox::drop-down{border:none;width:22px;}")
                                .arg(QColor(theme::galleryText).name()));
    filterRow->addWidget(m_filter);
    // The box is the field the player sees: the ring goes round it, clear of the game's name.
    theme::setFocusRingOutside(m_filter, filterBox);
    // activated comes from the player's choice, not from setCurrentIndex(), so rebuildFilter() can
    // set the row without being taken for a pick. The item data is a group key or allGamesValue.
    connect(m_filter, &QComboBox::activated, this,
            [this](int index) { pickFilter(m_filter->itemData(index).toString()); });
    return filterBox;
}

// The failure banner; the failure itself stays unsaid.
QWidget *ScreenshotGalleryPage::buildErrorBanner()
{
    m_errorBanner = new QWidget(this);
    m_errorBanner->setObjectName(QStringLiteral("screenshot_gallery_error"));
    m_errorBanner->setAttribute(Qt::WA_StyledBackground);
    m_errorBanner->setStyleSheet(
        QStringLiteral("#screenshot_gallery_error{background:%1;border:1px solid %2;border-radius:8px;}")
            .arg(QColor(theme::galleryErrorFill).name(), QColor(theme::galleryErrorBorder).name()));
    auto *bannerRow = new QHBoxLayout(m_errorBanner);
    bannerRow->setContentsMargins(12, 10, 12, 10);
    bannerRow->setSpacing(10);
    auto *errorIcon = new QLabel(m_errorBanner);
    {
        QPixmap pixmap(40, 40);
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        gallery_widgets::paintGlyph(p, QRectF(0, 0, 20, 20), GalleryGlyph::error, QColor(theme::galleryErrorIcon));
        p.end();
        errorIcon->setPixmap(pixmap);
    }
    bannerRow->addWidget(errorIcon);
    bannerRow->addWidget(gallery_widgets::label(m_texts.pick(QStringLiteral("Помилка"), QStringLiteral("Ошибка"),
                                                             QStringLiteral("Failed")),
                                                14, 600, QColor(theme::galleryErrorText), m_errorBanner),
                         1);
    return m_errorBanner;
}

QScrollArea *ScreenshotGalleryPage::buildGrid()
{
    m_canvas = new ScreenshotGalleryCanvas;
    m_canvas->setObjectName(QStringLiteral("screenshot_gallery_content"));
    m_scroll = new ScreenshotGalleryScroll(m_canvas, this);
    m_scroll->setObjectName(QStringLiteral("screenshot_gallery_grid"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_scroll->viewport()->setAutoFillBackground(false);
    // setWidget() turns the fill on for the widget it takes, so switching it off has to come after
    // the scroll area was built.
    m_canvas->setAutoFillBackground(false);
    return m_scroll;
}

void ScreenshotGalleryPage::setInitialGame(std::optional<QString> gameId, std::optional<QString> gameTitle)
{
    // The same game again changes nothing, so a filter the player picked meanwhile stays.
    if (gameId == m_initialGameId && gameTitle == m_initialGameTitle)
        return;
    m_initialGameId = std::move(gameId);
    m_initialGameTitle = std::move(gameTitle);
    // A new game overrides the earlier pick. Without an id the initial filter is off as well, and
    // a title alone does not turn it on.
    m_selectedGroupKey.reset();
    m_useInitialGameFilter = m_initialGameId.has_value();
    updateFromState();
}

void ScreenshotGalleryPage::pickFilter(const QString &value)
{
    // A pick ends the initial filter, even a pick of all games, until setInitialGame() brings a
    // different game. No selected key stands for all games.
    m_useInitialGameFilter = false;
    m_selectedGroupKey = value == gallery_rules::allGamesValue ? std::nullopt : std::optional<QString>(value);
    updateFromState();
}

// Brings the whole page in line with the controller and the filter fields, so callers change their
// field first and then call this. m_shownKey is set before rebuildFilter(), which selects the row
// from it.
void ScreenshotGalleryPage::updateFromState()
{
    const bool loading = m_controller && m_controller->loading();
    m_refresh->setEnabled(!loading);
    m_refresh->setBusy(loading);
    m_errorBanner->setVisible(m_controller && m_controller->error().has_value());

    const QList<ScreenshotGameGroup> groups = m_controller ? m_controller->groups() : QList<ScreenshotGameGroup>();
    // Looked up at each update instead of once, because the groups may arrive or change after the
    // page was opened.
    const std::optional<ScreenshotGameGroup> initialMatch =
        m_controller && m_useInitialGameFilter ? m_controller->groupForGame(m_initialGameId, m_initialGameTitle)
                                               : std::nullopt;
    m_shownKey = gallery_rules::shownGroupKey(groups, initialMatch, m_selectedGroupKey);
    rebuildFilter();

    QList<ScreenshotGameGroup> shown;
    for (const ScreenshotGameGroup &group : groups)
        if (!m_shownKey || group.key() == *m_shownKey)
            shown << group;
    m_canvas->setGroups(shown, m_texts,
                        [this](const QList<GameScreenshot> &shots, int index) { openViewer(shots, index); });
}

void ScreenshotGalleryPage::rebuildFilter()
{
    const QList<ScreenshotGameGroup> groups = m_controller ? m_controller->groups() : QList<ScreenshotGameGroup>();
    const QString unknown = galleryUnknownGameInline(m_texts);
    QStringList entries;
    for (const ScreenshotGameGroup &group : groups)
        entries << group.key() + QLatin1Char('\t') + gallery_rules::filterEntryText(group, unknown);
    const QString signature = entries.join(QLatin1Char('\n'));
    // Clearing and refilling the list changes the current row; the blocker keeps those signals in
    // until the function returns.
    const QSignalBlocker blocker(m_filter);
    // The count test matters on the first call without groups: both signatures are empty then, yet
    // the entry for all games must still be added.
    if (signature != m_filterSignature || m_filter->count() == 0) {
        m_filterSignature = signature;
        m_filter->clear();
        m_filter->addItem(galleryAllGamesIcon(), m_texts.catalogAllGames(), gallery_rules::allGamesValue);
        for (const ScreenshotGameGroup &group : groups)
            m_filter->addItem(gallery_rules::filterEntryText(group, unknown), group.key());
    }
    // Done even when the entries stay, since the shown group may have changed. findData() gives -1
    // for a key that is not listed, and the maximum turns that into row 0, all games.
    m_filter->setCurrentIndex(std::max(0, m_filter->findData(m_shownKey.value_or(gallery_rules::allGamesValue))));
}

void ScreenshotGalleryPage::openViewer(const QList<GameScreenshot> &screenshots, int index)
{
    // The index belongs to the clicked group's list. The full list is read from the controller at
    // this moment, not when the tile was built, so it holds the files known now.
    const QList<GameScreenshot> listed = m_controller ? m_controller->screenshots() : QList<GameScreenshot>();
    startGuarded(showScreenshotViewer(this, m_texts, index, screenshots, listed), QStringLiteral("screenshot viewer"));
}

} // namespace velmoro

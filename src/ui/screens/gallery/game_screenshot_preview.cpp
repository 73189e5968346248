/*
 * Shows one game's screenshots as a row of clickable tiles under a title and a gallery button. The
 * widget keeps two lists: the one drawn as tiles, and the listed one that it hands on to the
 * viewer. The constructor and setScreenshots() both end in rebuildTiles(), which compares a text
 * signature of the files with the last one and leaves the tiles alone when it is equal. A tile's
 * callback holds an index rather than a copy of the shot, and a tap looks it up in the lists as
 * they are then.
 */
#include "ui/screens/gallery/game_screenshot_preview.h"

#include "core/startup/root_zone.h"
#include "ui/screens/gallery/gallery_widgets.h"
#include "ui/screens/gallery/local_screenshot_image.h"
#include "ui/screens/gallery/screenshot_gallery_rules.h"
#include "ui/screens/gallery/screenshot_viewer.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/icon_canvas.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/elided_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// One 240 x 150 tile: the picture, the version label and an expand badge.
class GamePreviewTile : public QWidget {
public:
    // The picture child passes the mouse through, so clicks land on the tile itself. The version
    // label is trimmed here, and a missing or blank one becomes an empty text, which Marks takes
    // as no label.
    GamePreviewTile(const GameScreenshot &shot, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_label(shot.gameVersionLabel().value_or(QString()).trimmed())
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("game_local_screenshot:") + shot.path());
        setFixedSize(240, 150);
        setToolTip(shot.fileName());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        theme::setFocusRingRadius(this, 7);
        m_image = new LocalScreenshotImage(this);
        m_image->setObjectName(QStringLiteral("game_local_screenshot_image"));
        m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_image->setRadius(7);
        m_image->setBrokenIconSize(34);
        m_image->setGeometry(rect());
        m_image->setShot(
            shot.path(), gallery_rules::imageKey(shot),
            gallery_rules::decodeWidth(gallery_rules::previewDecodeBase, devicePixelRatioF(), shot.width()));
        // The marks are drawn above the picture by a transparent overlay.
        auto *marks = new Marks(m_label, this);
        marks->setGeometry(rect());
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The tap counts on release, not on press, so a player who pulls the pointer off the tile
        // before letting go opens nothing. An empty callback is skipped, since calling an empty
        // std::function throws.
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

private:
    // Made after the picture, so Qt stacks it on top, and transparent to the mouse so that it does
    // not swallow the tile's clicks.
    class Marks : public QWidget {
    public:
        Marks(QString label, QWidget *parent)
            : QWidget(parent)
            , m_text(std::move(label))
        {
            setAttribute(Qt::WA_TransparentForMouseEvents);
        }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF badge(width() - 8 - 28, 8, 28, 28);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgba(theme::galleryStripBadge));
            p.drawEllipse(badge);
            gallery_widgets::paintGlyph(p, QRectF(badge.center().x() - 8, badge.center().y() - 8, 16, 16),
                                        GalleryGlyph::expand, Qt::white);
            if (m_text.isEmpty())
                return;
            const QFont font = theme::launcherFont(11, QFont::Bold);
            const QFontMetrics metrics(font);
            // The text may take 240 - 16 - 14 = 210 pixels: 8 free on either side of the pill and
            // 7 inside it at each end. A 60 pixel text gives a pill 74 wide, and the longest gives
            // 224, which still ends 8 pixels from the right edge.
            const QString text = metrics.elidedText(m_text, Qt::ElideRight, width() - 16 - 14);
            const QRectF pill(8, height() - 8 - 20, metrics.horizontalAdvance(text) + 14, 20);
            p.setBrush(QColor::fromRgba(theme::galleryStripNamePill));
            p.drawRoundedRect(pill, 5, 5);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(pill, Qt::AlignCenter, text);
        }

    private:
        QString m_text;
    };

    QString m_label;
    std::function<void()> m_onTap;
    LocalScreenshotImage *m_image;
};

} // namespace

GameScreenshotPreview::GameScreenshotPreview(const AppStrings &texts, QList<GameScreenshot> screenshots,
                                             QList<GameScreenshot> listed, std::function<void()> onOpenGallery,
                                             QWidget *parent)
    : ScreenshotStrip(parent)
    , m_texts(texts)
    , m_screenshots(std::move(screenshots))
    , m_listed(std::move(listed))
    , m_onOpenGallery(std::move(onOpenGallery))
{
    setObjectName(QStringLiteral("game_local_screenshots_block"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *title = new ElidedLabel(m_texts.screenshotsFromThisGame(), this);
    title->setObjectName(QStringLiteral("game_local_screenshots_title"));
    title->setFont(theme::launcherFont(18, QFont::DemiBold));
    QPalette titleColours = title->palette();
    titleColours.setColor(QPalette::WindowText, QColor(theme::galleryText));
    title->setPalette(titleColours);
    title->setAttribute(Qt::WA_TranslucentBackground);
    title->setMinimumWidth(60);
    row->addWidget(title, 1);
    auto *open = new QPushButton(m_texts.openScreenshotGallery(), this);
    open->setObjectName(QStringLiteral("game_local_screenshots_open_gallery"));
    open->setCursor(Qt::PointingHandCursor);
    open->setMinimumHeight(40);
    open->setFont(theme::launcherFont(14, QFont::DemiBold));
    open->setIcon(QIcon(theme::iconPixmap(18, [](QPainter &p, const QRectF &box) {
        gallery_widgets::paintGlyph(p, box, GalleryGlyph::collections, QColor(theme::galleryStripButtonText));
    })));
    open->setIconSize(QSize(18, 18));
    open->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:white;border:1px solid %2;"
                                       "border-radius:7px;padding:0 14px;}"
                                       "QPushButton:hover{background:%3;}")
                            .arg(QColor(theme::galleryStripButtonText).name(),
                                 QColor(theme::galleryStripButtonBorder).name(),
                                 QColor(theme::galleryStripButtonHover).name()));
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_onOpenGallery)
            m_onOpenGallery();
    });
    row->addWidget(open);
    column->addLayout(row);

    m_strip = new QScrollArea(this);
    m_strip->setObjectName(QStringLiteral("game_local_screenshots_strip"));
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tiles are 150 high; the other 12 pixels are room below them for the horizontal scroll bar.
    m_strip->setFixedHeight(150 + 12);
    m_strip->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_strip->viewport()->setAutoFillBackground(false);
    column->addWidget(m_strip);
    rebuildTiles();
}

void GameScreenshotPreview::setScreenshots(QList<GameScreenshot> screenshots, QList<GameScreenshot> listed)
{
    // Both lists are replaced even when the tiles stay, because a tile's tap reads them at that
    // moment. The new ones must be in place before rebuildTiles(), which builds from
    // m_screenshots.
    m_listed = std::move(listed);
    m_screenshots = std::move(screenshots);
    rebuildTiles();
}

void GameScreenshotPreview::rebuildTiles()
{
    // One line per shot, in order, made of its image key and version label, so an added, removed
    // or moved file and a changed label all alter the signature.
    QString signature;
    for (const GameScreenshot &shot : m_screenshots)
        signature += gallery_rules::imageKey(shot) + QLatin1Char('|') + shot.gameVersionLabel().value_or(QString())
                     + QLatin1Char('\n');
    // The test of m_tiles lets the first call through: with no screenshots the signature is empty
    // and equals the initial m_signature. When the tiles stay, their indexes remain right, since
    // an equal signature means the same files in the same order.
    if (m_tiles && signature == m_signature)
        return;
    m_signature = signature;
    // Read before setWidget(), which puts the bar back to zero.
    const int keep = m_tiles ? m_strip->horizontalScrollBar()->value() : 0;
    auto *tiles = new QWidget;
    tiles->setAutoFillBackground(false);
    auto *row = new QHBoxLayout(tiles);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    for (int i = 0; i < m_screenshots.size(); ++i) {
        QPointer<GameScreenshotPreview> self(this);
        row->addWidget(new GamePreviewTile(
            m_screenshots.at(i),
            [self, i] {
                if (!self)
                    return;
                startGuarded(showScreenshotViewer(self, self->m_texts, i, self->m_screenshots, self->m_listed),
                             QStringLiteral("screenshot viewer"));
            },
            tiles));
    }
    row->addStretch(1);
    // The row is filled before this call, because the scroll area takes the widget's size from its
    // layout when it is handed over.
    m_strip->setWidget(tiles); // deletes the previous tiles
    m_tiles = tiles;
    // The bar limits the value to its new range, so a row that became shorter ends up at its far
    // end.
    m_strip->horizontalScrollBar()->setValue(keep);
}

// Returned as the base type, so the caller needs to know only ScreenshotStrip; the parent owns the
// widget.
ScreenshotStrip *makeGameScreenshotPreview(const AppStrings &texts, QList<GameScreenshot> screenshots,
                                           QList<GameScreenshot> listed, std::function<void()> onOpenGallery,
                                           QWidget *parent)
{
    return new GameScreenshotPreview(texts, std::move(screenshots), std::move(listed), std::move(onOpenGallery),
                                     parent);
}

} // namespace velmoro

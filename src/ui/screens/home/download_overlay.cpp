/*
 * Shows up to two frosted cards at the bottom of the parent widget, one for a download and one for
 * a running game. refreshFromSession gathers a snapshot and hands it to refreshFrom, which sets
 * the texts, shows or hides the cards, places the layer and then starts or stops the backdrop
 * timer. While the timer runs, captureBackdrop grabs the page under the layer and stores a blurred
 * picture in m_backdrop; both cards hold that image by reference and paint their own slice of it.
 * The option and source setters only store values, which a later refresh, capture or tap reads.
 */
#include "ui/screens/home/download_overlay.h"

#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "ui/screens/home/shell_chrome.h"
#include "ui/screens/home/shell_rules.h"
#include "ui/theme/frosted_glass.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/elided_label.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velmoro {

namespace {

// In logical pixels; captureBackdrop multiplies it by the picture's pixel ratio, so at ratio 2 the
// blur runs with sigma 40.
constexpr double backdropBlurSigma = 20;
// The page may scroll or change under the layer; its blurred copy follows this often.
constexpr int backdropRefreshMs = 400;

// Paints a glyph on a rounded square. It handles no mouse events, so a click on it passes up to
// the card that holds it and still counts as a tap there.
class OverlayIconBox final : public QWidget {
public:
    OverlayIconBox(ShellIcon icon, int side, QRgb fill, QRgb ink, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_fill(fill)
        , m_ink(ink)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(m_fill));
        painter.drawRoundedRect(rect(), 12, 12);
        // A quarter of the side on each edge: the 24 px chevron keeps a readable glyph.
        const double inset = width() / 4.0;
        // With side 24 the inset is 6 and the glyph gets 12 px; with side 42 it is 10.5 and the
        // glyph gets 21 px.
        shell_chrome::paintIcon(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_icon,
                                QColor::fromRgba(m_ink));
    }

private:
    ShellIcon m_icon;
    QRgb m_fill;
    QRgb m_ink;
};

// A rounded card of frosted glass: the blurred page behind it under a tint.
// The whole running-game card is one tap target.
class OverlayCard final : public QWidget {
public:
    OverlayCard(QRgb tint, QRgb border, const QImage &backdrop, QWidget *parent)
        : QWidget(parent)
        , m_tint(tint)
        , m_border(border)
        , m_backdrop(backdrop)
    {
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(24);
        shadow->setOffset(0, 6);
        shadow->setColor(QColor::fromRgba(theme::overlayCardShadow));
        setGraphicsEffect(shadow);
    }
    // Empty unless the builder sets it; the download card leaves it empty, so a release there does
    // nothing.
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A 1 px pen is centred on its path. Half a pixel inward, the stroke fills the outermost
        // pixel row exactly instead of being cut by the widget's edge.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (!m_backdrop.isNull()) {
            // The backdrop covers the whole layer; this card shows its own part of it.
            QPainterPath shape;
            shape.addRoundedRect(card, 22, 22);
            // The clip must end before the border is drawn, or it would cut off the outer half of
            // the stroke.
            painter.save();
            painter.setClipPath(shape);
            const double ratio = m_backdrop.devicePixelRatio();
            // The source rectangle counts image pixels while pos() and size() are logical, hence
            // the ratio. A 300x80 card at y 100 in the layer reads 600x160 pixels from y 200 when
            // the ratio is 2. This holds only while the card is a direct child of the layer.
            const QRectF part(QPointF(pos()) * ratio, QSizeF(size()) * ratio);
            painter.drawImage(QRectF(rect()), m_backdrop, part);
            painter.restore();
        }
        painter.setPen(QPen(QColor::fromRgba(m_border), 1));
        painter.setBrush(QColor::fromRgba(m_tint));
        painter.drawRoundedRect(card, 22, 22);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Letting go outside the card cancels the tap.
        if (onTap && rect().contains(event->position().toPoint()))
            onTap();
    }

private:
    QRgb m_tint;
    QRgb m_border;
    // A reference to the layer's image, so captureBackdrop can assign a new picture without
    // telling the card more than to repaint. Never bind it to a temporary: it is read at each
    // paint.
    const QImage &m_backdrop;
};

// Escapes both parts because the label that shows them reads rich text, where a "<" in a value
// could start a tag. An empty value becomes a dash: "Speed" with no value reads "Speed: -", the
// dash in bold.
QString overlayMetric(const QString &label, const QString &value)
{
    const QString shown = value.isEmpty() ? QStringLiteral("-") : value;
    return label.toHtmlEscaped() + QStringLiteral(": <b>") + shown.toHtmlEscaped() + QStringLiteral("</b>");
}

} // namespace

DownloadOverlay::DownloadOverlay(SessionController &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("shell_overlay_layer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    // resizeEvent reads this pointer unchecked and the header gives it no initial value, so it
    // must be set before a resize event can arrive.
    m_backdropTimer = new QTimer(this);
    m_backdropTimer->setInterval(backdropRefreshMs);
    connect(m_backdropTimer, &QTimer::timeout, this, &DownloadOverlay::captureBackdrop);

    column->addWidget(buildDownloadCard());
    column->addWidget(buildRunningCard());
    // An explicit hide also keeps the layer hidden when its parent is shown; refreshFrom decides
    // when it appears.
    hide();
}

// The download card: icon, title and item, percent and cancel over the bar and its figures.
QWidget *DownloadOverlay::buildDownloadCard()
{
    m_download = new OverlayCard(theme::downloadCardTint, theme::downloadCardBorder, m_backdrop, this);
    m_download->setObjectName(QStringLiteral("bottom_downloads_overlay"));
    auto *panel = new QVBoxLayout(m_download);
    panel->setContentsMargins(16, 14, 16, 14);
    panel->setSpacing(10);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addWidget(
        new OverlayIconBox(ShellIcon::download, 42, theme::downloadIconFill, theme::launcherOrange, m_download));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_downloadTitle = new QLabel(m_download);
    m_downloadTitle->setFont(theme::launcherFont(15, QFont::Bold));
    m_downloadItem = new ElidedLabel(m_download);
    m_downloadItem->setObjectName(QStringLiteral("bottom_downloads_item"));
    m_downloadItem->setTextFormat(Qt::PlainText);
    m_downloadItem->setFont(theme::launcherFont(13));
    // An explicit minimum replaces the label's own minimum size hint, so a long title can shrink
    // to 40 px and leave room for the percent and the cancel button.
    m_downloadItem->setMinimumWidth(40);
    texts->addWidget(m_downloadTitle);
    texts->addWidget(m_downloadItem);
    top->addLayout(texts, 1);
    m_percent = new QLabel(m_download);
    m_percent->setObjectName(QStringLiteral("bottom_downloads_percent"));
    m_percent->setFont(theme::launcherFont(16, QFont::ExtraBold));
    top->addWidget(m_percent);
    top->addWidget(buildCancelButton());
    panel->addLayout(top);
    m_bar = new QProgressBar(m_download);
    m_bar->setObjectName(QStringLiteral("bottom_downloads_progress"));
    // Thousandths move the bar in tenths of a percent. refreshFrom scales by the same 1000, so
    // change both together.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    // The style sheet's 4 px radius is half of this height, which gives the bar round ends.
    m_bar->setFixedHeight(8);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                             .arg(QColor(theme::downloadProgressTrack).name(), QColor(theme::launcherOrange).name()));
    panel->addWidget(m_bar);
    m_metrics = new QLabel(m_download);
    m_metrics->setTextFormat(Qt::RichText); // every outside part is escaped in overlayMetric
    // Wrapping makes the card's height depend on its width, which is why place asks for the height
    // at a given width.
    m_metrics->setWordWrap(true);
    m_metrics->setFont(theme::launcherFont(13));
    panel->addWidget(m_metrics);
    return m_download;
}

// Built once; refreshFrom sets the text and visibility on each update that has a task.
QPushButton *DownloadOverlay::buildCancelButton()
{
    m_cancel = new QPushButton(m_download);
    m_cancel->setObjectName(QStringLiteral("bottom_downloads_cancel_button"));
    m_cancel->setFlat(true);
    m_cancel->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-weight: 700; border: none; padding: 6px 10px; }")
            .arg(QColor(theme::downloadCancelText).name()));
    // The id is read at the click, not when the button is built, so the click cancels the task
    // shown at that moment.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_taskId.isEmpty())
            startGuarded(m_session.gameLaunch().cancelDownload(m_taskId), QStringLiteral("cancel download"));
    });
    return m_cancel;
}

// The running-game card, one tap target: game pad, title and action, chevron.
QWidget *DownloadOverlay::buildRunningCard()
{
    // The local pointer keeps the concrete type, since m_running is a plain QWidget pointer
    // without onTap.
    auto *running = new OverlayCard(theme::runningCardTint, theme::runningCardBorder, m_backdrop, this);
    m_running = running;
    m_running->setObjectName(QStringLiteral("bottom_running_game_overlay"));
    m_running->setCursor(Qt::PointingHandCursor);
    // Both members are read at the tap, so a later setOptions or refresh takes effect without
    // rebuilding the card.
    running->onTap = [this] {
        if (m_openGame && m_runningGame)
            m_openGame(m_runningGame);
    };
    auto *runningRow = new QHBoxLayout(m_running);
    runningRow->setContentsMargins(14, 12, 14, 12);
    runningRow->setSpacing(12);
    runningRow->addWidget(
        new OverlayIconBox(ShellIcon::gamepad, 44, theme::launcherOrange, theme::runningIconInk, m_running));
    auto *runningTexts = new QVBoxLayout;
    runningTexts->setSpacing(2);
    m_runningTitle = new QLabel(m_running);
    m_runningTitle->setObjectName(QStringLiteral("bottom_running_game_title"));
    m_runningTitle->setTextFormat(Qt::PlainText);
    m_runningTitle->setFont(theme::launcherFont(15, QFont::Bold));
    m_runningAction = new QLabel(m_running);
    m_runningAction->setObjectName(QStringLiteral("bottom_running_game_action"));
    m_runningAction->setTextFormat(Qt::PlainText);
    m_runningAction->setFont(theme::launcherFont(13));
    runningTexts->addWidget(m_runningTitle);
    runningTexts->addWidget(m_runningAction);
    runningRow->addLayout(runningTexts, 1);
    auto *chevron =
        new OverlayIconBox(ShellIcon::chevron, 24, theme::runningChevronFill, theme::runningChevronInk, m_running);
    runningRow->addWidget(chevron);
    return m_running;
}

// Moves and redraws nothing itself; insets and the presence of the running card change at the next
// refreshFrom.
void DownloadOverlay::setOptions(bool isDesktop, bool hasBottomMenu, int leftInset,
                                 std::function<void(LauncherGamePtr)> onOpenGame)
{
    m_leftInset = leftInset;
    m_desktop = isDesktop;
    m_bottomMenu = hasBottomMenu;
    m_openGame = std::move(onOpenGame);
}

void DownloadOverlay::refreshFromSession()
{
    // The snapshot carries only the changing data; refreshFrom still asks the session for its
    // strings and whether the task can be cancelled.
    refreshFrom({m_session.gameLaunch().downloads(), m_session.gameLaunch().runningGame(),
                 m_session.gameLaunch().runningPid()});
}

void DownloadOverlay::refreshFrom(const Snapshot &snapshot)
{
    const AppStrings strings = m_session.strings();
    const std::optional<DownloadTask> task = home_shell::primaryDownloadTask(snapshot.downloads);
    // Without a callback the game is dropped here, which hides the card further down.
    m_runningGame = m_openGame ? snapshot.runningGame : nullptr;
    m_taskId = task ? task->id() : QString();
    if (task) {
        m_downloadTitle->setText(strings.downloadSheetTitle());
        // Cut to the width the line has once laid out, not to the width it had before.
        m_downloadItem->setFullText(strings.downloadSheetItem() + QStringLiteral(": ") + task->title());
        m_percent->setText(QString::number(home_shell::downloadPercent(task->progress())) + QStringLiteral("%"));
        m_cancel->setText(strings.downloadSheetCancel());
        m_cancel->setVisible(m_session.gameLaunch().canCancelDownload(*task));
        // A NaN would pass through std::clamp, and converting it to int is undefined. Infinity
        // also counts as 0 here, not as a full bar.
        const double progress = std::isfinite(task->progress()) ? task->progress() : 0.0;
        // The fraction is cut, not rounded: 0.4567 gives 456, while 1.2 is clamped to 1000.
        m_bar->setValue(int(std::clamp(progress, 0.0, 1.0) * 1000));
        // The separator ends in an ordinary space, which lets the line break between two figures.
        m_metrics->setText(
            QStringList{overlayMetric(strings.downloadSheetVersion(), task->currentVersion()),
                        overlayMetric(strings.downloadSheetStatus(), strings.downloadStatus(task->status())),
                        overlayMetric(strings.downloadSheetSpeed(), task->speedLabel()),
                        overlayMetric(strings.downloadSheetRemaining(), task->remainingLabel())}
                .join(QStringLiteral("&nbsp;&nbsp;&nbsp; ")));
    }
    m_download->setVisible(task.has_value());
    if (m_runningGame) {
        m_runningTitle->setText(strings.runningGameBannerTitle(m_runningGame->title()));
        const std::optional<qint64> &pid = snapshot.runningPid;
        m_runningAction->setText(
            pid ? strings.runningGameBannerAction() + QStringLiteral(" · PID ") + QString::number(*pid)
                : strings.pick(QStringLiteral("Відкрити сторінку гри"), QStringLiteral("Открыть страницу игры"),
                               QStringLiteral("Open game page")));
    }
    m_running->setVisible(m_runningGame != nullptr);
    // Must come before place, which returns at once for a hidden layer.
    setVisible(task || m_runningGame);
    place();
    if (isVisible() && m_backdropSource) {
        // The first capture is made at once so the cards need not wait 400 ms for a picture; later
        // refreshes leave the running timer alone.
        if (!m_backdropTimer->isActive()) {
            captureBackdrop();
            m_backdropTimer->start();
        }
    } else {
        m_backdropTimer->stop();
        // Frees the picture; a card painted without one shows only its tint and border.
        m_backdrop = {};
    }
}

void DownloadOverlay::setBackdropSource(QWidget *source)
{
    // The QPointer turns null when the page is destroyed, and the next capture then stops the
    // timer.
    m_backdropSource = source;
}

void DownloadOverlay::captureBackdrop()
{
    if (!m_backdropSource || !isVisible() || !parentWidget()) {
        // After this only refreshFrom starts the timer again, whereas a minimised window merely
        // skips a tick.
        m_backdropTimer->stop();
        return;
    }
    // A minimised window shows nothing: no page to draw while the game runs.
    if (window()->isMinimized())
        return;
    // What lies under the layer, taken from the page alone (the layer is not its child).
    const QRect under(m_backdropSource->mapFrom(parentWidget(), geometry().topLeft()), size());
    const QImage shot = m_backdropSource->grab(under).toImage();
    m_backdrop = theme::frostedBackdrop(shot, backdropBlurSigma * shot.devicePixelRatio());
    // The cards compute their slices from the layer's size, so the picture has to match it
    // exactly: a 300x150 layer at ratio 2 needs 600x300 pixels.
    if (!m_backdrop.isNull() && m_backdrop.size() != size() * m_backdrop.devicePixelRatio())
        m_backdrop = m_backdrop.scaled(size() * m_backdrop.devicePixelRatio());
    // Assigning the image repaints nothing by itself.
    for (QWidget *card : {m_download, m_running})
        card->update();
}

void DownloadOverlay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Replaces the picture of the old size without waiting for the next tick. With the timer idle,
    // refreshFrom captures after placing the layer.
    if (m_backdropTimer->isActive())
        captureBackdrop();
}

// Called only from refreshFrom, so a resized parent needs a refresh before the layer follows it.
void DownloadOverlay::place()
{
    if (!isVisible() || !parentWidget())
        return;
    const int side = m_desktop ? 28 : 16;
    const int bottom = m_bottomMenu ? 74 : 18;
    // Edges by x + width: QRect::right() and bottom() stand one pixel inside.
    const QRect area = parentWidget()->rect();
    const int left = area.x() + m_leftInset + side;
    // In a desktop parent 1000 wide with a left inset of 200, left is 228 and the width 744. The
    // floor of 120 wins in a very narrow parent, even if the layer then passes the right margin.
    const int width = std::max(120, area.x() + area.width() - side - left);
    // A layout whose height does not depend on width answers -1, and the size hint is used
    // instead.
    const int height = layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
    // Anchored by its lower edge: a parent 700 high, a bottom menu (74) and a height of 150 put
    // the top at 476.
    setGeometry(left, area.y() + area.height() - bottom - height, width, height);
    raise();
}

} // namespace velmoro

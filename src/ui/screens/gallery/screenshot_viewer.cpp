/*
 * Shows screenshots one at a time in a layer above the page, with buttons and keys for stepping
 * and closing. showScreenshotViewer() creates the layer and waits for it to end; the constructor
 * builds three stacked parts and then fills them through showIndex(), which next() and previous()
 * also use. The current index is the state they share, kept within the list by the gallery rules.
 * m_closed makes closed() go out once, whether the viewer is closed by the player or destroyed
 * first.
 */
#include "ui/screens/gallery/screenshot_viewer.h"

#include "ui/screens/gallery/gallery_widgets.h"
#include "ui/screens/gallery/local_screenshot_image.h"
#include "ui/screens/gallery/screenshot_gallery_rules.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/launcher_layer.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace velmoro {

namespace {

// QColor::name() writes #rrggbb without alpha, so the line is painted opaque.
QFrame *viewerRule(QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background:%1;").arg(QColor(theme::galleryViewerRule).name()));
    return rule;
}

// The column keeps its 68 px whether or not the button is enabled, so the picture between the two
// columns does not shift at either end of the list. A 52 px button leaves 8 px on each side.
QWidget *viewerNavigationColumn(GalleryIconButton *button, QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setFixedWidth(68);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button, 0, Qt::AlignCenter);
    return column;
}

} // namespace

// The start index is clamped against m_screenshots, not the parameter, which has been moved from
// by then. Members are initialised in declaration order, so m_screenshots must stay declared
// before m_index.
ScreenshotViewer::ScreenshotViewer(const AppStrings &texts, QList<GameScreenshot> screenshots, int initialIndex,
                                   const QList<GameScreenshot> &listed, QWidget *context)
    : LauncherLayer(context)
    , m_texts(texts)
    , m_screenshots(std::move(screenshots))
    , m_listed(listed)
    , m_index(gallery_rules::clampIndex(initialIndex, int(m_screenshots.size())))
{
    setObjectName(QStringLiteral("screenshot_viewer"));
    // fromRgba() keeps the alpha of the scrim colour; building a QColor straight from a QRgb would
    // drop it and make the scrim opaque.
    setScrimColour(QColor::fromRgba(theme::galleryViewerScrim));
    setCardSurface(theme::galleryViewerPanel, 8);
    // The whole room but a 24 px margin, whatever the window's size.
    setCardSize({QWIDGETSIZE_MAX, QWIDGETSIZE_MAX});

    m_panel = card();
    m_panel->setObjectName(QStringLiteral("screenshot_viewer_panel"));
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(buildTopBar());
    column->addWidget(viewerRule(m_panel));

    // The stretch of 1 hands the picture row all the height left over by the two fixed bars and
    // the rules.
    column->addLayout(buildMiddle(), 1);
    column->addWidget(viewerRule(m_panel));

    column->addWidget(buildBottomBar());

    // Must come after all three build methods, because it writes to the labels, buttons and image
    // they create.
    showIndex(m_index);
}

// Top bar: game and file, close.
QWidget *ScreenshotViewer::buildTopBar()
{
    auto *top = new QWidget(m_panel);
    top->setFixedHeight(70);
    auto *topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(20, 0, 10, 0);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_title = gallery_widgets::label({}, 16, 700, Qt::white, top);
    m_title->setObjectName(QStringLiteral("screenshot_viewer_title"));
    m_fileName = gallery_widgets::label({}, 12, 400, QColor(theme::galleryViewerFileNameText), top);
    m_fileName->setObjectName(QStringLiteral("screenshot_viewer_file_name"));
    names->addStretch(1);
    names->addWidget(m_title);
    names->addWidget(m_fileName);
    names->addStretch(1);
    topRow->addLayout(names, 1);
    auto *close = new GalleryIconButton(GalleryGlyph::close, 24, top);
    close->setObjectName(QStringLiteral("screenshot_viewer_close_button"));
    close->setToolTip(m_texts.close());
    close->setFixedSize(44, 44);
    // The button and the Escape key share closeViewer(), so both ways out announce closed() before
    // dismissing.
    connect(close, &QAbstractButton::clicked, this, &ScreenshotViewer::closeViewer);
    topRow->addWidget(close);
    return top;
}

// Middle: previous, picture, next.
QHBoxLayout *ScreenshotViewer::buildMiddle()
{
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    m_previous = new GalleryIconButton(GalleryGlyph::chevronLeft, 34, m_panel);
    m_previous->setObjectName(QStringLiteral("screenshot_viewer_previous_button"));
    m_previous->setToolTip(m_texts.pick(QStringLiteral("Попередня сторінка"), QStringLiteral("Предыдущая страница"),
                                        QStringLiteral("Previous page")));
    m_previous->setFixedSize(52, 52);
    connect(m_previous, &QAbstractButton::clicked, this, &ScreenshotViewer::previous);
    m_next = new GalleryIconButton(GalleryGlyph::chevronRight, 34, m_panel);
    m_next->setObjectName(QStringLiteral("screenshot_viewer_next_button"));
    m_next->setToolTip(m_texts.pick(QStringLiteral("Наступна сторінка"), QStringLiteral("Следующая страница"),
                                    QStringLiteral("Next page")));
    m_next->setFixedSize(52, 52);
    connect(m_next, &QAbstractButton::clicked, this, &ScreenshotViewer::next);
    m_image = new LocalScreenshotImage(m_panel);
    m_image->setObjectName(QStringLiteral("screenshot_viewer_image"));
    m_image->setFit(LocalScreenshotImage::Fit::contain);
    m_image->setBackground(Qt::transparent);
    m_image->setBrokenIconSize(64);
    m_image->setInteractive(true);
    middle->addWidget(viewerNavigationColumn(m_previous, m_panel));
    middle->addWidget(m_image, 1);
    middle->addWidget(viewerNavigationColumn(m_next, m_panel));
    return middle;
}

// Bottom bar: time and counter.
QWidget *ScreenshotViewer::buildBottomBar()
{
    auto *bottom = new QWidget(m_panel);
    bottom->setFixedHeight(48);
    auto *bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(20, 0, 20, 0);
    m_time = gallery_widgets::label({}, 13, 400, QColor(theme::galleryViewerTimeText), bottom);
    m_time->setObjectName(QStringLiteral("screenshot_viewer_time"));
    m_counter = gallery_widgets::label({}, 13, 700, Qt::white, bottom);
    m_counter->setObjectName(QStringLiteral("screenshot_viewer_counter"));
    bottomRow->addWidget(m_time, 1);
    bottomRow->addWidget(m_counter);
    return bottom;
}

// Emitting here still reaches listeners, since QObject drops its connections only in its own
// destructor, which runs later. After closeViewer() the flag is already set and nothing is sent
// twice.
ScreenshotViewer::~ScreenshotViewer()
{
    // Whoever awaits the viewer resumes even when the window takes it down.
    if (!m_closed) {
        m_closed = true;
        emit closed();
    }
}

// Brings every part of the viewer in line with one screenshot. An index out of range is clamped,
// and an empty list leaves the widgets as they were built. A file that may not be read still shows
// its title, name and time, but the image gets an empty path.
void ScreenshotViewer::showIndex(int index)
{
    if (m_screenshots.isEmpty())
        return;
    m_image->resetView();
    m_index = gallery_rules::clampIndex(index, count());
    const GameScreenshot &shot = m_screenshots.at(m_index);
    const QString unknown = m_texts.pick(QStringLiteral("Невідома гра"), QStringLiteral("Неизвестная игра"),
                                         QStringLiteral("Unknown game"));
    m_title->setText(gallery_rules::shotTitle(shot, unknown));
    m_fileName->setText(shot.fileName());
    m_time->setText(gallery_rules::formatTimestamp(shot.modifiedAt()));
    // The index counts from 0 and the counter from 1: index 0 of 5 reads "1 / 5".
    m_counter->setText(QString::number(m_index + 1) + QStringLiteral(" / ") + QString::number(count()));
    // Disabled at the ends to match steppedIndex(), which does not wrap around. A disabled button
    // also drops out of the Tab order below.
    m_previous->setEnabled(m_index > 0);
    m_next->setEnabled(m_index < count() - 1);
    // A file the gallery did not list is never opened.
    const bool allowed = gallery_rules::mayReadFile(shot.path(), m_listed);
    // Full size: the picture may be zoomed in eight times.
    m_image->setShot(allowed ? shot.path() : QString(), gallery_rules::imageKey(shot), std::nullopt);
}

void ScreenshotViewer::next()
{
    const int target = gallery_rules::steppedIndex(m_index, 1, count());
    // At either end the target equals the current index. Skipping showIndex() then keeps the view
    // from being reset by a key press that leads nowhere.
    if (target != m_index)
        showIndex(target);
}

void ScreenshotViewer::previous()
{
    const int target = gallery_rules::steppedIndex(m_index, -1, count());
    if (target != m_index)
        showIndex(target);
}

void ScreenshotViewer::closeViewer()
{
    if (m_closed)
        return;
    // Set before the signal, so a listener that calls closeViewer() again, or the destructor, does
    // not emit a second time.
    m_closed = true;
    emit closed();
    dismiss();
}

void ScreenshotViewer::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        previous();
        break;
    case Qt::Key_Right:
        next();
        break;
    case Qt::Key_Escape:
        closeViewer();
        break;
    default:
        // Other keys are left to the base class, and the early return keeps its decision on
        // whether the event is accepted.
        LauncherLayer::keyPressEvent(event);
        return;
    }
    // An accepted key does not travel on to the parent widgets, so the page beneath does not react
    // to it as well.
    event->accept();
}

bool ScreenshotViewer::focusNextPrevChild(bool next)
{
    // Tab stays inside, in turn over its enabled buttons, each with the ring.
    // The arrow keys reach the viewer from any of them.
    QList<QWidget *> stops;
    for (auto *button : m_panel->findChildren<GalleryIconButton *>())
        if (button->isEnabled() && button->isVisible())
            stops.append(button);
    // Returning true without a stop tells Qt the request was handled, so focus does not leave the
    // viewer.
    if (stops.isEmpty())
        return true;
    const int count = int(stops.size());
    const int at = int(stops.indexOf(QApplication::focusWidget()));
    // Stepping back adds count - 1 rather than subtracting 1, which keeps the remainder from going
    // negative: with 3 stops, back from 0 gives 2 % 3 = 2, and forward from 2 gives 3 % 3 = 0.
    // When focus is on none of the stops, Tab starts at the first and Shift+Tab at the last.
    const int target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// The lists are taken by value, so the coroutine owns them. The context and texts are used only
// before the wait, and the viewer pointer is not touched after it, when the layer may be gone.
QCoro::Task<> showScreenshotViewer(QWidget *context, const AppStrings &texts, int startIndex,
                                   QList<GameScreenshot> screenshots, QList<GameScreenshot> listed)
{
    // With no context or nothing to show, the task finishes at once and no layer is created.
    if (!context || screenshots.isEmpty())
        co_return;
    // Over the signed-in page, beneath the window's title bar: its buttons stay in reach.
    // It outlives the page that opened it (a rebuilt preview card), as long as the host stays.
    auto *viewer =
        new ScreenshotViewer(texts, std::move(screenshots), startIndex, listed, LauncherLayer::hostFor(context));
    auto showing = layer::openAndWait(viewer);
    co_await showing;
}

// Creates nothing: it searches all descendants of the window and returns the first visible viewer.
// Hidden ones are passed over, and null means that none is showing or no window was given.
ScreenshotViewer *openScreenshotViewer(QWidget *window)
{
    if (!window)
        return nullptr;
    const auto viewers = window->findChildren<ScreenshotViewer *>();
    for (ScreenshotViewer *viewer : viewers)
        if (viewer->isVisible())
            return viewer;
    return nullptr;
}

} // namespace velmoro

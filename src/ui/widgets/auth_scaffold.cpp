/*
 * Paints a page-sized picture behind a centred, scrolling form and loads that picture without
 * blocking the UI. Painting goes through pictureReady(), which starts a load when the image is not
 * in memory, and cover(), which composes the page; blurred() is derived from cover(). Both results
 * are cached, and are dropped when the tint changes or a load ends, after which a repaint builds
 * them anew. AuthScaffold lays the brand panel and the form over this background and picks its
 * padding by the same width limit as the picture.
 */
#include "ui/widgets/auth_scaffold.h"

#include "core/startup/first_frame_gate.h"
#include "core/startup/root_zone.h"
#include "ui/theme/launcher_artwork.h"
#include "ui/theme/launcher_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace velmoro {

namespace {

constexpr int brandLogoWidth = 180;

// `width` is in logical pixels: 180 at a ratio of 1.5 scales the logo to 270 real pixels, which
// the pixmap's ratio maps back to 180.
QPixmap authLogoAtWidth(int width, qreal ratio)
{
    const QImage logo = artwork::image(artwork::logo);
    const QSize size(width, artwork::heightForWidth(logo, width));
    QPixmap pixmap = QPixmap::fromImage(logo.scaled(size * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

} // namespace

// ---- background ----------------------------------------------------------------------------

AuthBackground::AuthBackground(QWidget *parent)
    : QWidget(parent)
{
    // Qt no longer clears the area before painting, so paintEvent() must fill the whole exposed
    // rectangle, with the picture or with the plain colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString AuthBackground::backgroundAsset() const
{
    // A width of 919 picks the small picture, 920 the large one.
    return isWide() ? artwork::authBackground : artwork::authBackgroundSmall;
}

void AuthBackground::setDiagonalTint(bool tint)
{
    m_tint = tint;
    // The tint is painted into the cached cover, and cover() compares only size and asset, so it
    // would not notice the change by itself.
    m_cover = {};
    m_blurred = {};
    update();
}

bool AuthBackground::pictureReady()
{
    // More than a query: a false answer also asks for the load, whose end triggers the repaint
    // that asks again.
    const QString asset = backgroundAsset();
    if (artwork::isImageLoaded(asset))
        return true;
    // The picture is read from disk (or painted) off the UI thread, so the
    // first frame is not held up; until it arrives the page shows its colour.
    loadPictureInBackground(asset);
    return false;
}

const QPixmap &AuthBackground::cover()
{
    const QString asset = backgroundAsset();
    // Rebuilds when the size or the chosen asset differs from the cached one. The returned
    // reference is to a member that a later call may replace, so use it at once.
    if (m_cover.size() != size() || m_coverAsset != asset) {
        QPixmap page(size());
        page.fill(QColor(theme::authPageColour));
        if (pictureReady()) {
            QPainter painter(&page);
            painter.drawPixmap(0, 0, artwork::coverScaled(artwork::image(asset), size()));
            if (m_tint) {
                QLinearGradient tint(0, 0, width(), height());
                tint.setColorAt(0.0, QColor::fromRgba(theme::authCoverTintStart));
                tint.setColorAt(0.55, QColor::fromRgba(theme::authCoverTintMiddle));
                tint.setColorAt(1.0, QColor::fromRgba(theme::authCoverTintEnd));
                painter.fillRect(rect(), tint);
            }
            m_coverAsset = asset;
        } else {
            // An empty name marks a page of plain colour. It cannot match the wanted asset, so
            // each later call tries again until the picture is there, and blurred() reads it to
            // skip its work.
            m_coverAsset.clear();
        }
        m_cover = page;
        m_blurred = {};
    }
    return m_cover;
}

const QPixmap &AuthBackground::blurred()
{
    // cover() has to run first: it empties m_blurred whenever it rebuilds the page, which is why
    // comparing sizes is enough below. A widget without area has a null page and gets a null
    // pixmap back.
    const QPixmap &page = cover();
    if (m_blurred.size() != page.size() && !page.isNull()) {
        if (m_coverAsset.isEmpty()) {
            m_blurred = page; // one colour: nothing to blur
            return m_blurred;
        }
        // Down to a twelfth and back up, smoothly: a cheap, soft blur.
        const QSize small = (page.size() / 12).expandedTo(QSize(1, 1));
        // A page of 1200 by 800 shrinks to 100 by 67. The minimum of 1 by 1 matters for a page
        // only a few pixels high or wide, where a twelfth rounds to 0 and scaling would give a
        // null image.
        const QImage reduced = page.toImage().scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        m_blurred = QPixmap::fromImage(reduced.scaled(page.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return m_blurred;
}

AuthBackground *AuthBackground::behind(const QWidget *widget)
{
    // The search starts at the parent, so a background asked about itself finds only one further
    // out. Subclasses such as AuthScaffold match too.
    for (QWidget *up = widget ? widget->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto *background = qobject_cast<AuthBackground *>(up))
            return background;
    return nullptr;
}

void AuthBackground::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // With no cover yet and no picture, filling the exposed part is enough and spares building a
    // page-sized pixmap.
    if (m_cover.isNull() && !pictureReady()) {
        painter.fillRect(event->rect(), QColor(theme::authPageColour));
        return;
    }
    painter.drawPixmap(event->rect(), cover(), event->rect());
}

void AuthBackground::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The picture is scaled to cover the page, so a new size changes all of it. The caches need no
    // clearing here, as cover() compares sizes.
    update();
}

void AuthBackground::loadPictureInBackground(const QString &asset)
{
    // One load runs at a time. If the page crosses the width limit meanwhile, the other picture is
    // not asked for here; the repaint at the end of the running load finds it missing and starts
    // its load.
    if (m_pictureLoading)
        return;
    m_pictureLoading = true;
    startGuarded(loadPicture(this, asset), QStringLiteral("sign-in picture"));
}

QCoro::Task<> AuthBackground::loadPicture(QPointer<AuthBackground> self, QString asset)
{
    // Not before the window's first frame: the read copies megabytes, which
    // on two cores comes out of that frame's time.
    co_await first_frame_gate::wait();
    // The widget may be destroyed during either wait, hence the QPointer and a check after each
    // one. The worker gets its own copy of the name and does not touch the widget.
    if (self)
        co_await QtConcurrent::run([asset] { (void)artwork::image(asset); });
    if (!self)
        co_return;
    // Must be reset, or the other picture could not be loaded later.
    self->m_pictureLoading = false;
    self->m_cover = {};
    self->m_blurred = {};
    // Children drawn over the blurred picture repaint with it.
    self->update();
}

// ---- clamped title -----------------------------------------------------------------------------

AuthClampedTitle::AuthClampedTitle(int maxLines, QWidget *parent)
    : QWidget(parent)
    , m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void AuthClampedTitle::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    // The size hint and the height both depend on the text, so the layout has to ask again.
    updateGeometry();
    update();
}

QStringList AuthClampedTitle::linesFor(int width) const
{
    QStringList lines;
    if (m_text.isEmpty() || width <= 0)
        return lines;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text, cut with an ellipsis if too wide.
        // With two lines, the first is wrapped as usual and the second holds the rest.
        // simplified() turns line breaks and runs of spaces into single spaces, so that it draws
        // as one line.
        if (lines.size() == m_maxLines - 1) {
            lastStart = line.textStart();
            const QString rest = m_text.mid(lastStart).simplified();
            lines.append(fontMetrics().elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // Wrapping leaves the space at the break on this line; trimming it keeps the centring
        // true.
        lines.append(m_text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QStringList AuthClampedTitle::visibleLines() const
{
    return linesFor(width());
}

int AuthClampedTitle::heightForWidth(int width) const
{
    // An empty title still keeps the height of one line.
    const int lines = qMax<qsizetype>(1, linesFor(width).size());
    return lines * fontMetrics().lineSpacing();
}

QSize AuthClampedTitle::sizeHint() const
{
    // The width at which the text about fills its lines, plus 8 px of slack for uneven wrapping:
    // 600 px of text on two lines gives 308. m_maxLines must be at least 1, as it divides here and
    // sets the cut in linesFor().
    const int width = qMax(100, fontMetrics().horizontalAdvance(m_text) / m_maxLines + 8);
    return {width, heightForWidth(width)};
}

QSize AuthClampedTitle::minimumSizeHint() const
{
    return {40, fontMetrics().lineSpacing()};
}

void AuthClampedTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // The same spacing as in heightForWidth(), so the lines fill exactly the height asked for.
    const int spacing = fontMetrics().lineSpacing();
    int y = 0;
    for (const QString &line : visibleLines()) {
        painter.drawText(QRect(0, y, width(), spacing), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += spacing;
    }
}

// ---- brand panel ----------------------------------------------------------------------------------

AuthBrandPanel::AuthBrandPanel(QWidget *parent)
    : QWidget(parent)
    , m_logo(new QLabel(this))
    , m_title(new AuthClampedTitle(2, this))
    , m_subtitleGap(new QWidget(this))
    , m_subtitle(new QLabel(this))
{
    setObjectName(QStringLiteral("auth_brand_panel"));
    m_logo->setObjectName(QStringLiteral("auth_brand_logo"));
    m_logo->setAlignment(Qt::AlignCenter);
    const QPixmap logo = authLogoAtWidth(brandLogoWidth, devicePixelRatioF());
    m_logo->setPixmap(logo);
    m_logo->setFixedSize(logo.deviceIndependentSize().toSize());
    m_title->setObjectName(QStringLiteral("auth_brand_title"));
    m_title->setFont(theme::launcherFont(30, QFont::ExtraBold));
    QPalette white = m_title->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    m_title->setPalette(white);
    // The gap is a widget and not layout spacing, so that setSubtitle() can hide it together with
    // the subtitle.
    m_subtitleGap->setFixedHeight(12);
    m_subtitle->setObjectName(QStringLiteral("auth_brand_subtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setFont(theme::launcherFont(17, QFont::Medium));
    QPalette soft = m_subtitle->palette();
    soft.setColor(QPalette::WindowText, QColor::fromRgba(theme::authBrandSubtitle));
    m_subtitle->setPalette(soft);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(m_title);
    column->addWidget(m_subtitleGap);
    column->addWidget(m_subtitle);
    // Starts with the subtitle and its gap hidden.
    setSubtitle({});
}

void AuthBrandPanel::setTitle(const QString &title)
{
    m_title->setText(title);
}

void AuthBrandPanel::setSubtitle(const QString &subtitle)
{
    // Text of spaces alone counts as blank; other text is shown untrimmed.
    const bool shown = !subtitle.trimmed().isEmpty();
    m_subtitle->setText(shown ? subtitle : QString());
    m_subtitle->setVisible(shown);
    m_subtitleGap->setVisible(shown);
}

bool AuthBrandPanel::showsSubtitle() const
{
    // isHidden() tells what setSubtitle() chose, while isVisible() would also be false as long as
    // the page itself is not shown.
    return !m_subtitle->isHidden();
}

// ---- scaffold ----------------------------------------------------------------------------------------

AuthScaffold::AuthScaffold(QWidget *form, QWidget *parent)
    : AuthBackground(parent)
    , m_scroll(new QScrollArea(this))
    , m_form(form)
{
    setObjectName(QStringLiteral("auth_scaffold"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width and grow taller than it, which is when vertical
    // scrolling begins.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("auth_scaffold_content"));
    content->setAutoFillBackground(false);
    m_page = new QVBoxLayout(content);
    m_column = new QWidget(content);
    m_column->setObjectName(QStringLiteral("auth_scaffold_column"));
    m_column->setMaximumWidth(columnMaxWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_brand = new AuthBrandPanel(m_column);
    column->addWidget(m_brand);
    column->addSpacing(24);
    // A null form is allowed and leaves only the brand panel. Otherwise the column becomes the
    // form's parent and owns it.
    if (m_form) {
        m_form->setParent(m_column);
        column->addWidget(m_form);
    }
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    // The stretch of 1000 against 1 gives the column nearly all the width until it reaches its
    // maximum; the rest is then shared equally. With 904 px of room the column gets 430 and each
    // side 237.
    row->addWidget(m_column, 1000);
    row->addStretch(1);
    // Equal stretches above and below centre a short page and shrink to nothing when the form is
    // taller.
    m_page->addStretch(1);
    m_page->addLayout(row);
    m_page->addStretch(1);
    m_page->setContentsMargins(paddingFor(isWide()));
    m_scroll->setWidget(content);
    content->setAutoFillBackground(false); // after setWidget, which turns it on
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
}

void AuthScaffold::setTitle(const QString &title)
{
    m_brand->setTitle(title);
}

void AuthScaffold::setSubtitle(const QString &subtitle)
{
    m_brand->setSubtitle(subtitle);
}

QMargins AuthScaffold::paddingFor(bool wide)
{
    return wide ? QMargins(48, 40, 48, 40) : QMargins(20, 24, 20, 24);
}

QMargins AuthScaffold::contentPadding() const
{
    return m_page->contentsMargins();
}

void AuthScaffold::resizeEvent(QResizeEvent *event)
{
    AuthBackground::resizeEvent(event);
    // Chosen again on each resize, since isWide() may have changed since the constructor set the
    // first padding.
    const QMargins wanted = paddingFor(isWide());
    if (m_page->contentsMargins() != wanted)
        m_page->setContentsMargins(wanted);
}

} // namespace velmoro

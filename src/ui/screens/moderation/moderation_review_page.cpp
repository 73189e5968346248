/*
 * Builds the view of a single review: a launch banner, the game and its developer, the content
 * figures with screenshots, and the list of changed fields. The page feeds it through
 * showReview(), setLoadState() and setLaunchState(), and button presses go back through the
 * Actions callbacks. showReview() replaces the whole details part, so the last launch state is
 * stored and applied again to the new launch button. The helper widgets rearrange themselves by
 * the width they are given: wrapping items, diff rows that stack, and a box that changes direction
 * and tells its owner.
 */
#include "ui/screens/moderation/moderation_review_page.h"

#include "ui/screens/moderation/moderation_widgets.h"
#include "ui/theme/focus_moves.h"
#include "ui/theme/launcher_colours.h"
#include "ui/widgets/avatar_painter.h"
#include "ui/widgets/network_image_cache.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace velmoro {

namespace mw = moderation_widgets;
namespace rules = moderation_rules;

namespace {

// Made when asked, not when the library loads.
QString moderationGreyStyle()
{
    // The style ends with a semicolon, so callers can append further rules to it. name() writes
    // the colour as #rrggbb, without its alpha.
    return QStringLiteral("color:%1;").arg(QColor(theme::moderationMutedText).name());
}

QFrame *moderationDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(QColor(theme::moderationHairline).name()));
    return line;
}

QLabel *moderationSectionTitle(const QString &text, QWidget *parent)
{
    return mw::plainLabel(
        text, QStringLiteral("font-size:16px;font-weight:800;color:%1;").arg(QColor(theme::moderationInk).name()),
        parent, false);
}

// Items that flow into lines, like a wrap of chips.
class ModerationFlow : public QWidget {
public:
    // The widget has no layout: place() measures and positions the items itself. The two gaps are
    // the one between neighbours in a line and the one between lines.
    ModerationFlow(int across, int down, QWidget *parent)
        : QWidget(parent)
        , m_across(across)
        , m_down(down)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Items are positioned only in resizeEvent(), so they should be added before the flow gets its
    // size. updateGeometry() tells the surrounding layout that the size hint has changed.
    void add(QWidget *item)
    {
        item->setParent(this);
        m_items.append(item);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // Asks for the width at which all items fit in one line. Three items of 150 with a gap of 24
    // add up to 3 * 174 = 522, and taking off the last gap leaves 498. Without items the result
    // would be negative, so it is held at 0.
    QSize sizeHint() const override
    {
        int w = 0;
        for (QWidget *item : m_items)
            w += item->sizeHint().width() + m_across;
        return {qMax(0, w - m_across), heightForWidth(qMax(1, w))};
    }
    // A minimum width of 0 lets the flow shrink and wrap; the minimum height is the one needed at
    // its present width.
    QSize minimumSizeHint() const override { return {0, heightForWidth(qMax(1, width()))}; }

protected:
    void resizeEvent(QResizeEvent *) override { place(width(), true); }

private:
    // One walk serves both measuring and moving, so the height reported for a width is the one the
    // items really use. With hints of 150, gaps of 24 and a width of 400, the second item ends at
    // 324 and stays; the third would end at 498 and starts a new line.
    int place(int width, bool move) const
    {
        int x = 0, y = 0, line = 0;
        for (QWidget *item : m_items) {
            const QSize size = item->sizeHint();
            // The test for x > 0 keeps an item that is wider than the flow from wrapping when it
            // is already first in its line, which would leave an empty line above it.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += line + m_down;
                line = 0;
            }
            // An item wider than the flow is narrowed to it instead of running over the edge.
            if (move)
                item->setGeometry(x, y, qMin(size.width(), width), size.height());
            x += size.width() + m_across;
            line = qMax(line, size.height());
        }
        // The last line has no gap below it, so only its height is added. Without items the result
        // is 0.
        return y + line;
    }

    int m_across;
    int m_down;
    QList<QWidget *> m_items;
};

// The developer's round picture over the first letter of the login.
class ModerationAvatar : public QWidget {
public:
    ModerationAvatar(NetworkImageCache *images, const std::optional<QString> &url, const QString &login,
                     QWidget *parent)
        : QWidget(parent)
        , m_images(images)
        , m_url(url.value_or(QString()).trimmed())
        , m_letter(initialOf(login))
    {
        setFixedSize(54, 54);
        // Without a cache or an address no signal is needed and the letter stays. The signal fires
        // for any picture that becomes ready, so the address is compared; it was trimmed once in
        // the constructor, and the same string is used for asking in paintEvent().
        if (m_images && !m_url.isEmpty())
            connect(m_images, &NetworkImageCache::imageReady, this, [this](const QString &ready) {
                if (ready == m_url)
                    update();
            });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont bold = font();
        bold.setPixelSize(20);
        bold.setWeight(QFont::Bold);
        // The picture is asked for on each paint, at a width that takes the screen's pixel ratio
        // into account. A null image is passed on as long as there is none, and the repaint after
        // imageReady picks up the picture.
        const QImage picture =
            m_images && !m_url.isEmpty()
                ? m_images->image(m_url, NetworkImageCache::decodeWidth(width(), devicePixelRatioF()))
                : QImage();
        paintAvatar(p, QRectF(rect()),
                    {QColor::fromRgba(theme::moderationPlaceholderFill),
                     QColor::fromRgba(theme::moderationSecondaryText), bold},
                    m_letter, picture);
    }

private:
    NetworkImageCache *m_images;
    QString m_url;
    QString m_letter;
};

// One changed field: the caption with the Before and After values, stacked
// when narrow.
class ModerationDiffRow : public QWidget {
public:
    // Makes the caption and the two value boxes, then places them in the stacked form. The list
    // switches the row to the wide form once it knows its width.
    ModerationDiffRow(const AppStrings &texts, const ModerationDiffEntry &entry, bool last, QWidget *parent)
        : QWidget(parent)
        , m_last(last)
    {
        setObjectName(QStringLiteral("moderation_diff_") + entry.field());
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 12, 0, 12);
        m_caption = mw::plainLabel(
            rules::fieldLabel(texts, entry.field()),
            QStringLiteral("font-weight:800;color:%1;font-size:14px;").arg(QColor(theme::moderationInk).name()), this);
        m_caption->setObjectName(QStringLiteral("moderation_diff_caption"));
        m_before = value(texts.moderationBefore(), entry.before(), theme::moderationBeforeText, texts,
                         "moderation_diff_before");
        m_after =
            value(texts.moderationAfter(), entry.after(), theme::moderationApprove, texts, "moderation_diff_after");
        arrange(true);
    }

    // Places the same three widgets in one of two forms; nothing is built again. It is called on
    // every resize of the list, so it returns early when the form is unchanged.
    void arrange(bool compact)
    {
        if (m_arranged && compact == m_compact)
            return;
        m_arranged = true;
        m_compact = compact;
        // The cast gives the braces a single element type, as the caption is a QLabel and the
        // others are plain widgets.
        for (QWidget *w : {static_cast<QWidget *>(m_caption), m_before, m_after})
            m_grid->removeWidget(w);
        // The wide form gives columns 1 and 2 a stretch that the layout keeps even when they are
        // empty. Left in place, it would take width from the single column of the stacked form.
        for (int c = 0; c < 3; ++c)
            m_grid->setColumnStretch(c, 0);
        if (compact) {
            // Undoes the fixed 150 of the wide form. setFixedWidth() raises the minimum along with
            // the maximum, so the minimum is put back to 0 afterwards; the other way round the
            // caption would demand the largest possible width.
            m_caption->setFixedWidth(QWIDGETSIZE_MAX);
            m_caption->setMinimumWidth(0);
            m_grid->setVerticalSpacing(8);
            m_grid->setHorizontalSpacing(0);
            m_grid->addWidget(m_caption, 0, 0);
            m_grid->addWidget(m_before, 1, 0);
            m_grid->addWidget(m_after, 2, 0);
            m_grid->setColumnStretch(0, 1);
        } else {
            // The caption keeps 150 and the two values share the rest equally. In a row 700 wide,
            // the caption and two gaps of 12 leave 526, so each value gets 263.
            m_caption->setFixedWidth(150);
            m_grid->setHorizontalSpacing(12);
            m_grid->setVerticalSpacing(0);
            m_grid->addWidget(m_caption, 0, 0, Qt::AlignTop);
            m_grid->addWidget(m_before, 0, 1, Qt::AlignTop);
            m_grid->addWidget(m_after, 0, 2, Qt::AlignTop);
            m_grid->setColumnStretch(1, 1);
            m_grid->setColumnStretch(2, 1);
        }
    }
    bool compact() const { return m_compact; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The line separates rows, so the last one has none. It lies in the bottom margin of 12
        // and does not touch the values.
        if (m_last)
            return;
        QPainter p(this);
        p.fillRect(QRect(0, height() - 1, width(), 1), QColor::fromRgba(theme::moderationHairline));
    }

private:
    // Builds one captioned value. The colour marks only the caption, while the value itself has
    // the same neutral colour on both sides; the key becomes the object name that tells the two
    // boxes apart.
    QWidget *value(const QString &caption, const QString &text, QRgb colour, const AppStrings &texts, const char *key)
    {
        auto *box = new QWidget(this);
        box->setObjectName(QLatin1String(key));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        column->addWidget(mw::plainLabel(
            caption, QStringLiteral("font-size:11px;font-weight:800;color:%1;").arg(QColor::fromRgba(colour).name()),
            box, false));
        // An empty value is replaced by a word, since a blank space would not show whether the
        // field was empty or failed to appear.
        auto *shown =
            mw::plainLabel(text.isEmpty() ? texts.moderationMissingValue() : text,
                           QStringLiteral("color:%1;").arg(QColor(theme::moderationSecondaryText).name()), box);
        shown->setObjectName(QStringLiteral("moderation_diff_value"));
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(12);
        shown->setFont(mono);
        // Values such as ids or long texts can be selected and copied, with the mouse or the
        // keyboard.
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        shown->setContextMenuPolicy(Qt::DefaultContextMenu);
        // At most six lines of about 1.35 line height.
        shown->setMaximumHeight(qRound(QFontMetrics(mono).height() * 1.35 * 6));
        // A long value without spaces cannot widen the row; it has to make do with the width of
        // its column.
        shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(shown);
        return box;
    }

    QGridLayout *m_grid;
    QLabel *m_caption;
    QWidget *m_before;
    QWidget *m_after;
    bool m_last;
    bool m_compact = true;
    // False until the first arrange(). m_compact starts as true, so without this flag the
    // constructor's arrange(true) would look like no change and place nothing.
    bool m_arranged = false;
};

// The change list; its rows turn compact below 680 of width.
class ModerationDiffList : public QWidget {
public:
    using QWidget::QWidget;
    // Only registers the row for switching; the caller also has to add it to the list's layout.
    // The width at this time may not be final, and resizeEvent() corrects the form later.
    void add(ModerationDiffRow *row)
    {
        m_rows.append(row);
        row->arrange(rules::compactDiffRows(width()));
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        for (ModerationDiffRow *row : m_rows)
            row->arrange(rules::compactDiffRows(width()));
    }

private:
    QList<ModerationDiffRow *> m_rows;
};

} // namespace

// ---- launch button ------------------------------------------------------------------

ModerationLaunchButton::ModerationLaunchButton(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("moderation_launch_button"));
    setCursor(Qt::PointingHandCursor);
    // The font is set on the button itself so that sizeHint() and paintEvent() measure the label
    // with the same metrics.
    QFont bold = font();
    bold.setPixelSize(15);
    bold.setWeight(QFont::Bold);
    setFont(bold);
}

// Called with every state update, also when nothing has changed. The timer is therefore started
// only if none runs, and a spinner in motion keeps its angle; an id of 0 stands for no timer.
void ModerationLaunchButton::setLaunching(bool launching, const QString &label)
{
    setText(label);
    m_launching = launching;
    if (launching && !m_timer)
        m_timer = startTimer(40);
    if (!launching && m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
    // The label may have a different width now, so the layout has to ask for the size hint again.
    updateGeometry();
    update();
}

QSize ModerationLaunchButton::sizeHint() const
{
    // The width is made of the glyph of 18, a gap of 10, the label and 40 for the sides. A label
    // of 100 gives 168 and is raised to 190; one of 150 gives 218.
    return {qMax(190, fontMetrics().horizontalAdvance(text()) + 18 + 10 + 40), 48};
}

void ModerationLaunchButton::timerEvent(QTimerEvent *)
{
    // At 24 degrees every 40 ms, a full turn takes 15 steps or about 600 ms.
    m_angle = (m_angle + 24) % 360;
    update();
}

// Draws the button completely by itself, without the base class, so the look of the platform's
// style does not show.
void ModerationLaunchButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(theme::moderationApprove);
    // During a launch the button keeps its normal fill even if it is disabled, so that it reads as
    // busy and not as unavailable.
    if (!isEnabled() && !m_launching)
        fill = QColor::fromRgba(theme::moderationApproveDisabled);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int total = 18 + 10 + textWidth;
    // Centres glyph, gap and label as one group. At a width of 190 with a label of 100, the group
    // is 128 wide and starts at 31, so the label starts at 59.
    const qreal x = (width() - total) / 2.0;
    const QRectF glyph(x, (height() - 18) / 2.0, 18, 18);
    if (m_launching) {
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts in sixteenths of a degree and counter-clockwise, so the negative start
        // angle makes the spinner turn clockwise. The arc covers 270 degrees, and the gap makes
        // the motion visible. The inset of 1 keeps the pen of width 2 inside the glyph's box.
        p.drawArc(glyph.adjusted(1, 1, -1, -1), -m_angle * 16, 270 * 16);
    } else {
        mw::paintIcon(p, glyph, ModerationIcon::play, Qt::white);
    }
    p.setPen(Qt::white);
    p.setFont(font());
    // The offset of 28 is the glyph and its gap. The 2 extra pixels keep the last letter from
    // being cut by rounding.
    p.drawText(QRectF(x + 28, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- switch box ---------------------------------------------------------------------------

ModerationSwitchBox::ModerationSwitchBox(std::function<bool(int)> sideBySide, QWidget *parent)
    : QWidget(parent)
    , m_rule(std::move(sideBySide))
    , m_box(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    m_box->setContentsMargins(0, 0, 0, 0);
}

// Applies the current form at once, so a caller can put all settings that depend on the form into
// the callback and needs no separate start values. It should be set after the children it changes
// have been made.
void ModerationSwitchBox::onSwitch(std::function<void(bool)> apply)
{
    m_apply = std::move(apply);
    if (m_apply)
        m_apply(m_sideBySide);
}

void ModerationSwitchBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The rule decides by the box's own width, not that of the window, so the same box works in
    // any surroundings. It is called without a check and must not be empty.
    const bool side = m_rule(event->size().width());
    // The callback runs only when the form changes. It may alter sizes and so cause another
    // resize, and this return, with the new form stored before the callback runs, stops that from
    // repeating.
    if (side == m_sideBySide)
        return;
    m_sideBySide = side;
    m_box->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (m_apply)
        m_apply(side);
}

// ---- review view ----------------------------------------------------------------------------

ModerationReviewView::ModerationReviewView(const AppStrings &texts, NetworkImageCache *images, Actions actions,
                                           QWidget *parent)
    : QWidget(parent)
    , m_texts(texts)
    , m_images(images)
    , m_actions(std::move(actions))
{
    // Only the parts that outlive a change of review are made here: the progress bar and the error
    // panel. The details come with showReview(), which adds them below.
    setObjectName(QStringLiteral("moderation_review_view"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("moderation_review_progress"));
    // An equal minimum and maximum of 0 turn the bar into a busy indicator, as the load has no
    // measurable progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar{background:%1;border:none;}"
                       "QProgressBar::chunk{background:%2;}")
            .arg(QColor(theme::moderationAccentFill).name(), QColor(theme::moderationOrange).name()));
    column->addWidget(m_progress);

    m_errorPanel = new QWidget(this);
    auto *errorColumn = new QVBoxLayout(m_errorPanel);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(8);
    auto *errorBack =
        mw::textButton(m_texts.moderationBackToQueue(), ModerationIcon::arrowBack, std::nullopt, m_errorPanel);
    errorBack->setObjectName(QStringLiteral("moderation_error_back_button"));
    // The error panel needs its own way back because the details, which hold the other back
    // button, are hidden while an error is shown. An empty callback is skipped, as calling one
    // would throw.
    connect(errorBack, &QPushButton::clicked, this, [this] {
        if (m_actions.back)
            m_actions.back();
    });
    errorColumn->addWidget(errorBack, 0, Qt::AlignLeft);
    m_errorCard = new ModerationMessageCard(ModerationIcon::error, m_errorPanel);
    m_errorCard->setObjectName(QStringLiteral("moderation_detail_error"));
    m_errorCard->setStyleSheet(QStringLiteral("#moderation_detail_error{background:white;border:1px solid %1;"
                                              "border-radius:8px;}")
                                   .arg(QColor(theme::moderationCardBorder).name()));
    errorColumn->addWidget(m_errorCard);
    column->addWidget(m_errorPanel);
    m_errorPanel->hide();
}

void ModerationReviewView::showReview(const ModerationReview &review)
{
    // The view keeps its own copy; the launch button sends this one when it is clicked.
    m_review = review;
    // The full review replaces the entry's while the player may be on it.
    const theme::FocusCarry focus(m_details);
    // The old details are taken out of the layout and hidden at once, so the two versions never
    // stand below each other, but are deleted only later, since one of their controls may still be
    // handling an event.
    if (m_details) {
        layout()->removeWidget(m_details);
        m_details->hide();
        m_details->deleteLater();
    }
    // This also points m_launch at the new banner's button, before the old button is destroyed.
    m_details = buildDetails(review);
    static_cast<QVBoxLayout *>(layout())->addWidget(m_details);
    // If an error is on screen, the new details stay hidden behind it. isVisibleTo() is needed
    // because the page fills the view before showing it, when isVisible() would still answer no.
    m_details->setVisible(!m_errorPanel->isVisibleTo(this));
    // The new launch button knows nothing of the state set earlier, so it is applied once more.
    // The focus is handed over last, when the new controls have their final state.
    setLaunchState(m_launchState);
    focus.handTo(this);
}

void ModerationReviewView::setLoadState(bool pending, const std::optional<QString> &error)
{
    // During a retry, pending is true and the old error is still set; the bar stays hidden then
    // and the error panel remains.
    m_progress->setVisible(pending && !error);
    if (error) {
        m_errorCard->setTexts(m_texts.moderationReviewLoadFailed(), *error, rules::refreshText(m_texts), [this] {
            if (m_actions.retry)
                m_actions.retry();
        });
    }
    // The error panel and the details exclude each other: whichever is shown, the other is hidden.
    // Before the first showReview() there are no details to switch.
    m_errorPanel->setVisible(error.has_value());
    if (m_details)
        m_details->setVisible(!error);
}

void ModerationReviewView::setLaunchState(const rules::LaunchButtonState &state)
{
    // Stored before the test, so a state that arrives when there is no button yet is not lost;
    // showReview() applies it later.
    m_launchState = state;
    if (!m_launch)
        return;
    m_launch->setLaunching(state.launching,
                           state.launching ? m_texts.moderationLaunching() : m_texts.moderationLaunch());
    m_launch->setEnabled(state.enabled);
}

// Builds a complete new tree for one review and returns it without adding it to the view's layout,
// which is the caller's part. Sections made with the view as parent move under the details when
// they are added to a layout there.
QWidget *ModerationReviewView::buildDetails(const ModerationReview &review)
{
    auto *details = new QWidget(this);
    details->setObjectName(QStringLiteral("moderation_review_details"));
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *back = mw::textButton(rules::backToQueueText(m_texts), ModerationIcon::arrowBack, std::nullopt, details);
    back->setObjectName(QStringLiteral("moderation_back_button"));
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_actions.back)
            m_actions.back();
    });
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addSpacing(6);
    column->addWidget(buildBanner(review));
    column->addSpacing(14);

    auto *card = new QFrame(details);
    card->setObjectName(QStringLiteral("moderation_review_card"));
    card->setStyleSheet(QStringLiteral("#moderation_review_card{background:white;border:1px solid %1;"
                                       "border-radius:8px;}")
                            .arg(QColor(theme::moderationCardBorder).name()));
    auto *cardColumn = new QVBoxLayout(card);
    // The margin of 1 keeps the sections and dividers off the card's border.
    cardColumn->setContentsMargins(1, 1, 1, 1);
    cardColumn->setSpacing(0);
    cardColumn->addWidget(buildGameAndDeveloper(review));
    cardColumn->addWidget(moderationDivider(card));
    cardColumn->addWidget(buildContent(review));
    cardColumn->addWidget(moderationDivider(card));
    cardColumn->addWidget(buildDiff(review));
    column->addWidget(card);
    return details;
}

// Puts the explanation and the launch button next to each other or one below the other, by the
// width of the switch box. It also sets m_launch, so it must run once for each set of details.
QWidget *ModerationReviewView::buildBanner(const ModerationReview &review)
{
    auto *banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("moderation_launch_banner"));
    banner->setStyleSheet(
        QStringLiteral("#moderation_launch_banner{background:%1;border:1px solid %2;"
                       "border-radius:8px;}")
            .arg(QColor(theme::moderationBannerFill).name(), QColor(theme::moderationBannerBorder).name()));
    auto *outer = new QVBoxLayout(banner);
    outer->setContentsMargins(16, 16, 16, 16);
    auto *switcher = new ModerationSwitchBox(rules::bannerSideBySide, banner);
    outer->addWidget(switcher);

    auto *textPart = new QWidget(switcher);
    auto *textColumn = new QVBoxLayout(textPart);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(5);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(
        mw::iconWidget(ModerationIcon::shield, QColor::fromRgba(theme::moderationBannerIcon), 22, textPart));
    titleRow->addWidget(mw::plainLabel(m_texts.moderationReviewMode(),
                                       QStringLiteral("font-size:17px;font-weight:800;color:%1;"
                                                      "background:transparent;border:none;")
                                           .arg(QColor(theme::moderationBannerTitle).name()),
                                       textPart, false),
                        1);
    textColumn->addLayout(titleRow);
    textColumn->addWidget(mw::plainLabel(
        m_texts.moderationReviewModeDescription(),
        QStringLiteral("color:%1;background:transparent;border:none;").arg(QColor(theme::moderationBannerText).name()),
        textPart));
    // The line is there only if the rules give a reason; without one it is not created, so no
    // empty space remains.
    if (const auto reason = rules::blockReason(m_texts, review)) {
        auto *line = mw::plainLabel(*reason,
                                    QStringLiteral("color:%1;font-weight:700;background:transparent;"
                                                   "border:none;")
                                        .arg(QColor(theme::moderationErrorInk).name()),
                                    textPart);
        line->setObjectName(QStringLiteral("moderation_block_reason"));
        textColumn->addWidget(line);
    }
    m_launch = new ModerationLaunchButton(switcher);
    // The review is read at the time of the click, not when the banner is built, and comes from
    // the view's own copy.
    connect(m_launch, &QPushButton::clicked, this, [this] {
        if (m_actions.launch && m_review)
            m_actions.launch(*m_review);
    });
    switcher->box()->addWidget(textPart, 1);
    switcher->box()->addWidget(m_launch);
    // The button is captured by its own pointer. m_launch moves on to another button when the
    // details are rebuilt, while this banner lives on for a moment and must keep to its own.
    switcher->onSwitch([switcher, launch = m_launch](bool side) {
        switcher->box()->setSpacing(side ? 18 : 14);
        // Next to the text the button is at least 190 wide; below it, the minimum is dropped and
        // the button stretches over the full width. The height is 48 in both forms.
        launch->setMinimumSize(side ? QSize(190, 48) : QSize(0, 48));
        launch->setMaximumHeight(48);
        launch->setSizePolicy(side ? QSizePolicy::Minimum : QSizePolicy::Expanding, QSizePolicy::Fixed);
    });
    return banner;
}

QWidget *ModerationReviewView::buildGameAndDeveloper(const ModerationReview &review)
{
    auto *section = new QWidget(this);
    auto *outer = new QVBoxLayout(section);
    outer->setContentsMargins(18, 18, 18, 18);
    auto *switcher = new ModerationSwitchBox(rules::detailsSideBySide, section);
    switcher->setObjectName(QStringLiteral("moderation_game_and_developer"));
    outer->addWidget(switcher);
    QWidget *game = buildGameSummary(review, switcher);
    QWidget *developer = buildDeveloperSummary(review, switcher);
    // The stretches split the width 3 to 2: if 1028 is available side by side, the spacing of 28
    // leaves 1000, which gives 600 to the game and 400 to the developer.
    switcher->box()->addWidget(game, 3, Qt::AlignTop);
    switcher->box()->addWidget(developer, 2, Qt::AlignTop);
    switcher->onSwitch([switcher, game, developer](bool side) {
        switcher->box()->setSpacing(side ? 28 : 20);
        // Equal shares by stretch: the widths must not follow the contents.
        const QSizePolicy::Policy across = side ? QSizePolicy::Ignored : QSizePolicy::Preferred;
        game->setSizePolicy(across, QSizePolicy::Preferred);
        developer->setSizePolicy(across, QSizePolicy::Preferred);
    });
    return section;
}

QWidget *ModerationReviewView::buildGameSummary(const ModerationReview &review, QWidget *parent)
{
    auto *summary = new QWidget(parent);
    summary->setObjectName(QStringLiteral("moderation_game_summary"));
    auto *column = new QVBoxLayout(summary);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(moderationSectionTitle(m_texts.moderationGameDetails(), summary));
    column->addSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    auto *image = new ModerationNetworkImage(m_images, review.game().iconUrl(), 8, summary);
    image->setFixedSize(82, 82);
    row->addWidget(image, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(7);
    auto *title = mw::plainLabel(
        rules::reviewTitle(review),
        QStringLiteral("font-size:20px;font-weight:800;color:%1;").arg(QColor(theme::moderationInk).name()), summary);
    title->setObjectName(QStringLiteral("moderation_review_title"));
    texts->addWidget(title);
    // The badges wrap, so long ids move to a second line on a narrow window instead of widening
    // the section.
    auto *badges = new ModerationFlow(7, 7, summary);
    badges->add(mw::typeBadge(review.isNewGame(), m_texts.moderationNewGame(), m_texts.moderationGameUpdate(), badges));
    badges->add(mw::metaBadge(rules::idBadgeText(rules::gameIdCaption(m_texts), review.gameId()),
                              theme::moderationSecondaryText, theme::moderationBadgeFill, badges));
    badges->add(mw::metaBadge(rules::idBadgeText(rules::versionIdCaption(m_texts), review.versionId()),
                              theme::moderationSecondaryText, theme::moderationBadgeFill, badges));
    texts->addWidget(badges);
    row->addLayout(texts, 1);
    column->addLayout(row);
    column->addSpacing(14);
    auto *description = mw::plainLabel(
        review.description().isEmpty() ? rules::noDescriptionText(m_texts) : review.description(),
        QStringLiteral("color:%1;font-size:14px;").arg(QColor(theme::moderationSecondaryText).name()), summary);
    description->setObjectName(QStringLiteral("moderation_review_description"));
    column->addWidget(description);
    // The date is optional; its spacing belongs to it and is left out as well when there is none.
    if (review.submittedAt()) {
        column->addSpacing(10);
        auto *date = mw::plainLabel(
            m_texts.moderationSubmitted() + QStringLiteral(": ") + rules::formatDateTime(*review.submittedAt()),
            QStringLiteral("color:%1;font-size:13px;").arg(QColor(theme::moderationMutedText).name()), summary);
        date->setObjectName(QStringLiteral("moderation_review_submitted"));
        column->addWidget(date);
    }
    return summary;
}

QWidget *ModerationReviewView::buildDeveloperSummary(const ModerationReview &review, QWidget *parent)
{
    auto *summary = new QWidget(parent);
    summary->setObjectName(QStringLiteral("moderation_developer_summary"));
    auto *column = new QVBoxLayout(summary);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(moderationSectionTitle(m_texts.moderationDeveloperDetails(), summary));
    column->addSpacing(12);
    const auto &developer = review.game().developer();
    // Without a developer the section still returns a widget with its title and one line, because
    // the caller always places two parts.
    if (!developer) {
        column->addWidget(mw::plainLabel(rules::noDeveloperText(m_texts), moderationGreyStyle(), summary));
        return summary;
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new ModerationAvatar(m_images, developer->avatarUrl(), developer->login(), summary), 0,
                   Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Makes a single line that ignores its own width, so a long name or login is cut by the column
    // and does not push the game part aside.
    const auto line = [summary](const QString &text, const QString &style) {
        auto *label = mw::plainLabel(text, style, summary, false);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return label;
    };
    texts->addWidget(line(rules::developerName(*developer), QStringLiteral("font-weight:800;color:%1;"
                                                                           "font-size:15px;")
                                                                .arg(QColor(theme::moderationInk).name())));
    texts->addWidget(line(QStringLiteral("@") + developer->login(), moderationGreyStyle()));
    // Relies on the semicolon at the end of the grey style to append the font size.
    texts->addWidget(line(rules::userIdCaption(m_texts) + QStringLiteral(": ") + developer->id(),
                          moderationGreyStyle() + QStringLiteral("font-size:12px;")));
    row->addLayout(texts, 1);
    column->addLayout(row);
    return summary;
}

QWidget *ModerationReviewView::buildContent(const ModerationReview &review)
{
    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("moderation_content"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);
    column->addWidget(moderationSectionTitle(m_texts.moderationContentTitle(), section));
    column->addSpacing(14);
    const ModerationContentSummary &content = review.contentSummary();
    auto *metrics = new ModerationFlow(24, 14, section);
    // Builds one figure with icon, caption and value and adds it to the flow. The value is passed
    // as text, so the icon's entry can show a word where the others show a number.
    const auto metric = [this, metrics](ModerationIcon icon, const QString &caption, const QString &value) {
        auto *box = new QWidget(metrics);
        box->setFixedWidth(150);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(mw::iconWidget(icon, QColor::fromRgba(theme::moderationMutedText), 23, box));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(mw::plainLabel(
            caption, QStringLiteral("color:%1;font-size:11px;").arg(QColor(theme::moderationMutedText).name()), box,
            false));
        auto *shown = mw::plainLabel(
            value, QStringLiteral("font-weight:800;color:%1;font-size:15px;").arg(QColor(theme::moderationInk).name()),
            box, false);
        shown->setObjectName(QStringLiteral("moderation_metric_value"));
        texts->addWidget(shown);
        row->addLayout(texts, 1);
        // Read only after both labels are in the box, as an earlier hint would not include them.
        box->setFixedHeight(box->sizeHint().height());
        metrics->add(box);
        Q_UNUSED(this);
    };
    metric(ModerationIcon::category, m_texts.moderationCategories(), QString::number(content.categoryCount()));
    metric(ModerationIcon::photos, m_texts.moderationScreenshots(), QString::number(content.screenCount()));
    metric(ModerationIcon::translate, m_texts.moderationLocalizations(), QString::number(content.localizationCount()));
    metric(ModerationIcon::document, m_texts.moderationDocuments(), QString::number(content.documentCount()));
    metric(ModerationIcon::image, m_texts.moderationIcon(),
           content.hasIcon() ? m_texts.moderationIncluded() : m_texts.moderationNotIncluded());
    column->addWidget(metrics);
    const QStringList &screens = review.game().screens();
    // Without screenshots neither the strip nor the spacing above it is added.
    if (!screens.isEmpty()) {
        column->addSpacing(18);
        column->addWidget(buildScreensStrip(screens, section));
    }
    return section;
}

// The game's screenshots in one scrolling row.
QWidget *ModerationReviewView::buildScreensStrip(const QStringList &screens, QWidget *section)
{
    auto *strip = new QScrollArea(section);
    strip->setObjectName(QStringLiteral("moderation_screens_strip"));
    strip->setFrameShape(QFrame::NoFrame);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The images are 130 high; the remaining 12 leave room for the horizontal scroll bar. The
    // vertical one is switched off, so anything covered could not be scrolled into view.
    strip->setFixedHeight(130 + 12);
    strip->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    auto *row = new QWidget;
    row->setStyleSheet(QStringLiteral("background:transparent;"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    for (const QString &screen : screens) {
        auto *image = new ModerationNetworkImage(m_images, screen, 8, row);
        // Integer arithmetic from left to right: 130 * 16 = 2080, and 2080 / 9 gives 231. With 16
        // / 9 worked out first, the factor would shrink to 1.
        image->setFixedSize(130 * 16 / 9, 130);
        line->addWidget(image);
    }
    line->addStretch(1);
    // Done after the images are in, because the scroll area takes the row's size from its hint at
    // this point. It also becomes the owner of the row, which was made without a parent.
    strip->setWidget(row);
    return strip;
}

QWidget *ModerationReviewView::buildDiff(const ModerationReview &review)
{
    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("moderation_diff"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->addWidget(moderationSectionTitle(m_texts.moderationDiffTitle(), section), 1);
    auto *count = mw::metaBadge(m_texts.moderationChangeCount(review.changes().size()), theme::moderationSecondaryText,
                                theme::moderationBadgeFill, section);
    count->setObjectName(QStringLiteral("moderation_diff_count"));
    head->addWidget(count);
    column->addLayout(head);
    column->addSpacing(14);
    // Ends early with a single line; the heading above it still shows the count.
    if (review.changes().isEmpty()) {
        column->addWidget(mw::plainLabel(m_texts.moderationNoChanges(), moderationGreyStyle(), section));
        return section;
    }
    auto *list = new ModerationDiffList(section);
    list->setObjectName(QStringLiteral("moderation_diff_list"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    const QList<ModerationDiffEntry> &changes = review.changes();
    for (int i = 0; i < changes.size(); ++i) {
        // The last row is told so and leaves out its separator, since nothing follows it.
        auto *row = new ModerationDiffRow(m_texts, changes[i], i == changes.size() - 1, list);
        // Both calls are needed: the layout positions the row, and add() lets the list switch it
        // between its two forms.
        rows->addWidget(row);
        list->add(row);
    }
    column->addWidget(list);
    return section;
}

} // namespace velmoro

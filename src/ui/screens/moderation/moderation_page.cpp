/*
 * Shows the moderation queue as cards and swaps it for a review view when an entry is opened.
 * Session notifications enter through refreshFromSession(), which picks the queue body to show and
 * hands load and launch state to the review view. A card's click runs through the grid into
 * openReview(), which builds the view and starts loadReview(); launchReview() runs a launch, with
 * a world type question in between when one is requested. These coroutines may resume after the
 * page is gone or shows another entry, so they check a QPointer, and the load also its ticket,
 * before they touch members.
 */
#include "ui/screens/moderation/moderation_page.h"

#include "core/startup/root_zone.h"
#include "core/startup/startup_diagnostics.h"
#include "core/state/session_controller.h"
#include "core/state/state_error.h"
#include "ui/screens/moderation/moderation_review_page.h"
#include "ui/screens/moderation/moderation_widgets.h"
#include "ui/screens/moderation/moderation_world_type_dialog.h"
#include "ui/theme/focus_moves.h"
#include "ui/theme/launcher_colours.h"
#include "ui/widgets/page_frame.h"
#include "ui/widgets/page_snack.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QTextLayout>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

namespace velmoro {

namespace mw = moderation_widgets;
namespace rules = moderation_rules;

namespace {

// Plain text in at most `maxLines` lines, the last cut with an ellipsis; as
// tall as the lines it shows.
class ModerationClampedText : public QWidget {
public:
    // The font is set on the widget itself, so the measuring in lines() and the drawing in
    // paintEvent() use the same metrics. The text is kept as given; the flattening for display
    // happens in lines().
    ModerationClampedText(const QString &text, int maxLines, QFont font, QColor colour, QWidget *parent)
        : QWidget(parent)
        , m_text(text)
        , m_maxLines(maxLines)
        , m_colour(colour)
    {
        setFont(font);
        // Presses fall through to the widget below, which lets a card take clicks made on its
        // texts.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Ignored across means the text takes whatever width the layout gives, so a long title
        // cannot push its card wider. The height then follows from that width through
        // heightForWidth().
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    const QString &text() const { return m_text; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // With a line spacing of 20, a text that wraps to two lines asks for 40. Short text asks
        // for less, so the limit is a maximum and not a reserved height.
        return static_cast<int>(lines(width).size()) * fontMetrics().lineSpacing();
    }
    // Measured at 200 at least: a widget only 30 wide before its first layout would otherwise wrap
    // almost every word and ask for far too much height.
    QSize sizeHint() const override { return {200, heightForWidth(qMax(width(), 200))}; }
    QSize minimumSizeHint() const override { return {0, heightForWidth(qMax(width(), 1))}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(m_colour);
        // drawText() takes the baseline, so the first line starts one ascent down and each next
        // one a line spacing lower. The step matches the one in heightForWidth(), which keeps the
        // last line inside the widget.
        int y = fontMetrics().ascent();
        for (const QString &line : lines(width())) {
            p.drawText(0, y, line);
            y += fontMetrics().lineSpacing();
        }
    }

private:
    // Wraps the text to the width and returns the strings to draw, one per line. Both the height
    // and the painting come from here, so they agree as long as they are asked for the same width.
    QStringList lines(int width) const
    {
        QString flat = m_text;
        // One character replaces one character, so positions reported by the layout still index
        // this string. Line breaks in the text therefore do not use up any of the allowed lines.
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const int available = qMax(1, width);
        QTextLayout layout(flat, font());
        QTextOption option;
        // A word longer than the whole width is broken inside instead of running out of the
        // widget.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList out;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(available);
            // With a limit of 2, the first line is stored as wrapped; at the second, out.size() +
            // 1 is 2, so everything from there to the end is elided as one string. If that rest
            // fits, elidedText() returns it unchanged. Cutting only the wrapped line would lose
            // the sign that more text follows.
            if (static_cast<int>(out.size()) + 1 == m_maxLines) {
                out.append(fontMetrics().elidedText(flat.mid(line.textStart()), Qt::ElideRight, available));
                break;
            }
            out.append(flat.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        // The caller gets one line at least, so an empty text still has the height of a line.
        if (out.isEmpty())
            out.append(QString());
        return out;
    }

    QString m_text;
    int m_maxLines;
    QColor m_colour;
};

QFont moderationFont(int px, QFont::Weight weight)
{
    // Starts from the application's default font, so only size and weight differ. The size is in
    // pixels, like the font sizes in the style sheets used next to it.
    QFont font;
    font.setPixelSize(px);
    font.setWeight(weight);
    return font;
}

} // namespace

// One queue entry; a press anywhere opens its review.
class ModerationQueueCard : public QAbstractButton {
public:
    // Builds the whole card from the review once; nothing here updates it later, so a changed
    // entry needs a new card, which setEntries() makes. The texts let the mouse through, which
    // leaves the card itself as the target of a press on them.
    ModerationQueueCard(const AppStrings &texts, NetworkImageCache *images, const ModerationReview &review,
                        QWidget *parent)
        : QAbstractButton(parent)
    {
        // The version id in the name tells the cards of one queue apart.
        setObjectName(QStringLiteral("moderation_review_") + review.versionId());
        setCursor(Qt::PointingHandCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(0);
        auto *top = new QHBoxLayout;
        top->setSpacing(12);
        auto *image = new ModerationNetworkImage(images, review.game().iconUrl(), 8, this);
        image->setFixedSize(58, 58);
        top->addWidget(image, 0, Qt::AlignTop);
        auto *heading = new QVBoxLayout;
        heading->setSpacing(5);
        heading->addWidget(new ModerationClampedText(rules::cardTitle(texts, review), 2,
                                                     moderationFont(17, QFont::ExtraBold),
                                                     QColor::fromRgba(theme::moderationInk), this));
        heading->addWidget(new ModerationClampedText(rules::cardMetaLine(texts, review), 1,
                                                     moderationFont(12, QFont::Normal),
                                                     QColor::fromRgba(theme::moderationMutedText), this));
        top->addLayout(heading, 1);
        auto *badge = mw::typeBadge(review.isNewGame(), texts.moderationNewGame(), texts.moderationGameUpdate(), this);
        // Without this a press on the badge would stop there instead of reaching the card.
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Taken off the row's spacing of 12, this leaves 8 between the heading and the badge.
        top->addSpacing(-4);
        top->addWidget(badge, 0, Qt::AlignTop);
        column->addLayout(top);
        column->addSpacing(12);
        column->addWidget(new ModerationClampedText(rules::descriptionText(texts, review), 2,
                                                    moderationFont(14, QFont::Normal),
                                                    QColor::fromRgba(theme::moderationSecondaryText), this));
        column->addSpacing(14);
        auto *people = new QHBoxLayout;
        people->setSpacing(6);
        people->addWidget(
            mw::iconWidget(ModerationIcon::person, QColor::fromRgba(theme::moderationMutedText), 18, this));
        people->addWidget(new ModerationClampedText(rules::developerLine(texts, review), 1,
                                                    moderationFont(13, QFont::DemiBold),
                                                    QColor::fromRgba(theme::moderationSecondaryText), this),
                          1, Qt::AlignVCenter);
        auto *changes = mw::plainLabel(
            texts.moderationChangeCount(review.changes().size()),
            QStringLiteral("color:%1;font-size:13px;").arg(QColor(theme::moderationMutedText).name()), this, false);
        changes->setObjectName(QStringLiteral("moderation_change_count"));
        changes->setAttribute(Qt::WA_TransparentForMouseEvents);
        people->addWidget(changes);
        column->addLayout(people);
        column->addSpacing(10);
        // In the fixed-height cells of the two-column form the spare height collects here, so the
        // open button stays at the bottom of a card with little text. The 10 above remain as the
        // smallest gap.
        column->addStretch(1);
        auto *open = mw::textButton(texts.moderationOpenReview(), std::nullopt, ModerationIcon::arrowForward, this);
        open->setObjectName(QStringLiteral("moderation_open_review"));
        // The inner button takes its own presses, so it passes them on as a click of the card.
        // Both ways then end in the same clicked signal, the only one the grid listens to.
        connect(open, &QPushButton::clicked, this, &QAbstractButton::click);
        column->addWidget(open, 0, Qt::AlignRight);
    }

    // All four size answers come from the layout made in the constructor, so the card grows with
    // the wrapping of its clamped texts. In the one-column form this is what gives a card its
    // natural height.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // QAbstractButton leaves painting to its subclasses, so the card draws its own fill and
        // border; the child widgets then paint on top. The inset of half a pixel puts the line of
        // width 1 on whole pixels and keeps it from being cut at the edge.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor::fromRgba(theme::moderationRowBorder), 1));
        p.setBrush(underMouse() ? QColor::fromRgba(theme::moderationRowHover) : QColor(Qt::white));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

// The entries in one column at their natural heights, or in two columns
// whose cells are all 245 high; decided on the width the body gets.
class ModerationQueueGrid : public QWidget {
public:
    explicit ModerationQueueGrid(QWidget *parent)
        : QWidget(parent)
        , m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(12);
    }

    // Replaces all cards. The old ones leave the layout and are hidden at once, but are deleted
    // only when control is back in the event loop, so a card whose signal is still being delivered
    // stays valid until then.
    void setEntries(const AppStrings &texts, NetworkImageCache *images, const QList<ModerationReview> &items,
                    const std::function<void(const ModerationReview &)> &open)
    {
        for (QWidget *card : m_cards) {
            m_grid->removeWidget(card);
            card->hide();
            card->deleteLater();
        }
        m_cards.clear();
        for (const ModerationReview &review : items) {
            auto *card = new ModerationQueueCard(texts, images, review, this);
            // The lambda holds its own copy of the review, so a click opens the entry the card was
            // built from even if the session's list has changed since. The grid is the context
            // object, which ends the connection with it.
            connect(card, &QAbstractButton::clicked, this, [open, review] { open(review); });
            m_cards.append(card);
        }
        // No real column count is 0, so place() cannot take its early return. Without this, new
        // cards would stay out of the layout whenever the number of columns is the same as before.
        m_columns = 0;
        place();
    }
    void setDesktop(bool desktop)
    {
        m_desktop = desktop;
        place();
    }
    int columns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The width is known only here, so the choice of columns is made again on every resize;
        // place() does nothing unless the count changes.
        QWidget::resizeEvent(event);
        place();
    }

private:
    // Moves the existing cards between the two forms without building them again. It runs after a
    // resize, a change of desktop form and a new set of entries, and m_columns records which form
    // the cards are in now.
    void place()
    {
        const int columns = rules::queueColumns(m_desktop, width());
        if (columns == m_columns)
            return;
        m_columns = columns;
        // removeWidget() only takes a card out of the layout; it stays a child of the grid and is
        // added again below.
        for (QWidget *card : m_cards)
            m_grid->removeWidget(card);
        // A grid layout keeps the stretch of a column that has no widgets left. Going from two
        // columns to one, the second would go on claiming half of the width.
        for (int c = 0; c < 2; ++c)
            m_grid->setColumnStretch(c, 0);
        for (int i = 0; i < m_cards.size(); ++i) {
            QWidget *card = m_cards[i];
            if (columns == 2) {
                // Entries fill row by row: index 3 goes to row 1, column 1, and index 4 to row 2,
                // column 0. Ignoring the cards' own widths lets the equal stretches below decide
                // alone.
                card->setFixedHeight(rules::kGridCellHeight);
                card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
                m_grid->addWidget(card, i / 2, i % 2);
            } else {
                // setFixedHeight() sets both limits, so both are released here. If either stayed,
                // a card coming from the two-column form could not follow the height of its text.
                card->setMinimumHeight(0);
                card->setMaximumHeight(QWIDGETSIZE_MAX);
                QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                policy.setHeightForWidth(true);
                card->setSizePolicy(policy);
                m_grid->addWidget(card, i, 0);
            }
            // A child made after its parent is on screen stays hidden until it is shown, which is
            // the case for cards built by a later refresh.
            card->show();
        }
        // With two columns in a width of 812, the spacing of 12 leaves 800, so each column gets
        // 400.
        m_grid->setColumnStretch(0, 1);
        if (columns == 2)
            m_grid->setColumnStretch(1, 1);
    }

    QGridLayout *m_grid;
    QList<QWidget *> m_cards;
    bool m_desktop = true;
    // The form the cards are placed in; 0 means not placed yet and makes place() run in full.
    int m_columns = 0;
};

ModerationPage::ModerationPage(SessionController &session, bool isDesktop, NetworkImageCache *images, QWidget *parent)
    : ShellSectionPage(parent)
    , m_session(session)
    , m_images(images)
    , m_desktop(isDesktop)
{
    // The widgets are made first, then the session signal is connected, and only then do
    // setDesktop() and refreshFromSession() run, because both use the title, the grid and the
    // state cards without checking for null.
    setObjectName(QStringLiteral("moderation_page"));
    const AppStrings texts = m_session.strings();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_frame = new ShellPageFrame(this);
    m_frame->setObjectName(QStringLiteral("moderation_page_frame"));
    outer->addWidget(m_frame);

    // Made without a parent; it gets one when it is added to the frame's column below. It has to
    // exist before the build helpers run, since they use it as the parent of their widgets.
    m_queueView = new QWidget;
    m_queueView->setObjectName(QStringLiteral("moderation_queue_view"));
    auto *queue = new QVBoxLayout(m_queueView);
    queue->setContentsMargins(0, 0, 0, 0);
    queue->setSpacing(0);

    queue->addLayout(buildQueueHeader(texts));
    queue->addSpacing(20);
    buildStateCards(texts);
    buildInlineError(texts);

    m_grid = new ModerationQueueGrid(m_queueView);
    m_grid->setObjectName(QStringLiteral("moderation_queue_grid"));
    m_grid->setDesktop(m_desktop);
    // All bodies sit in the column for good and updateQueue() shows the one that applies. Hidden
    // widgets take no space, so the visible one moves to the top.
    for (QWidget *body : std::initializer_list<QWidget *>{m_denied, m_loadingBox, m_errorCard, m_emptyCard})
        queue->addWidget(body);
    queue->addWidget(m_inlineError);
    // The gap is a widget of its own, not layout spacing, so that it can disappear together with
    // the error strip.
    m_inlineGap = new QWidget(m_queueView);
    m_inlineGap->setFixedHeight(12);
    queue->addWidget(m_inlineGap);
    queue->addWidget(m_grid);
    queue->addStretch(1);
    // The queue is item 0 of the frame's column and the stretch comes after it. openReview()
    // relies on this when it inserts the review at index 1.
    m_frame->column()->addWidget(m_queueView);
    // Extra height of a short page goes below the content, never into it.
    m_frame->column()->addStretch(1);

    m_snack = new PageSnack(this, QStringLiteral("moderation_error_snack"), true);

    connect(&m_session, &SessionController::changed, this, &ModerationPage::refreshFromSession);
    setDesktop(m_desktop);
    refreshFromSession();
}

QHBoxLayout *ModerationPage::buildQueueHeader(const AppStrings &texts)
{
    // The layout has no parent yet; the constructor adds it to the queue's column, which takes it
    // over. The pending label starts empty and is filled by updateQueue(), while title, subtitle
    // and tooltip are set once.
    auto *header = new QHBoxLayout;
    header->setSpacing(16);
    auto *headerTexts = new QVBoxLayout;
    headerTexts->setSpacing(4);
    m_title = mw::plainLabel(texts.moderationTitle(), {}, m_queueView);
    m_subtitle = mw::plainLabel(
        texts.moderationSubtitle(),
        QStringLiteral("color:%1;font-size:14px;").arg(QColor(theme::moderationMutedText).name()), m_queueView);
    m_pending = mw::plainLabel(
        {}, QStringLiteral("color:%1;font-size:14px;font-weight:700;").arg(QColor(theme::moderationAccentInk).name()),
        m_queueView);
    m_pending->setObjectName(QStringLiteral("moderation_pending_count"));
    headerTexts->addWidget(m_title);
    headerTexts->addWidget(m_subtitle);
    headerTexts->addWidget(m_pending);
    header->addLayout(headerTexts, 1);
    m_refresh = new ModerationRefreshButton(m_queueView);
    m_refresh->setToolTip(rules::refreshText(texts));
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { refreshQueue(); });
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    return header;
}

// The bodies that stand in for the grid: no rights, loading, failure, nothing to review.
void ModerationPage::buildStateCards(const AppStrings &texts)
{
    // The denied and empty cards get their texts here because these do not depend on the session's
    // state. The error card stays blank until updateQueue() has an error to put in it.
    m_denied = new ModerationMessageCard(ModerationIcon::lock, m_queueView);
    m_denied->setObjectName(QStringLiteral("moderation_access_denied"));
    m_denied->setTexts(rules::noRightsText(texts), std::nullopt, std::nullopt, {});
    m_loadingBox = new QWidget(m_queueView);
    m_loadingBox->setObjectName(QStringLiteral("moderation_loading"));
    m_loadingBox->setFixedHeight(260);
    auto *spinRow = new QHBoxLayout(m_loadingBox);
    spinRow->addWidget(new ModerationSpinner(QColor::fromRgba(theme::moderationOrange), 36, m_loadingBox), 0,
                       Qt::AlignCenter);
    m_errorCard = new ModerationMessageCard(ModerationIcon::cloudOff, m_queueView);
    m_errorCard->setObjectName(QStringLiteral("moderation_error_state"));
    m_emptyCard = new ModerationMessageCard(ModerationIcon::factCheck, m_queueView);
    m_emptyCard->setObjectName(QStringLiteral("moderation_empty_state"));
    m_emptyCard->setTexts(texts.moderationEmptyTitle(), texts.moderationEmptyBody(), rules::refreshText(texts),
                          [this] { refreshQueue(); });
    // Each card keeps its own name for its style rule.
    for (ModerationMessageCard *card : {m_denied, m_errorCard, m_emptyCard})
        card->setStyleSheet(QStringLiteral("#%2{background:white;border:1px solid %1;border-radius:8px;}")
                                .arg(QColor(theme::moderationCardBorder).name())
                                .arg(card->objectName()));
}

// The strip above a grid that stays on screen while a reload failed.
void ModerationPage::buildInlineError(const AppStrings &texts)
{
    m_inlineError = new QFrame(m_queueView);
    m_inlineError->setObjectName(QStringLiteral("moderation_inline_error"));
    m_inlineError->setStyleSheet(
        QStringLiteral("#moderation_inline_error{background:%1;border:1px solid "
                       "%2;border-radius:8px;}")
            .arg(QColor(theme::moderationInlineErrorFill).name(), QColor(theme::moderationInlineErrorBorder).name()));
    auto *strip = new QHBoxLayout(m_inlineError);
    strip->setContentsMargins(14, 8, 8, 8);
    strip->setSpacing(10);
    strip->addWidget(
        mw::iconWidget(ModerationIcon::error, QColor::fromRgba(theme::moderationErrorInk), 20, m_inlineError));
    m_inlineErrorText = mw::plainLabel({},
                                       QStringLiteral("color:%1;background:transparent;border:none;")
                                           .arg(QColor(theme::moderationInlineErrorText).name()),
                                       m_inlineError);
    strip->addWidget(m_inlineErrorText, 1);
    auto *retry = new QPushButton(m_inlineError);
    retry->setObjectName(QStringLiteral("moderation_inline_refresh"));
    retry->setToolTip(rules::refreshText(texts));
    retry->setFixedSize(36, 36);
    retry->setCursor(Qt::PointingHandCursor);
    retry->setFlat(true);
    {
        // A new pixmap holds undefined pixels, so it is cleared before drawing. The painter is
        // ended before the icon is made from the pixmap, so that all drawing is done by then.
        QPixmap glyph(20, 20);
        glyph.fill(Qt::transparent);
        QPainter p(&glyph);
        p.setRenderHint(QPainter::Antialiasing);
        mw::paintIcon(p, QRectF(0, 0, 20, 20), ModerationIcon::refresh, QColor::fromRgba(theme::moderationErrorInk));
        p.end();
        retry->setIcon(QIcon(glyph));
    }
    connect(retry, &QPushButton::clicked, this, [this] { refreshQueue(); });
    strip->addWidget(retry);
}

// Nothing here waits for a coroutine that is still running; each one finds its QPointer empty when
// it resumes.
ModerationPage::~ModerationPage() = default;

void ModerationPage::setDesktop(bool desktop)
{
    m_desktop = desktop;
    m_frame->setDesktop(desktop);
    // Set after the frame's own call so that these margins are the last to apply. In the desktop
    // form, whatever the frame has set stands.
    if (!desktop)
        m_frame->column()->setContentsMargins(12, 12, 12, 16);
    m_title->setStyleSheet(QStringLiteral("font-size:%2px;font-weight:800;color:%1;")
                               .arg(QColor(theme::moderationInk).name())
                               .arg(desktop ? 32 : 23));
    m_grid->setDesktop(desktop);
}

void ModerationPage::refreshFromSession()
{
    // A session that has been disposed of may still send a notification; its fields are not read
    // then.
    if (m_session.disposed())
        return;
    // The queue is brought up to date even while a review hides it, so closing the review shows
    // the current state.
    updateQueue();
    updateReview();
}

rules::QueueBody ModerationPage::queueBody() const
{
    // Collects four facts from the session: the right to moderate, loading, an error being present
    // and the list not being empty. Which body wins when several hold is decided in
    // moderation_rules.
    return rules::queueBody(m_session.walletModeration().canModerate(),
                            m_session.walletModeration().moderationLoading(),
                            m_session.walletModeration().moderationError().has_value(),
                            !m_session.walletModeration().moderationItems().isEmpty());
}

int ModerationPage::queueColumns() const
{
    return m_grid->columns();
}

void ModerationPage::refreshQueue()
{
    // The result is not handled here. The page shows the outcome when the session notifies it and
    // updateQueue() reads the new fields.
    startGuarded(m_session.walletModeration().refreshModerationQueue(false),
                 QStringLiteral("moderation queue refresh"));
}

void ModerationPage::updateQueue()
{
    const AppStrings texts = m_session.strings();
    const bool allowed = m_session.walletModeration().canModerate();
    m_pending->setText(texts.moderationPendingCount(m_session.walletModeration().moderationPendingCount()));
    m_refresh->setState(m_session.walletModeration().moderationLoading(), allowed);
    const rules::QueueBody body = queueBody();
    const QString error = m_session.walletModeration().moderationError().value_or(QString());
    m_denied->setVisible(body == rules::QueueBody::accessDenied);
    m_loadingBox->setVisible(body == rules::QueueBody::loading);
    m_errorCard->setVisible(body == rules::QueueBody::errorCard);
    // The texts are set again on each update because the error may have changed while the card
    // stayed visible.
    if (body == rules::QueueBody::errorCard)
        m_errorCard->setTexts(error, std::nullopt, rules::refreshText(texts), [this] { refreshQueue(); });
    m_emptyCard->setVisible(body == rules::QueueBody::empty);
    const bool entries = body == rules::QueueBody::entries;
    m_inlineError->setVisible(entries && m_session.walletModeration().moderationError().has_value());
    // isVisible() would answer no for as long as the queue is hidden behind a review, even if the
    // strip is switched on. isVisibleTo() leaves the state of the queue view out of the question.
    m_inlineGap->setVisible(m_inlineError->isVisibleTo(m_queueView));
    m_inlineErrorText->setText(error);
    m_grid->setVisible(entries);

    // The cards are made again only when the session holds another list.
    const QList<ModerationReview> &items =
        entries ? m_session.walletModeration().moderationItems() : QList<ModerationReview>();
    // This compares the storage, not the entries: a new list with equal content still rebuilds the
    // cards. m_shownItems shares the storage, so a later write to the session's list has to detach
    // and is noticed here. When the body is not the entries, the list is empty and the cards go
    // away.
    if (!items.isSharedWith(m_shownItems)) {
        m_shownItems = items;
        m_grid->setEntries(texts, m_images, items, [this](const ModerationReview &review) { openReview(review); });
    }
}

// ---- review -----------------------------------------------------------------------------

void ModerationPage::openReview(const ModerationReview &entry)
{
    // Opened by keys, the review takes the focus (Qt alone would pass it from
    // the hidden queue along the window, to the sidebar); closing gives it back.
    const bool handOn = theme::holdsFocus(m_queueView) || theme::holdsFocus(m_reviewView);
    // Only a control of the queue is remembered. If a review is opened while another is shown, the
    // earlier opener is kept, so closing still leads back to the queue.
    if (theme::holdsFocus(m_queueView))
        m_reviewOpener = QApplication::focusWidget();
    // The state of the former review is cleared before anything is shown, so neither its error nor
    // its loaded data can appear under the new entry.
    m_selected = entry;
    m_loaded.reset();
    m_reviewError.reset();
    m_reviewPending = true;
    m_reviewShowsLoaded = false;
    // If the load with ticket 4 is under way, this makes the current ticket 5; when the answer to
    // 4 arrives, loadReview() sees the difference and drops it.
    const quint64 ticket = ++m_reviewTicket;
    ModerationReviewView::Actions actions{
        [this] { closeReview(); },
        [this] { retryReview(); },
        [this](const ModerationReview &review) {
            startGuarded(launchReview(review), QStringLiteral("moderation review launch"));
        },
    };
    if (m_reviewView) {
        // The old view may be the sender of the call that led here, so it is hidden now and
        // deleted later.
        m_reviewView->hide();
        m_reviewView->deleteLater();
    }
    m_reviewView = new ModerationReviewView(m_session.strings(), m_images, std::move(actions));
    // The queue entry already holds enough to fill the view, so there is something to read while
    // the full review loads.
    m_reviewView->showReview(entry);
    // Index 1 is right behind the queue view and before the stretch. The insertion also gives the
    // view its parent.
    m_frame->column()->insertWidget(1, m_reviewView);
    m_reviewView->show();
    m_queueView->hide();
    updateReview();
    m_frame->ensureVisible(0, 0);
    // Comes after the new view is shown and the queue hidden, as a hidden control cannot take the
    // focus.
    if (handOn)
        theme::focusFirstControl(m_reviewView);
    // Comes last because the coroutine runs at once up to its first suspension; by then the view,
    // the ticket and the flags have to be in place.
    startGuarded(loadReview(entry, ticket), QStringLiteral("moderation review"));
}

void ModerationPage::closeReview()
{
    m_selected.reset();
    m_loaded.reset();
    m_reviewError.reset();
    m_reviewPending = false;
    ++m_reviewTicket; // an answer still under way is dropped
    // Asked before the view is hidden, because hiding moves the focus away and the answer would be
    // lost.
    const bool handBack = theme::holdsFocus(m_reviewView);
    if (m_reviewView) {
        m_frame->column()->removeWidget(m_reviewView);
        m_reviewView->hide();
        // The call usually comes from the view's own back button, whose click is still being
        // delivered, so the view must outlive this method.
        m_reviewView->deleteLater();
        m_reviewView = nullptr;
    }
    // The queue has to be visible before the focus can return to it. If its cards were made again
    // in the meantime and the opener was destroyed, the QPointer is null and handFocusBack() has
    // the queue view to go by.
    m_queueView->show();
    updateQueue();
    if (handBack)
        theme::handFocusBack(m_reviewOpener, m_queueView);
}

void ModerationPage::retryReview()
{
    if (!m_selected)
        return;
    // The error stays on screen until the new answer lands.
    m_reviewPending = true;
    // A new ticket also turns away an earlier load of the same entry, so only the answer to the
    // latest attempt counts.
    const quint64 ticket = ++m_reviewTicket;
    updateReview();
    startGuarded(loadReview(*m_selected, ticket), QStringLiteral("moderation review"));
}

// The entry is taken by value so that the coroutine owns it; a reference could dangle once the
// caller has returned. The page is watched through a QPointer because it may be destroyed during
// the wait.
QCoro::Task<> ModerationPage::loadReview(ModerationReview entry, quint64 ticket)
{
    QPointer<ModerationPage> self(this);
    std::optional<ModerationReview> review;
    std::optional<QString> failure;
    try {
        auto fetching = m_session.walletModeration().fetchModerationReview(std::move(entry));
        review = co_await fetching;
    } catch (const std::exception &error) {
        failure = state_error::screenText(error);
    }
    // The pointer is tested first, since the other two conditions read members of the page. An
    // answer that is out of date leaves without clearing the pending flag, which by then belongs
    // to a newer load or has been reset.
    if (!self || ticket != m_reviewTicket || !m_selected)
        co_return;
    m_reviewPending = false;
    if (review) {
        m_loaded = std::move(review);
        m_reviewError.reset();
    } else {
        // Being set is what marks the failure, so even an empty text switches the view to its
        // error panel.
        m_reviewError = failure.value_or(QString());
    }
    updateReview();
}

void ModerationPage::updateReview()
{
    if (!m_selected || !m_reviewView)
        return;
    // The details are rebuilt only once, when the loaded review first arrives. Later notifications
    // pass on only load and launch states, so they do not replace widgets the reader may be using.
    if (m_loaded && !m_reviewShowsLoaded) {
        m_reviewShowsLoaded = true;
        m_reviewView->showReview(*m_loaded);
    }
    const ModerationReview &shown = m_loaded ? *m_loaded : *m_selected;
    m_reviewView->setLoadState(m_reviewPending, m_reviewError);
    // The page's own flag also covers the time the world type dialog is open, when the session may
    // have no launch running. The button's look and whether it can be pressed are worked out from
    // all five values together.
    rules::LaunchInputs inputs;
    inputs.pageLaunching = m_launching;
    inputs.sessionLaunchingThis = m_session.gameLaunch().isLaunchingGame(shown.gameId());
    inputs.anyLaunch = m_session.gameLaunch().launchingGameId().has_value();
    inputs.gameRunning = m_session.gameLaunch().runningGame() != nullptr;
    inputs.canModerate = m_session.walletModeration().canModerate();
    m_reviewView->setLaunchState(rules::launchButtonState(shown, inputs));
}

QCoro::Task<> ModerationPage::launchReview(ModerationReview review)
{
    // Both the session and this flag are consulted for the button, but the method can also be
    // called directly, so a second call ends here while one runs.
    if (m_launching)
        co_return;
    QPointer<ModerationPage> self(this);
    // Held as a local because the page, and with it m_session, may be gone after a wait. The
    // session itself has to outlive the coroutine.
    SessionController &session = m_session;
    m_launching = true;
    updateReview();
    // Every way out clears the flag, a failure of any kind included.
    const auto cleared = qScopeGuard([self] {
        // The guard runs when the coroutine ends, possibly after the page was destroyed, hence the
        // test.
        if (self) {
            self->m_launching = false;
            self->updateReview();
        }
    });
    try {
        // The first call goes out without a world type. If the answer is empty, there is nothing
        // to ask and the launch is done with; otherwise the request carries the allowed types and
        // the id that the second call must send back.
        auto first = session.gameLaunch().launchModerationReview(review);
        const std::optional<LauncherWorldGenerationRequest> request = co_await first;
        if (self && request) {
            auto asking = selectWorldType(request->allowedWorldTypes());
            const std::optional<QString> worldType = co_await asking;
            // Without a choice the second call is left out and the launch ends quietly, with no
            // error shown.
            if (self && worldType) {
                // A second world-type request is not asked again.
                auto second = session.gameLaunch().launchModerationReview(review, request->requestId(), worldType);
                co_await second;
            }
        }
    } catch (const std::exception &error) {
        if (self)
            showError(state_error::screenText(error));
    } catch (...) {
        // Catches what does not derive from std::exception, so that such a failure is also shown
        // in the snack bar.
        if (self)
            showError(state_error::screenText(StartupDiagnostics::describeException(std::current_exception())));
    }
}

// Returns the chosen type, or nothing if the page or the dialog has gone during the wait. The
// dialog is a child of the page and can be destroyed with it, so both are watched by a QPointer.
QCoro::Task<std::optional<QString>> ModerationPage::selectWorldType(QStringList allowed)
{
    QPointer<ModerationPage> self(this);
    QPointer<ModerationWorldTypeDialog> dialog = new ModerationWorldTypeDialog(m_session.strings(), allowed, this);
    auto asking = layer::openAndWait(dialog);
    co_await asking;
    if (!self || !dialog)
        co_return std::nullopt;
    co_return dialog->chosenType();
}

// ---- error snack bar ----------------------------------------------------------------------

void ModerationPage::showError(const QString &text)
{
    m_snack->showFor(text, 7000);
}

QString ModerationPage::snackText() const
{
    return m_snack->shownText();
}

} // namespace velmoro

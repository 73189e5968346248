/*
 * Turns the messenger controller's dialogs into a searchable, painted list and opens the one that
 * is pressed. State flows one way: updateFromState reads the controller, filters by the search
 * text and fills the model, and the delegate asks the model for roles as it paints. A press
 * travels back through activateRow to the controller, and the highlight moves once updateFromState
 * runs again. The open dialog's id is kept twice, in the model for SelectedRole and in the panel
 * for the fade, and updateFromState hands both the same id.
 */
#include "ui/screens/messenger/messenger_dialog_list.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/state/session_controller.h"
#include "core/utils/shown_text.h"
#include "ui/screens/messenger/messenger_avatar.h"
#include "ui/screens/messenger/messenger_new_dialog.h"
#include "ui/screens/messenger/messenger_view_rules.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/theme/messenger_icons.h"
#include "ui/widgets/network_image_cache.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace velmoro {

namespace {

// Id 42 gives "messenger_dialog_42". The panel's eventFilter and repaintDialogRow spell the same
// prefix out themselves, so a change made only here would make their lookups return -1: focus
// would start on the first row and the fade would no longer repaint its rows.
QString dialogRowKey(qint64 id)
{
    return QStringLiteral("messenger_dialog_") + QString::number(id);
}

// Where a dialog row's two lines of text go: from `left` to `right`, in the row that starts at `top`.
struct MessengerDialogRowText {
    int left;
    int right;
    int top;
};

// The row's ground, `shade` of the way from its plain (or hovered) colour to the selection colour.
void messengerPaintDialogGround(QPainter &painter, const QRect &row, bool hovered, double shade)
{
    // At shade 1 the hover colour is mixed out completely, so a fully selected row looks the same
    // under the pointer.
    const QColor ground(hovered ? theme::messengerDialogRowHover : theme::messengerDialogRow);
    const QColor chosen(theme::messengerDialogRowSelected);
    // Mixes one channel: from 200 to 100 at shade 0.25 gives 175. The result stays between the two
    // colours only while shade is within 0 to 1, which paint ensures by clamping.
    const auto mix = [shade](int from, int to) { return int(std::lround(from + (to - from) * shade)); };
    painter.fillRect(row, QColor(mix(ground.red(), chosen.red()), mix(ground.green(), chosen.green()),
                                 mix(ground.blue(), chosen.blue())));
}

// The first line: the title (with the verified badge) and the time of the last message on the right.
void messengerPaintDialogTitle(QPainter &painter, const QModelIndex &index, const MessengerDialogRowText &text,
                               const QString &title, const QFont &font, const QFont &small)
{
    const QString time = index.data(MessengerDialogListModel::TimeLabelRole).toString();
    const QFontMetrics smallMetrics(small);
    // The 8 pixels are the gap between title and time. A dialog without a time reserves nothing,
    // so its title gets that width too.
    const int timeWidth = time.isEmpty() ? 0 : smallMetrics.horizontalAdvance(time) + 8;

    QFont bold = font;
    bold.setPixelSize(15);
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics boldMetrics(bold);
    // No role carries this flag, so the dialog itself is fetched from the model. The cast is a
    // dynamic_cast because the model class declares no Q_OBJECT, which qobject_cast needs. Under
    // another model type, such as a proxy, the cast gives null and the row simply shows no badge.
    const bool verified = [&] {
        const auto *dialogs = dynamic_cast<const MessengerDialogListModel *>(index.model());
        const MessengerDialogPtr dialog = dialogs ? dialogs->dialogAt(index.row()) : nullptr;
        return dialog && (dialog->verified() || dialog->official());
    }();
    const int badgeRoom = verified ? 20 : 0;
    // With text from 72 to 285, a time width of 40 and a badge, the title gets 285 - 40 - 72 - 20
    // = 153 pixels. The floor of 0 keeps a very narrow row from asking for a negative width.
    const int titleRoom = qMax(0, text.right - timeWidth - text.left - badgeRoom);
    const QString shownTitle = boldMetrics.elidedText(title, Qt::ElideRight, titleRoom);
    // drawText with a point takes the baseline, not the top of the letters, so 27 is where the
    // letters stand.
    const int firstBaseline = text.top + 27;
    painter.setFont(bold);
    painter.setPen(QColor(theme::messengerText));
    painter.drawText(QPoint(text.left, firstBaseline), shownTitle);
    if (verified) {
        // Measured on the elided title, so the badge sits right behind the last letter shown. The
        // 4 pixel gap and the 14 pixel badge fit in the 20 reserved above.
        const int after = text.left + boldMetrics.horizontalAdvance(shownTitle) + 4;
        messenger_view::paintVerifiedBadge(painter, QRectF(after, firstBaseline - 13, 14, 14));
    }
    if (!time.isEmpty()) {
        painter.setFont(small);
        painter.setPen(QColor(theme::messengerMutedText));
        // The box includes the 8 pixel gap, and right alignment leaves that gap on the title's
        // side.
        painter.drawText(QRect(text.right - timeWidth, text.top + 12, timeWidth, 18), Qt::AlignRight | Qt::AlignVCenter,
                         time);
    }
}

// The second line: the last message on one line, bold beside the unread badge while there is one.
void messengerPaintDialogPreview(QPainter &painter, const QModelIndex &index, const MessengerDialogRowText &text,
                                 const QFont &font, const QFont &small)
{
    // This one string decides the weight, the colour and the room of the preview. An empty string
    // means no badge.
    const QString badge = index.data(MessengerDialogListModel::UnreadBadgeRole).toString();
    QFont preview = font;
    preview.setPixelSize(13);
    preview.setWeight(badge.isEmpty() ? QFont::Normal : QFont::DemiBold);
    int badgeWidth = 0;
    QFont badgeFont = small;
    badgeFont.setWeight(QFont::Bold);
    // The floor of 18 equals the pill's height, so a short count sits in a circle: a 7 pixel digit
    // would need 17 and gets 18. A 24 pixel text gets 34, with 5 pixels on each side.
    if (!badge.isEmpty())
        badgeWidth = qMax(18, QFontMetrics(badgeFont).horizontalAdvance(badge) + 10);
    const QFontMetrics previewMetrics(preview);
    // One line: the preview never wraps, whatever line breaks it holds.
    const QString last = shown_text::oneLine(index.data(MessengerDialogListModel::LastMessageRole).toString());
    // With text from 72 to 285 the preview has 213 pixels. An 18 pixel badge and its 8 pixel gap
    // leave 187.
    const int previewRoom = qMax(0, text.right - text.left - (badgeWidth ? badgeWidth + 8 : 0));
    painter.setFont(preview);
    painter.setPen(badge.isEmpty() ? QColor(theme::messengerMutedText) : QColor(theme::messengerText));
    painter.drawText(QPoint(text.left, text.top + 49), previewMetrics.elidedText(last, Qt::ElideRight, previewRoom));
    if (!badge.isEmpty()) {
        const QRectF pill(text.right - badgeWidth, text.top + 36, badgeWidth, 18);
        // Without this the pill would be outlined in the preview's text colour. The pen, brush and
        // font changed here are put back by the restore in paint.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(theme::messengerUnreadBadge));
        painter.drawRoundedRect(pill, 9, 9);
        painter.setFont(badgeFont);
        painter.setPen(QColor(theme::messengerOnAccent));
        painter.drawText(pill, Qt::AlignCenter, badge);
    }
}

} // namespace

// ---- model ------------------------------------------------------------------------------

MessengerDialogListModel::MessengerDialogListModel(SessionController &session, QObject *parent)
    : KeyedRowsModel(parent)
    , m_session(session)
{}

// Values are read from the dialog at each call and nothing is cached here. A row with no dialog
// answers every role with an empty QVariant.
QVariant MessengerDialogListModel::data(const QModelIndex &index, int role) const
{
    const MessengerDialogPtr dialog = rowAt(index.row());
    if (!dialog)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return dialog->title();
    case KeyRole:
        return dialogRowKey(dialog->id());
    case DialogIdRole:
        return dialog->id();
    case LastMessageRole:
        return dialog->lastMessage();
    case UnreadBadgeRole:
        return messenger_view::unreadBadgeText(dialog->unreadCount());
    case SelectedRole:
        // The highlight comes from the id given to setDialogs, not from the view's own selection,
        // which the panel turns off.
        return dialog->id() == m_activeDialogId;
    case AvatarUrlRole:
        // A missing address becomes an empty string, and paint turns an empty string back into "no
        // picture".
        return dialog->avatarUrl().value_or(QString());
    case TimeLabelRole:
        // The empty label tells the delegate to reserve no width for a time.
        if (!dialog->lastMessageAt())
            return QString();
        // Worked out against the current moment on each call, so a label that depends on today's
        // date moves on only when the row is painted again.
        return messenger_view::dialogTimeLabel(*dialog->lastMessageAt(), QDateTime::currentDateTime(),
                                               m_session.strings());
    default:
        return {};
    }
}

// The new id is stored before the rows are replaced, so whatever reads SelectedRole during the
// replacement already gets the new answer.
void MessengerDialogListModel::setDialogs(const QList<MessengerDialogPtr> &dialogs, qint64 activeDialogId)
{
    const bool selectionMoved = activeDialogId != m_activeDialogId;
    m_activeDialogId = activeDialogId;
    // A row is known by its dialog's id, which is how the rows of the old and new lists are
    // matched.
    replaceRows(
        dialogs, [](const MessengerDialogPtr &d) { return d->id(); }, 0);
    // Which dialog is open is no part of the dialogs handed to replaceRows, so a move of the
    // selection alone has to be announced separately. Otherwise the old and new rows could keep
    // their former look.
    if (selectionMoved)
        touchAllRows();
}

// Builds and compares a key for row after row until one matches, so the cost grows with the list.
// It runs for both fading rows at each animation step. A dialog hidden by the search is not in the
// rows and gives -1.
int MessengerDialogListModel::rowOfKey(const QString &key) const
{
    for (int row = 0; row < rows().size(); ++row)
        if (dialogRowKey(rows()[row]->id()) == key)
            return row;
    return -1;
}

// ---- delegate ---------------------------------------------------------------------------

MessengerDialogDelegate::MessengerDialogDelegate(NetworkImageCache *images, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_images(images)
{}

// Paints from back to front: ground, avatar, the two lines of text, divider, and the focus ring
// last so that nothing covers it. The helpers change pen, font and brush freely because the save
// and restore here bracket them.
void MessengerDialogDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const auto *model = qobject_cast<const QAbstractItemModel *>(index.model());
    if (!model)
        return;
    const QRect row = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = index.data(MessengerDialogListModel::SelectedRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Without a shade function the row is fully selected or fully plain. The clamp matters because
    // the colour mix would extrapolate outside 0 to 1 and could leave the 0 to 255 range of a
    // channel.
    const double shade =
        std::clamp(m_shade ? m_shade(index.data(MessengerDialogListModel::DialogIdRole).toLongLong(), selected)
                           : (selected ? 1.0 : 0.0),
                   0.0, 1.0);
    messengerPaintDialogGround(*painter, row, hovered, shade);

    // Flattened to one line once, then used for both the avatar and the title.
    const QString title = shown_text::oneLine(index.data(Qt::DisplayRole).toString());
    // A 44 pixel avatar in a 68 pixel row leaves 12 above and below. Dividing by 2.0 keeps half
    // pixels if either size becomes odd.
    const QRectF avatar(row.left() + 14, row.top() + (row.height() - kAvatarSize) / 2.0, kAvatarSize, kAvatarSize);
    const QString avatarUrl = index.data(MessengerDialogListModel::AvatarUrlRole).toString();
    // The screen's pixel ratio goes along with the logical size, so that the picture can be sharp
    // on a scaled display. With no paint device the ratio falls back to 1.
    const QImage picture = messenger_view::avatarPicture(
        m_images.data(), avatarUrl.isEmpty() ? std::nullopt : std::optional<QString>(avatarUrl), kAvatarSize,
        painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    messenger_view::paintAvatar(*painter, avatar, title, picture);

    // The avatar ends at 58, which leaves 14 pixels before the text. QRect::right() is left +
    // width - 1, so a 300 pixel row starting at 0 has its text from 72 to 285.
    const MessengerDialogRowText text{row.left() + 72, row.right() - 14, row.top()};
    QFont small = option.font;
    small.setPixelSize(12);
    messengerPaintDialogTitle(*painter, index, text, title, option.font, small);
    messengerPaintDialogPreview(*painter, index, text, option.font, small);
    // The divider separates two rows, so the last one has none. It starts under the text, not
    // under the avatar.
    if (index.row() + 1 < model->rowCount()) {
        painter->setPen(QColor(theme::messengerDivider));
        painter->drawLine(text.left, row.bottom(), row.right(), row.bottom());
    }
    // The keyboard's row.
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    // The current index, not a selection, marks where the keyboard is. If the option carries no
    // item view, no ring is drawn.
    if (view && theme::focusRingShown(view) && view->currentIndex() == index)
        theme::paintFocusRing(*painter, QRectF(row).adjusted(3, 3, -3, -3), 8);
    painter->restore();
}

// The height is the same for each row, which the list's uniform item sizes rely on.
QSize MessengerDialogDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), kRowHeight);
}

// ---- panel ------------------------------------------------------------------------------

MessengerDialogsPanel::MessengerDialogsPanel(SessionController &session, NetworkImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_images(images)
    , m_model(new MessengerDialogListModel(session, this))
{
    // Must come before setNarrow, which builds the panel's style sheet from this name.
    setObjectName(QStringLiteral("messenger_dialogs_panel"));
    setAttribute(Qt::WA_StyledBackground);

    // The build steps create the widgets that the layout, the connections and the final
    // updateFromState use, so they all have to run first. Widgets made without a parent get one
    // when the layout or the stack takes them in.
    QHBoxLayout *header = buildHeader();
    buildSearch();
    buildList();
    QWidget *empty = buildEmptyState();
    m_rowsOrEmpty = new QStackedWidget;
    // The order fixes the page numbers that updateFromState switches between: 0 for the rows, 1
    // for the empty state.
    m_rowsOrEmpty->addWidget(m_list);
    m_rowsOrEmpty->addWidget(empty);

    auto *column = m_column = new QVBoxLayout(this);
    column->setSpacing(8);
    column->addLayout(header);
    auto *searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 0);
    searchRow->setSpacing(6);
    searchRow->addWidget(m_search);
    searchRow->addWidget(m_error);
    column->addLayout(searchRow);
    column->addWidget(m_rowsOrEmpty, 1);

    // Each change of the search text runs the full update, which filters the dialogs again.
    connect(m_search, &QLineEdit::textChanged, this, &MessengerDialogsPanel::updateFromState);
    connect(m_support, &QToolButton::clicked, this, [this] {
        // Checked at the click, not at construction: the controller is set later through
        // setMessenger and may be gone again by then.
        if (m_messenger)
            startGuarded(m_messenger->openOfficialDialog(m_session.strings().languageCode()),
                         QStringLiteral("open the support dialog"));
    });
    connect(m_newDialog, &QToolButton::clicked, this, &MessengerDialogsPanel::openNewDialog);
    // The panel already counts as wide, but its style sheet is still empty, and that is what lets
    // this first call through setNarrow's early return.
    setNarrow(false);
    updateFromState();
}

QHBoxLayout *MessengerDialogsPanel::buildHeader()
{
    m_title = new QLabel;
    m_title->setFont(theme::launcherFont(18, QFont::Bold));
    m_busy = new QProgressBar;
    m_busy->setObjectName(QStringLiteral("messenger_dialogs_loading"));
    // Equal limits of 0 make the bar a busy indicator with no percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setFixedSize(28, 6);
    m_support = new QToolButton;
    m_support->setObjectName(QStringLiteral("messenger_support_button"));
    m_support->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::support, QColor(theme::brandBlue)));
    m_support->setAutoRaise(true);
    m_support->setFixedSize(36, 36);
    m_newDialog = new QToolButton;
    m_newDialog->setObjectName(QStringLiteral("messenger_new_dialog_button"));
    m_newDialog->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::plus, QColor(theme::brandBlue)));
    m_newDialog->setAutoRaise(true);
    m_newDialog->setFixedSize(36, 36);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 10, 4);
    header->setSpacing(8);
    header->addWidget(m_title);
    header->addWidget(m_busy, 0, Qt::AlignVCenter);
    header->addStretch();
    header->addWidget(m_support);
    header->addWidget(m_newDialog);
    return header;
}

void MessengerDialogsPanel::buildSearch()
{
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("messenger_dialog_search"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(messenger_view::glyphIcon(messenger_view::Glyph::search, QColor(theme::messengerMutedText), 18),
                        QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(40);
    m_search->setStyleSheet(
        QStringLiteral("QLineEdit#messenger_dialog_search { border: 1px solid %1;"
                       " border-radius: 10px; padding: 0 8px; background: %2; }")
            .arg(QColor(theme::messengerFieldBorder).name(), QColor(theme::messengerSearchBackground).name()));
    theme::setFocusRingOutside(m_search);
    theme::setFocusRingRadius(m_search, 10);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("messenger_dialogs_error"));
    // Error text is shown letter for letter, so anything in it that looks like markup is not
    // rendered.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::messengerDanger).name()));
}

void MessengerDialogsPanel::buildList()
{
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("messenger_dialog_list"));
    m_list->setModel(m_model);
    // setItemDelegate does not take ownership, so the list is made the delegate's parent and
    // deletes it.
    auto *delegate = new MessengerDialogDelegate(m_images.data(), m_list);
    m_list->setItemDelegate(delegate);
    m_selectionFade = new QVariantAnimation(this);
    m_selectionFade->setDuration(200);
    m_selectionFade->setStartValue(0.0);
    m_selectionFade->setEndValue(1.0);
    // m_fade is stored before the repaints are asked for, because the shade function below reads
    // it while the rows are painted. Only the two rows taking part are repainted.
    connect(m_selectionFade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_fade = value.toDouble();
        repaintDialogRow(m_fadeInId);
        repaintDialogRow(m_fadeOutId);
    });
    // At m_fade 0.25 the newly open row shows 0.25 of the colour and the previous one 0.75. The
    // test of `selected` covers the moment when the fade ids have moved on but the model has not:
    // both rows then keep the look the model gives them.
    delegate->setSelectionShade([this](qint64 id, bool selected) {
        if (id == m_fadeInId && selected)
            return m_fade;
        if (id == m_fadeOutId && !selected)
            return 1.0 - m_fade;
        return selected ? 1.0 : 0.0;
    });
    // A picture that lands repaints the rows showing it; nothing is laid out again.
    if (m_images)
        connect(m_images.data(), &NetworkImageCache::imageReady, this, &MessengerDialogsPanel::repaintRowsShowing);
    // Lets the view take one row's size for all of them, which holds as long as sizeHint returns a
    // fixed height.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    // The controller decides which dialog is open. A selection kept by the view could disagree
    // with it.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Up and Down move the marked row, Enter and Space open it.
    theme::setFocusRingDrawnInside(m_list);
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { activateRow(index.row()); });
}

// Handles two events of the list: gaining focus and the keys that open a row. Focus events are
// still passed on, so the view does its own work with them. A handled key is swallowed even when
// no row is current, so the view does not act on it as well.
bool MessengerDialogsPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_list)
        return QWidget::eventFilter(watched, event);
    // A current row that is still valid is kept, so returning to the list resumes where the
    // keyboard was.
    if (event->type() == QEvent::FocusIn && !m_list->currentIndex().isValid() && m_model->rowCount() > 0) {
        // The keyboard starts on the open dialog's row, else on the first.
        const int open = m_messenger ? m_model->rowOfKey(QStringLiteral("messenger_dialog_")
                                                         + QString::number(m_messenger->activeDialogId()))
                                     : -1;
        m_list->setCurrentIndex(m_model->index(qMax(0, open)));
    } else if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the number pad arrives with KeypadModifier, so that one is masked out. With
        // Ctrl, Shift or Alt held, the key goes on to the list instead.
        if (theme::isActivationKey(*key) && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (m_list->currentIndex().isValid())
                activateRow(m_list->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *MessengerDialogsPanel::buildEmptyState()
{
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("messenger_dialogs_empty"));
    m_emptyIcon = new QLabel;
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    m_emptyTitle = new QLabel;
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setFont(theme::launcherFont(15, QFont::Bold));
    m_emptyHint = new QLabel;
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::messengerMutedText).name()));
    // The equal stretches above and below keep the icon and its two texts in the middle of the
    // page.
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch();
    emptyColumn->addWidget(m_emptyIcon);
    emptyColumn->addWidget(m_emptyTitle);
    emptyColumn->addWidget(m_emptyHint);
    emptyColumn->addStretch();
    return empty;
}

// Nothing here connects to the controller's signals, so after this first refresh the holder of the
// panel calls updateFromState whenever the state changes.
void MessengerDialogsPanel::setMessenger(MessengerController *messenger)
{
    m_messenger = messenger;
    updateFromState();
}

void MessengerDialogsPanel::setNarrow(bool narrow)
{
    // An unchanged width is skipped, except when no style sheet has been set yet, as in the
    // constructor.
    if (narrow == m_narrow && !styleSheet().isEmpty())
        return;
    m_narrow = narrow;
    setStyleSheet(messenger_view::panelStyleSheet(objectName(), narrow));
    // The rows stop inside the wide form's border, and above its rounded corners.
    const int edge = narrow ? 0 : 1;
    m_column->setContentsMargins(edge, 0, edge, narrow ? 0 : messenger_view::kPanelRadius);
}

// Clearing a filled field emits textChanged, which brings all rows back through updateFromState.
// If the field is already empty, nothing is refreshed.
void MessengerDialogsPanel::clearSearch()
{
    m_search->clear();
}

// Reads everything anew, the translated strings included, and can be called at any time after
// construction. A null controller counts as not loading, without error and with no dialogs.
void MessengerDialogsPanel::updateFromState()
{
    const AppStrings texts = m_session.strings();
    m_title->setText(texts.dialogs());
    m_support->setToolTip(texts.velmoroSupport());
    m_newDialog->setToolTip(texts.newDialog());
    m_search->setPlaceholderText(texts.searchDialogs());
    const bool loading = m_messenger && m_messenger->loading();
    m_busy->setVisible(loading);
    m_support->setEnabled(m_messenger && !loading);
    const std::optional<QString> error = m_messenger ? m_messenger->error() : std::nullopt;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());

    const QList<MessengerDialogPtr> all = m_messenger ? m_messenger->dialogs() : QList<MessengerDialogPtr>();
    const QList<MessengerDialogPtr> shown = messenger_view::filterDialogs(all, m_search->text());
    // Must run before setDialogs. It sets the fade ids and puts m_fade at 0, so when the model
    // marks the new row as selected, that row starts plain and does not flash in the full colour
    // first.
    followSelection(m_messenger ? m_messenger->activeDialogId() : 0);
    m_model->setDialogs(shown, m_messenger ? m_messenger->activeDialogId() : 0);
    // A search of spaces alone counts as no search, so an empty list then reads "no dialogs" and
    // not "nothing found".
    const bool searching = !m_search->text().trimmed().isEmpty();
    if (shown.isEmpty()) {
        m_emptyIcon->setPixmap(
            messenger_view::glyphPixmap(searching ? messenger_view::Glyph::searchOff : messenger_view::Glyph::chat,
                                        QColor(theme::messengerEmptyGlyph), 40));
        m_emptyTitle->setText(searching ? texts.nothingFound() : texts.noDialogs());
        m_emptyHint->setText(searching ? texts.nothingFoundHint() : texts.noDialogsHint());
        m_rowsOrEmpty->setCurrentIndex(1);
    } else {
        m_rowsOrEmpty->setCurrentIndex(0);
    }
}

// Mouse clicks and the keyboard both end here. The highlight is not touched: it follows the
// controller's active id at the next updateFromState.
void MessengerDialogsPanel::activateRow(int row)
{
    const MessengerDialogPtr dialog = m_model->dialogAt(row);
    if (!dialog || !m_messenger)
        return;
    startGuarded(m_messenger->openDialog(*dialog), QStringLiteral("open a dialog"));
}

// The dialog takes the controller by reference, so a null one has to be turned away first.
void MessengerDialogsPanel::openNewDialog()
{
    if (!m_messenger)
        return;
    showNewMessengerDialog(this, m_session, *m_messenger, m_images.data());
}

// Moving from dialog 5 to 8 makes 5 fade out and 8 fade in. An unchanged id returns early, since
// updateFromState also runs on each search edit and would otherwise restart the fade. If 9 opens
// before the fade ends, 5 belongs to neither id any more and is plain at once, while 8 fades out
// from the full colour.
void MessengerDialogsPanel::followSelection(qint64 activeDialogId)
{
    if (activeDialogId == m_shownActiveId)
        return;
    m_fadeOutId = m_shownActiveId;
    m_fadeInId = activeDialogId;
    m_shownActiveId = activeDialogId;
    m_fade = 0.0;
    // Starting an animation that is already running does nothing, so it is stopped first to begin
    // again from 0.
    m_selectionFade->stop();
    m_selectionFade->start();
}

// An id of 0 stands for "no dialog open", as before the first one opens, and has no row. A dialog
// hidden by the search has none either, and its fade goes on unseen.
void MessengerDialogsPanel::repaintDialogRow(qint64 dialogId)
{
    if (dialogId <= 0)
        return;
    const int row = m_model->rowOfKey(QStringLiteral("messenger_dialog_") + QString::number(dialogId));
    if (row >= 0)
        m_list->update(m_model->index(row));
}

// Goes through all rows without stopping at the first match, because several dialogs may share one
// address.
void MessengerDialogsPanel::repaintRowsShowing(const QString &url)
{
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row);
        if (index.data(MessengerDialogListModel::AvatarUrlRole).toString() == url)
            m_list->update(index);
    }
}

} // namespace velmoro

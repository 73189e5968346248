/*
 * Shows the open chat, or a hint when none is open, and keeps the list's scroll position sensible
 * while rows arrive, load and change height. State flows one way: controls call the controller or
 * the session, and updateFromState reads the result back into header, pinned bar, list and
 * composer. Scrolling rests on shared flags: whether the reader left the end, whether a follow is
 * scheduled, and whether its animation runs. Player input changes the first, followLatest the
 * others, and tellFollowing reports the outcome to the controller. The shown dialog's id ties the
 * composer's draft and reply target to one chat.
 */
#include "ui/screens/messenger/messenger_chat_panel.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/state/messenger/messenger_reply_text.h"
#include "core/state/session_controller.h"
#include "core/utils/shown_text.h"
#include "ui/screens/messenger/messenger_avatar.h"
#include "ui/screens/messenger/messenger_composer.h"
#include "ui/screens/messenger/messenger_group_dialog.h"
#include "ui/screens/messenger/messenger_message_list.h"
#include "ui/screens/messenger/messenger_swipe_reply.h"
#include "ui/screens/messenger/messenger_view_rules.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/theme/messenger_icons.h"
#include "ui/widgets/elided_label.h"
#include "ui/widgets/network_image_cache.h"

#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace velmoro {

namespace {

QToolButton *messengerWindowButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("messenger_window_button"));
    button->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::openWindow, QColor(theme::brandBlue), 20));
    button->setFixedSize(38, 38);
    button->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 8px;"
                       " background: %2; }")
            .arg(QColor(theme::messengerWindowButtonBorder).name(), QColor(theme::messengerPanel).name()));
    return button;
}

// The verified tick beside a chat's title, at twice the density.
QPixmap messengerVerifiedPixmap()
{
    // 32 device pixels at a ratio of 2 make a 16 px badge. The painter works in those logical
    // units, so the 14 px tick leaves 1 px free on each side.
    QPixmap badge(32, 32);
    badge.setDevicePixelRatio(2);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    messenger_view::paintVerifiedBadge(painter, QRectF(1, 1, 14, 14));
    painter.end();
    return badge;
}

// Texts shown elided on one line, plain.
void messengerSetElided(QLabel *label, const QString &text, int width)
{
    // The cut is made for the width passed in and is not renewed by the label itself. Widths under
    // 40 count as 40, which covers a label that has not been laid out yet.
    label->setText(label->fontMetrics().elidedText(shown_text::oneLine(text), Qt::ElideRight, qMax(40, width)));
}

// A header line: cut to one bounded line, then elided to the room the header
// gives it; never wider than its text, so the badge after it stays beside it.
void messengerSetHeaderLine(ElidedLabel *label, const QString &text)
{
    const QString line = shown_text::oneLine(text);
    label->setMaximumWidth(label->fontMetrics().horizontalAdvance(line) + 2);
    label->setFullText(line);
}

// The keys with which a list view moves its marked row, and the list with it.
bool messengerMovesTheList(const QKeyEvent &key)
{
    switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

// The message list: lays out again only when rows changed since the last layout.
class MessengerMessageListView final : public QListView {
public:
    using QListView::QListView;
    // Makes the view's protected call reachable for followLatest, which wants pending rows laid
    // out before it reads the scroll bar's maximum.
    void layOutIfPending() { executeDelayedItemsLayout(); }
};

} // namespace

// The parts are built first, then laid out, then connected: the connections use the list, its
// delegate and the composer. setForm comes last because it runs updateFromState, which touches
// widgets from all of the build steps.
MessengerChatPanel::MessengerChatPanel(SessionController &session, NetworkImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_images(images)
    , m_model(new MessengerMessageListModel(session, this))
{
    setObjectName(QStringLiteral("messenger_chat_panel"));
    setAttribute(Qt::WA_StyledBackground);
    m_pages = new QStackedWidget;
    QWidget *idle = buildIdlePage();

    // The open chat.
    m_chat = new QWidget;
    m_chat->setObjectName(QStringLiteral("messenger_active_chat"));
    QWidget *header = buildHeader();
    buildPinnedBar();
    m_loadOlder = new QPushButton;
    m_loadOlder->setObjectName(QStringLiteral("messenger_load_older"));
    m_loadOlder->setFlat(true);
    m_loadOlder->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 6px; }").arg(QColor(theme::brandBlue).name()));
    buildMessageList();
    m_composer = new MessengerComposer;
    layOut(idle, header);

    followScrolling();
    connectControls();
    watchActionTargets();
    setForm(false, {});
}

QWidget *MessengerChatPanel::buildIdlePage()
{
    // Nothing open.
    auto *idle = new QWidget;
    idle->setObjectName(QStringLiteral("messenger_no_active_chat"));
    m_selectHint = new QLabel;
    m_selectHint->setAlignment(Qt::AlignCenter);
    m_selectHint->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15px;").arg(QColor(theme::messengerMutedText).name()));
    m_windowButtonIdle = messengerWindowButton(idle);
    auto *idleColumn = new QVBoxLayout(idle);
    idleColumn->setContentsMargins(12, 12, 12, 12);
    auto *idleTop = new QHBoxLayout;
    idleTop->addStretch();
    idleTop->addWidget(m_windowButtonIdle);
    idleColumn->addLayout(idleTop);
    idleColumn->addStretch();
    idleColumn->addWidget(m_selectHint);
    idleColumn->addStretch();
    return idle;
}

QWidget *MessengerChatPanel::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("messenger_chat_header"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#messenger_chat_header { border-bottom: 1px solid %1; }")
                              .arg(QColor(theme::messengerDivider).name()));
    header->setFixedHeight(57);
    m_back = new QToolButton;
    m_back->setObjectName(QStringLiteral("messenger_chat_back"));
    m_back->setAutoRaise(true);
    m_back->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::back, QColor(theme::messengerText), 20));
    m_avatar = new MessengerAvatarView(44, m_images.data());
    m_avatar->setObjectName(QStringLiteral("messenger_chat_avatar"));
    m_title = new ElidedLabel;
    m_title->setObjectName(QStringLiteral("messenger_chat_title"));
    m_title->setFont(theme::launcherFont(15, QFont::Bold));
    m_verified = new QLabel;
    m_verified->setObjectName(QStringLiteral("messenger_chat_verified"));
    m_verified->setPixmap(messengerVerifiedPixmap());
    m_subtitle = new ElidedLabel;
    m_subtitle->setObjectName(QStringLiteral("messenger_chat_subtitle"));
    m_windowButton = messengerWindowButton(header);
    m_manage = new QToolButton;
    m_manage->setObjectName(QStringLiteral("messenger_chat_manage"));
    m_manage->setAutoRaise(true);
    m_manage->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::manage, QColor(theme::brandBlue), 20));
    // The controller is looked up at the click, since setMessenger can change or clear it after
    // the header is built.
    connect(m_manage, &QToolButton::clicked, this, [this] {
        if (m_messenger)
            showGroupManagementDialog(this, m_session, *m_messenger, m_images.data());
    });
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    // The title may grow only to the maximum width that messengerSetHeaderLine gives it; the
    // stretch after the badge takes the rest, which keeps the badge next to the text.
    titleRow->addWidget(m_title, 1);
    titleRow->addWidget(m_verified);
    titleRow->addStretch();
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addStretch();
    titles->addLayout(titleRow);
    titles->addWidget(m_subtitle);
    titles->addStretch();
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 6, 12, 6);
    headerRow->setSpacing(10);
    headerRow->addWidget(m_back);
    headerRow->addWidget(m_avatar);
    headerRow->addLayout(titles, 1);
    headerRow->addWidget(m_windowButton);
    headerRow->addWidget(m_manage);
    return header;
}

void MessengerChatPanel::buildPinnedBar()
{
    m_pinnedBar = new QWidget;
    m_pinnedBar->setObjectName(QStringLiteral("messenger_pinned_bar"));
    m_pinnedBar->setAttribute(Qt::WA_StyledBackground);
    m_pinnedBar->setStyleSheet(
        QStringLiteral("#messenger_pinned_bar { background: %1; }").arg(QColor(theme::messengerPinnedBar).name()));
    auto *pinIcon = new QLabel;
    pinIcon->setPixmap(
        messenger_view::glyphPixmap(messenger_view::Glyph::pin, QColor(theme::messengerQuoteAccent), 18));
    m_pinnedText = new QLabel;
    m_pinnedText->setObjectName(QStringLiteral("messenger_pinned_text"));
    m_pinnedText->setTextFormat(Qt::PlainText);
    m_pinnedText->setMinimumWidth(40);
    // Ignored, so a long pinned text cannot force the panel wider. The row decides the label's
    // width, and updateAboveList cuts the text to it.
    m_pinnedText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_unpin = new QToolButton;
    m_unpin->setObjectName(QStringLiteral("messenger_unpin_button"));
    m_unpin->setAutoRaise(true);
    m_unpin->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::close, QColor(theme::messengerMutedText), 16));
    auto *pinnedRow = new QHBoxLayout(m_pinnedBar);
    pinnedRow->setContentsMargins(12, 4, 8, 4);
    pinnedRow->addWidget(pinIcon);
    pinnedRow->addWidget(m_pinnedText, 1);
    pinnedRow->addWidget(m_unpin);
}

void MessengerChatPanel::buildMessageList()
{
    m_list = new MessengerMessageListView;
    m_list->setObjectName(QStringLiteral("messenger_message_list"));
    m_list->setModel(m_model);
    m_delegate = new MessengerMessageDelegate(m_list, m_images.data());
    // A game icon that lands repaints the cards showing it; the rows keep their sizes.
    if (m_images)
        connect(m_images.data(), &NetworkImageCache::imageReady, this, &MessengerChatPanel::repaintInvitesShowing);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    // No selection, but the view still has a current row. That is the mark the keyboard moves and
    // listKeyEvent acts on.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // Reached by Tab, not by a click, which leaves the focus in the composer:
    // Up and Down then mark a message, the menu key or Shift+F10 opens its actions.
    m_list->setFocusPolicy(Qt::TabFocus);
    theme::setFocusRingDrawnInside(m_list);
    // With per-pixel scrolling the bar's values are pixels. The follow distance and the
    // corrections in updateMessages and applyCorrectedHeights add and compare them as such.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(24);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setUniformItemSizes(false);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->setStyleSheet(QStringLiteral("QListView { background: %1; padding: 10px 0; }")
                              .arg(QColor(theme::messengerChatBackground).name()));
    // Two filters, because the events arrive at different objects: a resize is watched on the
    // viewport, keys and focus on the list itself.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    // The ring stands a little outside its bubble: the whole list is repainted when it moves.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, m_list->viewport(),
            qOverload<>(&QWidget::update));
    m_gestures = new MessengerMessageGestures(m_list, m_model, m_delegate);
    // The delegate asks for the offset through a guarded pointer and draws the row undisplaced
    // once the gestures object is gone.
    m_delegate->setDragOffsets([gestures = QPointer<MessengerMessageGestures>(m_gestures)](const QString &key) {
        return gestures ? gestures->dragOffsetOf(key) : 0.0;
    });
    // Gestures name a message by key, not by row, as rows can shift before the signal. A key with
    // no message behind it is ignored.
    connect(m_gestures, &MessengerMessageGestures::replyRequested, this, [this](const QString &key) {
        if (const MessengerMessagePtr message = m_model->messageAt(m_model->rowOfKey(key)))
            runAction(QStringLiteral("reply"), *message);
    });
    connect(m_gestures, &MessengerMessageGestures::longPressed, this, [this](const QString &key) {
        if (const MessengerMessagePtr message = m_model->messageAt(m_model->rowOfKey(key)))
            startGuarded(runActionSheet(QPointer<MessengerChatPanel>(this), *message),
                         QStringLiteral("message actions"));
    });
    m_noMessages = new QLabel;
    m_noMessages->setObjectName(QStringLiteral("messenger_no_messages"));
    m_noMessages->setAlignment(Qt::AlignCenter);
    m_noMessages->setStyleSheet(
        QStringLiteral("color: %1; background: %2;")
            .arg(QColor(theme::messengerMutedText).name(), QColor(theme::messengerChatBackground).name()));
    // While a dialog's first page loads it has no messages yet: the loading state shows, not the empty note.
    m_messagesLoading = new QProgressBar;
    m_messagesLoading->setObjectName(QStringLiteral("messenger_messages_loading"));
    // An empty range makes the bar a busy indicator, as there is no progress figure to show.
    m_messagesLoading->setRange(0, 0);
    m_messagesLoading->setTextVisible(false);
    m_messagesLoading->setFixedSize(120, 6);
    auto *empty = new QWidget;
    empty->setAttribute(Qt::WA_StyledBackground);
    empty->setStyleSheet(QStringLiteral("background: %1;").arg(QColor(theme::messengerChatBackground).name()));
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->setContentsMargins(0, 0, 0, 0);
    emptyColumn->addStretch();
    emptyColumn->addWidget(m_noMessages);
    emptyColumn->addWidget(m_messagesLoading, 0, Qt::AlignCenter);
    emptyColumn->addStretch();
    // The order fixes the page numbers: 0 is the list, 1 the empty note and loading bar.
    // updateMessages switches by these numbers and reads 0 as "the list is showing".
    m_listOrEmpty = new QStackedWidget;
    m_listOrEmpty->addWidget(m_list);
    m_listOrEmpty->addWidget(empty);
}

// Runs over the rows because several invites can share one icon address. Only rows within the
// viewport are updated; the others fetch their icon when they are next painted.
void MessengerChatPanel::repaintInvitesShowing(const QString &url)
{
    const QRect visible = m_list->viewport()->rect();
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row);
        if (index.data(MessengerMessageListModel::InviteIconRole).toString() == url
            && m_list->visualRect(index).intersects(visible))
            m_list->update(index);
    }
}

void MessengerChatPanel::layOut(QWidget *idle, QWidget *header)
{
    auto *chatColumn = new QVBoxLayout(m_chat);
    chatColumn->setContentsMargins(0, 0, 0, 0);
    chatColumn->setSpacing(0);
    chatColumn->addWidget(header);
    chatColumn->addWidget(m_pinnedBar);
    chatColumn->addWidget(m_loadOlder, 0, Qt::AlignHCenter);
    chatColumn->addWidget(m_listOrEmpty, 1);
    chatColumn->addWidget(m_composer);

    // Idle is page 0 and the chat page 1, the numbers used by showNoDialog and updateFromState.
    m_pages->addWidget(idle);
    m_pages->addWidget(m_chat);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->addWidget(m_pages);
}

// Separates the panel's own scrolling from the player's. The bar's valueChanged fires for both and
// only measures the position; sliderPressed and actionTriggered come from the player and may stop
// the animation or change m_readerLeftEnd.
void MessengerChatPanel::followScrolling()
{
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(220);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_list->verticalScrollBar()->setValue(value.toInt()); });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        QScrollBar *bar = m_list->verticalScrollBar();
        m_stickToBottom = value >= bar->maximum() - messenger_view::kFollowLatestDistance;
        // Counts as an arrival only if the last value was above the minimum. Going from 30 to 0
        // asks for older messages; a bar that was already at 0 does not.
        const bool reachedTop = value == bar->minimum() && m_lastScrollValue > bar->minimum();
        m_lastScrollValue = value;
        tellFollowing();
        if (reachedTop)
            maybeLoadOlder();
    });
    // The bar's own actions are the player's: the wheel, a drag, a click on the groove, its keys.
    QScrollBar *bar = m_list->verticalScrollBar();
    // A press on the slider stops the animation at once, before any movement, so the two do not
    // pull against each other.
    connect(bar, &QScrollBar::sliderPressed, m_scrollAnimation, &QVariantAnimation::stop);
    // When this signal comes, the slider position already holds the new place while the value
    // still holds the old one. Together they give the direction of the move.
    connect(bar, &QScrollBar::actionTriggered, this,
            [this, bar] { playerScrolled(bar->value(), bar->sliderPosition()); });
}

// Any move up marks the reader as having left the end, even a short one within the follow
// distance. A move down clears the mark only near the end: with a maximum of 1000, going from 900
// to 800 sets it, and a return to 1000 clears it.
void MessengerChatPanel::playerScrolled(int from, int to)
{
    m_scrollAnimation->stop();
    QScrollBar *bar = m_list->verticalScrollBar();
    if (to < from)
        m_readerLeftEnd = true;
    else if (to >= bar->maximum() - messenger_view::kFollowLatestDistance)
        m_readerLeftEnd = false;
    tellFollowing();
}

void MessengerChatPanel::tellFollowing()
{
    // The controller keeps a flooded chat short only for a reader at its
    // newest message; a reader scrolled up has the rows in view refreshed
    // first after dropped frames.
    if (!m_messenger)
        return;
    // Being near the end is not required while a follow is scheduled or running, since the list is
    // then on its way there. A reader who left the end overrides all three.
    const bool follows =
        !m_readerLeftEnd
        && (m_stickToBottom || m_followScheduled || m_scrollAnimation->state() == QAbstractAnimation::Running);
    QString newestInView;
    if (!follows) {
        // Takes the row at the middle of the viewport's bottom edge. If no row lies there, as in
        // the list's padding, the last row stands in; with no message at all the id stays empty.
        const QRect viewport = m_list->viewport()->rect();
        const QModelIndex bottom = m_list->indexAt(QPoint(viewport.center().x(), viewport.bottom()));
        if (const MessengerMessagePtr row =
                m_model->messageAt(bottom.isValid() ? bottom.row() : m_model->rowCount() - 1))
            newestInView = row->id();
    }
    m_messenger->setOpenChatFollowsNewest(follows, newestInView);
}

void MessengerChatPanel::connectControls()
{
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (m_messenger)
            m_messenger->closeDialog();
    });
    // Both buttons read the callback at the click, so setForm can replace it without connecting
    // again.
    for (QToolButton *windowButton : {m_windowButton, m_windowButtonIdle})
        connect(windowButton, &QToolButton::clicked, this, [this] {
            if (m_onWindowButton)
                m_onWindowButton();
        });
    connect(m_unpin, &QToolButton::clicked, this, [this] {
        // The dialog and its pinned message are read at the click, not remembered from the last
        // refresh, so what is unpinned is what is pinned now.
        const MessengerDialogPtr dialog = m_messenger ? m_messenger->activeDialog() : nullptr;
        if (dialog && dialog->pinnedMessage())
            startGuarded(m_messenger->pinMessage(*dialog->pinnedMessage(), false), QStringLiteral("unpin a message"));
    });
    connect(m_loadOlder, &QPushButton::clicked, this, [this] {
        if (m_messenger)
            startGuarded(m_messenger->loadOlderMessages(), QStringLiteral("load older messages"));
    });
    connect(m_list, &QListView::customContextMenuRequested, this, &MessengerChatPanel::showMessageMenu);
    connect(m_delegate, &MessengerMessageDelegate::joinPressed, this, [this](const QModelIndex &index) {
        if (const MessengerMessagePtr message = m_model->messageAt(index.row()))
            acceptInvite(*message);
    });
    connect(m_delegate, &MessengerMessageDelegate::deletePressed, this, [this](const QModelIndex &index) {
        if (const MessengerMessagePtr message = m_model->messageAt(index.row()))
            runAction(QStringLiteral("delete"), *message);
    });
    // Queued, so the new layout runs after the delegate's emitting call has returned and not from
    // inside it.
    connect(m_delegate, &MessengerMessageDelegate::heightsCorrected, this, &MessengerChatPanel::applyCorrectedHeights,
            Qt::QueuedConnection);
    connect(m_composer, &MessengerComposer::sendPressed, this, &MessengerChatPanel::send);
    connect(m_composer, &MessengerComposer::invitePressed, this,
            [this] { startGuarded(m_session.sendCurrentGameInvite(), QStringLiteral("send a game invite")); });
    connect(m_composer, &MessengerComposer::cancelReplyPressed, this, [this] {
        // Only the reply target goes; the typed text stays in the composer.
        m_replyTo.reset();
        m_replyAuthor.reset();
        updateFromState();
    });
}

// Switches the panel to another controller, or to none with null. The same controller passed again
// only refreshes the view and keeps drafts and reply.
void MessengerChatPanel::setMessenger(MessengerController *messenger)
{
    if (messenger != m_messenger) {
        // Another sign-in: nothing unsent of the last one stays.
        m_drafts.clear();
        m_replyTo.reset();
        m_replyAuthor.reset();
        m_composer->clearText();
        // Zero means no dialog is shown. switchDraft then saves nothing on the next refresh, so
        // the previous user's composer content is not filed under an old id.
        m_shownDialogId = 0;
    }
    m_messenger = messenger;
    updateFromState();
}

// Moves unsent text and reply target between the composer and the per-dialog store. Going from 7
// to 9 files the composer's content under 7 and brings out what was kept for 9; ids below 1 are
// not stored.
void MessengerChatPanel::switchDraft(qint64 from, qint64 to)
{
    if (from == to)
        return;
    if (from >= 1) {
        Draft left{m_composer->text(), m_replyTo, m_replyAuthor};
        // An empty draft is removed instead of stored, so the map holds only dialogs with
        // something unsent.
        if (left.text.isEmpty() && !left.replyTo)
            m_drafts.remove(from);
        else
            m_drafts.insert(from, std::move(left));
    }
    // take() removes the entry, so the open dialog's draft lives only in the composer and the
    // reply fields. A dialog without an entry gives an empty draft, which clears the composer.
    const Draft next = m_drafts.take(to);
    m_composer->setDraft(next.text);
    m_replyTo = next.replyTo;
    m_replyAuthor = next.replyAuthor;
}

void MessengerChatPanel::setForm(bool narrow, std::function<void()> onWindowButton)
{
    // The second test covers the first call from the constructor, when the form may be unchanged
    // but no style has been set. Later calls with the same form skip the costly restyling.
    const bool restyle = narrow != m_narrow || styleSheet().isEmpty();
    m_narrow = narrow;
    m_onWindowButton = std::move(onWindowButton);
    if (restyle)
        setStyleSheet(messenger_view::panelStyleSheet(objectName(), narrow));
    updateFromState();
}

// Brings the whole panel in line with the controller and session; handlers call it after changing
// local state. It can be repeated freely: an unchanged dialog keeps its draft, and the scroll
// position is touched only when the message count changed.
void MessengerChatPanel::updateFromState()
{
    const AppStrings texts = m_session.strings();
    const MessengerDialogPtr dialog = m_messenger ? m_messenger->activeDialog() : nullptr;
    m_windowButton->setToolTip(texts.openInSeparateWindow());
    m_windowButtonIdle->setToolTip(texts.openInSeparateWindow());
    if (!dialog) {
        showNoDialog(texts);
        return;
    }
    // Must run before updateMessages, which sets m_shownDialogId to the new dialog; after that the
    // old id needed to file the draft would be lost.
    switchDraft(m_shownDialogId, dialog->id());
    m_pages->setCurrentIndex(1);
    updateHeader(*dialog, texts);
    updateAboveList(*dialog, texts);
    updateMessages(dialog, texts);
    showLoadingWhileEmpty();
    // Last on purpose: putting the rows into the model can reset m_replyTo through
    // dropActionsOnDeletedIn, and the composer has to show the result.
    m_composer->setState(texts, m_messenger->sending(), m_session.canInviteCurrentGame(), m_replyTo, m_replyAuthor);
}

void MessengerChatPanel::showNoDialog(const AppStrings &texts)
{
    m_selectHint->setText(texts.selectDialog());
    m_windowButtonIdle->setVisible(bool(m_onWindowButton));
    m_pages->setCurrentIndex(0);
    m_model->setMessages({});
    // Switching to 0 stores the draft of the dialog being left and empties the composer, since
    // nothing is ever stored under 0.
    switchDraft(m_shownDialogId, 0);
    m_shownDialogId = 0;
}

void MessengerChatPanel::updateHeader(const MessengerDialog &dialog, const AppStrings &texts)
{
    m_back->setVisible(m_narrow);
    m_avatar->setPerson(dialog.title(), dialog.avatarUrl());
    messengerSetHeaderLine(m_title, dialog.title());
    m_verified->setVisible(dialog.verified() || dialog.official());
    const QString subtitle = messenger_view::chatHeaderSubtitle(dialog, texts);
    messengerSetHeaderLine(m_subtitle, subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    m_subtitle->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(QColor(dialog.official() ? theme::brandBlue : theme::messengerMutedText).name()));
    m_windowButton->setVisible(bool(m_onWindowButton));
    m_manage->setVisible(dialog.isGroup());
    m_manage->setToolTip(dialog.canManage() ? texts.manageConference() : texts.conferenceInfo());
}

void MessengerChatPanel::updateAboveList(const MessengerDialog &dialog, const AppStrings &texts)
{
    m_pinnedBar->setVisible(dialog.pinnedMessage().has_value());
    if (dialog.pinnedMessage())
        messengerSetElided(m_pinnedText, dialog.pinnedMessage()->text(), m_pinnedText->width());
    m_unpin->setToolTip(texts.unpin());
    m_loadOlder->setText(texts.loadOlder());
    // The controller is not checked here: this runs only from updateFromState with an open dialog,
    // which implies one.
    m_loadOlder->setVisible(m_messenger->hasMoreMessages());
}

void MessengerChatPanel::updateMessages(const MessengerDialogPtr &dialog, const AppStrings &texts)
{
    // The auto-scroll check: measured before the rows change.
    QScrollBar *bar = m_list->verticalScrollBar();
    // While the list is hidden or the empty page shows, the bar's numbers say nothing about the
    // reader, who then counts as being at the end.
    const bool laidOut = m_list->isVisible() && m_listOrEmpty->currentIndex() == 0;
    // A reader on the way to the newest message (rows came while it scrolled there) is at the end too.
    const bool following = m_followScheduled || m_scrollAnimation->state() == QAbstractAnimation::Running;
    // Another dialog starts at its newest message.
    if (dialog->id() != m_shownDialogId) {
        // A mark left from scrolling up in the previous chat must not hold the new one back. The
        // controller is told at once, before the rows are compared.
        m_readerLeftEnd = false;
        tellFollowing();
    }
    const bool atEnd =
        !laidOut
        || (!m_readerLeftEnd && (following || bar->value() >= bar->maximum() - messenger_view::kFollowLatestDistance));
    // Both are read before setMessages, because the correction for an older page needs the height
    // the list had without it.
    const int oldMaximum = bar->maximum();
    const int oldValue = bar->value();
    const QList<MessengerMessagePtr> &messages = m_messenger->messages();
    m_model->setContext(m_messenger->user().userId(), dialog);
    m_model->setAcceptingInvite(m_acceptingInviteId);
    const messenger_view::ListDiff diff = m_model->setMessages(messages);
    m_noMessages->setText(texts.noMessages());
    m_listOrEmpty->setCurrentIndex(messages.isEmpty() ? 1 : 0);
    m_shownDialogId = dialog->id();
    const int count = int(messages.size());
    if (count == m_lastMessageCount)
        return;
    m_lastMessageCount = count;
    if (atEnd) {
        followLatest(true);
    } else if (diff.dropped == 0 && diff.first == 0 && diff.removed == 0 && diff.inserted > 0 && laidOut) {
        // An older page above the reader: the rows they were reading stay where they were.
        m_list->doItemsLayout();
        // The maximum grows by the height of the added rows, so adding that growth keeps the same
        // rows in view. At value 40 of 1000, a page 600 high makes the maximum 1600 and the value
        // 40 + 600 = 640. The layout just above has to come first, or the maximum would still be
        // the old one.
        bar->setValue(oldValue + bar->maximum() - oldMaximum);
    }
}

void MessengerChatPanel::showLoadingWhileEmpty()
{
    // Loading older pages of a chat that already has rows does not count; the bar is for a chat
    // with nothing to show yet.
    const bool loading = m_messenger->loading() && m_messenger->messages().isEmpty();
    m_noMessages->setVisible(!loading);
    m_messagesLoading->setVisible(loading);
}

void MessengerChatPanel::followLatest(bool animated)
{
    // A resize (not animated) lays out every row for its new width; new rows
    // alone are laid out once, here or by the view's own pending layout.
    m_followLaysOutAll = m_followLaysOutAll || !animated;
    // Calls made before the timer fires share one run. An animated call followed by a resize gives
    // a single run that lays out all rows and still animates, as the first call decides that.
    if (m_followScheduled)
        return;
    m_followScheduled = true;
    // After the frame, when the new rows have their sizes.
    QTimer::singleShot(0, this, [this, animated] {
        // Cleared before the early returns below; if it stayed set, a list hidden at this moment
        // would never be followed again and maybeLoadOlder would stay blocked.
        m_followScheduled = false;
        const bool all = std::exchange(m_followLaysOutAll, false);
        if (!m_list->isVisible())
            return;
        if (all)
            m_list->doItemsLayout();
        else
            static_cast<MessengerMessageListView *>(m_list)->layOutIfPending();
        QScrollBar *bar = m_list->verticalScrollBar();
        // The player scrolled away meanwhile.
        if (m_readerLeftEnd)
            return;
        m_scrollAnimation->stop();
        if (!animated) {
            bar->setValue(bar->maximum());
            return;
        }
        // Starts from where the list stands now, after the layout, so an interrupted scroll
        // continues without a jump.
        m_scrollAnimation->setStartValue(bar->value());
        m_scrollAnimation->setEndValue(bar->maximum());
        m_scrollAnimation->start();
    });
}

void MessengerChatPanel::applyCorrectedHeights()
{
    m_delegate->correctionsApplied();
    // Rows measured on screen differ from their estimates: lay out again, keeping
    // the end in view for a reader there and the row at the top in place for others.
    QScrollBar *bar = m_list->verticalScrollBar();
    const bool atEnd = bar->value() >= bar->maximum() - 2;
    // The anchor is the row just below the viewport's top edge. Its top, taken before the layout,
    // is negative when the row is partly scrolled out.
    const QModelIndex anchor = m_list->indexAt(QPoint(m_list->viewport()->width() / 2, 1));
    const int anchorTop = anchor.isValid() ? m_list->visualRect(anchor).top() : 0;
    m_list->doItemsLayout();
    // A running follow only gets a new end, so it lands on the corrected maximum and does not stop
    // at the old one. Otherwise the anchor's shift is added to the value: a top that moved from
    // -12 to 30 scrolls the list 42 further and puts the row back.
    if (m_scrollAnimation->state() == QAbstractAnimation::Running)
        m_scrollAnimation->setEndValue(bar->maximum());
    else if (atEnd)
        bar->setValue(bar->maximum());
    else if (anchor.isValid())
        bar->setValue(bar->value() + m_list->visualRect(anchor).top() - anchorTop);
}

// Handles the list's focus and menu keys for eventFilter. True means the event is used up and the
// view must not see it; false lets the view go on with it.
bool MessengerChatPanel::listKeyEvent(QEvent *event)
{
    if (event->type() == QEvent::FocusIn && !m_list->currentIndex().isValid() && m_model->rowCount() > 0) {
        // The keyboard starts on the newest message.
        m_list->setCurrentIndex(m_model->index(m_model->rowCount() - 1));
        // Only the mark was set; the view still has to process the focus event itself.
        return false;
    }
    bool opens = false;
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is dropped, so a menu key or F10 reported with it still matches. Other
        // modifiers must match exactly.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        opens = (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier)
                || (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    } else if (event->type() == QEvent::ContextMenu) {
        // The platform's own menu key event; a mouse's goes to the viewport.
        opens = static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard;
    }
    if (!opens)
        return false;
    const QModelIndex current = m_list->currentIndex();
    const MessengerMessagePtr message = m_model->messageAt(current.row());
    // An invite card has no action sheet.
    if (message && !current.data(MessengerMessageListModel::IsInviteRole).toBool() && !m_actionSheet)
        startGuarded(runActionSheet(QPointer<MessengerChatPanel>(this), *message), QStringLiteral("message actions"));
    // Used up even when no sheet opens, as on an invite card or while one is already open, so the
    // key does not fall through to another menu.
    return true;
}

bool MessengerChatPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && listKeyEvent(event))
        return true;
    if (watched == m_list && event->type() == QEvent::KeyPress
        && messengerMovesTheList(*static_cast<QKeyEvent *>(event))) {
        // The player's keys take over from the follow; they move the list once this event is handled.
        m_scrollAnimation->stop();
        // The view moves only after this filter returns, so the old value is kept and compared
        // from the event loop. A key that left the list in place, such as Down on the last row,
        // does not count as scrolling.
        const int from = m_list->verticalScrollBar()->value();
        QTimer::singleShot(0, this, [this, from] {
            const int to = m_list->verticalScrollBar()->value();
            if (to != from)
                playerScrolled(from, to);
        });
    }
    // A resized list keeps a reader at the end there.
    if (watched == m_list->viewport() && event->type() == QEvent::Resize && m_stickToBottom
        && m_scrollAnimation->state() != QAbstractAnimation::Running)
        followLatest(false);
    return QWidget::eventFilter(watched, event);
}

// Loads another page when the reader reaches the top. It holds back while a page is loading, which
// prevents a second request, and while the panel scrolls by itself, as the top is then passed
// without the reader asking for it.
void MessengerChatPanel::maybeLoadOlder()
{
    if (!m_messenger || !m_messenger->hasMoreMessages() || m_messenger->loading() || m_followScheduled
        || m_scrollAnimation->state() == QAbstractAnimation::Running)
        return;
    startGuarded(m_messenger->loadOlderMessages(), QStringLiteral("load older messages"));
}

void MessengerChatPanel::send()
{
    // The input and the reply target are the shown dialog's: never sent into another one.
    if (m_messenger && m_messenger->activeDialogId() != m_shownDialogId) {
        // The controller has already moved to another dialog. The refresh files the text as the
        // old dialog's draft, and nothing is sent.
        updateFromState();
        return;
    }
    // Composed before the input and the reply target are cleared, since it reads both.
    const QString text = messenger_reply::composeReplyText(m_composer->text(), m_replyAuthor, m_replyTo);
    m_composer->clearText();
    m_replyTo.reset();
    // A text the controller will send takes the reader to the newest messages,
    // the sent one after them; an empty or blank one leaves the rows being read.
    const qsizetype length = text.trimmed().size();
    if (m_messenger && m_messenger->activeDialogId() > 0 && length > 0
        && length <= MessengerController::kMaxMessageLength) {
        // The order counts: the scheduled scroll gives up if the reader is still marked as away,
        // and tellFollowing reports following because followLatest has just scheduled one.
        m_readerLeftEnd = false;
        followLatest(true);
        tellFollowing();
    }
    m_replyAuthor.reset();
    // Refreshes before sending, so the composer drops its reply line without waiting for the
    // controller.
    updateFromState();
    // The controller refuses an empty or too long text; the input is cleared either way.
    if (m_messenger)
        startGuarded(m_messenger->sendMessage(text), QStringLiteral("send a message"));
}

// Accepts another person's invite that has not expired; one's own, an expired one or a message
// without an invite is ignored. The check is repeated here because an invite can expire after its
// card was drawn.
void MessengerChatPanel::acceptInvite(const MessengerMessage &message)
{
    if (!message.gameInvite() || m_model->isMine(message) || message.gameInvite()->isExpired())
        return;
    // The refresh passes this id to the model, which marks the invite as being accepted before the
    // launch starts.
    m_acceptingInviteId = message.gameInvite()->inviteId();
    updateFromState();
    startGuarded(
        runAccept(QPointer<MessengerChatPanel>(this), m_session.gameLaunch().acceptGameInvite(*message.gameInvite())),
        QStringLiteral("accept a game invite"));
}

// Waits for the accept task, which it owns through its parameter, then clears the mark and
// refreshes. The panel is held by a guarded pointer, as it can be closed while the launch is under
// way; there is then nothing left to update.
QCoro::Task<> MessengerChatPanel::runAccept(QPointer<MessengerChatPanel> panel, QCoro::Task<> accepting)
{
    co_await accepting;
    if (!panel)
        co_return;
    panel->m_acceptingInviteId.reset();
    panel->updateFromState();
}

} // namespace velmoro

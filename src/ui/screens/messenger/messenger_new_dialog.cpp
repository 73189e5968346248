/*
 * Lets the user start a conversation from a list of friends: a click on a friend opens a direct
 * dialog, or, in conference mode, picks people for a group that the create button then makes. The
 * rows and chips are built once in the constructor and afterwards only shown, hidden or marked.
 * The mode, the picked ids and the search text are the whole state, and a change to one of them
 * ends in refreshView, which works out the look of the widgets from them. The picked ids survive a
 * change of mode or search, so they may include friends whose rows are hidden.
 */
#include "ui/screens/messenger/messenger_new_dialog.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/state/session_controller.h"
#include "ui/screens/messenger/messenger_avatar.h"
#include "ui/screens/messenger/messenger_friend_tile.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/theme/messenger_icons.h"
#include "ui/widgets/network_image_cache.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// Logins holding the trimmed, lower-cased query (names do not count); everyone for a blank one.
QList<LauncherFriend> messengerPickerFilter(const QList<LauncherFriend> &friends, const QString &query)
{
    // Both sides are lower-cased, so the match ignores case and may fall anywhere in the login: "
    // AN " finds both "Anna" and "ivan". The order of the friends is kept.
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return friends;
    QList<LauncherFriend> kept;
    for (const LauncherFriend &person : friends) {
        if (person.login().toLower().contains(q))
            kept.append(person);
    }
    return kept;
}

QFrame *messengerPickerDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(layer::css(theme::layerDivider)));
    return line;
}

// The picked row is pale yellow; the tile takes its look from its style sheet.
void messengerPickerMark(QWidget *tile, bool picked)
{
    // The selector names the tile by its object name, so the colour does not spread to the widgets
    // inside it. An empty style sheet takes the mark away again.
    tile->setProperty("picked", picked);
    tile->setStyleSheet(picked ? QStringLiteral("QWidget#%1 { background: %2; }")
                                     .arg(tile->objectName(), layer::css(theme::layerRowSelected))
                               : QString());
}

} // namespace

MessengerNewDialog::MessengerNewDialog(SessionController &session, MessengerController &messenger,
                                       QList<LauncherFriend> friends, NetworkImageCache *images, QWidget *context)
    : LauncherLayer(context)
    , m_session(session)
    , m_messenger(&messenger)
    , m_friends(std::move(friends))
    , m_images(images)
{
    const AppStrings texts = session.strings();
    setObjectName(QStringLiteral("messenger_new_dialog"));
    setWindowTitle(texts.newDialog());
    setCardSize(QSize(560, 520));
    QWidget *panel = card();

    // The build steps create the widgets and store them in members; what they return is what the
    // column and the friend loop below need. The column's order on screen is fixed further down,
    // not by these calls.
    QHBoxLayout *segments = buildModeSegments(texts);
    auto *hint = layer::mutedText(texts.friendsOnlyHint(), panel);
    const QString fieldStyle = layer::fieldStyle(theme::brandBlue);
    buildConferenceBox(texts, fieldStyle);
    buildSearch(texts, fieldStyle);
    QVBoxLayout *rowsLayout = buildFriendList();
    QHBoxLayout *chipsLayout = buildChipStrip();
    // One row and one chip per friend, made once: the list given at opening does not change.
    for (const LauncherFriend &person : m_friends)
        addFriend(texts, person, rowsLayout, chipsLayout);
    // The stretches have to come after the friends: layouts append, so the free space gathers at
    // the end and keeps rows at the top and chips at the left.
    rowsLayout->addStretch(1);
    chipsLayout->addStretch(1);
    QHBoxLayout *buttons = buildButtons(texts);

    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(10);
    column->addWidget(layer::title(texts.newDialog(), panel));
    column->addLayout(segments);
    column->addWidget(hint);
    column->addWidget(m_conferenceBox);
    column->addWidget(m_search);
    // The list is the one item with a stretch factor, so it takes the height left over when the
    // conference box or the chips are hidden.
    column->addWidget(m_listOrEmpty, 1);
    column->addWidget(m_chipsArea);
    column->addLayout(buttons);
    // The first refresh has to wait until here, because it touches widgets from all the build
    // steps and loops over the finished rows.
    refreshView();
}

// The two buttons look like one switch but are not an exclusive group. A click flips the checked
// state of the pressed button by itself, even when it was already chosen; setMode then calls
// refreshView, which sets both from m_mode. The object names are also used as selectors in the
// style sheet, where they decide which outer corners are rounded, so the two must change together.
QHBoxLayout *MessengerNewDialog::buildModeSegments(const AppStrings &texts)
{
    QWidget *panel = card();
    const QString segmentStyle =
        QStringLiteral("QPushButton { border: 1px solid %1; padding: 8px 14px; background: %2; color: %3; }"
                       "QPushButton:checked { background: %4; color: %5; border-color: %4; }"
                       "QPushButton:focus { border: 2px solid %4; }"
                       "QPushButton#messenger_new_dialog_direct { border-top-left-radius: 8px;"
                       " border-bottom-left-radius: 8px; }"
                       "QPushButton#messenger_new_dialog_conference { border-top-right-radius: 8px;"
                       " border-bottom-right-radius: 8px; }")
            .arg(layer::css(theme::layerBorder), layer::css(theme::messengerSegment), layer::css(theme::layerText),
                 layer::css(theme::brandBlue), layer::css(theme::messengerOnAccent));
    m_directButton = new QPushButton(texts.directDialog(), panel);
    m_directButton->setObjectName(QStringLiteral("messenger_new_dialog_direct"));
    m_conferenceButton = new QPushButton(texts.conference(), panel);
    m_conferenceButton->setObjectName(QStringLiteral("messenger_new_dialog_conference"));
    for (QPushButton *segment : {m_directButton, m_conferenceButton}) {
        segment->setCheckable(true);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text
        // field could then press a segment and switch the mode.
        segment->setAutoDefault(false);
        segment->setCursor(Qt::PointingHandCursor);
        segment->setFont(theme::launcherFont(14, QFont::DemiBold));
        segment->setStyleSheet(segmentStyle);
    }
    // `clicked` comes from user action and not from setChecked, so the refresh can set the buttons
    // without ending up in setMode again.
    connect(m_directButton, &QPushButton::clicked, this, [this] { setMode(DirectMode); });
    connect(m_conferenceButton, &QPushButton::clicked, this, [this] { setMode(ConferenceMode); });
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addWidget(m_directButton, 1);
    segments->addWidget(m_conferenceButton, 1);
    return segments;
}

// Name field and counter share one parent widget, so refreshView shows or hides both with a single
// call. The counter starts empty and gets its text there too.
void MessengerNewDialog::buildConferenceBox(const AppStrings &texts, const QString &fieldStyle)
{
    m_conferenceBox = new QWidget(card());
    auto *conferenceColumn = new QVBoxLayout(m_conferenceBox);
    conferenceColumn->setContentsMargins(0, 0, 0, 0);
    m_name = new QLineEdit(m_conferenceBox);
    m_name->setObjectName(QStringLiteral("messenger_new_dialog_name"));
    m_name->setPlaceholderText(texts.conferenceName());
    // The field itself stops at the controller's limit, so a longer title can be neither typed nor
    // pasted.
    m_name->setMaxLength(MessengerController::kMaxGroupTitleLength);
    m_name->setStyleSheet(fieldStyle);
    theme::setFocusRingOutside(m_name);
    m_selectedCount = layer::mutedText(QString(), m_conferenceBox);
    m_selectedCount->setObjectName(QStringLiteral("messenger_new_dialog_selected_count"));
    conferenceColumn->addWidget(m_name);
    conferenceColumn->addWidget(m_selectedCount);
}

void MessengerNewDialog::buildSearch(const AppStrings &texts, const QString &fieldStyle)
{
    m_search = new QLineEdit(card());
    m_search->setObjectName(QStringLiteral("messenger_new_dialog_search"));
    m_search->setPlaceholderText(texts.findFriend());
    m_search->setStyleSheet(fieldStyle);
    theme::setFocusRingOutside(m_search);
    m_search->addAction(
        messenger_view::glyphIcon(messenger_view::Glyph::search, QColor::fromRgba(theme::layerMutedText), 16),
        QLineEdit::LeadingPosition);
    // The list is filtered again on each change of the text. setMode blocks this signal while it
    // clears the field.
    connect(m_search, &QLineEdit::textChanged, this, &MessengerNewDialog::refreshView);
}

// Creates the scrolling list and the note shown in its place, and returns the layout that
// addFriend fills. `rows` has no parent at first; the scroll area takes ownership in setWidget.
QVBoxLayout *MessengerNewDialog::buildFriendList()
{
    QWidget *panel = card();
    auto *rows = new QWidget;
    auto *rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    rowsLayout->setSpacing(0);
    auto *rowsArea = new QScrollArea(panel);
    rowsArea->setObjectName(QStringLiteral("messenger_new_dialog_friends"));
    rowsArea->setWidgetResizable(true);
    rowsArea->setWidget(rows);
    layer::styleList(rowsArea);
    m_empty = layer::mutedText(QString(), panel);
    m_empty->setObjectName(QStringLiteral("messenger_new_dialog_empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_listOrEmpty = new QStackedWidget(panel);
    // The order sets the page numbers: the list is 0 and the note is 1. refreshView switches by
    // these numbers.
    m_listOrEmpty->addWidget(rowsArea);
    m_listOrEmpty->addWidget(m_empty);
    return rowsLayout;
}

// A single line of chips that scrolls sideways when they do not fit. The height is fixed and the
// vertical bar is off, so a long selection does not push the rest of the dialog around. The
// returned layout receives one chip per friend from makeChip.
QHBoxLayout *MessengerNewDialog::buildChipStrip()
{
    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("messenger_new_dialog_chip_strip"));
    chips->setStyleSheet(QStringLiteral("#messenger_new_dialog_chip_strip { background: transparent; }"));
    auto *chipsLayout = new QHBoxLayout(chips);
    chipsLayout->setContentsMargins(0, 0, 0, 0);
    chipsLayout->setSpacing(8);
    m_chipsArea = new QScrollArea(card());
    m_chipsArea->setObjectName(QStringLiteral("messenger_new_dialog_chips"));
    m_chipsArea->setFixedHeight(40);
    m_chipsArea->setFrameShape(QFrame::NoFrame);
    m_chipsArea->setWidgetResizable(true);
    m_chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_chipsArea->setWidget(chips);
    return chipsLayout;
}

// Builds the row and the chip of one friend and records them under the user id, which is the key
// for filtering and picking. The row holds both a check box and an "open" label at its end;
// refreshView shows the one that fits the mode.
void MessengerNewDialog::addFriend(const AppStrings &texts, const LauncherFriend &person, QVBoxLayout *rowsLayout,
                                   QHBoxLayout *chipsLayout)
{
    QWidget *rows = rowsLayout->parentWidget();
    const QString id = person.userId();
    Row row{id, nullptr, nullptr, nullptr, nullptr, nullptr};
    auto *trailing = new QWidget;
    auto *trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    row.check = new QCheckBox(trailing);
    row.check->setObjectName(QStringLiteral("messenger_new_dialog_check_") + id);
    // The handler holds its own copy of the id, so it does not depend on `person` after this call.
    // `clicked` is used rather than `toggled`, so that setting the box from code does not count as
    // a pick.
    connect(row.check, &QCheckBox::clicked, this, [this, id] { toggleSelected(id); });
    row.open = new QLabel(texts.openDialog(), trailing);
    row.open->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(layer::css(theme::brandBlue)));
    trailingRow->addWidget(row.check);
    trailingRow->addWidget(row.open);
    row.divider = messengerPickerDivider(rows);
    row.tile = new MessengerFriendTile(
        texts, person, m_images.data(), false, trailing, [this, id] { activateFriend(id); }, rows);
    // The divider goes above its tile. Which one is left out depends on the first row in view, so
    // that is decided at each refresh and not here.
    rowsLayout->addWidget(row.divider);
    rowsLayout->addWidget(row.tile);
    row.chip = makeChip(person, chipsLayout);
    m_rowList.append(row);
}

// Makes the chip that stands for a picked friend. It exists from the start for everyone and is
// merely hidden while the friend is not picked; its close button goes through the same toggle as
// the row.
QWidget *MessengerNewDialog::makeChip(const LauncherFriend &person, QHBoxLayout *chipsLayout)
{
    const QString id = person.userId();
    auto *chip = new QFrame(chipsLayout->parentWidget());
    chip->setObjectName(QStringLiteral("messenger_new_dialog_chip_") + id);
    chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 18px; }")
                            .arg(chip->objectName(), layer::css(theme::messengerPickedChip)));
    auto *chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(2, 0, 4, 0);
    chipRow->setSpacing(6);
    chipRow->addWidget(messengerSmallAvatar(person, m_images.data()));
    auto *login = new QLabel(person.login(), chip);
    // Plain text keeps QLabel from reading a login that contains markup as rich text.
    login->setTextFormat(Qt::PlainText);
    chipRow->addWidget(login);
    auto *remove = new QToolButton(chip);
    remove->setObjectName(QStringLiteral("messenger_new_dialog_unpick_") + id);
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::close, QColor::fromRgba(theme::layerText), 14));
    connect(remove, &QToolButton::clicked, this, [this, id] { toggleSelected(id); });
    chipRow->addWidget(remove);
    chipsLayout->addWidget(chip);
    return chip;
}

QHBoxLayout *MessengerNewDialog::buildButtons(const AppStrings &texts)
{
    QWidget *panel = card();
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // The leading stretch pushes both buttons to the right edge.
    buttons->addStretch(1);
    auto *cancel = layer::textButton(texts.cancel(), panel);
    cancel->setObjectName(QStringLiteral("messenger_new_dialog_cancel"));
    m_create = layer::filledButton(texts.create(), panel);
    m_create->setObjectName(QStringLiteral("messenger_new_dialog_create"));
    m_create->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::group, QColor(theme::messengerOnAccent), 16));
    m_create->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                           " border-radius: 8px; padding: 0 18px; }"
                                           "QPushButton:disabled { background: %3; }")
                                .arg(layer::css(theme::brandBlue), layer::css(theme::messengerOnAccent),
                                     layer::css(theme::messengerCreateDisabled)));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &MessengerNewDialog::create);
    buttons->addWidget(cancel);
    buttons->addWidget(m_create);
    return buttons;
}

void MessengerNewDialog::setMode(int mode)
{
    // Values other than ConferenceMode fall back to direct mode, so m_mode holds one of the two.
    m_mode = mode == ConferenceMode ? ConferenceMode : DirectMode;
    // A new mode starts with an empty search; the pick stays for a return to conference mode.
    const QSignalBlocker quiet(m_search);
    // The blocker keeps clear() from triggering a refresh through textChanged, so the explicit
    // call below does the work once.
    m_search->clear();
    refreshView();
}

void MessengerNewDialog::toggleSelected(const QString &userId)
{
    // removeOne returns false when the id was not there, and then it is added, so an id is in the
    // list at most once. Starting from a, b, toggling a gives b, and toggling it again gives b, a.
    if (!m_selectedIds.removeOne(userId))
        m_selectedIds.append(userId);
    refreshView();
}

// Answers a click on a friend's tile. In conference mode it changes the pick and the dialog stays
// open; in direct mode it starts the conversation and closes.
void MessengerNewDialog::activateFriend(const QString &userId)
{
    if (m_mode == ConferenceMode) {
        toggleSelected(userId);
        return;
    }
    // The pointer is checked because the dialog does not own the controller. accept() closes the
    // dialog in either case, and the outcome of the request is not looked at here.
    if (m_messenger)
        startGuarded(m_messenger->openDirectDialog(userId), QStringLiteral("open a direct dialog"));
    accept();
}

// Goes through the friends and not through the ids, so the result follows the order of the list
// rather than the order of picking.
QList<LauncherFriend> MessengerNewDialog::selectedFriends() const
{
    QList<LauncherFriend> picked;
    for (const LauncherFriend &person : m_friends) {
        if (m_selectedIds.contains(person.userId()))
            picked.append(person);
    }
    return picked;
}

QString MessengerNewDialog::conferenceTitle() const
{
    const QString typed = m_name->text().trimmed();
    // A name made of spaces alone counts as empty and gets the default title, in the session's
    // language strings at that moment.
    return typed.isEmpty() ? m_session.strings().defaultConferenceTitle() : typed;
}

void MessengerNewDialog::create()
{
    const QList<LauncherFriend> picked = selectedFriends();
    // The pick is kept when the user goes back to direct mode, so having picked friends is not
    // enough and the mode is checked as well.
    if (m_mode != ConferenceMode || picked.isEmpty())
        return;
    if (m_messenger)
        startGuarded(m_messenger->createGroupDialog(picked, conferenceTitle()), QStringLiteral("create a group"));
    accept();
}

// Brings the widgets in line with the mode, the pick and the search text. It reads that state
// without changing it, so it can run again after any change, and new state that affects the look
// belongs here rather than in the handlers.
void MessengerNewDialog::refreshView()
{
    const AppStrings texts = m_session.strings();
    const bool conference = m_mode == ConferenceMode;
    m_directButton->setChecked(!conference);
    m_conferenceButton->setChecked(conference);
    // The chosen segment is filled: its icon turns white with its text.
    const QColor accent = QColor::fromRgba(theme::brandBlue);
    const QColor onAccent(theme::messengerOnAccent);
    m_directButton->setIcon(
        messenger_view::glyphIcon(messenger_view::Glyph::person, conference ? accent : onAccent, 16));
    m_conferenceButton->setIcon(
        messenger_view::glyphIcon(messenger_view::Glyph::group, conference ? onAccent : accent, 16));
    m_conferenceBox->setVisible(conference);
    m_selectedCount->setText(texts.selectedFriends(int(m_selectedIds.size())));
    m_create->setVisible(conference);
    // A conference needs at least one picked friend; with none the button stays visible but
    // disabled.
    m_create->setEnabled(!m_selectedIds.isEmpty());

    QStringList shown;
    for (const LauncherFriend &person : messengerPickerFilter(m_friends, m_search->text()))
        shown.append(person.userId());
    bool first = true;
    bool anyPicked = false;
    // as_const keeps the loop from detaching the shared Qt list, which would copy it.
    for (const Row &row : std::as_const(m_rowList)) {
        const bool visible = shown.contains(row.id);
        const bool picked = m_selectedIds.contains(row.id);
        anyPicked = anyPicked || picked;
        row.tile->setVisible(visible);
        // `first` stays true until a visible row has been passed, so the topmost visible row has
        // no divider. With A hidden and B and C visible, B's divider is hidden, `first` turns
        // false, and C's divider is shown.
        row.divider->setVisible(visible && !first);
        first = first && !visible;
        // In direct mode the pick is kept but not marked, so the yellow returns on going back to
        // conference mode.
        messengerPickerMark(row.tile, conference && picked);
        row.check->setVisible(conference);
        {
            // The box follows the list of picked ids, and the blocker keeps this update from
            // sending signals as if the user had changed it.
            const QSignalBlocker quiet(row.check);
            row.check->setChecked(picked);
        }
        row.open->setVisible(!conference);
        row.chip->setVisible(picked);
    }
    // Tells a user without friends apart from a search without matches. The text is set even while
    // the list is showing, when it cannot be seen.
    m_empty->setText(m_friends.isEmpty() ? texts.noFriends() : texts.noFriendsFound());
    m_listOrEmpty->setCurrentIndex(shown.isEmpty() ? 1 : 0);
    // anyPicked counts picked friends whose rows the search hides too, so their chips stay in
    // reach while searching.
    m_chipsArea->setVisible(conference && anyPicked);
    // The constructor's call comes before the dialog is shown, so placement is skipped then. Later
    // calls place the content again, since the parts shown may have changed.
    if (isVisible())
        placeContent();
}

void showNewMessengerDialog(QWidget *context, SessionController &session, MessengerController &messenger,
                            NetworkImageCache *images)
{
    // The profile can be null; the dialog then opens with an empty list and the note for having no
    // friends. The dialog works on the list taken here, so friends added later appear the next
    // time it is opened.
    const QList<LauncherFriend> friends =
        session.friendsProfile().profile() ? session.friendsProfile().profile()->friends() : QList<LauncherFriend>();
    (new MessengerNewDialog(session, messenger, friends, images, context))->present();
}

} // namespace velmoro

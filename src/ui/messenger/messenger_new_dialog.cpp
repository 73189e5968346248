/*
 * Lets the user pick friends to talk to, in one of two modes: a tap opens a direct dialog at once,
 * or it adds to a pick from which a conference is created. The mode, the picked ids and the search
 * text are the whole state; setMode(), toggleSelected() and typing change it, and rebuild() then
 * redraws rows, chips and buttons from it. activateFriend() and create() hand the resulting
 * controller task to startGuarded() and close the window.
 */
#include "ui/messenger/messenger_new_dialog.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger_controller.h"
#include "core/state/session_controller.h"
#include "ui/messenger/messenger_avatar.h"
#include "ui/messenger/messenger_friend_tile.h"
#include "ui/messenger/messenger_icons.h"

#include <QCheckBox>
#include <QDialogButtonBox>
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
    // Trimming and lower-casing make " IV " match both "Ivan" and "olivia", as the text may stand
    // anywhere in the login.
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

// Created without a parent; the rows' layout hands it to the list widget, and rebuild() deletes it
// with the rows.
QFrame *messengerPickerDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E6E8EB;"));
    return line;
}

} // namespace

// Creates the widgets that stay for the dialog's lifetime and leaves their state to rebuild(),
// which therefore has to run last. The friends are the dialog's own list and are not refreshed
// while it is open.
MessengerNewDialog::MessengerNewDialog(SessionController &session, MessengerController &messenger,
                                       QList<LauncherFriend> friends, NetworkImageCache *images, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_messenger(&messenger)
    , m_friends(std::move(friends))
    , m_images(images)
{
    const AppStrings texts = session.strings();
    setObjectName(QStringLiteral("messenger_new_dialog"));
    setWindowTitle(texts.newDialog());
    resize(560, 520);

    const QString segmentStyle =
        QStringLiteral("QPushButton { border: 1px solid #C9CDD3; padding: 6px 14px; background: white; }"
                       "QPushButton:checked { background: #374BFF; color: white; border-color: #374BFF; }");
    m_directButton = new QPushButton(texts.directDialog());
    m_directButton->setObjectName(QStringLiteral("messenger_new_dialog_direct"));
    m_directButton->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::person, QColor(0x37, 0x4B, 0xFF), 16));
    m_conferenceButton = new QPushButton(texts.conference());
    m_conferenceButton->setObjectName(QStringLiteral("messenger_new_dialog_conference"));
    m_conferenceButton->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::group, QColor(0x37, 0x4B, 0xFF), 16));
    // The two buttons are checkable but not in an exclusive group, so clicking the chosen one
    // unchecks it. Both clicks lead through setMode() to rebuild(), which sets the two checks
    // again from the mode.
    for (QPushButton *segment : {m_directButton, m_conferenceButton}) {
        segment->setCheckable(true);
        segment->setStyleSheet(segmentStyle);
    }
    connect(m_directButton, &QPushButton::clicked, this, [this] { setMode(DirectMode); });
    connect(m_conferenceButton, &QPushButton::clicked, this, [this] { setMode(ConferenceMode); });
    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    segments->addWidget(m_directButton, 1);
    segments->addWidget(m_conferenceButton, 1);

    auto *hint = new QLabel(texts.friendsOnlyHint());
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #6B717A;"));

    m_conferenceBox = new QWidget;
    auto *conferenceColumn = new QVBoxLayout(m_conferenceBox);
    conferenceColumn->setContentsMargins(0, 0, 0, 0);
    m_name = new QLineEdit;
    m_name->setObjectName(QStringLiteral("messenger_new_dialog_name"));
    m_name->setPlaceholderText(texts.conferenceName());
    m_name->setMaxLength(MessengerController::kMaxGroupTitleLength);
    m_selectedCount = new QLabel;
    m_selectedCount->setObjectName(QStringLiteral("messenger_new_dialog_selected_count"));
    conferenceColumn->addWidget(m_name);
    conferenceColumn->addWidget(m_selectedCount);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("messenger_new_dialog_search"));
    m_search->setPlaceholderText(texts.findFriend());
    m_search->addAction(messenger_view::glyphIcon(messenger_view::Glyph::search, QColor(0x6B, 0x71, 0x7A), 16),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &MessengerNewDialog::rebuild);

    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    auto *rowsArea = new QScrollArea;
    rowsArea->setObjectName(QStringLiteral("messenger_new_dialog_friends"));
    rowsArea->setWidgetResizable(true);
    rowsArea->setWidget(m_rows);
    m_empty = new QLabel;
    m_empty->setObjectName(QStringLiteral("messenger_new_dialog_empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    // Page 0 is the list and page 1 the note; rebuild() selects them by these numbers.
    m_listOrEmpty = new QStackedWidget;
    m_listOrEmpty->addWidget(rowsArea);
    m_listOrEmpty->addWidget(m_empty);

    m_chips = new QWidget;
    m_chipsLayout = new QHBoxLayout(m_chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    m_chipsLayout->setSpacing(8);
    // One strip of fixed height: picks that do not fit the width scroll sideways, and the vertical
    // bar is switched off so that it takes no room.
    m_chipsArea = new QScrollArea;
    m_chipsArea->setObjectName(QStringLiteral("messenger_new_dialog_chips"));
    m_chipsArea->setFixedHeight(40);
    m_chipsArea->setFrameShape(QFrame::NoFrame);
    m_chipsArea->setWidgetResizable(true);
    m_chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipsArea->setWidget(m_chips);

    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel = buttons->addButton(texts.cancel(), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("messenger_new_dialog_cancel"));
    // The role does not close the dialog by itself, because the box's accepted signal is not
    // connected. create() calls accept() once there is a pick.
    m_create = buttons->addButton(texts.create(), QDialogButtonBox::AcceptRole);
    m_create->setObjectName(QStringLiteral("messenger_new_dialog_create"));
    m_create->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::group, Qt::white, 16));
    m_create->setStyleSheet(QStringLiteral("QPushButton { background: #374BFF; color: white; border-radius: 6px;"
                                           " padding: 6px 14px; } QPushButton:disabled { background: #B8BEF5; }"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &MessengerNewDialog::create);

    auto *column = new QVBoxLayout(this);
    column->addLayout(segments);
    column->addWidget(hint);
    column->addWidget(m_conferenceBox);
    column->addWidget(m_search);
    column->addWidget(m_listOrEmpty, 1);
    column->addSpacing(10);
    column->addWidget(m_chipsArea);
    column->addWidget(buttons);
    rebuild();
}

// A value other than ConferenceMode falls back to DirectMode, so m_mode holds one of the two after
// this call.
void MessengerNewDialog::setMode(int mode)
{
    m_mode = mode == ConferenceMode ? ConferenceMode : DirectMode;
    // A new mode starts with an empty search; the pick stays for a return to conference mode.
    const QSignalBlocker quiet(m_search);
    // With signals on, clearing a typed search would run rebuild() through textChanged and the
    // call below would run it a second time.
    m_search->clear();
    rebuild();
}

// removeOne() reports whether the id was there, so one call both tests and removes. From [a, b],
// toggling a gives [b] and toggling it again gives [b, a]; an id is never held twice.
void MessengerNewDialog::toggleSelected(const QString &userId)
{
    if (!m_selectedIds.removeOne(userId))
        m_selectedIds.append(userId);
    rebuild();
}

// The meaning of a tap depends on the mode at the time the queued call runs. In conference mode it
// changes the pick and the window stays; in direct mode the window closes without waiting for the
// dialog to open.
void MessengerNewDialog::activateFriend(const QString &userId)
{
    if (m_mode == ConferenceMode) {
        toggleSelected(userId);
        return;
    }
    if (m_messenger)
        startGuarded(m_messenger->openDirectDialog(userId), QStringLiteral("open a direct dialog"));
    accept();
}

// Walks the friends rather than the ids, so the result has the order of the friend list, not the
// order of picking. The search is ignored: a picked friend hidden by it still counts and still
// goes into the conference.
QList<LauncherFriend> MessengerNewDialog::selectedFriends() const
{
    QList<LauncherFriend> picked;
    for (const LauncherFriend &person : m_friends) {
        if (m_selectedIds.contains(person.userId()))
            picked.append(person);
    }
    return picked;
}

// A name of blanks alone counts as no name and gets the localized default.
QString MessengerNewDialog::conferenceTitle() const
{
    const QString typed = m_name->text().trimmed();
    return typed.isEmpty() ? m_session.strings().defaultConferenceTitle() : typed;
}

// Repeats the conditions under which rebuild() shows and enables the button, so a call in direct
// mode or without a pick neither starts a task nor closes the window.
void MessengerNewDialog::create()
{
    const QList<LauncherFriend> picked = selectedFriends();
    if (m_mode != ConferenceMode || picked.isEmpty())
        return;
    if (m_messenger)
        startGuarded(m_messenger->createGroupDialog(picked, conferenceTitle()), QStringLiteral("create a group"));
    accept();
}

// Redraws everything that depends on the mode, the pick or the search. Rows and chips are deleted
// and created anew, so no pointer to one of them may be kept from one call to the next.
void MessengerNewDialog::rebuild()
{
    const AppStrings texts = m_session.strings();
    const bool conference = m_mode == ConferenceMode;
    // setChecked() does not emit clicked, the signal that the segments are connected to, so this
    // does not lead back into setMode().
    m_directButton->setChecked(!conference);
    m_conferenceButton->setChecked(conference);
    // The chosen segment is filled: its icon turns white with its text.
    const QColor accent(0x37, 0x4B, 0xFF);
    m_directButton->setIcon(
        messenger_view::glyphIcon(messenger_view::Glyph::person, conference ? accent : Qt::white, 16));
    m_conferenceButton->setIcon(
        messenger_view::glyphIcon(messenger_view::Glyph::group, conference ? QColor(Qt::white) : accent, 16));
    m_conferenceBox->setVisible(conference);
    // Counts the whole pick, including friends that the current search hides.
    m_selectedCount->setText(texts.selectedFriends(int(m_selectedIds.size())));
    m_create->setVisible(conference);
    m_create->setEnabled(!m_selectedIds.isEmpty());

    // The loop ends when takeAt() returns null. The stretch at the end has no widget, and deleting
    // null does nothing.
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<LauncherFriend> shown = messengerPickerFilter(m_friends, m_search->text());
    for (const LauncherFriend &person : shown) {
        const QString id = person.userId();
        // The pick survives a switch to direct mode, so the mode is tested as well; otherwise rows
        // there would appear as selected.
        const bool selected = conference && m_selectedIds.contains(id);
        QWidget *trailing = nullptr;
        if (conference) {
            auto *box = new QCheckBox;
            box->setObjectName(QStringLiteral("messenger_new_dialog_check_") + id);
            box->setChecked(selected);
            // The click would otherwise delete the box in the middle of its own signal, as
            // toggleSelected() rebuilds the rows. Listening to clicked rather than toggled keeps
            // the setChecked() above from counting as a user's choice.
            connect(
                box, &QCheckBox::clicked, this, [this, id] { toggleSelected(id); }, Qt::QueuedConnection);
            trailing = box;
        } else {
            auto *open = new QLabel(texts.openDialog());
            open->setStyleSheet(QStringLiteral("color: #374BFF; font-weight: bold;"));
            trailing = open;
        }
        if (m_rowsLayout->count() > 0)
            m_rowsLayout->addWidget(messengerPickerDivider());
        // Rows are rebuilt by their own tap: the work runs after the click has returned.
        m_rowsLayout->addWidget(new MessengerFriendTile(texts, person, m_images.data(), selected, trailing, [this, id] {
            // The id is captured by value and the dialog is the context, so the call needs nothing
            // from the tile and is dropped if the dialog is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, id] { activateFriend(id); }, Qt::QueuedConnection);
        }));
    }
    m_rowsLayout->addStretch(1);
    // An empty list has two causes and two texts: the user has no friends at all, or the search
    // matches none of them.
    m_empty->setText(m_friends.isEmpty() ? texts.noFriends() : texts.noFriendsFound());
    m_listOrEmpty->setCurrentIndex(shown.isEmpty() ? 1 : 0);

    while (QLayoutItem *item = m_chipsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<LauncherFriend> picked = selectedFriends();
    for (const LauncherFriend &person : picked) {
        const QString id = person.userId();
        auto *chip = new QFrame;
        chip->setObjectName(QStringLiteral("messenger_new_dialog_chip_") + id);
        // The rule names this one object because QLabel is a QFrame too: a plain QFrame rule would
        // also give the login inside the chip the background and round corners.
        chip->setStyleSheet(
            QStringLiteral("QFrame#%1 { background: #EEF0FF; border-radius: 18px; }").arg(chip->objectName()));
        auto *chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(2, 0, 4, 0);
        chipRow->setSpacing(6);
        chipRow->addWidget(messengerSmallAvatar(person, m_images.data()));
        auto *login = new QLabel(person.login());
        // Without this, QLabel would render a login that looks like markup.
        login->setTextFormat(Qt::PlainText);
        chipRow->addWidget(login);
        auto *remove = new QToolButton;
        remove->setObjectName(QStringLiteral("messenger_new_dialog_unpick_") + id);
        remove->setAutoRaise(true);
        remove->setText(QStringLiteral("✕"));
        // Queued for the same reason as the checkbox: unpicking rebuilds the chips and deletes
        // this very button.
        connect(
            remove, &QToolButton::clicked, this, [this, id] { toggleSelected(id); }, Qt::QueuedConnection);
        chipRow->addWidget(remove);
        m_chipsLayout->addWidget(chip);
    }
    m_chipsLayout->addStretch(1);
    // In direct mode the chips are built but hidden, so a return to conference mode shows the
    // earlier pick.
    m_chipsArea->setVisible(conference && !picked.isEmpty());
}

// Blocks in exec() until the dialog is closed. Without a profile the friend list is empty, and the
// dialog opens with the note for no friends.
void showNewMessengerDialog(QWidget *parent, SessionController &session, MessengerController &messenger,
                            NetworkImageCache *images)
{
    const QList<LauncherFriend> friends = session.profile() ? session.profile()->friends() : QList<LauncherFriend>();
    MessengerNewDialog dialog(session, messenger, friends, images, parent);
    dialog.exec();
}

} // namespace velmoro

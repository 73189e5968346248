/*
 * Builds and keeps up to date a layer that shows the open conference and, with the right to manage
 * it, lets the user edit it. The constructor makes the fixed parts once, then refreshView() fills
 * them and runs again on each change signal of the controller and each edit of the search text. It
 * compares lists of user ids with the ones it kept last time, so unchanged rows get new texts only
 * and changed lists get new rows. Edits do not touch the widgets directly: they start a controller
 * task through startGuarded(), and the result comes back with the change signal. The controller is
 * held weakly, so each action checks it first.
 */
#include "ui/screens/messenger/messenger_group_dialog.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/state/session_controller.h"
#include "ui/screens/messenger/messenger_avatar.h"
#include "ui/screens/messenger/messenger_friend_tile.h"
#include "ui/screens/messenger/messenger_view_rules.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/theme/messenger_icons.h"
#include "ui/widgets/image_file_picker.h"
#include "ui/widgets/network_image_cache.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// The conference's and the members' pictures are the messenger's 44-px avatar.
constexpr int kMessengerGroupAvatar = 44;

// Trims and lowers the query, then keeps the friends whose lowered login contains it, in their old
// order. For example " An " becomes "an" and keeps both "Anna" and "Ivan"; a query of spaces only
// becomes empty and keeps everyone.
QList<LauncherFriend> messengerGroupFilter(const QList<LauncherFriend> &friends, const QString &query)
{
    const QString q = query.trimmed().toLower();
    QList<LauncherFriend> kept;
    for (const LauncherFriend &person : friends) {
        if (q.isEmpty() || person.login().toLower().contains(q)) // logins only, as in the new-dialog picker
            kept.append(person);
    }
    return kept;
}

// The owner is tested first, so an owner who also counts as an admin is still labelled as the
// owner.
QString messengerGroupRoleLabel(const MessengerMember &member, const AppStrings &texts)
{
    if (member.isOwner())
        return texts.owner();
    return member.isAdmin() ? texts.admin() : texts.member();
}

QFrame *messengerGroupDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(layer::css(theme::layerDivider)));
    return line;
}

// Empties a layout for a rebuild. takeAt() hands the item over to the caller, so both the item and
// its widget are deleted here; a stretch has no widget, and deleting null does nothing. The
// widgets die at once, not on the next event loop turn, so pointers to them must be dropped
// together with this call.
void messengerGroupClear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

MessengerGroupDialog::MessengerGroupDialog(SessionController &session, MessengerController &messenger,
                                           MessengerDialogPtr group, QList<LauncherFriend> friends,
                                           NetworkImageCache *images, QWidget *context)
    : LauncherLayer(context)
    , m_session(session)
    , m_messenger(&messenger)
    , m_snapshot(std::move(group))
    , m_friends(std::move(friends))
    , m_images(images)
{
    // The build methods read m_snapshot and m_images, which the initialiser list has already set.
    // The widgets they make have no text that depends on rights or members yet.
    const AppStrings texts = session.strings();
    setObjectName(QStringLiteral("messenger_group_dialog"));
    setCardSize(QSize(640, 600));

    const QString fieldLook = layer::fieldStyle(theme::brandBlue);
    QHBoxLayout *top = buildTop(texts, fieldLook);
    QHBoxLayout *membersRow = buildMembersHeading(texts);
    QScrollArea *memberArea = buildMemberList();
    buildAddBox(texts, fieldLook);
    QHBoxLayout *buttons = buildButtons(texts);

    m_title = layer::title(QString(), card());
    m_title->setObjectName(QStringLiteral("messenger_group_title"));
    auto *column = new QVBoxLayout(card());
    column->setContentsMargins(22, 20, 22, 16);
    column->setSpacing(8);
    column->addWidget(m_title);
    column->addLayout(top);
    column->addSpacing(18);
    column->addLayout(membersRow);
    // Only the member list has a stretch factor, so it takes the spare height, including the room
    // of the add box while that is hidden.
    column->addWidget(memberArea, 1);
    column->addWidget(m_addBox);
    column->addLayout(buttons);

    connect(&messenger, &MessengerController::changed, this, &MessengerGroupDialog::refreshView);
    // The first fill. It dereferences the title, the avatar, the fields, both row layouts and the
    // save button, so it has to stay after all the build calls and after m_title is made.
    refreshView();
}

// Places the picture and the camera button by hand in a box of fixed size, since no layout lets
// them overlap this way. The picture set here is set again by refreshView().
QWidget *MessengerGroupDialog::buildAvatarBox(const AppStrings &texts)
{
    auto *avatarBox = new QWidget;
    // The camera button sits over the avatar's bottom-right corner, 8 px beyond it.
    avatarBox->setFixedSize(kMessengerGroupAvatar + 8, kMessengerGroupAvatar + 8);
    m_avatar = new MessengerAvatarView(kMessengerGroupAvatar, m_images.data(), avatarBox);
    m_avatar->setObjectName(QStringLiteral("messenger_group_avatar"));
    if (m_snapshot)
        m_avatar->setPerson(m_snapshot->title(), m_snapshot->avatarUrl());
    m_avatar->move(0, 0);
    m_camera = new QToolButton(avatarBox);
    m_camera->setObjectName(QStringLiteral("messenger_group_camera"));
    m_camera->setToolTip(texts.conferenceInfo());
    m_camera->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::camera, QColor(theme::messengerOnAccent), 16));
    m_camera->setIconSize(QSize(16, 16));
    m_camera->setFixedSize(24, 24);
    m_camera->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 12px; border: none; }")
                                .arg(layer::css(theme::brandBlue)));
    // The box is 44 + 8 = 52 px wide and the button 24, so it starts at 28 and ends flush with the
    // box on both axes.
    m_camera->move(kMessengerGroupAvatar + 8 - 24, kMessengerGroupAvatar + 8 - 24);
    connect(m_camera, &QToolButton::clicked, this,
            [this] { startGuarded(pickAvatar(), QStringLiteral("upload a group picture")); });
    return avatarBox;
}

// The name and the description are filled from the snapshot here and nowhere else. refreshView()
// only enables or disables them, so a change signal that arrives while the user types does not
// overwrite the text.
QHBoxLayout *MessengerGroupDialog::buildTop(const AppStrings &texts, const QString &fieldLook)
{
    QWidget *avatarBox = buildAvatarBox(texts);
    m_name = new QLineEdit(m_snapshot ? m_snapshot->title() : QString());
    m_name->setObjectName(QStringLiteral("messenger_group_name"));
    m_name->setPlaceholderText(texts.conferenceName());
    m_name->setMaxLength(MessengerController::kMaxGroupTitleLength);
    m_description = new QPlainTextEdit(m_snapshot ? m_snapshot->description() : QString());
    m_description->setObjectName(QStringLiteral("messenger_group_description"));
    m_description->setPlaceholderText(texts.conferenceDescription());
    // Room for three lines of the current font plus 18 px; with a line spacing of 16 px that is 66
    // px.
    m_description->setFixedHeight(3 * m_description->fontMetrics().lineSpacing() + 18);
    m_name->setStyleSheet(fieldLook);
    m_description->setStyleSheet(fieldLook);
    theme::setFocusRingOutside(m_name);
    theme::setFocusRingOutside(m_description);
    // Tab moves on, as in every other field: it would otherwise trap the keyboard here.
    m_description->setTabChangesFocus(true);
    // QPlainTextEdit has no maximum length of its own, so a text that grows too long, by typing or
    // by pasting, is cut after the fact.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_description->toPlainText();
        if (text.size() > MessengerController::kMaxGroupDescriptionLength) {
            // setPlainText() would emit textChanged and enter this handler again.
            const QSignalBlocker quiet(m_description);
            m_description->setPlainText(text.left(MessengerController::kMaxGroupDescriptionLength));
            // setPlainText() puts the cursor at the start, which would make the next typed
            // character land before the text.
            m_description->moveCursor(QTextCursor::End);
        }
    });
    auto *fields = new QVBoxLayout;
    fields->setSpacing(10);
    fields->addWidget(m_name);
    fields->addWidget(m_description);
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(avatarBox, 0, Qt::AlignTop);
    top->addLayout(fields, 1);
    return top;
}

// The count label stays empty until refreshView() writes the number of members into it.
QHBoxLayout *MessengerGroupDialog::buildMembersHeading(const AppStrings &texts)
{
    auto *membersHeading = new QLabel(texts.members());
    membersHeading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    m_memberCount = new QLabel;
    m_memberCount->setObjectName(QStringLiteral("messenger_group_member_count"));
    m_memberCount->setStyleSheet(QStringLiteral("color: %1;").arg(layer::css(theme::messengerMutedText)));
    auto *membersRow = new QHBoxLayout;
    membersRow->addWidget(membersHeading);
    membersRow->addStretch(1);
    membersRow->addWidget(m_memberCount);
    return membersRow;
}

QScrollArea *MessengerGroupDialog::buildMemberList()
{
    auto *memberList = new QWidget;
    m_memberRows = new QVBoxLayout(memberList);
    m_memberRows->setContentsMargins(0, 0, 0, 0);
    m_memberRows->setSpacing(0);
    auto *memberArea = new QScrollArea;
    memberArea->setObjectName(QStringLiteral("messenger_group_members"));
    memberArea->setWidgetResizable(true);
    memberArea->setWidget(memberList);
    layer::styleList(memberArea);
    return memberArea;
}

// Makes m_addBox with everything in it but does not place it; the constructor adds it to the
// card's column. It is hidden as a whole when the user may not manage the group.
void MessengerGroupDialog::buildAddBox(const AppStrings &texts, const QString &fieldLook)
{
    m_addBox = new QWidget;
    auto *addColumn = new QVBoxLayout(m_addBox);
    addColumn->setContentsMargins(0, 12, 0, 0);
    auto *addHeading = new QLabel(texts.addFriends());
    addHeading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("messenger_group_search"));
    m_search->setPlaceholderText(texts.findFriend());
    m_search->setStyleSheet(fieldLook);
    theme::setFocusRingOutside(m_search);
    m_search->addAction(
        messenger_view::glyphIcon(messenger_view::Glyph::search, QColor::fromRgba(theme::layerMutedText), 16),
        QLineEdit::LeadingPosition);
    // Each edit of the search goes through the full refresh, which calls candidates() and so reads
    // this field again.
    connect(m_search, &QLineEdit::textChanged, this, &MessengerGroupDialog::refreshView);
    auto *candidateList = new QWidget;
    m_candidateRows = new QVBoxLayout(candidateList);
    m_candidateRows->setContentsMargins(0, 0, 0, 0);
    m_candidateRows->setSpacing(0);
    auto *candidateArea = new QScrollArea;
    candidateArea->setObjectName(QStringLiteral("messenger_group_candidates"));
    candidateArea->setWidgetResizable(true);
    candidateArea->setWidget(candidateList);
    layer::styleList(candidateArea);
    auto *noCandidates = new QLabel(texts.noFriendsFound());
    noCandidates->setObjectName(QStringLiteral("messenger_group_no_candidates"));
    noCandidates->setAlignment(Qt::AlignCenter);
    m_candidatesOrEmpty = new QStackedWidget;
    // The list and the "nobody found" label share one fixed height, so the card does not jump
    // while the user types.
    m_candidatesOrEmpty->setFixedHeight(132);
    // The order of these two calls matters: refreshView() picks page 0 for the list and page 1 for
    // the label.
    m_candidatesOrEmpty->addWidget(candidateArea);
    m_candidatesOrEmpty->addWidget(noCandidates);
    addColumn->addWidget(addHeading);
    addColumn->addWidget(m_search);
    addColumn->addWidget(m_candidatesOrEmpty);
}

QHBoxLayout *MessengerGroupDialog::buildButtons(const AppStrings &texts)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    QPushButton *close = layer::textButton(texts.close(), card());
    close->setObjectName(QStringLiteral("messenger_group_close"));
    m_save = layer::filledButton(texts.save(), card());
    m_save->setObjectName(QStringLiteral("messenger_group_save"));
    m_save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                         " border-radius: 8px; padding: 0 18px; }")
                              .arg(layer::css(theme::brandBlue), layer::css(theme::messengerOnAccent)));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &MessengerGroupDialog::save);
    buttons->addWidget(close);
    buttons->addWidget(m_save);
    return buttons;
}

// The active dialog is asked for anew on each call, so callers see the current members and rights.
// The snapshot serves when the controller is gone or has no active dialog; it may be null as well,
// so callers test the result.
MessengerDialogPtr MessengerGroupDialog::shownGroup() const
{
    if (m_messenger) {
        if (MessengerDialogPtr open = m_messenger->activeDialog())
            return open;
    }
    return m_snapshot;
}

// The kind is checked here too, because shownGroup() returns whichever dialog is active, and that
// need not be a group.
bool MessengerGroupDialog::canManage() const
{
    const MessengerDialogPtr group = shownGroup();
    return group && group->isGroup() && group->canManage();
}

// Drops the friends whose user id is among the current members, then applies the search. With
// friends A, B and C, member A and an empty search, B and C remain. It works on the friends handed
// over at opening.
QList<LauncherFriend> MessengerGroupDialog::candidates() const
{
    QStringList memberIds;
    if (const MessengerDialogPtr group = shownGroup()) {
        for (const MessengerMember &member : group->members())
            memberIds.append(member.userId());
    }
    QList<LauncherFriend> outside;
    for (const LauncherFriend &person : m_friends) {
        if (!memberIds.contains(person.userId()))
            outside.append(person);
    }
    return messengerGroupFilter(outside, m_search->text());
}

// Rights are read at the moment of the click, not when the button was shown. The controller is
// tested separately because canManage() can still be true from the snapshot alone. The dialog
// stays open afterwards.
void MessengerGroupDialog::save()
{
    if (m_messenger && canManage())
        startGuarded(m_messenger->updateActiveGroup(m_name->text(), m_description->toPlainText()),
                     QStringLiteral("update a group"));
}

void MessengerGroupDialog::addCandidate(const LauncherFriend &person)
{
    if (!m_messenger || !canManage())
        return;
    startGuarded(m_messenger->addMembersToActiveGroup({person}), QStringLiteral("add a group member"));
    // Clearing a search that holds text fires textChanged and thus refreshView(), which may delete
    // the candidate rows, the clicked one included. That is why the tile's handler queues this
    // method and passes its own copy of the friend.
    m_search->clear();
}

// A coroutine that outlives the click which started it: the dialog can be closed and destroyed
// while the file picker is open.
QCoro::Task<> MessengerGroupDialog::pickAvatar()
{
    QPointer<MessengerGroupDialog> self(this);
    const QString label = m_session.strings().imageFiles();
    auto picking = profileImageFilePicker().pickImageFile(this, label);
    const std::optional<QString> path = co_await picking;
    // `self` must be tested first, since the other conditions read members of the dialog. The
    // controller and the rights are checked after the wait because both may have changed during
    // it.
    if (!self || !path || !m_messenger || !canManage())
        co_return;
    auto upload = m_messenger->uploadActiveGroupAvatar(*path);
    co_await upload;
}

// Brings the whole card in line with the current group and rights. It is cheap to call often,
// since rows are rebuilt only when their key differs.
void MessengerGroupDialog::refreshView()
{
    const AppStrings texts = m_session.strings();
    const MessengerDialogPtr group = shownGroup();
    const bool manage = canManage();
    const QString ownId = m_messenger ? m_messenger->user().userId() : QString();
    setWindowTitle(manage ? texts.manageConference() : texts.conferenceInfo());
    m_title->setText(windowTitle());
    m_avatar->setPerson(group ? group->title() : QString(), group ? group->avatarUrl() : std::nullopt);
    m_camera->setVisible(manage);
    m_name->setEnabled(manage);
    m_description->setEnabled(manage);
    m_addBox->setVisible(manage);
    m_save->setVisible(manage);

    const QList<MessengerMember> members = group ? group->members() : QList<MessengerMember>();
    m_memberCount->setText(QString::number(members.size()) + QStringLiteral("/50"));
    // Which rows and buttons there are depends on these; everything else changes in place.
    QStringList memberKey{manage ? QStringLiteral("manage") : QString(), ownId};
    for (const MessengerMember &member : members)
        memberKey.append(member.userId());
    // The key holds the right to manage, the own id and the member ids in order. A third member
    // joining two makes it longer, so all rows are rebuilt and the others gain their remove
    // buttons; a new name or admin right leaves it equal.
    if (memberKey != m_memberKey) {
        m_memberKey = memberKey;
        makeMemberRows(members, manage, ownId);
    }
    // Row i belongs to member i, because the key compares the ids in order and any reordering has
    // rebuilt the rows above.
    for (qsizetype i = 0; i < members.size() && i < m_memberRowList.size(); ++i) {
        const MessengerMember &member = members.at(i);
        const MemberRow &row = m_memberRowList.at(i);
        row.picture->setPerson(member.name(), member.avatarUrl());
        row.name->setText(member.name());
        row.role->setText(messengerGroupRoleLabel(member, texts));
        // Null in rows that got no actions: the owner's, the user's own, and all of them without
        // the right to manage.
        if (row.admin)
            row.admin->setText(member.isAdmin() ? texts.removeAdmin() : texts.makeAdmin());
    }

    const QList<LauncherFriend> shown = manage ? candidates() : QList<LauncherFriend>();
    QStringList candidateKey;
    for (const LauncherFriend &person : shown)
        candidateKey.append(person.userId());
    // Before the first build the kept key is empty, just like the key of an empty result, so the
    // count forces that build. Afterwards the layout holds at least its stretch and the key alone
    // decides.
    if (candidateKey != m_candidateKey || m_candidateRows->count() == 0) {
        m_candidateKey = candidateKey;
        makeCandidateRows(shown);
    }
    m_candidatesOrEmpty->setCurrentIndex(shown.isEmpty() ? 1 : 0);
}

// Builds the row widgets without names, roles or pictures; the loop in refreshView() that follows
// the call fills them in through m_memberRowList.
void MessengerGroupDialog::makeMemberRows(const QList<MessengerMember> &members, bool manage, const QString &ownId)
{
    const AppStrings texts = m_session.strings();
    messengerGroupClear(m_memberRows);
    // The clear above has deleted the widgets these entries point to, so the list must be emptied
    // before anything reads it.
    m_memberRowList.clear();
    for (const MessengerMember &member : members) {
        // A divider goes before each row but the first: three members give three rows and two
        // dividers. The test relies on the layout having just been emptied.
        if (m_memberRows->count() > 0)
            m_memberRows->addWidget(messengerGroupDivider());
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("messenger_group_member_") + member.userId());
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(10);
        MemberRow parts{new MessengerAvatarView(kMessengerGroupAvatar, m_images.data()), new QLabel, new QLabel,
                        nullptr};
        parts.picture->setObjectName(QStringLiteral("messenger_group_member_avatar_") + member.userId());
        line->addWidget(parts.picture);
        auto *texts2 = new QVBoxLayout;
        texts2->setSpacing(0);
        // QLabel otherwise guesses the format, and a name that contains markup would be rendered
        // as rich text.
        parts.name->setTextFormat(Qt::PlainText);
        parts.name->setStyleSheet(QStringLiteral("font-weight: bold;"));
        parts.role->setStyleSheet(QStringLiteral("color: %1;").arg(layer::css(theme::layerMutedText)));
        texts2->addWidget(parts.name);
        texts2->addWidget(parts.role);
        line->addLayout(texts2, 1);
        // Neither the owner nor the user's own row gets an admin or a remove button.
        const bool other = !member.isOwner() && member.userId() != ownId;
        // Has to run before `parts` is appended, because the list stores a copy and would miss the
        // admin button. Removal is offered from three members on; with two, only the admin button
        // appears.
        if (manage && other)
            addMemberActions(line, parts, member, members.size() >= 3, texts);
        m_memberRows->addWidget(row);
        m_memberRowList.append(parts);
    }
    // Keeps a few rows together at the top instead of spreading them over the height of the area.
    m_memberRows->addStretch(1);
}

// Appends the buttons to the end of the row and stores the admin button in `parts`, so that
// refreshView() can switch its text between making and removing an admin. The text is not set
// here.
void MessengerGroupDialog::addMemberActions(QHBoxLayout *line, MemberRow &parts, const MessengerMember &member,
                                            bool removable, const AppStrings &texts)
{
    const QString id = member.userId();
    parts.admin = new QPushButton;
    parts.admin->setObjectName(QStringLiteral("messenger_group_admin_") + id);
    parts.admin->setFlat(true);
    // Push buttons in a dialog are auto-default, so Enter in one of the fields could otherwise
    // press this one.
    parts.admin->setAutoDefault(false);
    parts.admin->setCursor(Qt::PointingHandCursor);
    parts.admin->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; }").arg(layer::css(theme::brandBlue)));
    // The member as the controller holds it now, not as it was when the row was made.
    connect(parts.admin, &QPushButton::clicked, this, [this, id] {
        const MessengerDialogPtr group = shownGroup();
        // If the member has left the group by now, the loop below finds no match and nothing is
        // sent.
        if (!m_messenger || !group)
            return;
        for (const MessengerMember &current : group->members())
            if (current.userId() == id)
                startGuarded(m_messenger->toggleGroupAdmin(current), QStringLiteral("change a group admin"));
    });
    line->addWidget(parts.admin);
    if (!removable)
        return;
    auto *remove = new QToolButton;
    remove->setObjectName(QStringLiteral("messenger_group_remove_") + id);
    remove->setAutoRaise(true);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setToolTip(texts.delete_());
    remove->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::trash, QColor::fromRgba(theme::layerError), 18));
    // The member is captured by value, since the list it comes from is gone by the time of the
    // click.
    connect(remove, &QToolButton::clicked, this, [this, member] {
        if (m_messenger)
            startGuarded(m_messenger->removeMemberFromActiveGroup(member), QStringLiteral("remove a group member"));
    });
    line->addWidget(remove);
}

// Builds one tile per friend, with dividers placed as in makeMemberRows(). The "add" text is a
// plain label: the tap handler belongs to the tile.
void MessengerGroupDialog::makeCandidateRows(const QList<LauncherFriend> &shown)
{
    const AppStrings texts = m_session.strings();
    messengerGroupClear(m_candidateRows);
    for (const LauncherFriend &person : shown) {
        if (m_candidateRows->count() > 0)
            m_candidateRows->addWidget(messengerGroupDivider());
        auto *add = new QLabel(texts.add());
        add->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(layer::css(theme::brandBlue)));
        m_candidateRows->addWidget(new MessengerFriendTile(texts, person, m_images.data(), false, add, [this, person] {
            // The rows are made anew by the add: it runs after the click has returned.
            QMetaObject::invokeMethod(
                this, [this, person] { addCandidate(person); }, Qt::QueuedConnection);
        }));
    }
    // Added for an empty list as well, which keeps the layout's count above zero, as the check in
    // refreshView() expects.
    m_candidateRows->addStretch(1);
}

void showGroupManagementDialog(QWidget *context, SessionController &session, MessengerController &messenger,
                               NetworkImageCache *images)
{
    const MessengerDialogPtr group = messenger.activeDialog();
    if (!group || !group->isGroup())
        return;
    // The friends are copied once, at opening; without a loaded profile the list is empty and the
    // dialog still opens, with nobody to add.
    const QList<LauncherFriend> friends =
        session.friendsProfile().profile() ? session.friendsProfile().profile()->friends() : QList<LauncherFriend>();
    (new MessengerGroupDialog(session, messenger, group, friends, images, context))->present();
}

} // namespace velmoro

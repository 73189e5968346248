/*
 * Builds and runs the modal window in which a group conversation is viewed and, by those with the
 * right to manage it, edited. The constructor lays out the fixed widgets once; rebuild() then
 * fills the member and candidate rows, and runs again on the messenger's changed signal and on
 * edits of the search. Clicks lead to controller tasks that are handed to startGuarded(). Rights
 * and rows are both read through shownGroup(), which prefers the messenger's open dialog to the
 * one passed in.
 */
#include "ui/messenger/messenger_group_dialog.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger_controller.h"
#include "core/state/session_controller.h"
#include "ui/messenger/messenger_avatar.h"
#include "ui/messenger/messenger_friend_tile.h"
#include "ui/messenger/messenger_icons.h"
#include "ui/messenger/messenger_view_rules.h"
#include "ui/profile/profile_image_upload.h"

#include <QDialogButtonBox>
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

// The query is trimmed and lower-cased once, then looked up inside each lower-cased login: " An"
// keeps "Dana" and "andy" but drops "Boris". A blank query keeps everyone, and the order of the
// input list is preserved.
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

// Ownership is tested first, so an owner who also counts as an admin is still labelled as the
// owner.
QString messengerGroupRoleLabel(const MessengerMember &member, const AppStrings &texts)
{
    if (member.isOwner())
        return texts.owner();
    return member.isAdmin() ? texts.admin() : texts.member();
}

// The line is created without a parent: the layout it is added to hands it to its own widget, and
// messengerGroupClear() later deletes it together with the rows.
QFrame *messengerGroupDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: #E6E8EB;"));
    return line;
}

// takeAt() only detaches an item, so the widget and the item are deleted separately. A stretch has
// no widget, and deleting the null pointer it returns does nothing. The widgets go at once, not
// through deleteLater(), which is why the candidate rows queue their click.
void messengerGroupClear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

} // namespace

// The widgets that rebuild() touches are created here, so its first call has to come last. The
// group may be null; the name and description then start empty.
MessengerGroupDialog::MessengerGroupDialog(SessionController &session, MessengerController &messenger,
                                           MessengerDialogPtr group, QList<LauncherFriend> friends,
                                           NetworkImageCache *images, QWidget *parent)
    : QDialog(parent)
    , m_session(session)
    , m_messenger(&messenger)
    , m_snapshot(std::move(group))
    , m_friends(std::move(friends))
    , m_images(images)
{
    const AppStrings texts = session.strings();
    setObjectName(QStringLiteral("messenger_group_dialog"));
    resize(640, 600);

    auto *avatarBox = new QWidget;
    // The camera button sits over the avatar's bottom-right corner, 8 px beyond it.
    avatarBox->setFixedSize(kMessengerGroupAvatar + 8, kMessengerGroupAvatar + 8);
    m_avatar = new MessengerAvatarView(kMessengerGroupAvatar, images, avatarBox);
    m_avatar->setObjectName(QStringLiteral("messenger_group_avatar"));
    if (m_snapshot)
        m_avatar->setPerson(m_snapshot->title(), m_snapshot->avatarUrl());
    m_avatar->move(0, 0);
    m_camera = new QToolButton(avatarBox);
    m_camera->setObjectName(QStringLiteral("messenger_group_camera"));
    m_camera->setToolTip(texts.conferenceInfo());
    m_camera->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::camera, Qt::white, 16));
    m_camera->setIconSize(QSize(16, 16));
    m_camera->setFixedSize(24, 24);
    m_camera->setStyleSheet(QStringLiteral("QToolButton { background: #374BFF; border-radius: 12px; border: none; }"));
    // The box is 44 + 8 = 52 px wide and the button starts at 52 - 24 = 28, so it covers 28 to 52
    // on both axes: 16 px over the avatar and 8 px past it.
    m_camera->move(kMessengerGroupAvatar + 8 - 24, kMessengerGroupAvatar + 8 - 24);
    connect(m_camera, &QToolButton::clicked, this,
            [this] { startGuarded(pickAvatar(), QStringLiteral("upload a group picture")); });

    m_name = new QLineEdit(m_snapshot ? m_snapshot->title() : QString());
    m_name->setObjectName(QStringLiteral("messenger_group_name"));
    m_name->setPlaceholderText(texts.conferenceName());
    m_name->setMaxLength(MessengerController::kMaxGroupTitleLength);
    m_description = new QPlainTextEdit(m_snapshot ? m_snapshot->description() : QString());
    m_description->setObjectName(QStringLiteral("messenger_group_description"));
    m_description->setPlaceholderText(texts.conferenceDescription());
    // Room for three lines of the current font plus 14 px: a line spacing of 16 gives 3 * 16 + 14
    // = 62.
    m_description->setFixedHeight(3 * m_description->fontMetrics().lineSpacing() + 14);
    // QPlainTextEdit has no maximum length to set, so a text that is too long is cut after the
    // edit. The cut keeps the front, which means that a paste in the middle of a full text pushes
    // out its old end.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_description->toPlainText();
        if (text.size() > MessengerController::kMaxGroupDescriptionLength) {
            // setPlainText() would emit textChanged again, and the blocker keeps this handler from
            // re-entering itself. The call also puts the cursor back at the start, hence the move
            // to the end.
            const QSignalBlocker quiet(m_description);
            m_description->setPlainText(text.left(MessengerController::kMaxGroupDescriptionLength));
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

    auto *membersHeading = new QLabel(texts.members());
    membersHeading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    m_memberCount = new QLabel;
    m_memberCount->setObjectName(QStringLiteral("messenger_group_member_count"));
    m_memberCount->setStyleSheet(QStringLiteral("color: #6B717A;"));
    auto *membersRow = new QHBoxLayout;
    membersRow->addWidget(membersHeading);
    membersRow->addStretch(1);
    membersRow->addWidget(m_memberCount);

    auto *memberList = new QWidget;
    m_memberRows = new QVBoxLayout(memberList);
    m_memberRows->setContentsMargins(0, 0, 0, 0);
    m_memberRows->setSpacing(0);
    auto *memberArea = new QScrollArea;
    memberArea->setObjectName(QStringLiteral("messenger_group_members"));
    // The list follows the size of the area, so rows use its full width and the stretch added by
    // rebuild() takes the spare height.
    memberArea->setWidgetResizable(true);
    memberArea->setWidget(memberList);

    m_addBox = new QWidget;
    auto *addColumn = new QVBoxLayout(m_addBox);
    addColumn->setContentsMargins(0, 12, 0, 0);
    auto *addHeading = new QLabel(texts.addFriends());
    addHeading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("messenger_group_search"));
    m_search->setPlaceholderText(texts.findFriend());
    m_search->addAction(messenger_view::glyphIcon(messenger_view::Glyph::search, QColor(0x6B, 0x71, 0x7A), 16),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &MessengerGroupDialog::rebuild);
    auto *candidateList = new QWidget;
    m_candidateRows = new QVBoxLayout(candidateList);
    m_candidateRows->setContentsMargins(0, 0, 0, 0);
    m_candidateRows->setSpacing(0);
    auto *candidateArea = new QScrollArea;
    candidateArea->setObjectName(QStringLiteral("messenger_group_candidates"));
    candidateArea->setWidgetResizable(true);
    candidateArea->setWidget(candidateList);
    auto *noCandidates = new QLabel(texts.noFriendsFound());
    noCandidates->setObjectName(QStringLiteral("messenger_group_no_candidates"));
    noCandidates->setAlignment(Qt::AlignCenter);
    // Page 0 is the list and page 1 the note. rebuild() selects them by number, so the order of
    // the two addWidget() calls matters.
    m_candidatesOrEmpty = new QStackedWidget;
    m_candidatesOrEmpty->setFixedHeight(132);
    m_candidatesOrEmpty->addWidget(candidateArea);
    m_candidatesOrEmpty->addWidget(noCandidates);
    addColumn->addWidget(addHeading);
    addColumn->addWidget(m_search);
    addColumn->addWidget(m_candidatesOrEmpty);

    auto *buttons = new QDialogButtonBox;
    QPushButton *close = buttons->addButton(texts.close(), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("messenger_group_close"));
    // Saving does not close the window: the button is connected to save() alone, which starts the
    // update and returns.
    m_save = buttons->addButton(texts.save(), QDialogButtonBox::ApplyRole);
    m_save->setObjectName(QStringLiteral("messenger_group_save"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &MessengerGroupDialog::save);

    auto *column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addSpacing(18);
    column->addLayout(membersRow);
    column->addWidget(memberArea, 1);
    column->addWidget(m_addBox);
    column->addWidget(buttons);

    // With the dialog as receiver, Qt drops this connection when the dialog is destroyed, so a
    // messenger that lives longer does not call into it.
    connect(&messenger, &MessengerController::changed, this, &MessengerGroupDialog::rebuild);
    rebuild();
}

// Asks the messenger on each call, so the window follows changes to the open dialog. The snapshot
// serves when no dialog is open or the messenger is gone. The result can still be null, and
// callers have to check it.
MessengerDialogPtr MessengerGroupDialog::shownGroup() const
{
    if (m_messenger) {
        if (MessengerDialogPtr open = m_messenger->activeDialog())
            return open;
    }
    return m_snapshot;
}

// Decides which controls rebuild() shows, and is asked again by save(), addCandidate() and
// pickAvatar(), because the rights may have changed since the controls were drawn.
bool MessengerGroupDialog::canManage() const
{
    const MessengerDialogPtr group = shownGroup();
    return group && group->isGroup() && group->canManage();
}

// Members are taken out by user id first and the search is applied to the rest. With friends Ann,
// Bob and Dan, Bob already a member and "an" typed, Ann and Dan remain. Without a group nobody is
// excluded.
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

// Both fields are sent together, whichever of them was edited, and as they stand in the widgets,
// without trimming here.
void MessengerGroupDialog::save()
{
    if (m_messenger && canManage())
        startGuarded(m_messenger->updateActiveGroup(m_name->text(), m_description->toPlainText()),
                     QStringLiteral("update a group"));
}

// Called from the event queue, not from inside the tile's click. Clearing a search that holds text
// emits textChanged and so runs rebuild(), which deletes the tile that was clicked; the person
// belongs to the queued call and outlives it.
void MessengerGroupDialog::addCandidate(const LauncherFriend &person)
{
    if (!m_messenger || !canManage())
        return;
    startGuarded(m_messenger->addMembersToActiveGroup({person}), QStringLiteral("add a group member"));
    m_search->clear();
}

QCoro::Task<> MessengerGroupDialog::pickAvatar()
{
    // The dialog can be destroyed while the file picker is open. The guard is taken before the
    // first suspension, because afterwards no member may be touched until it has been checked.
    QPointer<MessengerGroupDialog> self(this);
    const QString label = m_session.strings().imageFiles();
    auto picking = profileImageFilePicker().pickImageFile(this, label);
    const std::optional<QString> path = co_await picking;
    // The order matters: self is tested before m_messenger and canManage(), which read the dialog.
    // An empty path ends the coroutine without an upload, and so does a right to manage that was
    // lost in the meantime.
    if (!self || !path || !m_messenger || !canManage())
        co_return;
    auto upload = m_messenger->uploadActiveGroupAvatar(*path);
    co_await upload;
}

// Draws the whole window from the current state instead of patching single rows. The group and the
// right to manage are read once at the top, so the heading, the buttons and the member rows agree
// with each other.
void MessengerGroupDialog::rebuild()
{
    const AppStrings texts = m_session.strings();
    const MessengerDialogPtr group = shownGroup();
    const bool manage = canManage();
    const QString ownId = m_messenger ? m_messenger->user().userId() : QString();
    setWindowTitle(manage ? texts.manageConference() : texts.conferenceInfo());
    // The picture is renewed here but the name and description are not, so a change in the
    // messenger does not overwrite what the user is typing.
    m_avatar->setPerson(group ? group->title() : QString(), group ? group->avatarUrl() : std::nullopt);
    m_camera->setVisible(manage);
    m_name->setEnabled(manage);
    m_description->setEnabled(manage);
    m_addBox->setVisible(manage);
    m_save->setVisible(manage);

    const QList<MessengerMember> members = group ? group->members() : QList<MessengerMember>();
    // The limit is fixed text: seven members read "7/50", and a missing group reads "0/50".
    m_memberCount->setText(QString::number(members.size()) + QStringLiteral("/50"));
    messengerGroupClear(m_memberRows);
    for (const MessengerMember &member : members) {
        // The layout was just emptied and its stretch comes last, so a count above zero means that
        // a row is already there: three members get two dividers.
        if (m_memberRows->count() > 0)
            m_memberRows->addWidget(messengerGroupDivider());
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("messenger_group_member_") + member.userId());
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(10);
        auto *picture = new MessengerAvatarView(kMessengerGroupAvatar, m_images.data());
        picture->setObjectName(QStringLiteral("messenger_group_member_avatar_") + member.userId());
        picture->setPerson(member.name(), member.avatarUrl());
        line->addWidget(picture);
        auto *texts2 = new QVBoxLayout;
        texts2->setSpacing(0);
        auto *name = new QLabel(member.name());
        // By default a QLabel detects rich text, and a name such as "<b>x</b>" would be rendered
        // as markup.
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(QStringLiteral("font-weight: bold;"));
        auto *role = new QLabel(messengerGroupRoleLabel(member, texts));
        role->setStyleSheet(QStringLiteral("color: #6B717A;"));
        texts2->addWidget(name);
        texts2->addWidget(role);
        line->addLayout(texts2, 1);
        // The owner's row and the user's own row get no buttons, even for someone who may manage
        // the group.
        const bool other = !member.isOwner() && member.userId() != ownId;
        if (manage && other) {
            auto *admin = new QPushButton(member.isAdmin() ? texts.removeAdmin() : texts.makeAdmin());
            admin->setObjectName(QStringLiteral("messenger_group_admin_") + member.userId());
            admin->setFlat(true);
            admin->setStyleSheet(QStringLiteral("QPushButton { color: #374BFF; border: none; padding: 4px 8px; }"));
            // The member is captured by value, since the list it comes from is gone by the time of
            // the click.
            connect(admin, &QPushButton::clicked, this, [this, member] {
                if (m_messenger)
                    startGuarded(m_messenger->toggleGroupAdmin(member), QStringLiteral("change a group admin"));
            });
            line->addWidget(admin);
            // With two members no row offers removal; from three on, each row that has an admin
            // button has this one too.
            if (members.size() >= 3) {
                auto *remove = new QToolButton;
                remove->setObjectName(QStringLiteral("messenger_group_remove_") + member.userId());
                remove->setAutoRaise(true);
                remove->setToolTip(texts.delete_());
                remove->setIcon(messenger_view::glyphIcon(messenger_view::Glyph::trash, QColor(0xD9, 0x30, 0x25), 18));
                connect(remove, &QToolButton::clicked, this, [this, member] {
                    if (m_messenger)
                        startGuarded(m_messenger->removeMemberFromActiveGroup(member),
                                     QStringLiteral("remove a group member"));
                });
                line->addWidget(remove);
            }
        }
        m_memberRows->addWidget(row);
    }
    m_memberRows->addStretch(1);

    messengerGroupClear(m_candidateRows);
    // Without the right to manage, the candidates are not worked out at all; the box that holds
    // them is hidden above.
    const QList<LauncherFriend> shown = manage ? candidates() : QList<LauncherFriend>();
    for (const LauncherFriend &person : shown) {
        if (m_candidateRows->count() > 0)
            m_candidateRows->addWidget(messengerGroupDivider());
        auto *add = new QLabel(texts.add());
        add->setStyleSheet(QStringLiteral("color: #374BFF; font-weight: bold;"));
        // The queued call has the dialog as its context, so Qt discards it if the dialog is
        // destroyed first.
        m_candidateRows->addWidget(new MessengerFriendTile(texts, person, m_images.data(), false, add, [this, person] {
            // The rows are rebuilt by the add: it runs after the click has returned.
            QMetaObject::invokeMethod(
                this, [this, person] { addCandidate(person); }, Qt::QueuedConnection);
        }));
    }
    m_candidateRows->addStretch(1);
    m_candidatesOrEmpty->setCurrentIndex(shown.isEmpty() ? 1 : 0);
}

// Does nothing unless a group is open. exec() keeps its own event loop running, so the messenger's
// signals still reach the dialog while this function waits. The friends are read once, and changes
// to the profile during that time do not show.
void showGroupManagementDialog(QWidget *parent, SessionController &session, MessengerController &messenger,
                               NetworkImageCache *images)
{
    const MessengerDialogPtr group = messenger.activeDialog();
    if (!group || !group->isGroup())
        return;
    const QList<LauncherFriend> friends = session.profile() ? session.profile()->friends() : QList<LauncherFriend>();
    MessengerGroupDialog dialog(session, messenger, group, friends, images, parent);
    dialog.exec();
}

} // namespace velmoro

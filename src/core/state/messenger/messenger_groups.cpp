// Group dialogs: created from friends and managed by their owner and
// administrators. What the service would refuse anyway is checked here first
// and refused quietly; each operation sends one request and lists the group
// the service answers with.
#include "core/state/messenger/messenger_controller.h"

#include "core/backend/messenger_api.h"

#include <QSet>

namespace velmoro {

namespace {

// Stands in when createGroupDialog is given a title that is blank after trimming.
const QString kMessengerDefaultGroupTitle = QStringLiteral("Групповой чат");

// Both ids are trimmed, so one padded with spaces still counts as the user's own entry.
bool messengerIsSelf(const MessengerMember &member, const LauncherUser &user)
{
    return member.userId().trimmed() == user.userId().trimmed();
}

} // namespace

// Returns the trimmed user ids in the order given, without blanks or repeats: " 7", "7" and ""
// come out as a single "7". createGroupDialog and addMembersToActiveGroup send nothing when the
// result is empty.
QStringList MessengerController::friendIds(const QList<LauncherFriend> &friends)
{
    QStringList ids;
    QSet<QString> seen;
    for (const LauncherFriend &friendEntry : friends) {
        const QString id = friendEntry.userId().trimmed();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ids.append(id);
    }
    return ids;
}

// Folds three conditions into one pointer: null means no active dialog, a dialog that is no group,
// or a group this user may not manage. The methods below therefore need a single null test.
MessengerDialogPtr MessengerController::managedActiveGroup() const
{
    MessengerDialogPtr dialog = activeDialog();
    return dialog && dialog->isGroup() && dialog->canManage() ? dialog : nullptr;
}

QCoro::Task<> MessengerController::createGroupDialog(QList<LauncherFriend> friends, QString title)
{
    // This local lives in the coroutine frame until the end, so what it holds stays held across
    // the co_await. A null result ends the call before any request.
    auto alive = keepAlive();
    const QStringList ids = friendIds(friends);
    if (!alive || ids.isEmpty())
        co_return;
    QString name = title.trimmed();
    if (name.isEmpty())
        name = kMessengerDefaultGroupTitle;
    // The service adds the creator itself.
    auto creating = runDialogRequest([this, ids, name] { return m_api.createGroupDialog(ids, name, m_user); }, true);
    co_await creating;
}

QCoro::Task<> MessengerController::updateActiveGroup(QString title, QString description)
{
    auto alive = keepAlive();
    const MessengerDialogPtr group = alive ? managedActiveGroup() : nullptr;
    const QString name = title.trimmed();
    const QString about = description.trimmed();
    // Lengths are measured after trimming, and a text exactly at its limit passes. The name must
    // not be empty, but the description may be.
    if (!group || name.isEmpty() || name.size() > kMaxGroupTitleLength || about.size() > kMaxGroupDescriptionLength)
        co_return;
    // Copied out so that the request captures plain values and does not depend on the group
    // record.
    const qint64 id = group->id();
    auto updating =
        runDialogRequest([this, id, name, about] { return m_api.updateGroupDialog(id, name, about, m_user); }, false);
    co_await updating;
}

QCoro::Task<> MessengerController::addMembersToActiveGroup(QList<LauncherFriend> friends)
{
    auto alive = keepAlive();
    const MessengerDialogPtr group = alive ? managedActiveGroup() : nullptr;
    const QStringList ids = friendIds(friends);
    if (!group || ids.isEmpty())
        co_return;
    const qint64 id = group->id();
    auto adding = runDialogRequest([this, id, ids] { return m_api.addGroupMembers(id, ids, m_user); }, false);
    co_await adding;
}

// With three members one may go and two stay; with two the call is refused. The owner and the
// user's own entry cannot be removed here.
QCoro::Task<> MessengerController::removeMemberFromActiveGroup(MessengerMember member)
{
    auto alive = keepAlive();
    const MessengerDialogPtr group = alive ? managedActiveGroup() : nullptr;
    // Two members must remain; the member list decides, not memberCount.
    if (!group || member.isOwner() || messengerIsSelf(member, m_user) || group->members().size() < 3)
        co_return;
    const qint64 id = group->id();
    const QStringList ids{member.userId()};
    auto removing = runDialogRequest([this, id, ids] { return m_api.removeGroupMembers(id, ids, m_user); }, false);
    co_await removing;
}

// Sends the complete admin list, not a difference. With admins A and B, toggling B sends [A],
// while toggling C sends [A, B, C]. Demoting the last admin sends an empty list.
QCoro::Task<> MessengerController::toggleGroupAdmin(MessengerMember member)
{
    auto alive = keepAlive();
    const MessengerDialogPtr group = alive ? managedActiveGroup() : nullptr;
    if (!group || member.isOwner() || messengerIsSelf(member, m_user))
        co_return;
    // The whole new set; the owner is never part of it.
    QStringList admins;
    for (const MessengerMember &entry : group->members()) {
        if (entry.isAdmin() && !entry.isOwner() && !admins.contains(entry.userId()))
            admins.append(entry.userId());
    }
    // The direction comes from the member passed in, not from the group's own entry for that user.
    if (member.isAdmin())
        admins.removeAll(member.userId());
    else if (!admins.contains(member.userId()))
        admins.append(member.userId());
    const qint64 id = group->id();
    auto updating = runDialogRequest([this, id, admins] { return m_api.updateGroupAdmins(admins, id, m_user); }, false);
    co_await updating;
}

// Only the group is checked here; the path is handed to the request as given.
QCoro::Task<> MessengerController::uploadActiveGroupAvatar(QString filePath)
{
    auto alive = keepAlive();
    const MessengerDialogPtr group = alive ? managedActiveGroup() : nullptr;
    if (!group)
        co_return;
    const qint64 id = group->id();
    auto uploading =
        runDialogRequest([this, id, filePath] { return m_api.uploadGroupAvatar(id, filePath, m_user); }, false);
    co_await uploading;
}

} // namespace velmoro

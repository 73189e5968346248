// The chat panel's message actions: the sheet, the right-click menu, what
// their entries do, and their end when their message is deleted.
#include "ui/screens/messenger/messenger_chat_panel.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/state/session_controller.h"
#include "ui/screens/messenger/messenger_composer.h"
#include "ui/screens/messenger/messenger_edit_dialog.h"
#include "ui/screens/messenger/messenger_message_list.h"
#include "ui/screens/messenger/messenger_view_rules.h"

#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QMenu>

namespace velmoro {

// Keys in the order the entries are shown. One's own message gives reply, copy, edit, pin, delete;
// another person's gives reply, copy, pin; a deleted one gives reply and copy, whoever wrote it.
QStringList MessengerChatPanel::actionKeysFor(const MessengerMessage &message) const
{
    QStringList keys{QStringLiteral("reply"), QStringLiteral("copy")};
    const bool mine = m_model->isMine(message);
    if (mine && !message.deleted())
        keys.append(QStringLiteral("edit"));
    if (!message.deleted())
        keys.append(QStringLiteral("pin"));
    if (mine && !message.deleted())
        keys.append(QStringLiteral("delete"));
    return keys;
}

// Shared by the sheet, the right-click menu, the swipe and the delegate's delete button. Copy
// comes before the controller check because it needs only the clipboard; the other actions do
// nothing without a controller.
void MessengerChatPanel::runAction(const QString &key, const MessengerMessage &message)
{
    if (key == QLatin1String("copy")) {
        QApplication::clipboard()->setText(message.text());
        return;
    }
    if (!m_messenger)
        return;
    if (key == QLatin1String("reply")) {
        // Both reply fields are set before updateFromState, which hands them to the composer; the
        // focus follows, so typing can start at once.
        m_replyTo = message;
        m_replyAuthor = m_model->authorNameOf(message);
        updateFromState();
        m_composer->input()->setFocus();
    } else if (key == QLatin1String("pin")) {
        // A toggle: a pinned message is asked to be unpinned, an unpinned one to be pinned,
        // matching the label chosen in actionEntriesFor.
        startGuarded(m_messenger->pinMessage(message, !message.pinned()), QStringLiteral("pin a message"));
    } else if (key == QLatin1String("delete")) {
        startGuarded(m_messenger->deleteMessage(message), QStringLiteral("delete a message"));
    } else if (key == QLatin1String("edit")) {
        // Not waited for: Save hands the text to the controller and closes.
        (new MessengerEditDialog(m_session, *m_messenger, message, this))->present();
    }
}

QList<MessengerActionEntry> MessengerChatPanel::actionEntriesFor(const MessengerMessage &message) const
{
    const AppStrings texts = m_session.strings();
    QList<MessengerActionEntry> entries;
    // The last branch takes whatever key is left as delete, so a key added to actionKeysFor needs
    // a branch of its own here and in runAction.
    for (const QString &key : actionKeysFor(message)) {
        if (key == QLatin1String("reply"))
            entries.append({key, texts.reply(), messenger_view::Glyph::reply});
        else if (key == QLatin1String("copy"))
            entries.append({key, texts.copyMessage(), messenger_view::Glyph::copy});
        else if (key == QLatin1String("edit"))
            entries.append({key, texts.edit(), messenger_view::Glyph::edit});
        else if (key == QLatin1String("pin"))
            entries.append({key, message.pinned() ? texts.unpin() : texts.pin(), messenger_view::Glyph::pin});
        else
            entries.append({key, texts.delete_(), messenger_view::Glyph::trash, true});
    }
    return entries;
}

// Goes through a guarded panel pointer because the panel can be destroyed during the wait. The
// message is held by value, so the action still has its target if the model replaces the row
// meanwhile.
QCoro::Task<> MessengerChatPanel::runActionSheet(QPointer<MessengerChatPanel> panel, MessengerMessage message)
{
    const QPointer<MessengerActionSheet> sheet = new MessengerActionSheet(panel->actionEntriesFor(message), panel);
    panel->m_actionSheet = sheet;
    // Recorded before the wait: dropActionsOnDeletedIn compares this id with the deleted rows to
    // find out whether the open sheet must go.
    panel->m_actionsMessageId = message.id();
    co_await layer::openAndWait(sheet);
    // Dismissed because its message was deleted, or gone with its host: nothing chosen.
    const std::optional<QString> key = sheet ? sheet->chosenKey() : std::nullopt;
    if (!panel)
        co_return;
    if (key)
        panel->runAction(*key, message);
}

void MessengerChatPanel::watchActionTargets()
{
    // A deleted message is replaced in place, or comes deleted with a dialog's rows.
    connect(m_model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { dropActionsOnDeletedIn(from.row(), to.row()); });
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int from, int to) { dropActionsOnDeletedIn(from, to); });
}

// Ends whatever still points at a message that is now deleted: the pending reply, the open sheet
// and the open menu. Rows are matched by message id, so only the changed range needs a look, and
// the scan is skipped when nothing is pending.
void MessengerChatPanel::dropActionsOnDeletedIn(int first, int last)
{
    const bool actionsOpen = m_actionSheet || m_messageMenu;
    if (!m_replyTo && !actionsOpen)
        return;
    for (int row = first; row <= last; ++row) {
        const MessengerMessagePtr message = m_model->messageAt(row);
        if (!message || !message->deleted())
            continue;
        if (m_replyTo && m_replyTo->id() == message->id()) {
            // The composer shows the change with the rest of this update.
            m_replyTo.reset();
            m_replyAuthor.reset();
        }
        if (actionsOpen && m_actionsMessageId == message->id()) {
            // A dismissed sheet has no chosen key, so runActionSheet resumes and runs no action on
            // the deleted message.
            if (m_actionSheet)
                m_actionSheet->dismiss();
            if (m_messageMenu)
                m_messageMenu->close();
        }
    }
}

void MessengerChatPanel::showMessageMenu(const QPoint &position)
{
    // The right-click menu belongs to the wide layout; a long press serves both.
    if (window()->width() < messenger_view::kWideLayoutWidth)
        return;
    const QModelIndex index = m_list->indexAt(position);
    const MessengerMessagePtr message = m_model->messageAt(index.row());
    if (!message || index.data(MessengerMessageListModel::IsInviteRole).toBool())
        return;
    // A row spans more than its bubble; a click beside the bubble opens nothing.
    if (!m_delegate->bubbleRect(index, m_list->visualRect(index)).contains(position))
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("messenger_message_menu"));
    menu->setStyleSheet(QStringLiteral("QMenu::item { height: 48px; padding: 0 24px; }"));
    // The key travels as the action's data, so the handler does not depend on the translated
    // label.
    for (const MessengerActionEntry &entry : actionEntriesFor(*message))
        menu->addAction(entry.label)->setData(entry.key);
    // Not waited for in a loop of its own: the choice comes back as a signal.
    connect(menu, &QMenu::triggered, this,
            [this, chosenFor = *message](QAction *chosen) { runAction(chosen->data().toString(), chosenFor); });
    // A menu hides before it reports the chosen action. Deferring the deletion to the event loop
    // keeps the menu and its actions alive until that signal has been handled.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    // Menu and id are both in place before the popup, so a deletion that arrives while it is open
    // can close it.
    m_messageMenu = menu;
    m_actionsMessageId = message->id();
    menu->popup(m_list->viewport()->mapToGlobal(position));
}

} // namespace velmoro

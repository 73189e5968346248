#include "ui/messenger/messenger_new_dialog.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger_controller.h"
#include "core/state/session_controller.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoro {

void showNewMessengerDialog(QWidget *parent, SessionController &session, MessengerController &messenger)
{
    const AppStrings texts = session.strings();
    const QList<LauncherFriend> friends = session.profile() ? session.profile()->friends() : QList<LauncherFriend>();
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("messenger_new_dialog"));
    dialog.setWindowTitle(texts.newDialog());
    dialog.resize(560, 520);
    auto *hint = new QLabel(texts.friendsOnlyHint());
    hint->setWordWrap(true);
    auto *search = new QLineEdit;
    search->setPlaceholderText(texts.findFriend());
    auto *list = new QListWidget;
    list->setObjectName(QStringLiteral("messenger_new_dialog_friends"));
    auto *empty = new QLabel;
    empty->setAlignment(Qt::AlignCenter);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(texts.cancel(), QDialogButtonBox::RejectRole);
    QPushButton *open = buttons->addButton(texts.openDialog(), QDialogButtonBox::AcceptRole);
    auto *column = new QVBoxLayout(&dialog);
    column->addWidget(hint);
    column->addWidget(search);
    column->addWidget(list, 1);
    column->addWidget(empty, 1);
    column->addWidget(buttons);

    const auto fill = [&] {
        list->clear();
        const QString q = search->text().trimmed().toLower();
        for (const LauncherFriend &person : friends) {
            if (!q.isEmpty() && !person.login().toLower().contains(q) && !person.realName().toLower().contains(q))
                continue;
            auto *item = new QListWidgetItem(person.login(), list);
            item->setData(Qt::UserRole, person.userId());
        }
        empty->setText(friends.isEmpty() ? texts.noFriends() : texts.noFriendsFound());
        empty->setVisible(list->count() == 0);
        list->setVisible(list->count() > 0);
        if (list->count() > 0)
            list->setCurrentRow(0);
        open->setEnabled(list->count() > 0);
    };
    fill();
    QObject::connect(search, &QLineEdit::textChanged, &dialog, fill);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    QPointer<MessengerController> target(&messenger);
    if (dialog.exec() != QDialog::Accepted || !target || !list->currentItem())
        return;
    startGuarded(target->openDirectDialog(list->currentItem()->data(Qt::UserRole).toString()),
                 QStringLiteral("open a direct dialog"));
}

} // namespace velmoro

#pragma once
// The dialog list of the messenger page: a model over the controller's
// dialogs (filtered by the search), a delegate that paints each row, and the
// panel around them (header, search, error line, rows or the empty state).
//
// Rows keep their identity across updates: the model changes only the rows
// that changed, so the scroll position and the current row survive.

#include "core/models/messenger_dialog.h"
#include "ui/messenger/messenger_list_diff.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QStackedWidget;
class QToolButton;

namespace velmoro {

class MessengerController;
class SessionController;

class MessengerDialogListModel final : public messenger_view::KeyedRowsModel<MessengerDialogPtr> {
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // "messenger_dialog_<id>"
        DialogIdRole,
        LastMessageRole,
        UnreadBadgeRole, // "", a count or "99+"
        SelectedRole,
        TimeLabelRole,
    };

    explicit MessengerDialogListModel(SessionController &session, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;

    // Replaces the rows, changing only the ones that differ.
    void setDialogs(const QList<MessengerDialogPtr> &dialogs, qint64 activeDialogId);
    MessengerDialogPtr dialogAt(int row) const { return rowAt(row); }
    // The row of a key, or -1.
    int rowOfKey(const QString &key) const;

private:
    SessionController &m_session;
    qint64 m_activeDialogId = 0;
};

class MessengerDialogDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 68;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

class MessengerDialogsPanel final : public QWidget {
    Q_OBJECT
public:
    MessengerDialogsPanel(SessionController &session, QWidget *parent = nullptr);

    // The controller whose dialogs show; null shows nothing.
    void setMessenger(MessengerController *messenger);
    void setNarrow(bool narrow);
    void updateFromState();
    void clearSearch();

    MessengerDialogListModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    // Presses a row as a player would.
    void activateRow(int row);

private:
    void openNewDialog();

    SessionController &m_session;
    QPointer<MessengerController> m_messenger;
    MessengerDialogListModel *m_model;
    QLabel *m_title;
    QProgressBar *m_busy;
    QToolButton *m_support;
    QToolButton *m_newDialog;
    QLineEdit *m_search;
    QLabel *m_error;
    QStackedWidget *m_rowsOrEmpty;
    QListView *m_list;
    QLabel *m_emptyIcon;
    QLabel *m_emptyTitle;
    QLabel *m_emptyHint;
    bool m_narrow = false;
};

} // namespace velmoro

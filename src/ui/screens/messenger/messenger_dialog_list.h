#pragma once
// The dialog list of the messenger page: a model over the controller's
// dialogs (filtered by the search), a delegate that paints each row, and the
// panel around them (header, search, error line, rows or the empty state).
//
// Rows keep their identity across updates: the model changes only the rows
// that changed, so the scroll position and the current row survive.

#include "core/models/messenger_dialog.h"
#include "ui/screens/messenger/messenger_list_diff.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace velmoro {

class MessengerController;
class NetworkImageCache;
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
        AvatarUrlRole, // the dialog's picture address, or empty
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
    // `images` may be null: the rows then show their letters only.
    MessengerDialogDelegate(NetworkImageCache *images, QObject *parent = nullptr);
    static constexpr int kRowHeight = 68;
    static constexpr int kAvatarSize = 44;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // How much of the selection colour a row shows, 0 to 1; without one, all or nothing.
    void setSelectionShade(std::function<double(qint64 dialogId, bool selected)> shade) { m_shade = std::move(shade); }

private:
    QPointer<NetworkImageCache> m_images;
    std::function<double(qint64, bool)> m_shade;
};

class MessengerDialogsPanel final : public QWidget {
    Q_OBJECT
public:
    MessengerDialogsPanel(SessionController &session, NetworkImageCache *images = nullptr, QWidget *parent = nullptr);

    // The controller whose dialogs show; null shows nothing.
    void setMessenger(MessengerController *messenger);
    void setNarrow(bool narrow);
    void updateFromState();
    void clearSearch();

    MessengerDialogListModel *model() const { return m_model; }
    QListView *list() const { return m_list; }
    // Presses a row as a player would.
    void activateRow(int row);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The parts of the panel, built in this order.
    QHBoxLayout *buildHeader();
    void buildSearch();
    void buildList();
    QWidget *buildEmptyState();
    void openNewDialog();
    void repaintRowsShowing(const QString &url);
    void repaintDialogRow(qint64 dialogId);
    void followSelection(qint64 activeDialogId);

    SessionController &m_session;
    QPointer<NetworkImageCache> m_images;
    QPointer<MessengerController> m_messenger;
    MessengerDialogListModel *m_model;
    QLabel *m_title;
    QProgressBar *m_busy;
    QToolButton *m_support;
    QToolButton *m_newDialog;
    QLineEdit *m_search;
    QLabel *m_error;
    QStackedWidget *m_rowsOrEmpty;
    QVBoxLayout *m_column;
    QListView *m_list;
    QLabel *m_emptyIcon;
    QLabel *m_emptyTitle;
    QLabel *m_emptyHint;
    bool m_narrow = false;
    // The selection colour fades in on the newly open dialog's row and out on the previous one.
    QVariantAnimation *m_selectionFade;
    qint64 m_shownActiveId = 0;
    qint64 m_fadeInId = 0;
    qint64 m_fadeOutId = 0;
    double m_fade = 1.0;
};

} // namespace velmoro

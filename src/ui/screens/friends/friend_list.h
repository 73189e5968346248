#pragma once
// One list of players on the friends page (a tab or the search results):
// a model over the entries, a delegate that paints each row as a card with
// its avatar, presence, name and action buttons, and the view around them
// with the empty text. Rows are painted, not widgets, so long lists stay light.

#include "core/models/launcher_friend.h"

#include <QAbstractListModel>
#include <QListView>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>

class QLabel;

namespace velmoro {

class AppStrings;
class NetworkImageCache;

// What a press on a row asks for.
enum class FriendRowButton { profile, chat, decline, relationship };

class FriendListModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { KeyRole = Qt::UserRole + 1, UserIdRole, BusyRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Replaces the entries; rows that stay keep their place in the view.
    void setFriends(const QList<LauncherFriend> &friends);
    void setBusyIds(const QSet<QString> &busy);
    const LauncherFriend &friendAt(int row) const { return m_friends.at(row); }
    const QList<LauncherFriend> &friends() const { return m_friends; }
    bool isBusy(int row) const;
    int rowOf(const QString &userId) const;

private:
    QList<LauncherFriend> m_friends;
    QSet<QString> m_busy;
};

class FriendRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int cardHeight = 78;
    static constexpr int rowGap = 8;
    static constexpr int avatarSize = 54;
    static constexpr int buttonSize = 38;

    struct ButtonLook {
        FriendRowButton kind;
        int glyph; // FriendGlyph
        QRgb colour;
        bool filled;
        QString tooltip;
    };
    // The buttons at a row's end, left to right, for its relationship and form.
    static QList<ButtonLook> buttonsFor(LauncherFriendRelationship relationship, bool desktop,
                                        const AppStrings &strings);
    // Where each button of a row sits inside the row's rectangle.
    static QList<QRect> buttonRects(const QRect &row, int count);

    FriendRowDelegate(std::function<AppStrings()> strings, NetworkImageCache *images, QObject *parent = nullptr);
    void setDesktop(bool desktop) { m_desktop = desktop; }
    bool desktop() const { return m_desktop; }
    void setSpinAngle(int angle) { m_angle = angle; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

signals:
    void pressed(int row, FriendRowButton button);

private:
    std::function<AppStrings()> m_strings;
    NetworkImageCache *m_images;
    bool m_desktop = true;
    int m_angle = 0;
};

class FriendListView final : public QListView {
    Q_OBJECT
public:
    FriendListView(const QString &key, std::function<AppStrings()> strings, NetworkImageCache *images,
                   QWidget *parent = nullptr);
    FriendListModel *friendsModel() const { return m_model; }
    FriendRowDelegate *rowDelegate() const { return m_delegate; }
    void setEmptyText(const QString &text);
    QString emptyText() const;
    bool showsEmptyText() const;
    void setDesktop(bool desktop);
    // The rectangle of a row's button in viewport coordinates; null when the row has no such button.
    QRect buttonRect(int row, FriendRowButton button) const;
    // By keyboard, the current row's control that Enter or Space presses:
    // -1 the card (the profile), else the index of a button at the row's end.
    int focusedControl() const { return m_focusedControl; }

signals:
    void pressed(const LauncherFriend &person, FriendRowButton button);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void syncEmptyState();

    FriendListModel *m_model;
    FriendRowDelegate *m_delegate;
    QLabel *m_empty;
    std::function<AppStrings()> m_strings;
    int m_spinTimer = 0;
    int m_angle = 0;
    int m_focusedControl = -1;
};

} // namespace velmoro

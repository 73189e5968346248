#pragma once
// The new-dialog dialog of the "+" button: the profile's friends, a search,
// and either "Open" on one friend (direct mode) or a pick of several friends
// and "Create" (conference mode). It holds only its input; the messenger
// controller does the work. Its rows are made once and updated in place, so
// a click shows at once under the pointer.

#include "core/models/launcher_friend.h"
#include "ui/widgets/launcher_layer.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class QHBoxLayout;

namespace velmoro {

class AppStrings;
class MessengerController;
class NetworkImageCache;
class SessionController;

class MessengerFriendTile;

class MessengerNewDialog : public LauncherLayer {
    Q_OBJECT
public:
    enum Mode { DirectMode = 0, ConferenceMode = 1 };

    // A layer over the screen of `context`; `images` (may be null) gives the friends' pictures.
    MessengerNewDialog(SessionController &session, MessengerController &messenger, QList<LauncherFriend> friends,
                       NetworkImageCache *images, QWidget *context);

    int mode() const { return m_mode; }
    void setMode(int mode);
    // In the order of selection.
    const QStringList &selectedIds() const { return m_selectedIds; }
    void toggleSelected(const QString &userId);
    // Direct mode: opens the friend's dialog and closes; conference mode: toggles the pick.
    void activateFriend(const QString &userId);
    // The selected friends in the order of the friends list.
    QList<LauncherFriend> selectedFriends() const;
    // The trimmed name, or the default title when blank.
    QString conferenceTitle() const;
    void create();

private:
    struct Row {
        QString id;
        QWidget *divider;
        MessengerFriendTile *tile;
        QCheckBox *check;
        QLabel *open;
        QWidget *chip;
    };
    // The parts of the card, built in this order.
    QHBoxLayout *buildModeSegments(const AppStrings &texts);
    void buildConferenceBox(const AppStrings &texts, const QString &fieldStyle);
    void buildSearch(const AppStrings &texts, const QString &fieldStyle);
    QVBoxLayout *buildFriendList();
    QHBoxLayout *buildChipStrip();
    // A friend's row in the list and chip in the strip.
    void addFriend(const AppStrings &texts, const LauncherFriend &person, QVBoxLayout *rowsLayout,
                   QHBoxLayout *chipsLayout);
    QWidget *makeChip(const LauncherFriend &person, QHBoxLayout *chipsLayout);
    QHBoxLayout *buildButtons(const AppStrings &texts);
    void refreshView();

    QList<Row> m_rowList;
    SessionController &m_session;
    QPointer<MessengerController> m_messenger;
    QList<LauncherFriend> m_friends;
    QPointer<NetworkImageCache> m_images;
    int m_mode = DirectMode;
    QStringList m_selectedIds;
    QPushButton *m_directButton;
    QPushButton *m_conferenceButton;
    QWidget *m_conferenceBox;
    QLineEdit *m_name;
    QLabel *m_selectedCount;
    QLineEdit *m_search;
    QStackedWidget *m_listOrEmpty;
    QLabel *m_empty;
    QScrollArea *m_chipsArea;
    QPushButton *m_create;
};

// Opens the dialog over the screen of `context` and returns at once.
void showNewMessengerDialog(QWidget *context, SessionController &session, MessengerController &messenger,
                            NetworkImageCache *images = nullptr);

} // namespace velmoro

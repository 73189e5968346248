#pragma once
// The player's card at the top of the profile page.

#include "core/l10n/launcher_localizations.h"
#include "core/models/launcher_user_profile.h"
#include "ui/screens/profile/profile_page_rules.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace velmoro {

class NetworkImageCache;
class ProfileAvatarButton;
class ProfileCoverView;

// Cover, avatar, names and the profile buttons; compact below 620 pixels
// between its side paddings.
class ProfilePreviewCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> changeCover;
        std::function<void()> changeAvatar;
        std::function<void()> editProfile;
        std::function<void()> showProfile;
    };
    ProfilePreviewCard(NetworkImageCache *images, Actions actions, QWidget *parent = nullptr);
    void setContent(const AppStrings &texts, const profile_page::ShownNames &names,
                    const LauncherUserProfilePtr &profile, bool desktop, bool busy);
    bool isCompact() const;
    // The full texts; the labels may show them cut to their width.
    const QString &nameText() const { return m_nameText; }
    const QString &loginText() const { return m_loginText; }
    const QString &statusText() const { return m_statusText; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void place();

    Actions m_actions;
    bool m_desktop = true;
    bool m_busy = false;
    QString m_nameText;
    QString m_loginText;
    QString m_statusText;
    ProfileCoverView *m_cover;
    QPushButton *m_changeCover;
    ProfileAvatarButton *m_avatar;
    QWidget *m_copy;
    QLabel *m_name;
    QLabel *m_login;
    QLabel *m_status;
    QPushButton *m_edit;
    QPushButton *m_show;
};

} // namespace velmoro

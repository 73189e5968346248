#pragma once
// The profile and settings page of the shell's `settings` section: the
// player's card (cover, avatar, names, status), a few figures about the
// account and its friends, the entries to the character, friends, settings
// and sign-out, and on wide windows the state of the launcher's own files.
// It keeps no state of its own: refreshFromSession() brings every part up to
// date in place.

#include "core/l10n/launcher_localizations.h"
#include "core/models/download_task.h"
#include "core/models/launcher_user_profile.h"
#include "ui/pages/profile_page_rules.h"
#include "ui/shell/shell_pages.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace velmoro {

class NetworkImageCache;
class SessionController;

enum class ProfileGlyph { camera, globe, settings, person, users, logOut, idCard, clock, gamepad, download, restart };

// A picture from the shared cache, or a fallback.
class ProfileImageView : public QWidget {
    Q_OBJECT
public:
    ProfileImageView(NetworkImageCache *images, QWidget *parent = nullptr);
    void setSource(const std::optional<QString> &url);
    const QString &source() const { return m_url; }

protected:
    QImage currentImage() const;
    NetworkImageCache *m_images;
    QString m_url;
};

// The cover: the player's header picture, else our own backdrop, under a darkening gradient.
class ProfileCoverView : public ProfileImageView {
    Q_OBJECT
public:
    using ProfileImageView::ProfileImageView;

protected:
    void paintEvent(QPaintEvent *) override;
};

// The avatar: a circle or a rounded square with a white border; the picture,
// else the name's first letter (nothing for an empty name).
class ProfileAvatarButton : public QAbstractButton {
    Q_OBJECT
public:
    ProfileAvatarButton(NetworkImageCache *images, QWidget *parent = nullptr);
    void setContent(const std::optional<QString> &url, const QString &name, bool roundedSquare);
    const QString &initial() const { return m_initial; }
    const QString &source() const { return m_url; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    NetworkImageCache *m_images;
    QString m_url;
    QString m_initial;
    bool m_roundedSquare = false;
};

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

// One friend in the figures card: avatar over a grey circle, a green dot while playing.
class ProfileFriendAvatar : public QWidget {
    Q_OBJECT
public:
    ProfileFriendAvatar(NetworkImageCache *images, QWidget *parent = nullptr);
    void setFriend(const AppStrings &texts, const LauncherFriend &friendEntry);
    bool showsPlayingDot() const { return m_playing; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    NetworkImageCache *m_images;
    QString m_url;
    QString m_initial;
    bool m_playing = false;
};

// The account figures: lines and friend avatars when wide, three metrics when narrow.
class ProfileStatsCard : public QWidget {
    Q_OBJECT
public:
    ProfileStatsCard(NetworkImageCache *images, QWidget *parent = nullptr);
    void setContent(const AppStrings &texts, const LauncherUserProfilePtr &profile, const QString &userIdText,
                    bool desktop);
    QList<ProfileFriendAvatar *> friendAvatars() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    struct Line {
        QWidget *row;
        QLabel *label;
        QLabel *value;
        QWidget *divider;
    };
    Line addLine(QVBoxLayout *column, ProfileGlyph glyph, const char *key);
    struct Metric {
        QLabel *value;
        QLabel *caption;
    };
    Metric addMetric(QHBoxLayout *row, const char *key);

    NetworkImageCache *m_images;
    QWidget *m_desktopPart;
    Line m_lines[4];
    QWidget *m_friendsRow;
    QHBoxLayout *m_friendsLayout;
    QWidget *m_narrowPart;
    Metric m_metrics[3];
};

// One entry: icon tile, title, chevron and a divider unless last.
class ProfileSettingsRow : public QAbstractButton {
    Q_OBJECT
public:
    ProfileSettingsRow(ProfileGlyph glyph, QRgb tile, QWidget *parent = nullptr);
    void setLast(bool last)
    {
        m_last = last;
        update();
    }
    QSize sizeHint() const override { return {320, 50}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    ProfileGlyph m_glyph;
    QRgb m_tile;
    bool m_last = false;
};

// One download task: title and status, progress, speed and remaining time,
// Cancel when it can be cancelled, and its error.
class DownloadTaskSettingsCard : public QWidget {
    Q_OBJECT
public:
    DownloadTaskSettingsCard(std::function<void(const QString &taskId)> onCancel, QWidget *parent = nullptr);
    void setTask(const AppStrings &texts, const DownloadTask &task, bool canCancel);
    const QString &taskId() const { return m_taskId; }
    QColor statusColour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::function<void(const QString &)> m_onCancel;
    QString m_taskId;
    QColor m_colour;
    QLabel *m_title;
    QLabel *m_status;
    QProgressBar *m_progress;
    QLabel *m_speed;
    QLabel *m_remaining;
    QPushButton *m_cancel;
    QLabel *m_error;
};

// The launcher's files: the header with Reinstall all, the description and
// one card per task (or Ready). The button stands beside the header from
// 620 pixels of header width, under it below that.
class DownloadsSettingsBlock : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 18;
    DownloadsSettingsBlock(std::function<void()> onReinstall, std::function<void(const QString &)> onCancel,
                           QWidget *parent = nullptr);
    void setContent(const AppStrings &texts, const QList<DownloadTask> &tasks,
                    const std::function<bool(const DownloadTask &)> &canCancel, bool busy);
    bool reinstallBesideHeader() const { return m_beside; }
    QList<DownloadTaskSettingsCard *> taskCards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *) override;

private:
    void placeHeader();

    std::function<void()> m_onReinstall;
    std::function<void(const QString &)> m_onCancel;
    bool m_beside = true;
    QWidget *m_header;
    QLabel *m_title;
    QLabel *m_subtitle;
    QPushButton *m_reinstall;
    QLabel *m_description;
    QWidget *m_ready;
    QLabel *m_readyLabel;
    QVBoxLayout *m_cardsColumn;
    QList<DownloadTaskSettingsCard *> m_cards;
};

class ProfilePage : public ShellSectionPage {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openCharacter;
        std::function<void()> openFriends;
        NetworkImageCache *images = nullptr;
    };
    ProfilePage(SessionController &session, bool isDesktop, Actions actions, QWidget *parent = nullptr);
    void refreshFromSession() override;
    void setDesktop(bool desktop) override;
    bool isDesktop() const { return m_desktop; }

private:
    void openGameSettings();
    void openAppSettings();

    SessionController &m_session;
    Actions m_actions;
    bool m_desktop;
    bool m_initialised = false;
    ShellPageFrame *m_frame;
    DesktopPageHeader *m_header;
    ProfilePreviewCard *m_card;
    ProfileStatsCard *m_stats;
    QWidget *m_entries;
    ProfileSettingsRow *m_character;
    ProfileSettingsRow *m_friends;
    ProfileSettingsRow *m_language;
    ProfileSettingsRow *m_appSettings;
    ProfileSettingsRow *m_gameSettings;
    ProfileSettingsRow *m_logOut;
    DownloadsSettingsBlock *m_downloads;
    QPointer<QWidget> m_appSettingsPage; // while the narrow form shows it
};

} // namespace velmoro

#pragma once
// The account figures of the profile page.

#include "core/l10n/launcher_localizations.h"
#include "core/models/launcher_user_profile.h"
#include "ui/screens/profile/profile_page_parts.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace velmoro {

class NetworkImageCache;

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

} // namespace velmoro

/*
 * Shows a user's account figures in two ready-built layouts and lets setContent() choose which one
 * is visible. The constructor creates both parts once; later calls fill only the chosen part, so a
 * change between wide and narrow needs another setContent(). In the wide part, friend avatar
 * widgets are reused from call to call, and only the surplus or shortfall is deleted or created.
 * The friends layout is itself the list of avatars: friendAvatars() reads them back from it, so no
 * second list has to be kept in step.
 */
#include "ui/screens/profile/profile_stats_card.h"

#include "ui/screens/profile/profile_page_rules.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/avatar_painter.h"
#include "ui/widgets/friend_presence.h"
#include "ui/widgets/network_image_cache.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velmoro {

// The image cache pointer is kept for painting but not owned, so the cache has to outlive the
// avatar.
ProfileFriendAvatar::ProfileFriendAvatar(NetworkImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
{
    setFixedSize(40, 40);
    // The URL is passed as a callback because it is still empty here and changes with each
    // setFriend(); the callback gives the current one whenever it is asked.
    profileWhenImageLands(images, this, [this] { return m_url; });
}

// Overwrites everything that belongs to the previous friend, including the object name, because
// setContent() hands the same widget to another friend when the list changes.
void ProfileFriendAvatar::setFriend(const AppStrings &texts, const LauncherFriend &friendEntry)
{
    setObjectName(QStringLiteral("profile_friend_avatar_") + friendEntry.userId());
    // A friend without an avatar, or an avatar without a usable address, gives an empty URL, which
    // also clears the one left by the friend shown before.
    m_url = friendEntry.avatar() ? friendEntry.avatar()->bestUrl().value_or(QString()) : QString();
    m_initial = initialOf(friendEntry.login());
    m_playing = friend_presence::isPlaying(friendEntry);
    setToolTip(friend_presence::label(texts, friendEntry));
    update();
}

void ProfileFriendAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, 40, 40);
    // The picture is looked up on each paint and not stored, so a changed URL needs only a
    // repaint. The device pixel ratio goes along with the side of 40 because one logical pixel may
    // cover several on the screen.
    paintAvatar(painter, circle,
                {QColor::fromRgba(theme::profileFriendAvatarFill), QColor::fromRgba(theme::profileStatsInk),
                 theme::launcherFont(16, QFont::Bold)},
                m_initial, profileCachedImage(m_images, m_url, 40, devicePixelRatioF()));
    if (m_playing) {
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(QColor::fromRgba(profileGreen));
        // Drawn after the avatar so that it lies on top. The ellipse spans 27 to 39, and the white
        // pen of width 2 adds 1 on each side, so the ring ends exactly at the widget's edge of 40.
        painter.drawEllipse(QRectF(40 - 13, 40 - 13, 12, 12));
    }
}

ProfileStatsCard::ProfileStatsCard(NetworkImageCache *images, QWidget *parent)
    : QWidget(parent)
    , m_images(images)
{
    setObjectName(QStringLiteral("profile_stats_card"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_desktopPart = new QWidget(this);
    auto *column = new QVBoxLayout(m_desktopPart);
    column->setContentsMargins(18, 6, 18, 14);
    column->setSpacing(0);
    m_lines[0] = addLine(column, ProfileGlyph::idCard, "profile_stat_user_id");
    m_lines[1] = addLine(column, ProfileGlyph::users, "profile_stat_friends");
    m_lines[2] = addLine(column, ProfileGlyph::clock, "profile_stat_last_active");
    m_lines[3] = addLine(column, ProfileGlyph::gamepad, "profile_stat_play_time");
    m_friendsRow = new QWidget(m_desktopPart);
    m_friendsRow->setObjectName(QStringLiteral("profile_friend_avatars"));
    m_friendsLayout = new QHBoxLayout(m_friendsRow);
    m_friendsLayout->setContentsMargins(0, 12, 0, 0);
    m_friendsLayout->setSpacing(8);
    // This stretch stays the last item and pushes the avatars to the left; setContent() inserts
    // new avatars in front of it.
    m_friendsLayout->addStretch(1);
    column->addWidget(m_friendsRow);
    outer->addWidget(m_desktopPart);

    // Sits in the same outer layout as the wide part. A hidden widget takes no room there, so the
    // visible part fills the card alone.
    m_narrowPart = new QWidget(this);
    auto *row = new QHBoxLayout(m_narrowPart);
    row->setContentsMargins(10, 14, 10, 14);
    row->setSpacing(0);
    m_metrics[0] = addMetric(row, "profile_metric_friends");
    row->addWidget(profileDivider(m_narrowPart, true));
    m_metrics[1] = addMetric(row, "profile_metric_online");
    row->addWidget(profileDivider(m_narrowPart, true));
    m_metrics[2] = addMetric(row, "profile_metric_user_id");
    outer->addWidget(m_narrowPart);
}

// Builds one row and the divider under it, and returns the pointers setContent() needs later. The
// key names the row, and the key plus "_value" names the figure: "profile_stat_friends" and
// "profile_stat_friends_value".
ProfileStatsCard::Line ProfileStatsCard::addLine(QVBoxLayout *column, ProfileGlyph glyph, const char *key)
{
    Line line{};
    line.row = new QWidget(m_desktopPart);
    line.row->setObjectName(QLatin1String(key));
    auto *row = new QHBoxLayout(line.row);
    row->setContentsMargins(0, 12, 0, 12);
    row->setSpacing(12);
    auto *icon = new QLabel(line.row);
    icon->setPixmap(profileGlyphPixmap(glyph, theme::profileStatsInk, 22));
    icon->setFixedSize(22, 22);
    row->addWidget(icon);
    line.label = profileLabel(line.row, 15, QFont::Normal, theme::profileBodyText);
    row->addWidget(line.label, 1);
    line.value = profileLabel(line.row, 15, QFont::Bold, profileInk);
    line.value->setObjectName(QLatin1String(key) + QStringLiteral("_value"));
    row->addWidget(line.value);
    column->addWidget(line.row);
    // The divider belongs to the desktop part and not to the row, so it can be hidden while its
    // row stays visible.
    line.divider = profileDivider(m_desktopPart);
    column->addWidget(line.divider);
    return line;
}

ProfileStatsCard::Metric ProfileStatsCard::addMetric(QHBoxLayout *row, const char *key)
{
    auto *box = new QWidget(m_narrowPart);
    box->setObjectName(QLatin1String(key));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(3);
    Metric metric{};
    metric.value = profileLabel(box, 17, QFont::Black, profileInk);
    metric.value->setObjectName(QLatin1String(key) + QStringLiteral("_value"));
    metric.value->setAlignment(Qt::AlignCenter);
    metric.caption = profileLabel(box, 11, QFont::Normal, profileGrey);
    metric.caption->setAlignment(Qt::AlignCenter);
    column->addWidget(metric.value);
    column->addWidget(metric.caption);
    // The equal stretch gives the three boxes the same share of the width left by the dividers,
    // whatever the length of their texts.
    row->addWidget(box, 1);
    return metric;
}

void ProfileStatsCard::setContent(const AppStrings &texts, const LauncherUserProfilePtr &profile,
                                  const QString &userIdText, bool desktop)
{
    // Without a profile the list is empty, so the count reads "0" and no avatars are shown.
    const QList<LauncherFriend> friends = profile ? profile->friends() : QList<LauncherFriend>();
    m_desktopPart->setVisible(desktop);
    m_narrowPart->setVisible(!desktop);
    const QString friendCount = QString::number(friends.size());
    if (desktop) {
        // Labels and values are matched by index with m_lines, so their order must follow the
        // addLine() calls in the constructor.
        const QString labels[4] = {texts.userId(), texts.friends(), texts.lastActive(), texts.playTime()};
        const QString values[4] = {userIdText, friendCount, texts.online(), QStringLiteral("-")};
        for (int i = 0; i < 4; ++i) {
            m_lines[i].label->setText(labels[i]);
            m_lines[i].value->setText(values[i]);
        }
        // The last line keeps its divider only when friend avatars follow.
        m_lines[3].divider->setVisible(!friends.isEmpty());
        m_friendsRow->setVisible(!friends.isEmpty());
        QList<ProfileFriendAvatar *> avatars = friendAvatars();
        // The avatars are capped, while the friend count above still gives the full number. The
        // explicit int is needed because the list size and the limit may differ in type.
        const int shown = std::min<int>(friends.size(), profile_page::friendAvatarLimit);
        // Surplus avatars go from the end, so the remaining ones keep their places. Deleting a
        // widget also takes it out of its layout.
        while (avatars.size() > shown)
            delete avatars.takeLast();
        while (avatars.size() < shown) {
            auto *avatar = new ProfileFriendAvatar(m_images, m_friendsRow);
            // The number of avatars is also the index of the stretch, so the new one lands just
            // before it. With 3 avatars and 5 wanted, they go in at 3 and 4, and the stretch moves
            // from 3 to 5.
            m_friendsLayout->insertWidget(avatars.size(), avatar);
            avatars.append(avatar);
        }
        for (int i = 0; i < shown; ++i)
            avatars[i]->setFriend(texts, friends[i]);
    } else {
        const QString values[3] = {friendCount, QString::number(profile_page::onlineCount(friends)), userIdText};
        const QString captions[3] = {texts.friends(), texts.online(), texts.userId()};
        // Matched by index with the values, so only the middle figure, the online count, is green.
        const QRgb colours[3] = {profileInk, profileGreen, profileInk};
        for (int i = 0; i < 3; ++i) {
            m_metrics[i].value->setText(values[i]);
            m_metrics[i].value->setStyleSheet(
                QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(colours[i]).name()));
            m_metrics[i].caption->setText(captions[i]);
        }
    }
}

QList<ProfileFriendAvatar *> ProfileStatsCard::friendAvatars() const
{
    QList<ProfileFriendAvatar *> avatars;
    // The stretch has no widget, so the cast gives null for it and it is skipped. The result is in
    // display order, which setContent() relies on to pair avatars with friends.
    for (int i = 0; i < m_friendsLayout->count(); ++i)
        if (auto *avatar = qobject_cast<ProfileFriendAvatar *>(m_friendsLayout->itemAt(i)->widget()))
            avatars.append(avatar);
    return avatars;
}

void ProfileStatsCard::paintEvent(QPaintEvent *)
{
    // Qt paints a parent before its children, so this surface lies under all labels and avatars.
    paintProfileCard(this, 8);
}

} // namespace velmoro

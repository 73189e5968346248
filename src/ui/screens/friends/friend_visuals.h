#pragma once
// What the friends screens draw in code: their line icons, the avatar with
// its letter fallback and presence dot, a small spinner, and the round and
// labelled buttons the rows, header and profiles use.

#include "core/models/launcher_friend.h"
#include "ui/theme/friend_icons.h"
#include "ui/theme/launcher_theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPointer>

class QPainter;
class QRectF;

namespace velmoro {

class NetworkImageCache;

namespace friend_visuals {

constexpr QRgb orange = theme::friendsOrange;
constexpr QRgb red = theme::errorRed;
constexpr QRgb green = theme::friendsOnline;
constexpr QRgb grey = theme::friendsMutedText;
constexpr QRgb dark = theme::friendsInk;
constexpr QRgb lightOrange = theme::avatarPlaceholderFill;
constexpr QRgb darkOrange = theme::avatarPlaceholderInk;

// A quarter-open arc turned by `angle` degrees.
void paintSpinner(QPainter &painter, const QRectF &box, int angle, const QColor &colour);
// The picture when there is one, else the login's letter on light orange.
void paintAvatar(QPainter &painter, const QRectF &box, double radius, const QString &login, const QImage &picture,
                 double letterPixelSize = 0);
// A dot with a white ring: green when online, grey otherwise.
void paintPresenceDot(QPainter &painter, const QRectF &box, bool online, double ring);

// The avatar picture of a player from the shared cache, or a null image
// (not there yet, failed, or no cache).
QImage avatarPicture(NetworkImageCache *images, const std::optional<LauncherUserImage> &avatar, int size,
                     double devicePixelRatio);

} // namespace friend_visuals

// A button drawn in code: round icon-only, or a pill with icon and label;
// filled, tonal or plain; a spinner in place of the icon while busy.
class FriendActionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { filled, tonal, plain, outlined };
    FriendActionButton(FriendGlyph glyph, QColor colour, Look look, QWidget *parent = nullptr);
    void setGlyph(FriendGlyph glyph);
    void setLook(QColor colour, Look look);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    void setFixedLabelHeight(int height);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void timerEvent(QTimerEvent *) override;

private:
    FriendGlyph m_glyph;
    QColor m_colour;
    Look m_look;
    bool m_busy = false;
    int m_spinTimer = 0;
    int m_angle = 0;
    int m_height = 40;
};

// The avatar of one player as a widget: picture from the cache or the letter.
class FriendAvatarView : public QWidget {
    Q_OBJECT
public:
    FriendAvatarView(NetworkImageCache *images, int size, double radius, QWidget *parent = nullptr);
    void setPerson(const QString &login, const std::optional<LauncherUserImage> &avatar, bool showPresence,
                   bool online);
    void setLetterPixelSize(double size) { m_letterSize = size; }
    void setFrame(int width) { m_frame = width; }
    QString letterShown() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QPointer<NetworkImageCache> m_images;
    int m_size;
    double m_radius;
    double m_letterSize = 0;
    int m_frame = 0;
    QString m_login;
    std::optional<LauncherUserImage> m_avatar;
    bool m_showPresence = false;
    bool m_online = false;
};

} // namespace velmoro

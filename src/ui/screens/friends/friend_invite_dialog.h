#pragma once
// Friend invitations: the QR code of an invitation link (encoded with
// libqrencode, level L, version chosen by the link's length) and the dialog
// that shows it with the link and a copy button; and, for a link that another
// player opened, the friend-request dialog the shell asks with.

#include "core/l10n/launcher_localizations.h"
#include "core/models/launcher_friend.h"
#include "ui/widgets/launcher_layer.h"

#include <QImage>
#include <QPointer>
#include <QVector>

#include <optional>

class QLabel;

namespace velmoro {

class NetworkImageCache;

// The modules of a QR symbol, row by row; true is a dark module.
struct FriendQrMatrix {
    int size = 0;
    QVector<bool> dark;
    bool at(int x, int y) const { return dark.at(y * size + x); }
};

namespace friend_qr {

constexpr int sideLength = 230;
constexpr int quietZone = 10;

// The symbol of the text's UTF-8 bytes; none when it does not fit a QR symbol.
std::optional<FriendQrMatrix> encode(const QString &text);
// Black square modules without gaps on white, `quiet` pixels of white on every side.
QImage render(const FriendQrMatrix &matrix, int side, int quiet, qreal devicePixelRatio = 1);

} // namespace friend_qr

// The QR code of one text, 230 × 230 logical pixels.
class FriendQrView final : public QWidget {
    Q_OBJECT
public:
    FriendQrView(const QString &text, QWidget *parent = nullptr);
    const std::optional<FriendQrMatrix> &matrix() const { return m_matrix; }
    QImage renderedImage() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<FriendQrMatrix> m_matrix;
};

// A layer over the screen of `context`; a press beside it or Escape closes it.
class FriendInviteDialog final : public LauncherLayer {
    Q_OBJECT
public:
    FriendInviteDialog(const AppStrings &strings, const QString &link, QWidget *context);
    const QString &link() const { return m_link; }
    FriendQrView *qrView() const { return m_qr; }
    QString snackText() const;
    void copyLink();

private:
    AppStrings m_strings;
    QString m_link;
    FriendQrView *m_qr;
    QLabel *m_snack;
};

// Asks whether to send a friend request to the player behind an invitation.
class FriendRequestDialog final : public LauncherLayer {
    Q_OBJECT
public:
    FriendRequestDialog(const AppStrings &strings, const LauncherFriend &inviter, NetworkImageCache *images,
                        QWidget *context);
};

} // namespace velmoro

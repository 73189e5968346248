#pragma once
// The launcher's own artwork, drawn in code on first use and kept for the
// process: the sign-in backgrounds, the logo, the loading glyph and the small
// line icons. Pictures are looked up by the asset names the screens use.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

namespace velmoro::artwork {

inline const QString authBackground = QStringLiteral("assets/images/bg_auth.png");
inline const QString authBackgroundSmall = QStringLiteral("assets/images/bg_auth_small.png");
inline const QString logo = QStringLiteral("assets/images/logo.png");
inline const QString loadingGlyph = QStringLiteral("assets/mobile/icons/loading_black.png");

// The picture of an asset name above; a null image for any other name.
// Safe from any thread.
QImage image(const QString &assetName);
// True when image() would answer from memory at once.
bool isImageLoaded(const QString &assetName);
// Brings the picture the user's cache holds for `assetName` into memory, and
// nothing when it holds none: painting one needs the application (its fonts),
// so image() paints it on first use. Safe from any thread, also before the
// application exists; a thread asking image() meanwhile waits for this read.
void loadStoredImage(const QString &assetName);

// Scaled to fill `size` completely (cut at the sides), centred.
QPixmap coverScaled(const QImage &source, const QSize &size);

// The user's cache of painted pictures: raw pixels behind a small header.
// Writing is atomic; reading gives null for a missing, foreign or damaged file.
bool writeStoredArtwork(const QString &file, const QImage &picture);
QImage readStoredArtwork(const QString &file);
// Where the user's cache keeps the picture of `assetName`; empty without a cache folder.
QString storedArtworkFile(const QString &assetName);
// The height that keeps the aspect at `width`.
int heightForWidth(const QImage &source, int width);

enum class Icon { sparkles, profile, arrowForward, chevronBack, chevronDown, errorOutline, refresh };

// A line icon in `colour`, fitted into `box`.
void paintIcon(QPainter &painter, const QRectF &box, Icon icon, const QColor &colour);
QIcon icon(Icon icon, const QColor &colour, int size = 24);

} // namespace velmoro::artwork

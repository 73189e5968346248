#pragma once
// What the profile page's parts share: their glyphs, colours, labels, buttons
// and the white card they paint on.

#include "ui/theme/launcher_theme.h"

#include <QFont>
#include <QRgb>
#include <QString>

#include <functional>

class QColor;
class QImage;
class QLabel;
class QPainter;
class QPixmap;
class QPushButton;
class QRectF;
class QWidget;

namespace velmoro {

class NetworkImageCache;

enum class ProfileGlyph { camera, globe, settings, person, users, logOut, idCard, clock, gamepad, download, restart };

inline constexpr QRgb profileInk = theme::profileInk;
inline constexpr QRgb profileGrey = theme::profileGrey;
inline constexpr QRgb profileOrange = theme::launcherOrange;
inline constexpr QRgb profileGreen = theme::profileGreen;
inline constexpr QRgb profileBlue = theme::brandBlue;
inline constexpr QRgb profileRed = theme::errorRed;

void paintProfileGlyph(QPainter &painter, const QRectF &box, ProfileGlyph glyph, const QColor &colour);
QPixmap profileGlyphPixmap(ProfileGlyph glyph, QRgb colour, int side);
// The cached picture at the view's width, or a null image while it loads.
QImage profileCachedImage(NetworkImageCache *images, const QString &url, double width, double ratio);
// Repaints the view when its picture arrives.
void profileWhenImageLands(NetworkImageCache *images, QWidget *view, std::function<QString()> currentUrl);
void paintProfileCard(QWidget *widget, int radius, QRgb fill = theme::profileCardFill, QRgb border = 0);
QLabel *profileLabel(QWidget *parent, int pixelSize, QFont::Weight weight, QRgb colour, const char *key = nullptr);
// Cuts the text to the width, the full text in the tooltip when cut.
void setProfileElided(QLabel *label, const QString &text, int width);
void styleProfileButton(QPushButton *button, QRgb background, QRgb foreground);
QPushButton *profileButton(QWidget *parent, const char *key, QRgb background, QRgb foreground);
QWidget *profileDivider(QWidget *parent, bool vertical = false);

} // namespace velmoro

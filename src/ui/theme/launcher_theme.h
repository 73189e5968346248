#pragma once
// The launcher's look in one place: the colour scheme generated from the brand
// seed, the type family with its fallbacks, and the shapes the application
// theme gives app bars, text fields and buttons. The root applies it to each
// window; screens read the values from here instead of spelling colours.

#include "ui/theme/launcher_colours.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QStringList>

class QWidget;

namespace velmoro::theme {

inline constexpr QRgb seedColour = 0xFF374BFF;
inline constexpr QRgb pageBackground = 0xFFF1F2F2;
// The launcher's orange: selection, progress, primary actions.
inline constexpr QRgb launcherOrange = 0xFFFFA500;
// Errors, failures and alert badges.
inline constexpr QRgb errorRed = 0xFFEA445A;
// The window behind the dark title bar.
inline constexpr QRgb darkFrameBackground = 0xFF241543;
inline constexpr int appBarHeight = 64;
inline constexpr int appBarTitlePointSize = 18;
inline constexpr int textFieldRadius = 14;
inline constexpr int buttonRadius = 8;
inline constexpr int buttonMinWidth = 120;
inline constexpr int buttonMinHeight = 48;

// Brand colours the sign-in screens share.
inline constexpr QRgb brandBlue = 0xFF374BFF;
inline constexpr QRgb brandViolet = 0xFF6718E9;
inline constexpr QRgb authPageColour = 0xFF101213;
// An avatar without a picture: its initial in dark orange on light orange.
inline constexpr QRgb avatarPlaceholderFill = 0xFFFFE9CC;
inline constexpr QRgb avatarPlaceholderInk = 0xFFC25E00;

// Colours of the in-window dialogs (layers) and their rows.
inline constexpr QRgb layerScrim = 0x8A0C0E14;
inline constexpr QRgb layerSurface = 0xFFF7F8FA;
inline constexpr QRgb layerRowSurface = 0xFFFFFFFF;
inline constexpr QRgb layerRowHover = 0xFFEEF0F4;
inline constexpr QRgb layerRowSelected = 0xFFFFF6D6;
inline constexpr QRgb layerDivider = 0xFFE6E7EC;
inline constexpr QRgb layerBorder = 0xFFD5D7DE;
inline constexpr QRgb layerText = 0xFF1D1E24;
inline constexpr QRgb layerMutedText = 0xFF697281;
inline constexpr QRgb layerAccent = 0xFFFF8A00;
inline constexpr QRgb layerAccentHover = 0xFFFF9E2E;
inline constexpr QRgb layerRadioOff = 0xFF8A9098;
inline constexpr QRgb layerError = 0xFFEA445A;
inline constexpr int layerRadius = 12;

// A light colour scheme derived from one seed: each role is a tone (0 black,
// 100 white) of the seed's hue, or of a neutral hue for the surfaces.
struct ColourScheme {
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor surface;
    QColor onSurface;
    QColor surfaceVariant;
    QColor onSurfaceVariant;
    QColor outline;
    QColor error;
    QColor onError;
};

// The tone of a colour's hue at the given lightness (0..100).
QColor toneOf(const QColor &colour, int tone);
ColourScheme schemeFromSeed(const QColor &seed);

// "Montserrat", then "Roboto", then "ProximaNova"; the platform's font after those.
const QStringList &fontFamilies();
// The theme's font at a pixel size and weight.
QFont launcherFont(int pixelSize, QFont::Weight weight = QFont::Normal);

// The palette of the light theme: the seed scheme on the grey page background.
QPalette launcherPalette();

// Gives a window the theme's palette and font family (children inherit both)
// and the application its keyboard focus ring.
void applyLauncherTheme(QWidget *window);

// Style-sheet rules of the theme's app bar, text field and button shapes, for
// the pages that use the stock controls.
QString appBarStyleSheet(const QString &selector);
QString textFieldStyleSheet(const QString &selector);
QString buttonStyleSheet(const QString &selector);

} // namespace velmoro::theme

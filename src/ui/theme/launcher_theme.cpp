/*
 * Derives a set of colour roles from one seed colour, turns them into a QPalette and puts that
 * palette and the font families on a window. The colours run from toneOf() through
 * schemeFromSeed() to launcherPalette(), which rebuilds them on each call. The style-sheet
 * builders stand apart: they only format text, and the caller sets it on a widget.
 */
#include "ui/theme/launcher_theme.h"

#include "ui/theme/focus_ring.h"

#include <QWidget>

namespace velmoro::theme {

QColor toneOf(const QColor &colour, int tone)
{
    const QColor hsl = colour.toHsl();
    // Integer arithmetic maps 0..100 to Qt's 0..255 and rounds down: tone 92 gives 234, tone 12
    // gives 30. Tones out of range are clamped.
    const int lightness = qBound(0, tone, 100) * 255 / 100;
    // Very dark and very light tones carry less colour, as in a tonal palette.
    const int saturation = tone < 10 || tone > 95 ? hsl.hslSaturation() / 3 : hsl.hslSaturation();
    return QColor::fromHsl(hsl.hslHue(), saturation, lightness);
}

ColourScheme schemeFromSeed(const QColor &seed)
{
    // Only hue and saturation count here, as toneOf() replaces the lightness of 128. Surface,
    // error and the white roles are fixed and do not follow the seed.
    const QColor neutral = QColor::fromHsl(seed.toHsl().hslHue(), 16, 128);
    const QColor secondaryHue = QColor::fromHsl(seed.toHsl().hslHue(), 60, 128);
    return ColourScheme{
        .primary = seed,
        .onPrimary = Qt::white,
        .primaryContainer = toneOf(seed, 92),
        .onPrimaryContainer = toneOf(seed, 12),
        .secondary = toneOf(secondaryHue, 40),
        .onSecondary = Qt::white,
        .surface = QColor(pageBackground),
        .onSurface = toneOf(neutral, 12),
        .surfaceVariant = toneOf(neutral, 90),
        .onSurfaceVariant = toneOf(neutral, 30),
        .outline = toneOf(neutral, 50),
        .error = QColor(0xFFBA1A1A),
        .onError = Qt::white,
    };
}

const QStringList &fontFamilies()
{
    // Built on the first call and shared from then on, so the returned reference stays valid.
    static const QStringList families{QStringLiteral("Montserrat"), QStringLiteral("Roboto"),
                                      QStringLiteral("ProximaNova")};
    return families;
}

QFont launcherFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies(fontFamilies());
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QPalette launcherPalette()
{
    const ColourScheme scheme = schemeFromSeed(QColor(seedColour));
    // Roles not set below keep their default colours. Setting a role without a group covers the
    // active, inactive and disabled states alike.
    QPalette palette;
    palette.setColor(QPalette::Window, scheme.surface);
    palette.setColor(QPalette::WindowText, scheme.onSurface);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, scheme.surfaceVariant);
    palette.setColor(QPalette::Text, scheme.onSurface);
    palette.setColor(QPalette::PlaceholderText, scheme.onSurfaceVariant);
    palette.setColor(QPalette::Button, scheme.primaryContainer);
    palette.setColor(QPalette::ButtonText, scheme.onPrimaryContainer);
    palette.setColor(QPalette::Highlight, scheme.primary);
    palette.setColor(QPalette::HighlightedText, scheme.onPrimary);
    palette.setColor(QPalette::Link, scheme.primary);
    palette.setColor(QPalette::ToolTipBase, scheme.onSurface);
    palette.setColor(QPalette::ToolTipText, scheme.surface);
    return palette;
}

void applyLauncherTheme(QWidget *window)
{
    window->setPalette(launcherPalette());
    // Starts from the window's own font so that its size and weight survive the change of family.
    QFont font = window->font();
    font.setFamilies(fontFamilies());
    window->setFont(font);
    installFocusRing();
}

QString appBarStyleSheet(const QString &selector)
{
    // Each arg() fills the lowest-numbered marker wherever it occurs, so the calls must follow the
    // numbering. Equal minimum and maximum pin the height at 64px. Pass a single selector: in "A,
    // B" the QLabel part would bind to B alone.
    return QStringLiteral("%1 { background: #F9AF00; min-height: %2px; max-height: %2px; border: none; }"
                          " %1 QLabel { color: white; font-size: %3pt; font-weight: 800; }")
        .arg(selector)
        .arg(appBarHeight)
        .arg(appBarTitlePointSize);
}

QString textFieldStyleSheet(const QString &selector)
{
    // The transparent border already takes up its pixel, so a rule that only colours it does not
    // shift the text.
    return QStringLiteral("%1 { background: white; border: 1px solid transparent; border-radius: %2px;"
                          " padding: 8px 12px; }")
        .arg(selector)
        .arg(textFieldRadius);
}

QString buttonStyleSheet(const QString &selector)
{
    // Only minimums are set, so a long label can still widen the button.
    return QStringLiteral("%1 { min-width: %2px; min-height: %3px; border-radius: %4px; }")
        .arg(selector)
        .arg(buttonMinWidth)
        .arg(buttonMinHeight)
        .arg(buttonRadius);
}

} // namespace velmoro::theme

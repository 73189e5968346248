/*
 * Stateless calculations behind the gallery's grid, filter and viewer, drawing only on their
 * arguments and the header's constants. The text helpers fall back from title to id to a text
 * supplied by the caller. Several numeric helpers bound their input, so an empty list, a zero
 * width or a non-finite zoom still yields a usable value. gridHeight() expects a shape made by
 * gridShape(), whose column count is at least 1.
 */
#include "ui/screens/gallery/screenshot_gallery_rules.h"

#include <algorithm>
#include <cmath>

namespace velmoro::gallery_rules {

namespace {

// Whitespace alone counts as blank, but a text that passes is returned untrimmed.
QString galleryRulesNonBlank(const std::optional<QString> &text)
{
    return text && !text->trimmed().isEmpty() ? *text : QString();
}

QString galleryRulesTitle(const std::optional<QString> &title, const std::optional<QString> &id, const QString &unknown)
{
    QString text = galleryRulesNonBlank(title);
    if (text.isEmpty())
        text = galleryRulesNonBlank(id);
    return text.isEmpty() ? unknown : text;
}

} // namespace

QString groupTitle(const ScreenshotGameGroup &group, const QString &unknown)
{
    return galleryRulesTitle(group.gameTitle(), group.gameId(), unknown);
}

QString shotTitle(const GameScreenshot &shot, const QString &unknown)
{
    return galleryRulesTitle(shot.gameTitle(), shot.gameId(), unknown);
}

QString filterEntryText(const ScreenshotGameGroup &group, const QString &unknown)
{
    return groupTitle(group, unknown) + QStringLiteral(" (") + QString::number(group.screenshots().size())
           + QLatin1Char(')');
}

QString formatTimestamp(const QDateTime &time)
{
    const QDateTime local = time.toLocalTime();
    const QDate date = local.date();
    const QTime clock = local.time();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return two(date.day()) + QLatin1Char('.') + two(date.month()) + QLatin1Char('.') + QString::number(date.year())
           + QStringLiteral("  ") + two(clock.hour()) + QLatin1Char(':') + two(clock.minute());
}

QString shotSubtitle(const GameScreenshot &shot)
{
    const QString time = formatTimestamp(shot.modifiedAt());
    const QString label = galleryRulesNonBlank(shot.gameVersionLabel());
    return label.isEmpty() ? time : label + QStringLiteral(" • ") + time;
}

std::optional<int> decodeWidth(int base, double devicePixelRatio, int pictureWidth)
{
    // A zero, negative or non-finite ratio counts as 1. With base 1024 and ratio 1.5 the wanted
    // width is 1536: a 1920 wide picture is decoded at 1536, a 1280 wide one at full size.
    const double ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const int wanted = int(std::lround(ratio * base));
    if (wanted < pictureWidth)
        return wanted;
    return std::nullopt;
}

QString imageKey(const GameScreenshot &shot)
{
    // An invalid time counts as 0, so such a file's key changes only with its path or size.
    const qint64 micros = shot.modifiedAt().isValid() ? shot.modifiedAt().toMSecsSinceEpoch() * 1000 : 0;
    return shot.path() + QLatin1Char(':') + QString::number(micros) + QLatin1Char(':')
           + QString::number(shot.sizeBytes());
}

std::optional<QString> shownGroupKey(const QList<ScreenshotGameGroup> &groups,
                                     const std::optional<ScreenshotGameGroup> &initialMatch,
                                     const std::optional<QString> &selectedKey)
{
    // An initial match whose key is not among the groups shows all of them; the picked key is not
    // tried instead.
    const std::optional<QString> wanted = initialMatch ? std::optional<QString>(initialMatch->key()) : selectedKey;
    if (!wanted)
        return std::nullopt;
    const bool present = std::any_of(groups.begin(), groups.end(),
                                     [&wanted](const ScreenshotGameGroup &group) { return group.key() == *wanted; });
    return present ? wanted : std::nullopt;
}

GridShape gridShape(int width)
{
    GridShape shape;
    const int usable = std::max(1, width);
    // Rounding up gives the fewest columns that keep tiles within 350. Width 1000 gives 1018 /
    // 368, so 3 columns, each (1000 - 36) / 3 = 321 wide and 238 high.
    shape.columns = std::max(1, int(std::ceil(double(usable + tileSpacing) / double(tileMaxWidth + tileSpacing))));
    shape.tileWidth = std::max(1, (usable - tileSpacing * (shape.columns - 1)) / shape.columns);
    shape.tileHeight = std::max(1, int(std::lround(shape.tileWidth / tileAspect)));
    return shape;
}

int gridHeight(const GridShape &shape, int count)
{
    if (count <= 0)
        return 0;
    // Rounds up to whole rows: 7 tiles in 3 columns take 3 rows with 2 gaps between them.
    const int rows = (count + shape.columns - 1) / shape.columns;
    return rows * shape.tileHeight + (rows - 1) * tileSpacing;
}

int clampIndex(int index, int count)
{
    // std::clamp needs its upper bound not below the lower one, which count - 1 would be for an
    // empty list.
    if (count <= 0)
        return 0;
    return std::clamp(index, 0, count - 1);
}

double clampZoom(double zoom)
{
    // NaN would pass through std::clamp unchanged, so it is caught first.
    if (!std::isfinite(zoom))
        return 1.0;
    return std::clamp(zoom, minZoom, maxZoom);
}

int steppedIndex(int index, int step, int count)
{
    const int next = index + step;
    return next < 0 || next >= count ? index : next;
}

bool mayReadFile(const QString &path, const QList<GameScreenshot> &listed)
{
    // Cheap rejections come first; after them the path must equal a listed one exactly, with no
    // normalising.
    if (path.isEmpty() || path.startsWith(QLatin1Char(':')) || path.contains(QStringLiteral("://")))
        return false;
    return std::any_of(listed.begin(), listed.end(),
                       [&path](const GameScreenshot &shot) { return shot.path() == path; });
}

} // namespace velmoro::gallery_rules

#include "core/utils/semantic_version.h"

#include "core/utils/lenient_json.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace velmoro {

namespace {

// Each part is read like any whole number of the services (blanks, a sign and
// a hex prefix allowed) and must not be negative.
std::optional<QList<qint64>> numericParts(const QString &text)
{
    QList<qint64> parts;
    for (const QString &part : text.split(u'.')) {
        const auto number = lenient::parseWholeNumberText(part);
        if (!number || *number < 0) {
            return std::nullopt;
        }
        parts.push_back(*number);
    }
    return parts;
}

} // namespace

bool isSemanticVersionOlder(const QString &a, const QString &b)
{
    const QString right = b.trimmed();
    if (right.isEmpty()) {
        return false;
    }
    const QString left = a.trimmed();
    if (left.isEmpty()) {
        return true;
    }
    const auto leftParts = numericParts(left);
    const auto rightParts = numericParts(right);
    if (!leftParts || !rightParts) {
        return left != right;
    }
    const qsizetype length = std::max(leftParts->size(), rightParts->size());
    for (qsizetype i = 0; i < length; ++i) {
        const qint64 x = i < leftParts->size() ? leftParts->at(i) : 0;
        const qint64 y = i < rightParts->size() ? rightParts->at(i) : 0;
        if (x != y) {
            return x < y;
        }
    }
    return false;
}

} // namespace velmoro

/*
 * Turns a package's price into display text and picks its store product id.
 */
#include "core/models/launcher_top_up_package.h"

namespace velmoro {

QString LauncherTopUpPackage::formattedPrice() const
{
    // Whole-number arithmetic keeps every cent exact.
    const bool negative = m_fields.priceMinor < 0;
    // The lowest qint64 has no positive counterpart, so the negation is done unsigned, where it
    // cannot overflow: -499 gives 499.
    const quint64 magnitude =
        negative ? 0 - static_cast<quint64>(m_fields.priceMinor) : static_cast<quint64>(m_fields.priceMinor);
    // Padding the cents to two digits turns 1205 into "12.05". The separate sign keeps -5 as
    // "-0.05".
    return QStringLiteral("%1%2.%3 %4")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'))
        .arg(m_fields.currency);
}

std::optional<QString> LauncherTopUpPackage::productIdForPlatform() const
{
    if (!m_fields.appleProductId) {
        return std::nullopt;
    }
    QString trimmed = m_fields.appleProductId->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace velmoro

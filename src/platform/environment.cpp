/*
 * Searches "NAME=value" texts from front to back, skipping those without a separator.
 */
#include "platform/environment.h"

namespace velmoro {

std::optional<QString> findEnvironmentEntry(const QStringList &entries, const QString &name,
                                            Qt::CaseSensitivity sensitivity)
{
    for (const QString &entry : entries) {
        // For "=C:=C:\dir" the search from index 1 finds the separator at 3, giving the name
        // "=C:".
        const qsizetype equals = entry.indexOf(QLatin1Char('='), 1); // Windows keeps "=C:" style entries
        if (equals < 0)
            continue;
        if (QStringView(entry).left(equals).compare(name, sensitivity) == 0)
            return entry.mid(equals + 1);
    }
    return std::nullopt;
}

} // namespace velmoro

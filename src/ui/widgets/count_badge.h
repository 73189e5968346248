#pragma once
// The text of a count badge: the count, "99+" above 99.

#include <QString>

namespace velmoro::count_badge {

inline QString text(int count)
{
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace velmoro::count_badge

#pragma once

#include <QString>

namespace velmoro {

// Whether version text `a` is older than `b`. Dotted lists of non-negative
// whole numbers compare part by part (a missing part is 0); any other pair of
// texts counts as older exactly when the trimmed texts differ. An empty `b` is
// never newer; an empty `a` is always older.
bool isSemanticVersionOlder(const QString &a, const QString &b);

} // namespace velmoro

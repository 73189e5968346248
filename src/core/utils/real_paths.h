#pragma once
// Folder comparisons on the real paths behind links, so a link cannot lead a
// write or a move somewhere else. Paths that do not exist yet compare through
// their nearest existing folder.

#include <QString>

namespace velmoro::real_paths {

// True when both name the same folder: same canonical path (links
// resolved), compared without case on Windows.
bool sameFolder(const QString &a, const QString &b);
// True when `inner` is `outer` or lies below it.
bool isInside(const QString &inner, const QString &outer);

} // namespace velmoro::real_paths

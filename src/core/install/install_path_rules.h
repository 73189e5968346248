#pragma once
// How a typed install path becomes an absolute folder. The Windows rules
// (backslash joins, drive letters, UNC) are pure text functions so they can
// be checked on any machine; the native form is what the store uses here.

#include "core/utils/real_paths.h"

#include <QString>

namespace velmoro::install_paths {

// A drive letter, ":" and a slash or backslash, or two leading backslashes.
bool isWindowsAbsolute(const QString &path);
// Resolves like Windows: relative, root-relative ("\x") and drive-relative ("D:x").
QString windowsAbsolute(const QString &path, const QString &currentFolder);
// `home` is the HOME (else USERPROFILE) value as set; blank counts as unset.
QString normalizeWindows(const QString &path, const QString &defaultRoot, const QString &home,
                         const QString &currentFolder);
// The same rules with this platform's separators and absolute paths.
QString normalizeNative(const QString &path, const QString &defaultRoot, const QString &home,
                        const QString &currentFolder);

// HOME, or USERPROFILE when HOME is not set at all; empty when neither is.
QString homeVariable();

// Folder comparisons through links (see real_paths).
using real_paths::isInside;
using real_paths::sameFolder;

} // namespace velmoro::install_paths

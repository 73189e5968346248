#pragma once

#include <QString>

namespace velmoro::platform {

// The Java launcher inside a runtime folder, "/"-separated:
// "bin/java.exe" on Windows, "bin/java" elsewhere.
QString javaExecutableRelativePath();

} // namespace velmoro::platform

#pragma once

#include <QString>

#include <optional>

namespace velmoro {

// Trimmed; absent when absent or blank.
inline std::optional<QString> trimmedOrNone(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString value = text->trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

} // namespace velmoro

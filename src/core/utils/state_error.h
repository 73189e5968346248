#pragma once
// The one failure a session operation raises to the screen that asked: it
// carries only the message to show. Its text form is "Bad state: " + message;
// screens show the message through state_error::screenText.

#include "core/utils/velmoro_error.h"

namespace velmoro {

class StateError : public VelmoroError {
public:
    // A message that already begins with the prefix does not get it twice.
    explicit StateError(const QString &message);

    static QString prefix() { return QStringLiteral("Bad state: "); }
};

namespace state_error {

// What a screen shows for an error text: trimmed, then without one leading
// "Bad state:" and one leading "StateError:" (each with the blanks after it).
// A text that holds the prefix only later is kept whole.
QString screenText(const QString &errorText);
QString screenText(const std::exception &error);

} // namespace state_error

} // namespace velmoro

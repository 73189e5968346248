/*
 * Keeps an error's bare message apart from its prefixed text form, and strips the prefix again for
 * display. The exception overload of screenText decodes what() and hands it to the string
 * overload.
 */
#include "core/utils/state_error.h"

namespace velmoro {

namespace {

QString withoutPrefix(const QString &message)
{
    return message.startsWith(StateError::prefix()) ? message.mid(StateError::prefix().size()) : message;
}

// Removes `prefix` and the white space after it when the text begins with it.
QString dropLeading(const QString &text, QLatin1String prefix)
{
    if (!text.startsWith(prefix))
        return text;
    qsizetype at = prefix.size();
    while (at < text.size() && text.at(at).isSpace())
        ++at;
    return text.mid(at);
}

} // namespace

StateError::StateError(const QString &message)
    : VelmoroError(withoutPrefix(message), prefix() + withoutPrefix(message))
{}

QString state_error::screenText(const QString &errorText)
{
    const QString text = errorText.trimmed();
    // The inner call runs first: "Bad state: StateError: x" gives "x", but "StateError: Bad state:
    // x" keeps "Bad state: x".
    return dropLeading(dropLeading(text, QLatin1String("Bad state:")), QLatin1String("StateError:"));
}

QString state_error::screenText(const std::exception &error)
{
    return screenText(QString::fromUtf8(error.what()));
}

} // namespace velmoro

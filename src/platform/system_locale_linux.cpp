#include "platform/system_locale.h"

#include <QLocale>
#include <QtGlobal>

namespace velmoro::platform {

QString systemLocaleName()
{
    // The process locale for messages, in the precedence the C library uses.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return QLocale::system().name();
}

} // namespace velmoro::platform

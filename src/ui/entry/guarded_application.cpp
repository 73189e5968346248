/*
 * Routes every event delivery through one catch-all, so that the event loop outlives a throwing
 * handler.
 */
#include "ui/entry/guarded_application.h"

#include "core/startup/root_zone.h"

namespace velmoro {

GuardedApplication::GuardedApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        recordRootZoneError(std::current_exception(), QStringLiteral("event handler"));
        // The handler gave no result, so the event counts as handled.
        return true;
    }
}

} // namespace velmoro

#pragma once
// The application object of every launcher process. An exception thrown from
// an event handler or slot ends in the root zone's log instead of ending the process.

#include <QApplication>

namespace velmoro {

class GuardedApplication final : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace velmoro

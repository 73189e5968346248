#pragma once
// The process entry: start-up log, guarded zone and the choice between the
// main, messenger and notification window modes.

namespace velmoro {

// Creates the QApplication and runs the process mode chosen by the arguments.
int runApplication(int argc, char **argv);

} // namespace velmoro

#pragma once

namespace velmoro {
// Creates the QApplication and runs the process mode chosen by the arguments.
int runApplication(int argc, char **argv);
}

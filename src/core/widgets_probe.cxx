// Compiled only by the layering test: with core's include path this must fail.
#include <QtWidgets/QWidget>

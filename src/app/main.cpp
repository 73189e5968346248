#include "main.h"

#include <QApplication>
#include <QWidget>

namespace velmoro {

int runApplication(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Velmoro"));
    window.show();
    return application.exec();
}

} // namespace velmoro

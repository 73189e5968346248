#pragma once
// A section page of the home shell. Each updates itself in place from the
// session; the shell replaces a page only when its identity changes.

#include <QWidget>

namespace velmoro {

class ShellSectionPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void refreshFromSession() {}
    virtual void setDesktop(bool) {}
};

} // namespace velmoro

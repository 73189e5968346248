#pragma once
// A stack of pages in one place: the first page stays, later ones are pushed
// on top and popped again. A page finds the stack it is shown in with of().
// A page that goes while it holds the focus hands it back to the control that
// opened it, else to the first control of the page shown again.

#include <QHash>
#include <QPointer>
#include <QStackedWidget>

namespace velmoro {

class PageRouteStack final : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageRouteStack(QWidget *firstPage, QWidget *parent = nullptr);

    // Takes the page and shows it on top.
    void push(QWidget *page);
    bool canPop() const { return count() > 1; }
    // Removes the top page (freed on the next turn); nothing for the first page.
    void pop();
    void popToFirst();
    QWidget *top() const { return currentWidget(); }

    // The stack that shows `page` (directly or through its parents), or null.
    static PageRouteStack *of(const QWidget *page);

private:
    // Shows the page at `index` again and removes every page above it.
    void popTo(int index);

    // The control that had the focus when each page was pushed.
    QHash<const QWidget *, QPointer<QWidget>> m_openers;
};

} // namespace velmoro

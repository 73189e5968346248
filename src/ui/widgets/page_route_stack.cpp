#include "ui/widgets/page_route_stack.h"

#include "ui/theme/cross_fade.h"

namespace velmoro {

PageRouteStack::PageRouteStack(QWidget *firstPage, QWidget *parent)
    : QStackedWidget(parent)
{
    setObjectName(QStringLiteral("page_route_stack"));
    addWidget(firstPage);
}

void PageRouteStack::push(QWidget *page)
{
    QWidget *leaving = currentWidget();
    theme::switchAnimated(leaving, page,
                          [this, page] {
                              addWidget(page);
                              setCurrentWidget(page);
                          },
                          {.durationMs = 300, .slideFraction = 0.04});
}

void PageRouteStack::pop()
{
    if (!canPop())
        return;
    QWidget *leaving = widget(count() - 1);
    QWidget *entering = widget(count() - 2);
    theme::switchAnimated(leaving, entering,
                          [this, leaving, entering] {
                              setCurrentWidget(entering);
                              removeWidget(leaving);
                              leaving->hide();
                              leaving->deleteLater(); // it may be in its own click handler
                          },
                          {.durationMs = 240});
}

void PageRouteStack::popToFirst()
{
    while (count() > 2) {
        QWidget *page = widget(count() - 1);
        removeWidget(page);
        page->hide();
        page->deleteLater();
    }
    pop();
}

PageRouteStack *PageRouteStack::of(const QWidget *page)
{
    for (QWidget *up = page ? page->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto *stack = qobject_cast<PageRouteStack *>(up))
            return stack;
    return nullptr;
}

} // namespace velmoro

/*
 * Switches between stacked pages with an animation and brings the keyboard focus back when pages
 * go. The stack itself changes inside the callbacks given to switchAnimated, while everything
 * about the focus is read before that call. Both kinds of pop go through popTo(), which may remove
 * several pages in one switch.
 */
#include "ui/widgets/page_route_stack.h"

#include "ui/theme/cross_fade.h"
#include "ui/theme/focus_moves.h"

#include <QApplication>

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
    // Null when the focus is outside the leaving page. The QPointer also turns null if the opener
    // is deleted before the page is popped.
    m_openers.insert(page, theme::holdsFocus(leaving) ? QApplication::focusWidget() : nullptr);
    theme::switchAnimated(leaving, page,
                          [this, page] {
                              addWidget(page);
                              setCurrentWidget(page);
                          },
                          {.durationMs = 300, .slideFraction = 0.04});
}

void PageRouteStack::pop()
{
    // With three pages the top has index 2, so this goes back to index 1.
    if (canPop())
        popTo(count() - 2);
}

void PageRouteStack::popToFirst()
{
    if (canPop())
        popTo(0);
}

void PageRouteStack::popTo(int index)
{
    QWidget *leaving = currentWidget();
    QWidget *entering = widget(index);
    // Hiding a page that holds the focus lets Qt pass it on along the window's
    // chain, to whatever follows: decided here, before anything hides.
    const bool handBack = theme::holdsFocus(this) && !theme::holdsFocus(entering);
    // The opener of the page directly above the target is the one that sits on the target. Going
    // from index 2 to 0, that is the opener stored for page 1, not for the top page.
    const QPointer<QWidget> opener = m_openers.value(widget(index + 1));
    theme::switchAnimated(leaving, entering,
                          [this, index, entering, handBack, opener] {
                              // Made current first, so removing the pages above does not change
                              // what is shown.
                              setCurrentWidget(entering);
                              while (count() > index + 1) {
                                  QWidget *page = widget(count() - 1);
                                  // The key is a bare pointer, so the entry must go before the
                                  // page is freed.
                                  m_openers.remove(page);
                                  // removeWidget() neither hides nor deletes the page, so both
                                  // follow here.
                                  removeWidget(page);
                                  page->hide();
                                  page->deleteLater(); // it may be in its own click handler
                              }
                              if (handBack)
                                  theme::handFocusBack(opener, entering);
                          },
                          {.durationMs = 240});
}

PageRouteStack *PageRouteStack::of(const QWidget *page)
{
    // Starts at the parent, so the nearest enclosing stack wins, and a stack passed in finds the
    // one around it, not itself.
    for (QWidget *up = page ? page->parentWidget() : nullptr; up; up = up->parentWidget())
        if (auto *stack = qobject_cast<PageRouteStack *>(up))
            return stack;
    return nullptr;
}

} // namespace velmoro

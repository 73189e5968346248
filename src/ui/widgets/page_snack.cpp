/*
 * Shows a message over a page for a set time and keeps it in place by filtering the page's resize
 * events. Each message takes a new number, and a timer hides the bar only if its own number is
 * still the latest.
 */
#include "ui/widgets/page_snack.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace velmoro {

PageSnack::PageSnack(QWidget *page, const QString &objectName, bool error)
    : SnackBar(page, objectName)
    , m_error(error)
{
    page->installEventFilter(this);
}

void PageSnack::showFor(const QString &text, int durationMs, int bottomGap)
{
    m_text = text;
    m_bottomGap = bottomGap;
    present(text, m_error);
    show();
    place();
    const int shown = ++m_shown;
    // If message 1 runs for 3000 ms and message 2 comes after 2000 ms, the first timer finds
    // m_shown at 2 and leaves the bar up.
    QTimer::singleShot(durationMs, this, [snack = QPointer<PageSnack>(this), shown] {
        if (snack && snack->m_shown == shown)
            snack->hide();
    });
}

QString PageSnack::shownText() const
{
    // Visibility is taken relative to the page, so a message still counts while the page itself is
    // hidden.
    return isVisibleTo(parentWidget()) ? m_text : QString();
}

void PageSnack::place()
{
    const QRect bottom = bottomPlace(parentWidget()->rect(), m_bottomGap);
    setGeometry(m_obstacles ? clearOf(bottom, m_obstacles(), 8) : bottom);
    raise();
}

bool PageSnack::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return SnackBar::eventFilter(watched, event);
}

} // namespace velmoro

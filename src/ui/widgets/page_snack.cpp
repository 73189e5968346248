#include "ui/widgets/page_snack.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace velmoro {

PageSnack::PageSnack(QWidget *page, const QString &objectName, const QString &style)
    : QLabel(page)
{
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setStyleSheet(style);
    hide();
    page->installEventFilter(this);
}

void PageSnack::showFor(const QString &text, int durationMs)
{
    setText(text);
    place();
    show();
    raise();
    QTimer::singleShot(durationMs, this, [snack = QPointer<PageSnack>(this), text] {
        if (snack && snack->text() == text)
            snack->hide();
    });
}

QString PageSnack::shownText() const
{
    return isVisibleTo(parentWidget()) ? text() : QString();
}

bool PageSnack::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

void PageSnack::place()
{
    const QWidget *page = parentWidget();
    setMaximumWidth(std::max(200, page->width() - 40));
    adjustSize();
    move((page->width() - width()) / 2, page->height() - height() - 20);
}

} // namespace velmoro

#pragma once
// Where a scroll area's content was at every frame painted while it is
// watched, and every value its vertical bar took: a page that must not move
// shows neither a jump put back later nor one that paints a single frame.
//
//   ScrollWatch watch(area);
//   ... the steps ...
//   QVERIFY(settle());
//   QVERIFY2(watch.stayedAt(183), qPrintable(watch.describe()));
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>
#include <QTest>

#include <memory>

namespace velmoro::testing {

class ScrollWatch final : public QObject {
public:
    explicit ScrollWatch(QScrollArea *area)
        : m_area(area)
    {
        qApp->installEventFilter(this);
        connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this](int value) { values.append(value); });
    }
    ~ScrollWatch() override { qApp->removeEventFilter(this); }

    QList<int> painted; // the content's top, scrolled away, at each paint inside the area
    QList<int> values;  // the bar's values, as they changed

    int now() const { return m_area->verticalScrollBar()->value(); }
    bool stayedAt(int place) const
    {
        return now() == place && -m_area->widget()->y() == place && values.isEmpty()
               && std::all_of(painted.begin(), painted.end(), [place](int at) { return at == place; });
    }
    QString describe() const
    {
        const auto join = [](const QList<int> &list) {
            QStringList texts;
            for (int value : list)
                texts << QString::number(value);
            return texts.join(' ');
        };
        return QStringLiteral("now %1; bar took [%2]; frames at [%3]").arg(now()).arg(join(values), join(painted));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && m_area->widget()
            && (watched == m_area->viewport() || m_area->viewport()->isAncestorOf(static_cast<QWidget *>(watched))))
            painted.append(-m_area->widget()->y());
        return false;
    }

private:
    QScrollArea *m_area;
};

// Every event posted so far handled, and what those posted in turn (a
// scroll on the next turn, the frame painted after it); false when the
// application never got there.
inline bool settle(int rounds = 3)
{
    for (int round = 0; round < rounds; ++round) {
        const auto reached = std::make_shared<bool>(false);
        QMetaObject::invokeMethod(
            qApp, [reached] { *reached = true; }, Qt::QueuedConnection);
        if (!QTest::qWaitFor([reached] { return *reached; }))
            return false;
    }
    return true;
}

} // namespace velmoro::testing

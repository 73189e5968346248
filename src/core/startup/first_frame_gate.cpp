/*
 * A process-wide flag and one signal object hold coroutines back until the gate opens. Closing
 * clears the flag and arms a timer that opens it again; opening sets the flag first and then
 * emits, which resumes whoever is suspended in wait().
 */
#include "core/startup/first_frame_gate.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroSignal>

namespace velmoro::first_frame_gate {
namespace {

class FirstFrameGateSignal final : public QObject {
    Q_OBJECT
signals:
    void opened();
};

bool g_firstFrameGateOpen = true;

FirstFrameGateSignal &firstFrameGateSignal()
{
    static auto *signal = new FirstFrameGateSignal; // lives as long as the process
    return *signal;
}

} // namespace

void close(std::chrono::milliseconds bound)
{
    g_firstFrameGateOpen = false;
    QTimer::singleShot(bound, &firstFrameGateSignal(), [] { open(); });
}

void open()
{
    // A second call, such as the timer firing after the first frame, emits nothing.
    if (g_firstFrameGateOpen)
        return;
    g_firstFrameGateOpen = true;
    emit firstFrameGateSignal().opened();
}

bool isOpen()
{
    return g_firstFrameGateOpen;
}

QCoro::Task<> wait()
{
    if (g_firstFrameGateOpen)
        co_return;
    co_await qCoro(&firstFrameGateSignal(), &FirstFrameGateSignal::opened);
}

} // namespace velmoro::first_frame_gate

#include "first_frame_gate.moc"

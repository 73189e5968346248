#include "ui/screens/messenger/messenger_swipe_reply.h"

#include "ui/screens/messenger/messenger_message_list.h"

#include <QListView>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <deque>

namespace velmoro {

namespace messenger_swipe {

double iconOpacity(double dragOffset)
{
    return std::clamp(dragOffset / kFireOffset, 0.0, 1.0);
}

} // namespace messenger_swipe

namespace {

// Below this the pointer has not moved yet: a press may still be a tap or a long press.
constexpr int kDragSlop = 3;
constexpr int kLongPressSlop = 8;
// The release velocity is read over the last stretch of movement; a pointer
// that rested before its release has none.
constexpr qint64 kVelocityWindowMs = 100;
constexpr qint64 kRestedMs = 40;

// The swipe state of one text bubble: how far it follows a drag to the right.
class SwipeReplyBubble {
public:
    // A swipe starts only to the right; once out, the bubble may come back.
    void dragBy(double d)
    {
        if (d <= 0 && m_dragOffset <= 0)
            return;
        m_dragOffset = std::clamp(m_dragOffset + d, 0.0, messenger_swipe::kMaxOffset);
    }
    // Back to rest at once; true when the drag replies.
    bool release(double velocity)
    {
        const bool fire = m_dragOffset >= messenger_swipe::kFireOffset || velocity > messenger_swipe::kFireVelocity;
        m_dragOffset = 0;
        return fire;
    }
    double dragOffset() const { return m_dragOffset; }

private:
    double m_dragOffset = 0;
};

struct PointerSample {
    qint64 at;
    double x;
};

// Along the drag, in px/s; 0 when unknown.
double releaseVelocity(const std::deque<PointerSample> &samples)
{
    if (samples.size() < 2)
        return 0;
    const PointerSample &last = samples.back();
    if (last.at - samples[samples.size() - 2].at > kRestedMs)
        return 0;
    auto first = samples.begin();
    while (last.at - first->at > kVelocityWindowMs)
        ++first;
    const qint64 span = last.at - first->at;
    return span > 0 ? (last.x - first->x) * 1000.0 / double(span) : 0;
}

} // namespace

struct MessengerMessageGestures::Press {
    QString key;
    QPoint at;
    double lastX = 0;
    bool swipes = false;
    bool dragging = false;
    bool longPressed = false;
    bool dropped = false; // a drag ended by its message's deletion
    SwipeReplyBubble bubble;
    std::deque<PointerSample> samples;
};

MessengerMessageGestures::MessengerMessageGestures(QListView *list, MessengerMessageListModel *model,
                                                   MessengerMessageDelegate *delegate)
    : QObject(list)
    , m_list(list)
    , m_model(model)
    , m_delegate(delegate)
    , m_longPress(new QTimer(this))
{
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(kLongPressMs);
    connect(m_longPress, &QTimer::timeout, this, &MessengerMessageGestures::onLongPress);
    list->viewport()->installEventFilter(this);
}

MessengerMessageGestures::~MessengerMessageGestures() = default;

void MessengerMessageGestures::setLongPressDelay(int ms)
{
    m_longPress->setInterval(ms);
}

double MessengerMessageGestures::dragOffsetOf(const QString &key) const
{
    return m_press && m_press->dragging && m_press->key == key ? m_press->bubble.dragOffset() : 0;
}

void MessengerMessageGestures::updateRowOf(const QString &key)
{
    const int row = m_model->rowOfKey(key);
    if (m_list && row >= 0)
        m_list->viewport()->update(m_list->visualRect(m_model->index(row)));
}

qint64 MessengerMessageGestures::timeOf(const QMouseEvent &event) const
{
    return m_clock ? m_clock() : qint64(event.timestamp());
}

void MessengerMessageGestures::cancel()
{
    m_longPress->stop();
    if (!m_press)
        return;
    const QString key = m_press->key;
    m_press.reset();
    updateRowOf(key);
}

bool MessengerMessageGestures::takesReply(const QString &key) const
{
    const int row = m_model->rowOfKey(key);
    return row >= 0 && !m_model->index(row).data(MessengerMessageListModel::DeletedRole).toBool();
}

void MessengerMessageGestures::onLongPress()
{
    if (!m_press || m_press->dragging || m_model->rowOfKey(m_press->key) < 0)
        return;
    m_press->longPressed = true;
    emit longPressed(m_press->key);
}

bool MessengerMessageGestures::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_list || watched != m_list->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A quick second press comes as a double click: it may start a swipe all the same.
        cancel();
        return onPress(*static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return onMove(*static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return onRelease(*static_cast<QMouseEvent *>(event));
    case QEvent::Hide:
        // A release the viewport never sees leaves no row shifted.
        cancel();
        return false;
    default:
        return false;
    }
}

bool MessengerMessageGestures::onPress(const QMouseEvent &mouse)
{
    if (mouse.button() != Qt::LeftButton)
        return false;
    const QPoint at = mouse.position().toPoint();
    const QModelIndex index = m_list->indexAt(at);
    // Only bubbles take gestures: invite cards have their own buttons, the room around a bubble none.
    if (!index.isValid() || index.data(MessengerMessageListModel::IsInviteRole).toBool()
        || !m_delegate->bubbleRect(index, m_list->visualRect(index)).contains(at))
        return false;
    m_press = std::make_unique<Press>();
    m_press->key = index.data(MessengerMessageListModel::KeyRole).toString();
    m_press->at = at;
    m_press->lastX = at.x();
    m_press->swipes = !index.data(MessengerMessageListModel::DeletedRole).toBool();
    m_press->samples.push_back({timeOf(mouse), double(at.x())});
    m_longPress->start();
    return false;
}

bool MessengerMessageGestures::onMove(const QMouseEvent &mouse)
{
    if (!m_press || !(mouse.buttons() & Qt::LeftButton))
        return false;
    const QPointF at = mouse.position();
    const QPointF moved = at - QPointF(m_press->at);
    // A message deleted while it is pressed or dragged takes no drag from then on.
    if (m_press->swipes && !takesReply(m_press->key)) {
        m_press->swipes = false;
        if (m_press->dragging) {
            m_press->dragging = false;
            m_press->dropped = true;
            updateRowOf(m_press->key);
            return true;
        }
    }
    if (!m_press->dragging) {
        if (m_press->swipes && !m_press->longPressed && qAbs(moved.x()) >= kDragSlop
            && qAbs(moved.x()) > qAbs(moved.y())) {
            m_press->dragging = true;
            m_longPress->stop();
        } else {
            if (moved.manhattanLength() > kLongPressSlop)
                m_longPress->stop();
            return false;
        }
    }
    m_press->bubble.dragBy(at.x() - m_press->lastX);
    m_press->lastX = at.x();
    std::deque<PointerSample> &samples = m_press->samples;
    samples.push_back({timeOf(mouse), at.x()});
    // Only the last stretch counts for the velocity, and the one before it for a rest.
    while (samples.size() > 2 && samples.back().at - samples[1].at > kVelocityWindowMs)
        samples.pop_front();
    updateRowOf(m_press->key);
    return true;
}

bool MessengerMessageGestures::onRelease(const QMouseEvent &mouse)
{
    if (!m_press || mouse.button() != Qt::LeftButton)
        return false;
    m_longPress->stop();
    std::unique_ptr<Press> press = std::move(m_press);
    if (!press->dragging)
        return press->longPressed || press->dropped; // a long press is not also a tap
    press->samples.push_back({timeOf(mouse), mouse.position().x()});
    const bool fire = press->bubble.release(releaseVelocity(press->samples));
    updateRowOf(press->key);
    // The message may have gone, or been deleted, while it was dragged.
    if (fire && takesReply(press->key))
        emit replyRequested(press->key);
    return true;
}

} // namespace velmoro

#pragma once
// The message list's own gestures, handled on its viewport: a drag to the
// right on a text bubble replies to it (a mouse drag counts on the desktop),
// a long press on a bubble asks for its actions. Taps pass through to the
// list. The dragged row is followed by its key ("messenger_message_<id>"), so
// its offset stays with its message while rows come and go; the delegate
// paints the row shifted by that offset, with the reply icon behind it.

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QListView;
class QMouseEvent;
class QTimer;

namespace velmoro {

class MessengerMessageDelegate;
class MessengerMessageListModel;

namespace messenger_swipe {

// How far a bubble follows the drag, how far or how fast (px/s) a drag must go to reply.
inline constexpr double kMaxOffset = 78;
inline constexpr double kFireOffset = 52;
inline constexpr double kFireVelocity = 620;
// The reply icon: shown past this offset, this far from the row's left edge, this big.
inline constexpr double kIconFrom = 8;
inline constexpr double kIconInset = 8;
inline constexpr double kIconRadius = 16;

// The reply icon's opacity at a drag offset.
double iconOpacity(double dragOffset);

} // namespace messenger_swipe

class MessengerMessageGestures final : public QObject {
    Q_OBJECT
public:
    // Milliseconds on a steady clock. Unset, the events' own timestamps are used.
    using Clock = std::function<qint64()>;
    static constexpr int kLongPressMs = 500;

    MessengerMessageGestures(QListView *list, MessengerMessageListModel *model, MessengerMessageDelegate *delegate);
    ~MessengerMessageGestures() override;

    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setLongPressDelay(int ms);
    // The drag offset of the row of `key`; 0 unless that row is being dragged.
    double dragOffsetOf(const QString &key) const;

signals:
    void replyRequested(const QString &key);
    void longPressed(const QString &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Press;
    // The viewport's mouse events; true when the list must not see them.
    bool onPress(const QMouseEvent &mouse);
    bool onMove(const QMouseEvent &mouse);
    bool onRelease(const QMouseEvent &mouse);
    void onLongPress();
    void updateRowOf(const QString &key);
    // Whether the row of `key` is there and not deleted: only such a bubble is swiped to reply.
    bool takesReply(const QString &key) const;
    void cancel();
    qint64 timeOf(const QMouseEvent &event) const;

    QPointer<QListView> m_list;
    MessengerMessageListModel *m_model;
    MessengerMessageDelegate *m_delegate;
    QTimer *m_longPress;
    Clock m_clock;
    std::unique_ptr<Press> m_press;
};

} // namespace velmoro

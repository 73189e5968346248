#pragma once
// The queue of snack bars at the bottom of a window: the home shell's, and the
// one a page finds in its window (or makes) for a short notice.

#include "ui/widgets/snack_bar.h"

#include <QList>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace velmoro {

// Single-shot timing of the snack bars; tests hand in one they fire by hand.
class SnackBarTimer {
public:
    virtual ~SnackBarTimer() = default;
    virtual void start(int ms, std::function<void()> expire) = 0;
    virtual void stop() = 0;
};

// Snack bars one after another at the bottom of the shell, above whatever
// panel, composer or layer button lies there. Every bar times out, so none
// holds back the ones queued after it.
class ShellSnackBars : public SnackBar {
    Q_OBJECT
public:
    static constexpr int actionDurationMs = 6000;

    explicit ShellSnackBars(QWidget *parent);
    ~ShellSnackBars() override;
    void setTimer(std::unique_ptr<SnackBarTimer> timer);
    void enqueue(const QString &text, bool error, int durationMs);
    void enqueueWithAction(const QString &text, const QString &actionText, std::function<void()> action,
                           int durationMs = actionDurationMs);
    // A message notice (`open` empty: no action). A notice arriving while another is shown or
    // waiting joins it: the one bar reads `collapsedText(count)`, and its action opens the latest
    // notice when all share `key`, else runs `openAll`. A notice of several messages that came
    // together (`messages` > 1) with keys of their own (`mixedKeys`) runs `openAll` alone too.
    struct MessageNotice {
        QString text;
        QString actionText;
        std::function<void()> open;
        qint64 key = 0;
        std::function<QString(int)> collapsedText;
        std::function<void()> openAll;
        int messages = 1; // a batch of frames can bring several at once
        bool mixedKeys = false;
    };
    void enqueueMessage(MessageNotice notice, int durationMs);
    void dismiss();
    QStringList queuedTexts() const;
    QString shownText() const;
    QString shownActionText() const;
    // The places the bar keeps clear of, in the parent's coordinates; asked at every placing.
    void setObstacles(std::function<QList<QRect>()> obstacles);
    // `leftInset`: the sidebar beside the page; the bar is centred over the page.
    void place(int bottomInset, int leftInset = 0);

private:
    struct Item {
        QString text;
        bool error = false;
        int durationMs = 0;
        QString actionText = {};
        std::function<void()> action = {};
        int messages = 0; // notices collapsed into this bar; 0 for any other bar
        qint64 key = 0;
        bool mixedKeys = false;
    };
    static void join(Item &bar, MessageNotice &notice);
    void showNext();
    void showItem();

protected:
    void mouseReleaseEvent(QMouseEvent *) override { dismiss(); }

private:
    QList<Item> m_queue;
    std::optional<Item> m_current;
    std::unique_ptr<SnackBarTimer> m_timer;
    std::function<QList<QRect>()> m_obstacles;
    int m_bottomInset = 18;
    int m_leftInset = 0;
};

} // namespace velmoro

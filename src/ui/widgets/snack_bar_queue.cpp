/*
 * Shows queued bars one at a time. Adding an item shows it at once when the bar is free; a
 * timeout, a click on the bar and its action all end in dismiss(), which clears the current item
 * and shows the next. Message notices merge into the message bar already shown or waiting, so
 * there is at most one such bar at any time. The timer runs per item, started in showNext() and
 * not when a shown item is updated.
 */
#include "ui/widgets/snack_bar_queue.h"

#include <QTimer>

#include <algorithm>

namespace velmoro {

namespace {

// Wraps one QTimer that belongs to the owner. Starting again replaces the callback and restarts
// the time, so only the latest start counts.
class QtSnackBarTimer final : public SnackBarTimer {
public:
    explicit QtSnackBarTimer(QObject *owner)
        : m_timer(new QTimer(owner))
    {
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, owner, [this] {
            if (m_expire)
                m_expire();
        });
    }
    void start(int ms, std::function<void()> expire) override
    {
        m_expire = std::move(expire);
        m_timer->start(ms);
    }
    void stop() override { m_timer->stop(); }

private:
    QTimer *m_timer;
    std::function<void()> m_expire;
};

} // namespace

ShellSnackBars::ShellSnackBars(QWidget *parent)
    : SnackBar(parent, QStringLiteral("shell_snack_bar"))
    , m_timer(std::make_unique<QtSnackBarTimer>(this))
{
    connect(this, &SnackBar::actionClicked, this, [this] {
        // Copied out first, because dismiss() resets m_current. The action runs after it, when the
        // next bar may already be on show.
        std::function<void()> action = m_current ? m_current->action : std::function<void()>();
        dismiss();
        if (action)
            action();
    });
}

ShellSnackBars::~ShellSnackBars() = default;

void ShellSnackBars::setTimer(std::unique_ptr<SnackBarTimer> timer)
{
    m_timer = std::move(timer);
}

void ShellSnackBars::setObstacles(std::function<QList<QRect>()> obstacles)
{
    m_obstacles = std::move(obstacles);
    // Applies the new obstacles to a bar on show; while hidden this only keeps the insets.
    place(m_bottomInset, m_leftInset);
}

void ShellSnackBars::enqueue(const QString &text, bool error, int durationMs)
{
    m_queue.append({text, error, durationMs});
    if (!m_current)
        showNext();
}

void ShellSnackBars::enqueueWithAction(const QString &text, const QString &actionText, std::function<void()> action,
                                       int durationMs)
{
    m_queue.append({text, false, durationMs, actionText, std::move(action)});
    if (!m_current)
        showNext();
}

// Adds a notice to an existing message bar and takes over its functions, so the notice is used up.
// A bar of one message with key 7 that gets two more with key 7 reads collapsedText(3) and opens
// the latest; a notice with key 8 makes it mixed, and it stays so. The bar's duration does not
// change.
void ShellSnackBars::join(Item &bar, MessageNotice &notice)
{
    bar.messages += std::max(1, notice.messages);
    bar.mixedKeys = bar.mixedKeys || notice.mixedKeys || bar.key != notice.key;
    bar.text = notice.collapsedText ? notice.collapsedText(bar.messages) : notice.text;
    bar.action = bar.mixedKeys ? std::move(notice.openAll) : std::move(notice.open);
    bar.actionText = bar.action ? notice.actionText : QString();
}

void ShellSnackBars::enqueueMessage(MessageNotice notice, int durationMs)
{
    // A burst of messages is one bar: it keeps its own time, so errors behind it still come.
    if (m_current && m_current->messages > 0) {
        join(*m_current, notice);
        // Only the content is renewed; going through showNext() would start the time again.
        showItem();
        return;
    }
    // A waiting message bar takes the notice where it stands and keeps its turn in the queue.
    for (Item &waiting : m_queue)
        if (waiting.messages > 0) {
            join(waiting, notice);
            return;
        }
    Item item{notice.text, false, durationMs};
    item.messages = std::max(1, notice.messages);
    item.key = notice.key;
    // A single message has one key, so the flag counts only for a batch.
    item.mixedKeys = notice.mixedKeys && item.messages > 1;
    item.action = item.mixedKeys ? std::move(notice.openAll) : std::move(notice.open);
    item.actionText = item.action ? notice.actionText : QString();
    if (item.messages > 1 && notice.collapsedText)
        item.text = notice.collapsedText(item.messages);
    m_queue.append(std::move(item));
    if (!m_current)
        showNext();
}

void ShellSnackBars::dismiss()
{
    if (!m_current)
        return;
    // Stopped first, since showNext() starts it again only if something is waiting; otherwise the
    // old time would run on.
    m_timer->stop();
    m_current.reset();
    hide();
    showNext();
}

QStringList ShellSnackBars::queuedTexts() const
{
    QStringList texts;
    for (const Item &item : m_queue)
        texts.append(item.text);
    return texts;
}

QString ShellSnackBars::shownText() const
{
    return m_current ? m_current->text : QString();
}

QString ShellSnackBars::shownActionText() const
{
    return m_current && m_current->action ? m_current->actionText : QString();
}

void ShellSnackBars::showNext()
{
    if (m_queue.isEmpty())
        return;
    // Set before showItem(), which reads m_current, and it keeps later calls queueing until
    // dismiss().
    m_current = m_queue.takeFirst();
    showItem();
    m_timer->start(m_current->durationMs, [this] { dismiss(); });
}

void ShellSnackBars::showItem()
{
    const Item &item = *m_current;
    // Message notices carry what another player wrote.
    present(item.text, item.error, item.action ? item.actionText : QString(), item.messages > 0);
    setProperty("error", item.error);
    setProperty("durationMs", item.durationMs);
    show();
    // Comes after show(), because place() does nothing more than store the insets while the bar is
    // hidden.
    place(m_bottomInset, m_leftInset);
}

void ShellSnackBars::place(int bottomInset, int leftInset)
{
    // Kept even while hidden, so the next bar appears at the latest insets.
    m_bottomInset = bottomInset;
    m_leftInset = leftInset;
    if (!parentWidget() || !isVisible())
        return;
    // The sidebar is cut off before centring: in a parent 1000 wide with a left inset of 200, a
    // bar of 560 starts at 320.
    const QRect bottom = bottomPlace(parentWidget()->rect().adjusted(leftInset, 0, 0, 0), bottomInset);
    setGeometry(m_obstacles ? SnackBar::clearOf(bottom, m_obstacles(), 8) : bottom);
    raise();
}

} // namespace velmoro

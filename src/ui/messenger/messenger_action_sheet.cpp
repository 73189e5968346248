/*
 * Lets the user pick one action for a message and hands the picked key back to the awaiting
 * caller. chooseMessageAction finds the widget to cover, puts a sheet over it and waits on a small
 * separate object. A click on an entry, Escape or a press beside the card ends in finish(), which
 * emits the outcome and closes the sheet. The waiter takes the key from that signal, or no key if
 * the sheet is destroyed first.
 */
#include "ui/messenger/messenger_action_sheet.h"

#include "ui/widgets/launcher_window_frame.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoro/QCoroSignal>

#include <memory>

namespace velmoro {

namespace {

constexpr int kSheetMaxWidth = 640;
constexpr int kSheetEntryHeight = 48;

// Tells once that a sheet has ended. It lives apart from the sheet, so a
// sheet destroyed with its host still ends the wait for it.
class MessengerSheetWait final : public QObject {
    Q_OBJECT
public:
    // Set before tell(), because the coroutine reads it after ended(); empty means dismissed or
    // destroyed without a choice.
    std::optional<QString> key;
    bool told() const { return m_told; }
    void tell()
    {
        if (m_told)
            return;
        m_told = true;
        emit ended();
    }
signals:
    void ended();

private:
    bool m_told = false;
};

} // namespace

MessengerActionSheet::MessengerActionSheet(const QList<MessengerActionEntry> &entries, QWidget *host)
    : QWidget(host)
{
    setObjectName(QStringLiteral("messenger_message_actions"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    m_card = new QWidget(this);
    m_card->setObjectName(QStringLiteral("messenger_message_actions_card"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QStringLiteral(
        "#messenger_message_actions_card { background: white; border-top-left-radius: 16px;"
        " border-top-right-radius: 16px; }"
        "QPushButton { text-align: left; border: none; padding: 0 20px; font-size: 15px; color: #1B1D21; }"
        "QPushButton:hover, QPushButton:focus { background: #F1F2F4; }"
        "QPushButton[danger=\"true\"] { color: #D32F2F; }"));
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 10, 0, 10);
    column->setSpacing(0);
    for (const MessengerActionEntry &entry : entries) {
        auto *button = new QPushButton(entry.label);
        button->setObjectName(QStringLiteral("messenger_message_action_") + entry.key);
        // The style sheet's danger selector reads this property, so it is set before the button is
        // first styled.
        button->setProperty("danger", entry.danger);
        button->setIcon(
            messenger_view::glyphIcon(entry.glyph, entry.danger ? QColor(0xD3, 0x2F, 0x2F) : QColor(0x4A, 0x4F, 0x57)));
        button->setIconSize(QSize(20, 20));
        button->setFixedHeight(kSheetEntryHeight);
        button->setCursor(Qt::PointingHandCursor);
        // The key is captured by copy: the entries belong to the caller and need not outlive the
        // constructor.
        connect(button, &QPushButton::clicked, this, [this, key = entry.key] { finish(key); });
        button->installEventFilter(this);
        column->addWidget(button);
    }
    // No layout manages the sheet, so it watches the host to follow its size.
    host->installEventFilter(this);
    setGeometry(host->rect());
}

void MessengerActionSheet::finish(const std::optional<QString> &key)
{
    if (m_finished)
        return;
    // Set before the signal, so a slot that calls finish() again returns early. The signal
    // precedes close(), whose deletion is deferred, so the calling event handler can still run to
    // its end.
    m_finished = true;
    emit finished(key);
    close();
}

bool MessengerActionSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Enter chooses the entry that has the focus, as Space does.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *entry = qobject_cast<QPushButton *>(watched);
        if (entry && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            entry->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MessengerActionSheet::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void MessengerActionSheet::mousePressEvent(QMouseEvent *event)
{
    // A tap on the scrim dismisses the sheet; the page under it gets nothing.
    if (!m_card->geometry().contains(event->position().toPoint()))
        finish(std::nullopt);
    // Presses on the card's padding propagate here as well; they are swallowed without ending the
    // sheet.
    event->accept();
}

void MessengerActionSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(12, 14, 20, 110));
}

void MessengerActionSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

// Centres the card on the bottom edge and never lets it exceed the sheet. In a 1000 by 700 sheet,
// three entries need 3 * 48 + 20 = 164, so the card is 640 wide at x 180, y 536.
void MessengerActionSheet::placeCard()
{
    const int width = qMin(kSheetMaxWidth, this->width());
    const int height = qMin(this->height(), m_card->sizeHint().height());
    m_card->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
}

// The nearest enclosing frame that has a child wins. The context must not be null, since the
// fallback dereferences it; chooseMessageAction checks that first.
QWidget *messengerSheetHost(QWidget *context)
{
    for (QWidget *widget = context; widget; widget = widget->parentWidget())
        if (auto *frame = qobject_cast<LauncherWindowFrame *>(widget); frame && frame->child())
            return frame->child();
    return context->window();
}

QCoro::Task<std::optional<QString>> chooseMessageAction(QWidget *context, QList<MessengerActionEntry> entries)
{
    if (!context)
        co_return std::nullopt;
    auto *sheet = new MessengerActionSheet(entries, messengerSheetHost(context));
    const auto wait = std::make_unique<MessengerSheetWait>();
    QObject::connect(sheet, &MessengerActionSheet::finished, wait.get(),
                     [waiting = wait.get()](const std::optional<QString> &key) {
                         waiting->key = key;
                         waiting->tell();
                     });
    // Covers a sheet that dies with its host before finish(): the key stays empty. After a normal
    // finish, tell() does nothing the second time.
    QObject::connect(sheet, &QObject::destroyed, wait.get(), &MessengerSheetWait::tell);
    sheet->show();
    sheet->raise();
    // Keys go to the sheet, not to the page under the scrim: Tab walks the entries, Escape dismisses.
    if (auto *first = sheet->card()->findChild<QPushButton *>())
        first->setFocus(Qt::PopupFocusReason);
    else
        sheet->setFocus(Qt::PopupFocusReason);
    // The signal awaiter connects only once suspended: an end before that is read from the flag.
    if (!wait->told())
        co_await qCoro(wait.get(), &MessengerSheetWait::ended);
    co_return wait->key;
}

} // namespace velmoro

#include "messenger_action_sheet.moc"

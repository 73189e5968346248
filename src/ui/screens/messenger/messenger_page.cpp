#include "ui/screens/messenger/messenger_page.h"

#include "core/startup/root_zone.h"
#include "core/state/messenger/messenger_controller.h"
#include "core/state/session_controller.h"
#include "ui/screens/messenger/messenger_chat_panel.h"
#include "ui/screens/messenger/messenger_dialog_list.h"
#include "ui/screens/messenger/messenger_view_rules.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// The page's own paddings in the narrow form; the shell's layout already
// keeps the room of its narrow header and bottom menu.
constexpr int kMessengerNarrowTop = 8;
constexpr int kMessengerNarrowBottom = 8;
// The wide layout: the list's width, the gap to the chat and the page's margins.
constexpr int kMessengerWideListWidth = 340;
constexpr int kMessengerWideGap = 12;
constexpr int kMessengerWideMargin = 10;

} // namespace

MessengerPage::MessengerPage(SessionController &session, bool messengerWindowMode, NetworkImageCache *images,
                             QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_messengerWindowMode(messengerWindowMode)
{
    setObjectName(QStringLiteral("messenger_page"));
    m_stack = new QStackedWidget;

    auto *waitingPage = new QWidget;
    m_waiting = new QProgressBar;
    m_waiting->setObjectName(QStringLiteral("messenger_page_loading"));
    m_waiting->setRange(0, 0);
    m_waiting->setTextVisible(false);
    m_waiting->setFixedSize(120, 6);
    auto *waitingColumn = new QVBoxLayout(waitingPage);
    waitingColumn->addStretch();
    waitingColumn->addWidget(m_waiting, 0, Qt::AlignCenter);
    waitingColumn->addStretch();

    m_content = new QWidget;
    m_dialogs = new MessengerDialogsPanel(session, images);
    m_chat = new MessengerChatPanel(session, images);
    m_row = new QHBoxLayout(m_content);
    m_row->setSpacing(12);
    m_row->addWidget(m_dialogs);
    m_row->addWidget(m_chat, 1);

    m_stack->addWidget(waitingPage);
    m_stack->addWidget(m_content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_stack);

    connect(&session, &SessionController::changed, this, &MessengerPage::followSession);
    followSession();
}

bool MessengerPage::isWide() const
{
    // The shell's breakpoint: beside the sidebar the chat gives way to the list.
    return window()->width() >= messenger_view::kWideLayoutWidth;
}

void MessengerPage::followSession()
{
    MessengerController *current = m_session.messenger();
    if (current != m_messenger) {
        // No connection of our own to the messenger: the session tells each of
        // its changes as one of its own, and following both updated every view
        // twice per change.
        m_messenger = current;
        m_dialogs->setMessenger(current);
        m_chat->setMessenger(current);
    }
    updateFromState();
}

void MessengerPage::updateFromState()
{
    if (!m_messenger) {
        m_stack->setCurrentIndex(0);
        return;
    }
    m_stack->setCurrentIndex(1);
    const bool wide = isWide();
    const bool chatOpen = m_messenger->activeDialogId() >= 1;
    if (wide) {
        m_row->setContentsMargins(kMessengerWideMargin, kMessengerWideMargin, kMessengerWideMargin,
                                  kMessengerWideMargin);
        m_row->setSpacing(kMessengerWideGap);
        m_dialogs->setFixedWidth(kMessengerWideListWidth);
        m_dialogs->setNarrow(false);
        m_dialogs->show();
        m_chat->show();
        m_narrowListShown = false;
    } else {
        m_row->setSpacing(0);
        m_dialogs->setMinimumWidth(0);
        m_dialogs->setMaximumWidth(QWIDGETSIZE_MAX);
        m_dialogs->setNarrow(true);
        if (chatOpen) {
            m_row->setContentsMargins(0, 0, 0, 0);
            m_dialogs->hide();
            m_chat->show();
            m_narrowListShown = false;
        } else {
            m_row->setContentsMargins(0, kMessengerNarrowTop, 0, kMessengerNarrowBottom);
            // A list that comes back after a chat starts with an empty search.
            if (!m_narrowListShown && !m_dialogs->isVisible())
                m_dialogs->clearSearch();
            m_chat->hide();
            m_dialogs->show();
            m_narrowListShown = true;
        }
    }
    std::function<void()> windowButton;
    if (wide && !m_messengerWindowMode)
        windowButton = [this] { startGuarded(m_session.openMessengerWindow(), QStringLiteral("messenger window")); };
    m_chat->setForm(!wide, std::move(windowButton));
    m_dialogs->updateFromState();
}

void MessengerPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateFromState();
}

void MessengerPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateFromState();
}

} // namespace velmoro

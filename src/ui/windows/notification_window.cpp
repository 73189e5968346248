/*
 * Shows one message as a rounded card painted on a translucent frameless window, with an icon on
 * the left and the elided title and body on the right. A single-shot timer started in the
 * constructor closes the card. A left click instead stops the timer, starts this program again
 * with messenger arguments and then closes the card. Both ways end in closeEvent, which emits
 * closed() as its last step.
 */
#include "ui/windows/notification_window.h"

#include "core/startup/window_service.h"
#include "platform/self_launcher.h"
#include "ui/theme/launcher_colours.h"
#include "ui/widgets/elided_text.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace velmoro {
namespace {

const QColor cardColour(0x1E, 0x21, 0x2B);
const QColor tileColour(0xF9, 0x8A, 0x00);

class ChatIcon final : public QWidget {
public:
    explicit ChatIcon(QWidget *parent)
        : QWidget(parent)
    {
        // paintEvent draws the bubble at fixed coordinates made for 48 by 48, so the two must
        // change together.
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tileColour);
        painter.drawRoundedRect(rect(), 12, 12);
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(12, 13, 24, 17), 5, 5);
        // The tail starts at y 29, one pixel inside the bubble's bottom edge at 30. simplified()
        // then merges both shapes into one outline; without it the default odd-even fill would
        // leave the overlap unpainted.
        bubble.moveTo(17, 29);
        bubble.lineTo(16, 36);
        bubble.lineTo(24, 29);
        painter.setBrush(Qt::white);
        painter.drawPath(bubble.simplified());
    }
};

} // namespace

// The launcher is kept by reference and used on a click, so it must outlive the window.
NotificationWindow::NotificationWindow(const QString &title, const QString &body, qint64 dialogId,
                                       SelfLauncher &launcher, std::chrono::milliseconds closeAfter)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    , m_launcher(launcher)
    , m_dialogId(dialogId)
{
    setObjectName(QStringLiteral("notification_window"));
    // Keeps the corners outside the rounded card see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setWindowTitle(QStringLiteral("Velmoro"));
    setFixedSize(DesktopWindowService::notificationSize);
    setCursor(Qt::PointingHandCursor);

    m_title = new ElidedText(title, 1, this);
    m_title->setObjectName(QStringLiteral("notification_title"));
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.1);
    m_title->setFont(titleFont);
    m_body = new ElidedText(body, 2, this);
    m_body->setObjectName(QStringLiteral("notification_body"));
    m_body->setColor(QColor::fromRgba(theme::notificationBodyText));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addStretch();
    texts->addWidget(m_title);
    texts->addWidget(m_body);
    texts->addStretch();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    row->addWidget(new ChatIcon(this), 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);

    // The time is counted from construction, not from the first show.
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(closeAfter);
    connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::close);
    m_closeTimer.start();
}

NotificationWindow::~NotificationWindow()
{
    m_closeTimer.stop();
}

QString NotificationWindow::title() const
{
    return m_title->text();
}

QString NotificationWindow::body() const
{
    return m_body->text();
}

void NotificationWindow::openMessenger()
{
    m_closeTimer.stop();
    QStringList arguments{QStringLiteral("--messenger-window")};
    // Id 7 gives "--messenger-window --dialog-id=7"; zero or a negative id opens the messenger
    // without naming a dialog.
    if (m_dialogId > 0)
        arguments.append(QStringLiteral("--dialog-id=") + QString::number(m_dialogId));
    // The result is held until after close(), which runs closeEvent at once, so closed() is
    // emitted before a failed start is thrown.
    const platform::ProcessStart start = m_launcher.startSelfDetached(arguments);
    close();
    if (!start.started)
        throw ProcessStartException(start.error);
}

void NotificationWindow::closeEvent(QCloseEvent *event)
{
    m_closeTimer.stop();
    QWidget::closeEvent(event);
    emit closed();
}

void NotificationWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardColour);
    // Half a pixel comes off each side, so the antialiased edge is not cut by the window's border.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void NotificationWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the card does nothing, so a press can be taken back by dragging off.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openMessenger();
}

} // namespace velmoro

/*
 * Builds a window from plain widgets: a dark bar with a title and a close button above one centred
 * label. The window has no system frame, so the mouse handlers move it: a press notes whether it
 * began in the bar and how far it was from the window's corner, and later moves keep that
 * distance. The messenger flag changes only the object name and the label's text.
 */
#include "ui/windows/placeholder_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmoro {
namespace {
// Used both for the bar's height and for the press test, so the strip that drags is the strip that
// is seen.
constexpr int titleBarHeight = 40;
}

PlaceholderWindow::PlaceholderWindow(bool messengerWindow, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(messengerWindow ? QStringLiteral("messenger_window") : QStringLiteral("main_window"));
    setWindowTitle(QStringLiteral("Velmoro Launcher"));
    resize(960, 540);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgba(0xFFF1F2F2));
    setPalette(background);
    setAutoFillBackground(true);

    auto *bar = new QWidget(this);
    bar->setFixedHeight(titleBarHeight);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, QColor(0x1E, 0x21, 0x2B));
    barPalette.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(barPalette);
    auto *title = new QLabel(QStringLiteral("Velmoro Launcher"), bar);
    title->setTextFormat(Qt::PlainText);
    auto *close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("window_close_button"));
    close->setText(QStringLiteral("\u2715"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, &QWidget::close);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 0, 8, 0);
    barLayout->addWidget(title);
    barLayout->addStretch();
    barLayout->addWidget(close);

    auto *content =
        new QLabel(messengerWindow ? QStringLiteral("Messenger") : QStringLiteral("Velmoro Launcher"), this);
    content->setTextFormat(Qt::PlainText);
    content->setAlignment(Qt::AlignCenter);
    QFont large = content->font();
    large.setPointSizeF(large.pointSizeF() * 2);
    content->setFont(large);

    auto *layout = new QVBoxLayout(this);
    // Without margins the bar starts at y 0, as mousePressEvent assumes.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(content, 1);
}

void PlaceholderWindow::mousePressEvent(QMouseEvent *event)
{
    m_dragging = event->button() == Qt::LeftButton && event->position().y() < titleBarHeight;
    // A press at (500, 300) with the frame at (480, 290) stores (20, 10); when the pointer reaches
    // (600, 350), the window moves to (580, 340).
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void PlaceholderWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
}

} // namespace velmoro

/*
 * Lays out a page header of two labels with an optional control beside them, and a vertical scroll
 * area whose content widget carries the column that a page fills. Switching between desktop and
 * narrow changes only the column's margins.
 */
#include "ui/widgets/page_frame.h"

#include "ui/theme/launcher_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmoro {

DesktopPageHeader::DesktopPageHeader(QWidget *trailing, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 18);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new QLabel(this);
    m_title->setFont(theme::launcherFont(32, QFont::ExtraBold));
    m_subtitle = new QLabel(this);
    m_subtitle->setFont(theme::launcherFont(15));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::subtleText).name()));
    m_subtitle->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    // The texts take all spare width; the trailing control keeps its own size at the top, and the
    // layout makes it a child of the header.
    row->addLayout(texts, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignTop);
}

void DesktopPageHeader::setTexts(const QString &title, const QString &subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

ShellPageFrame::ShellPageFrame(QWidget *parent)
    : QScrollArea(parent)
    , m_content(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the column wraps to fit, which matters as there
    // is no horizontal bar.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content->setObjectName(QStringLiteral("shell_page_content"));
    m_content->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    m_column = new QVBoxLayout(m_content);
    m_column->setSpacing(0);
    // The layout is set before this call, as QScrollArea needs it to be, and the scroll area owns
    // the content from here on.
    setWidget(m_content);
    // Needs m_column, so it comes last; the frame starts with the desktop margins.
    setDesktop(true);
}

void ShellPageFrame::setDesktop(bool desktop)
{
    // The narrow header and bottom menu sit in the shell's own layout, so the
    // page only keeps a little room above the floating overlay.
    if (desktop)
        m_column->setContentsMargins(28, 28, 28, 36);
    else
        m_column->setContentsMargins(0, 12, 0, 10);
}

} // namespace velmoro

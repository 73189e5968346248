/*
 * Lays a text label and a flat, underlined button side by side as one line and runs the given
 * callback when the button is clicked. The constructor sets up the look and the connection but no
 * wording, so the line stays blank until setTexts(), which can be called again to change the texts
 * in place.
 */
#include "ui/screens/auth/auth_footer_link.h"

#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace velmoro {

AuthFooterLink::AuthFooterLink(const QString &linkKey, std::function<void()> onLink, QWidget *parent)
    : QWidget(parent)
    , m_line(new QLabel(this))
    , m_link(new QPushButton(this))
{
    m_line->setTextFormat(Qt::PlainText);
    m_line->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_line->setFont(theme::launcherFont(15, QFont::Medium));
    QPalette soft = m_line->palette();
    soft.setColor(QPalette::WindowText, QColor::fromRgba(theme::authFooterLinkText));
    m_line->setPalette(soft);
    m_link->setObjectName(linkKey);
    m_link->setFlat(true);
    m_link->setCursor(Qt::PointingHandCursor);
    QFont linkFont = theme::launcherFont(15, QFont::Bold);
    linkFont.setUnderline(true);
    m_link->setFont(linkFont);
    m_link->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none;"
                                         " padding: 2px 0; }"));
    // The link has no side padding: its ring goes round it, clear of the first and last letter.
    theme::setFocusRingOutside(m_link);
    // The callback moves into the connection and lives as long as it does; an empty one makes the
    // click do nothing.
    connect(m_link, &QPushButton::clicked, this, [onLink = std::move(onLink)] {
        if (onLink)
            onLink();
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // No spacing here, so a gap between the words has to come from the texts themselves. The equal
    // stretches on both sides centre the pair.
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(m_line, 0);
    row->addWidget(m_link, 0);
    row->addStretch(1);
}

void AuthFooterLink::setTexts(const QString &line, const QString &link)
{
    m_line->setText(line);
    m_link->setText(link);
}

} // namespace velmoro

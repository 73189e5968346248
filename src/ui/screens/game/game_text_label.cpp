/*
 * Fixes the text format to plain, so a version name or description that contains markup shows it
 * literally, and leaves the label's placement and lifetime to the given parent.
 */
#include "ui/screens/game/game_text_label.h"

#include <QColor>
#include <QLabel>

namespace velmoro {

QLabel *gameTextLabel(const QString &text, int px, int weight, QRgb colour, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:%3;background:transparent;")
                             .arg(QColor(colour).name())
                             .arg(px)
                             .arg(weight));
    return label;
}

} // namespace velmoro

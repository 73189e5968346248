#pragma once
// The game screens' plain-text label: its size, weight and colour in its own
// style sheet, on a transparent ground.

#include <QRgb>
#include <QString>

class QLabel;
class QWidget;

namespace velmoro {

QLabel *gameTextLabel(const QString &text, int px, int weight, QRgb colour, QWidget *parent);

} // namespace velmoro

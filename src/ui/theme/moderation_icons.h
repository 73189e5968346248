#pragma once
// The moderation screens' icons: review states and actions, and the details
// of a submitted change. Drawn on a 24-unit grid scaled to the box.

class QColor;
class QPainter;
class QRectF;

namespace velmoro {

enum class ModerationIcon {
    lock,
    cloudOff,
    factCheck,
    error,
    refresh,
    shield,
    play,
    person,
    arrowForward,
    arrowBack,
    category,
    photos,
    translate,
    document,
    image,
    globe,
    gamepad
};

namespace moderation_widgets {
void paintIcon(QPainter &painter, const QRectF &box, ModerationIcon icon, const QColor &colour);
} // namespace moderation_widgets

} // namespace velmoro

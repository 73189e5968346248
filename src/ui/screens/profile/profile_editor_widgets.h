/*
 * Paints and builds the small pieces the editor's sections are put together from. The two previews
 * keep a copy of what they show: a setter stores the new content and calls update(), and
 * paintEvent() reads it back. The two buttons take their state from QAbstractButton's checked flag
 * instead, so setChecked() from code and a click end in the same drawing. The free functions set
 * up labels, rules and text fields, and turn numbers into dropdown items, where 0 stands for no
 * choice.
 */
#pragma once
// The profile editor's own small widgets: the cover and avatar previews, the
// gender choice, the switch, and the little layout helpers of its sections.

#include "ui/screens/profile/profile_dialog_controls.h"
#include "ui/theme/launcher_artwork.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/avatar_painter.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace velmoro {

namespace profile_editor_view {

inline constexpr int sectionGap = 14;
inline constexpr int mediaColumnWidth = 330;
inline constexpr int bodyMargin = 18;

inline QColor blend(const QColor &from, const QColor &to, qreal t)
{
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t);
}

inline QLabel *heading(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps QLabel from guessing at rich text, so markup characters show as typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(theme::launcherFont(15, QFont::ExtraBold));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(QColor(theme::profileDialogTitleText).name()));
    return label;
}

inline QLabel *note(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // Without wrapping, a long note would ask for its full length as one line and push the column
    // wider.
    label->setWordWrap(true);
    label->setFont(theme::launcherFont(13));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(QColor(theme::profileSettingsNoteText).name()));
    return label;
}

inline QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(QColor(theme::profileSettingsRule).name()));
    return line;
}

// The cover, 4:1 with rounded corners, cropped to fill, darkened towards the bottom.
class ProfileCoverPreview : public QWidget {
public:
    explicit ProfileCoverPreview(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("profile_cover_preview"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The height has to follow the width in a layout; the flag in the policy goes together
        // with the two overrides below.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setMinimumHeight(40);
    }
    void setPicture(const QImage &picture)
    {
        m_picture = picture;
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    // Integer division with a floor: a width of 400 gives 100, while 120 would give 30 and is
    // raised to 40, the same as the minimum height set in the constructor.
    int heightForWidth(int width) const override { return std::max(40, width / 4); }
    QSize sizeHint() const override { return {330, 83}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        // The clip stays on for the whole paint, so the picture, the plain fill and the shade all
        // get the rounded corners.
        painter.setClipPath(clip);
        // A null picture falls back to the bundled artwork, and if that is null too, the area is
        // filled with the brand colour, so the preview never stays blank.
        const QImage source = m_picture.isNull() ? artwork::image(artwork::authBackgroundSmall) : m_picture;
        // Scaling to physical pixels keeps the picture sharp on dense screens; drawing into rect()
        // brings it back to logical size. At a ratio of 2, a 330 by 82 widget asks for 660 by 164
        // pixels.
        if (!source.isNull())
            painter.drawPixmap(rect(), artwork::coverScaled(source, size() * devicePixelRatioF()));
        else
            painter.fillRect(rect(), QColor(theme::brandBlue));
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor::fromRgba(theme::profileCoverShadeTop));
        shade.setColorAt(1, QColor::fromRgba(theme::profileSettingsCoverShadeBottom));
        painter.fillRect(rect(), shade);
    }

private:
    QImage m_picture;
};

// The avatar: a 106-pixel circle in a 4-pixel white ring, the picture or the name's initial.
class ProfileAvatarCircle : public QWidget {
public:
    explicit ProfileAvatarCircle(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("profile_avatar_preview"));
        setFixedSize(106, 106);
        // The effect works from the pixels the widget paints, and the corners outside the circle
        // stay unpainted, so the shadow is round. setGraphicsEffect() takes ownership, and a
        // widget holds one effect at a time.
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor::fromRgba(theme::profileSettingsAvatarShadow));
        setGraphicsEffect(shadow);
    }
    // Picture and initial are replaced together, so the initial is there to draw whenever the
    // picture is null.
    void setContent(const QImage &picture, const QString &initial)
    {
        m_picture = picture;
        m_initial = initial;
        update();
    }
    QString initial() const { return m_initial; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF outer = QRectF(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(outer);
        // The white disc fills all 106 pixels and the avatar is drawn 4 pixels in from each side,
        // which leaves it a diameter of 98 and the rest as the ring.
        paintAvatar(painter, outer.adjusted(4, 4, -4, -4),
                    {QColor::fromRgba(theme::avatarPlaceholderFill), QColor::fromRgba(theme::avatarPlaceholderInk),
                     theme::launcherFont(34, QFont::ExtraBold)},
                    m_initial, m_picture);
    }

private:
    QImage m_picture;
    QString m_initial;
};

// One of the three gender choices: filled orange when chosen, fading in 150 ms.
class ProfileGenderButton : public QAbstractButton {
public:
    ProfileGenderButton(const QString &label, QWidget *parent)
        : QAbstractButton(parent)
        , m_fade(new QVariantAnimation(this))
    {
        setText(label);
        setCheckable(true);
        // The button does not uncheck its siblings, so whoever owns the three has to keep one
        // choice at a time.
        setAutoExclusive(false);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(42);
        setMinimumWidth(60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFont(theme::launcherFont(14, QFont::Bold));
        m_fade->setDuration(150);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_level = value.toReal();
            update();
        });
        // toggled also fires for setChecked() from code, so a value set that way fades in as well.
        // The fade starts from the level shown at that moment: unchecked at 0.6, it runs from 0.6
        // to 0 and does not jump to full orange first.
        connect(this, &QAbstractButton::toggled, this, [this](bool on) {
            m_fade->stop();
            m_fade->setStartValue(m_level);
            m_fade->setEndValue(on ? 1.0 : 0.0);
            m_fade->start();
        });
    }
    // The hint leaves 24 pixels beside the text and the painting takes 16, so a button at its
    // hinted width shows the label whole; a narrower one elides it.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 24, 42}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor fill = blend(Qt::white, QColor(profile_controls::accent), m_level);
        const QColor border = blend(QColor(profile_controls::fieldBorder), QColor(profile_controls::accent), m_level);
        const QColor ink = blend(QColor(theme::profileDialogTitleText), Qt::white, m_level);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        // The half-pixel inset puts the 1-pixel border on pixel centres, so it is crisp and not
        // cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.setPen(ink);
        painter.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextSingleLine,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width() - 16));
    }

private:
    QVariantAnimation *m_fade;
    // How far the button is faded towards chosen: 0 is white with dark text, 1 is the accent
    // colour with white text.
    qreal m_level = 0;
};

// A switch with an orange track when on.
class ProfileSwitch : public QAbstractButton {
public:
    explicit ProfileSwitch(QWidget *parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(52, 32);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.45);
        // Leaves a track of 50 by 26 in the 52 by 32 widget; the side inset of 1 makes room for
        // the outer half of the 2-pixel border drawn when off.
        const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
        painter.setPen(isChecked() ? Qt::NoPen : QPen(QColor(theme::profileSwitchOffBorder), 2));
        painter.setBrush(isChecked() ? QColor(profile_controls::accent) : QColor(theme::profileSwitchOffTrack));
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        // The knob grows when on. With the 26-pixel track it is 18 wide at x 29 when on, 4 from
        // the right end, and 14 wide at x 7 when off, 6 from the left end.
        const qreal knob = isChecked() ? track.height() - 8 : track.height() - 12;
        const qreal x = isChecked() ? track.right() - 4 - knob : track.left() + 6;
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? QColor(Qt::white) : QColor(theme::profileSwitchOffKnob));
        painter.drawEllipse(QRectF(x, track.center().y() - knob / 2, knob, knob));
    }
};

// `key` becomes the object name, by which findChild() can reach the field; no `maxLength` is
// passed on as no value.
inline ProfileTextField *oneLineField(const QString &key, const QString &label, std::optional<int> maxLength,
                                      QWidget *parent, bool obscure = false)
{
    auto *field = new ProfileTextField({.label = label, .maxLength = maxLength, .obscureText = obscure}, parent);
    field->setObjectName(key);
    return field;
}

// The value is stored as an int variant, the same type chosenValue() produces, so a stored number
// and an item can be compared directly.
inline QList<ProfileDropdown::Item> numberItems(const QList<int> &numbers)
{
    QList<ProfileDropdown::Item> items;
    for (int number : numbers)
        items.append({QVariant(number), QString::number(number)});
    return items;
}

// Counts from 1 up to and including `last`; a `last` below 1 gives an empty list.
inline QList<int> oneTo(int last)
{
    QList<int> numbers;
    for (int i = 1; i <= last; ++i)
        numbers << i;
    return numbers;
}

// 0 is the mark for a date part not chosen yet, as in ProfileInput's defaults, and becomes no
// selection.
inline std::optional<QVariant> chosenValue(int value)
{
    return value == 0 ? std::nullopt : std::optional<QVariant>(value);
}

} // namespace profile_editor_view

} // namespace velmoro

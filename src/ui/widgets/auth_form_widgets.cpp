/*
 * Builds and paints the controls of an account form: text field, submit button, busy icon and
 * message box. A screen hands in its checks and callbacks through Options and setOnPressed();
 * validateAuthFields() runs the checks, and each field keeps the outcome in m_error, from which
 * applyLook() sets both the message and the border. The button has no busy flag: the presence of
 * its AuthLoadingIcon child is that state. Its hover brightness lives in m_liftValue, which an
 * animation moves and paintEvent() reads.
 */
#include "ui/widgets/auth_form_widgets.h"

#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_artwork.h"
#include "ui/theme/launcher_theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velmoro {

namespace {

constexpr int authFieldHeight = 62;

// Between rules of equal weight the later one wins, so the order matters: focusRingShown overrides
// plain :focus, and invalid overrides both. The transparent borders have the same 1.5px width as
// the coloured ones, so the text does not shift when the state changes.
QString authFieldStyleSheet()
{
    return QStringLiteral(
               "QLineEdit { background: white; color: %1; border: 1.5px solid transparent; border-radius: 14px;"
               " padding: 0 18px; }"
               "QLineEdit:focus { border: 1.5px solid %2; }"
               // By keys the ring round the field is its one focus mark.
               "QLineEdit[focusRingShown=\"true\"] { border: 1.5px solid transparent; }"
               "QLineEdit[invalid=\"true\"], QLineEdit[invalid=\"true\"]:focus { border: 1.5px solid %3; }")
        .arg(QColor(theme::authFieldText).name(), QColor(theme::brandBlue).name(),
             QColor(theme::authFieldInvalidBorder).name());
}

struct AuthBannerColours {
    QRgb background;
    QRgb border;
    QRgb icon;
};

AuthBannerColours authBannerColours(AuthMessageType type)
{
    // The error case leaves the switch to share the last return, so a value outside the three
    // enumerators also gets the error colours.
    switch (type) {
    case AuthMessageType::error:
        break;
    case AuthMessageType::notice:
        return {theme::authNoticeFill, theme::authNoticeBorder, theme::authNoticeIcon};
    case AuthMessageType::success:
        return {theme::authSuccessFill, theme::authSuccessBorder, theme::authSuccessIcon};
    }
    return {theme::authErrorFill, theme::authErrorBorder, theme::authErrorIcon};
}

} // namespace

// ---- text field ------------------------------------------------------------------------

VelmoroAuthField::VelmoroAuthField(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_input(new QLineEdit(this))
    , m_errorLabel(new QLabel(this))
{
    m_input->setObjectName(m_options.key);
    m_input->setFixedHeight(authFieldHeight);
    m_input->setFont(theme::launcherFont(19, QFont::Bold));
    m_input->setStyleSheet(authFieldStyleSheet());
    QPalette colours = m_input->palette();
    colours.setColor(QPalette::PlaceholderText, QColor(theme::authFieldPlaceholder));
    m_input->setPalette(colours);
    m_input->setPlaceholderText(m_options.hint);
    // Masking goes before the keyboard kind: an obscured field with Keyboard::email gets the
    // password hints, not the email ones.
    if (m_options.obscure) {
        m_input->setEchoMode(QLineEdit::Password);
        m_input->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                     | Qt::ImhNoAutoUppercase);
        m_input->setContextMenuPolicy(Qt::NoContextMenu);
    } else if (m_options.keyboard == Keyboard::email) {
        m_input->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    }
    auto *shadow = new QGraphicsDropShadowEffect(m_input);
    shadow->setBlurRadius(22);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor::fromRgba(theme::authFieldShadow));
    m_input->setGraphicsEffect(shadow);
    // Outside the field, clear of its text and of the shadow's effect.
    theme::setFocusRingOutside(m_input);
    theme::setFocusRingRadius(m_input, 14);

    m_errorLabel->setObjectName(m_options.key + QStringLiteral("_error"));
    // Plain text shows a validator's message as it is, even with angle brackets in it.
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setFont(theme::launcherFont(13, QFont::Bold));
    QPalette errorColours = m_errorLabel->palette();
    errorColours.setColor(QPalette::WindowText, QColor(theme::authFieldErrorText));
    m_errorLabel->setPalette(errorColours);
    // A light chip behind the red text keeps it readable on the dark pictures.
    m_errorLabel->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; padding: 3px 10px; }")
                                    .arg(QColor::fromRgba(theme::authFieldErrorChip).name(QColor::HexArgb)));
    // A hidden label takes no room in the layout, nor does the gap above it, so a field without an
    // error is only as high as its text box.
    m_errorLabel->hide();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_input);
    column->addWidget(m_errorLabel);
    // Focus given to the whole field lands in the text box.
    setFocusProxy(m_input);

    // Return first moves the focus when the action is next, then runs onSubmitted, if set, for
    // either action. The focus chain is a ring: the search passes over widgets that are hidden,
    // disabled or out of Tab's reach, and comes back to the text box when nothing else qualifies,
    // which leaves the focus where it is.
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        if (m_options.action == Action::next) {
            QWidget *next = m_input->nextInFocusChain();
            while (next && next != m_input
                   && !(next->focusPolicy() & Qt::TabFocus && next->isVisible() && next->isEnabled()))
                next = next->nextInFocusChain();
            if (next && next != m_input)
                next->setFocus(Qt::TabFocusReason);
        }
        if (m_options.onSubmitted)
            m_options.onSubmitted();
    });
}

void VelmoroAuthField::setHint(const QString &hint)
{
    m_options.hint = hint;
    m_input->setPlaceholderText(hint);
}

bool VelmoroAuthField::validate()
{
    // A field without a validator is valid. Only nullopt means valid, so a validator that returns
    // an empty string still fails the field.
    m_error = m_options.validator ? m_options.validator(m_input->text()) : std::nullopt;
    applyLook();
    return !m_error;
}

void VelmoroAuthField::applyLook()
{
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_input->setProperty("invalid", m_error.has_value());
    // Style sheet selectors on a dynamic property are not evaluated again when it changes; without
    // this pair of calls the border would keep its former colour.
    m_input->style()->unpolish(m_input);
    m_input->style()->polish(m_input);
    m_input->update();
}

bool validateAuthFields(std::initializer_list<VelmoroAuthField *> fields)
{
    bool valid = true;
    // validate() stands before && so that it runs for each field. The other way round, the first
    // failure would skip the fields after it and leave their old messages standing. An empty list
    // counts as valid.
    for (VelmoroAuthField *field : fields)
        valid = field->validate() && valid;
    return valid;
}

// ---- loading icon ------------------------------------------------------------------------

AuthLoadingIcon::AuthLoadingIcon(QWidget *parent)
    : QWidget(parent)
    , m_controller(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("auth_loading_icon"));
    setFixedSize(40, 40);
    // Presses and hover pass through to the button under the icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels to stay sharp: at a ratio of 2 the glyph is fitted into 80 by 80
    // pixels, which the pixmap's ratio then maps to 40 by 40.
    QImage tinted = artwork::image(artwork::loadingGlyph)
                        .scaled(QSize(40, 40) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // SourceIn keeps the glyph's alpha and replaces its colour, so only the shape turns white.
        // The block ends the painter before the image is converted to a pixmap.
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), Qt::white);
    }
    m_glyph = QPixmap::fromImage(tinted);
    m_glyph.setDevicePixelRatio(ratio);
    // 0 and 360 degrees look the same, so the endless loop shows no jump.
    m_controller->setStartValue(0.0);
    m_controller->setEndValue(360.0);
    m_controller->setDuration(turnMs);
    m_controller->setLoopCount(-1);
    connect(m_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toReal();
        update();
    });
    m_controller->start();
}

void AuthLoadingIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The origin moves to the centre first, so that the rotation turns about it; -20 is half of
    // the 40 px side.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(m_angle);
    painter.drawPixmap(QPointF(-20, -20), m_glyph);
}

// ---- gradient button -----------------------------------------------------------------------

AuthGradientButton::AuthGradientButton(const QString &key, QWidget *parent)
    : QPushButton(parent)
    , m_lift(new QVariantAnimation(this))
{
    setObjectName(key);
    setFixedHeight(60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Asks Qt for the HoverEnter and HoverLeave events that event() handles.
    setAttribute(Qt::WA_Hover);
    setFont(theme::launcherFont(22, QFont::ExtraBold));
    auto *glow = new QGraphicsDropShadowEffect(this);
    glow->setBlurRadius(28);
    glow->setOffset(0, 4);
    glow->setColor(QColor(theme::authButtonGlow));
    setGraphicsEffect(glow);
    m_lift->setDuration(120);
    connect(m_lift, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_liftValue = value.toReal();
        update();
    });
    connect(this, &QPushButton::clicked, this, [this] {
        // A copy: the callback may replace itself (busy turns on inside it).
        const std::function<void()> pressed = m_onPressed;
        if (pressed)
            pressed();
    });
}

void AuthGradientButton::setLabel(const QString &label)
{
    m_label = label;
    // The label is painted by hand and QPushButton's own text stays empty, so assistive tools get
    // the name from here.
    setAccessibleName(label);
    update();
}

void AuthGradientButton::setLoading(bool loading)
{
    // Also keeps a second setLoading(true) from creating another icon over the first.
    if (loading == isLoading())
        return;
    if (loading) {
        m_loadingIcon = new AuthLoadingIcon(this);
        // A button 300 wide and 60 high puts the 40 px icon at 130, 10. resizeEvent() repeats this
        // centring.
        m_loadingIcon->move((width() - m_loadingIcon->width()) / 2, (height() - m_loadingIcon->height()) / 2);
        m_loadingIcon->show();
    } else {
        // Deleting the icon also ends its animation, which is its child. The pointer must be
        // cleared, as isLoading() and resizeEvent() read it.
        delete m_loadingIcon;
        m_loadingIcon = nullptr;
    }
    update();
}

void AuthGradientButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    setCursor(m_onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The pointer may already rest on the button when the callback is set or cleared, and no new
    // HoverEnter would come then, so the lift is chosen here too.
    animateLift(m_onPressed && underMouse() ? 1 : 0);
}

void AuthGradientButton::animateLift(qreal to)
{
    // qFuzzyCompare() is relative and does not work against 0, one of the two targets, so both
    // sides are raised by 1.
    if (qFuzzyCompare(m_liftValue + 1, to + 1))
        return;
    m_lift->stop();
    // Starting from the present value lets a hover that ends midway, say at 0.4, fade from there
    // without a jump.
    m_lift->setStartValue(m_liftValue);
    m_lift->setEndValue(to);
    m_lift->start();
}

bool AuthGradientButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
        animateLift(m_onPressed ? 1 : 0);
        break;
    case QEvent::HoverLeave:
        animateLift(0);
        break;
    default:
        break;
    }
    return QPushButton::event(event);
}

void AuthGradientButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    if (m_loadingIcon)
        m_loadingIcon->move((width() - m_loadingIcon->width()) / 2, (height() - m_loadingIcon->height()) / 2);
}

void AuthGradientButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    QLinearGradient fill(0, 0, 0, height());
    // A percentage for QColor::lighter(), where 100 changes nothing and less darkens. At rest it
    // is 100 and fully lifted 112; pressing takes off 10, giving 90 or 102. Without a callback a
    // press leaves the colours alone.
    const int lighter = 100 + int(m_liftValue * 12) - (isDown() && m_onPressed ? 10 : 0);
    fill.setColorAt(0.0, QColor(theme::brandBlue).lighter(lighter));
    fill.setColorAt(1.0, QColor(theme::brandViolet).lighter(lighter));
    painter.fillPath(shape, fill);
    if (isLoading())
        return;
    painter.setPen(Qt::white);
    painter.setFont(font());
    // Upper-casing comes before the cut, as capitals are mostly wider and could overrun a width
    // measured on the plain label. The 32 leaves 16 px free on each side.
    const QString text = fontMetrics().elidedText(m_label.toUpper(), Qt::ElideRight, width() - 32);
    painter.drawText(rect(), Qt::AlignCenter, text);
}

// ---- message banner ---------------------------------------------------------------------------

AuthMessageBanner::AuthMessageBanner(AuthMessageType type, QWidget *parent)
    : QFrame(parent)
    , m_type(type)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
{
    // Coloured once here, which is enough because m_type keeps its value after construction.
    m_icon->setPixmap(
        artwork::icon(artwork::Icon::errorOutline, QColor(authBannerColours(type).icon), 22).pixmap(22, 22));
    m_icon->setFixedSize(22, 22);
    m_text->setObjectName(QStringLiteral("auth_message_text"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(theme::launcherFont(14, QFont::Bold));
    QPalette colours = m_text->palette();
    colours.setColor(QPalette::WindowText, QColor(theme::authBannerText));
    m_text->setPalette(colours);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    // Top alignment keeps the icon beside the first line when the message wraps.
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
}

void AuthMessageBanner::setMessage(const QString &message)
{
    m_text->setText(message);
}

QString AuthMessageBanner::message() const
{
    return m_text->text();
}

void AuthMessageBanner::paintEvent(QPaintEvent *)
{
    const AuthBannerColours colours = authBannerColours(m_type);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inwards, so that the 1 px outline falls on whole pixels and is not cut off at
    // the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(shape, QColor(colours.background));
    QColor border(colours.border);
    // A QColor built from a QRgb is opaque whatever alpha the value holds, so the border's
    // transparency has to be set here.
    border.setAlphaF(0.65);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);
}

} // namespace velmoro

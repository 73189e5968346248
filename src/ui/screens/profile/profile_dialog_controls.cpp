/*
 * Builds the controls that profile dialogs are made of: a framed field with a floating label, the
 * text field and dropdown that live in it, header, footer, section card, buttons and error line.
 * The frame follows its content's focus through an event filter, while the owning field tells it
 * about errors and whether there is a value. For the close, primary and secondary buttons and the
 * dropdown, the callback also decides the enabled state: without one they are disabled. Values set
 * from code are kept apart from the player's own changes, so setting a value does not report back
 * as an edit.
 */
#include "ui/screens/profile/profile_dialog_controls.h"

#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_artwork.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/launcher_list_popup.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace velmoro {

namespace profile_controls {

FieldBorder fieldBorderFor(bool enabled, bool focused, bool hasError)
{
    // An error outranks everything else: the colour stays even on a disabled field, and focus only
    // thickens the line from 1.0 to 1.4.
    if (hasError)
        return {errorColour, focused ? 1.4 : 1.0};
    // A disabled field that still holds the focus falls through to the plain border.
    if (focused && enabled)
        return {accent, 1.4};
    return {fieldBorder, 1.0};
}

std::optional<QString> counterText(qsizetype length, std::optional<int> maxLength)
{
    // No limit means no counter at all, which differs from an empty text. Length 12 with a limit
    // of 80 gives "12/80".
    if (!maxLength)
        return std::nullopt;
    return QStringLiteral("%1/%2").arg(length).arg(*maxLength);
}

} // namespace profile_controls

namespace profile_controls_paint {

QString colourText(QRgb rgb)
{
    // Gives "#rrggbb" for use in style sheets; the alpha part is dropped.
    return QColor::fromRgba(rgb).name(QColor::HexRgb);
}

void fillRounded(QPainter &painter, const QRectF &box, qreal radius, const QColor &fill, const QColor &border,
                 qreal borderWidth)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // A stroke is centred on its path, so the path moves in by half the width to keep the whole
    // line inside the box. A border of 1.4 moves it by 0.7.
    const QRectF inner = box.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    painter.setBrush(fill);
    // Qt draws a pen of width 0 as a one-pixel line, so no border needs NoPen.
    painter.setPen(borderWidth > 0 ? QPen(border, borderWidth) : Qt::NoPen);
    painter.drawRoundedRect(inner, radius, radius);
}

// A rounded cross, the close button's mark.
class ProfileCloseButton : public QAbstractButton {
public:
    explicit ProfileCloseButton(QWidget *parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("profile_dialog_close"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(40, 40);
        // Reachable with the Tab key, but a click does not take the focus away from the field
        // being edited.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Keyboard focus gets the same disc as the mouse, as this button draws no other focus mark
        // of its own.
        if (isEnabled() && (underMouse() || hasFocus())) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(theme::profileDialogCloseHover));
            painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
        }
        const QColor ink = isEnabled() ? QColor(theme::profileDialogCloseInk) : QColor(theme::profileDialogDisabledInk);
        painter.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        // Taken from a QRectF, because the integer centre of a 40 pixel square is 19 and not 20.
        // The cross then runs from 13 to 27 both ways.
        const QPointF c = QRectF(rect()).center();
        const qreal r = 7;
        painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
        painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
    }
    // The hover disc depends on underMouse, so entering and leaving each need a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
};

} // namespace profile_controls_paint

// ---- field look --------------------------------------------------------------

ProfileFieldFrame::ProfileFieldFrame(const QString &label, QWidget *parent)
    : QFrame(parent)
    , m_label(new QLabel(label, this))
{
    m_label->setTextFormat(Qt::PlainText);
    // The label lies over the input; clicks have to pass through it to reach the editor below.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_Hover);
    auto *layout = new QVBoxLayout(this);
    // The top margin leaves room for the floating label.
    layout->setContentsMargins(14, 20, 14, 6);
    layout->setSpacing(0);
    placeLabel();
}

void ProfileFieldFrame::setContent(QWidget *content)
{
    // Meant for one call per frame: a second one would add its widget to the layout without taking
    // out the first.
    m_content = content;
    layout()->addWidget(content);
    content->installEventFilter(this);
    // The frame is the field the player sees: the ring goes round it, and is then its one focus mark.
    theme::setFocusRingOutside(content, this);
    // The content was created after the label and would otherwise be stacked above it.
    m_label->raise();
    placeLabel();
}

void ProfileFieldFrame::setHasError(bool hasError)
{
    if (m_hasError == hasError)
        return;
    m_hasError = hasError;
    placeLabel();
    update();
}

void ProfileFieldFrame::setFloating(bool floating)
{
    if (m_floating == floating)
        return;
    m_floating = floating;
    placeLabel();
}

void ProfileFieldFrame::setShowsChevron(bool shows)
{
    m_chevron = shows;
    // The chevron is 20 wide and starts 34 from the right edge, so a margin of 36 keeps the text 2
    // pixels clear of it.
    layout()->setContentsMargins(14, 20, shows ? 36 : 14, 6);
    update();
}

void ProfileFieldFrame::placeLabel()
{
    // The label has two places: small at the top when there is a value or the focus, larger and
    // centred like a placeholder otherwise. It is not part of the layout, so every change of
    // focus, value, error, size or enabled state has to come through here.
    const bool focused = m_content && m_content->hasFocus();
    const bool top = m_floating || focused;
    QColor colour =
        m_hasError ? QColor(profile_controls::errorColour)
                   : (focused ? QColor(theme::profileDialogFieldFocused) : QColor(theme::profileDialogSubtitleText));
    // Comes last so that the disabled colour replaces the error and focus colours.
    if (!isEnabled())
        colour = QColor(theme::profileDialogFieldDisabledLabel);
    m_label->setFont(theme::launcherFont(top ? 12 : 15, QFont::Medium));
    m_label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
    // Has to follow the font and style, because the centring below uses the new height. A label 18
    // high in a frame of 56 rests at y = 19.
    m_label->adjustSize();
    const int y = top ? 5 : (height() - m_label->height()) / 2;
    // A frame still shorter than its label would give a negative y; the label is then held at the
    // top edge.
    m_label->move(15, std::max(0, y));
}

void ProfileFieldFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // While the focus ring is shown round the frame, the border stays in its unfocused form so
    // that two marks do not compete. placeLabel does not make this exception, so the label still
    // moves up.
    const bool focused = m_content && m_content->hasFocus() && !theme::focusRingShown(m_content);
    const auto border = profile_controls::fieldBorderFor(isEnabled(), focused, m_hasError);
    const QColor fill = isEnabled() ? QColor(Qt::white) : QColor(theme::profileDialogFieldDisabledFill);
    profile_controls_paint::fillRounded(painter, rect(), 8, fill, QColor::fromRgba(border.colour), border.width);
    if (m_chevron)
        artwork::paintIcon(painter, QRectF(width() - 34, (height() - 20) / 2.0, 20, 20), artwork::Icon::chevronDown,
                           isEnabled() ? QColor(theme::profileDialogChevron) : QColor(theme::profileDialogDisabledInk));
}

bool ProfileFieldFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Qt has already moved the focus when these events arrive, so hasFocus gives the new state.
    // The event is passed on, and the editor still handles it.
    if (watched == m_content && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        placeLabel();
        update();
    }
    return QFrame::eventFilter(watched, event);
}

void ProfileFieldFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The resting label is centred on the height, so it has to be placed again.
    placeLabel();
}

void ProfileFieldFrame::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        placeLabel();
    QFrame::changeEvent(event);
}

// ---- header and footer ----------------------------------------------------------

ProfileDialogHeader::ProfileDialogHeader(const QString &title, const std::optional<QString> &subtitle,
                                         std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_close(new profile_controls_paint::ProfileCloseButton(this))
{
    setObjectName(QStringLiteral("profile_dialog_header"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(22, 16, 14, 14);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("profile_dialog_title"));
    // Text is shown literally, so a title containing angle brackets is not read as markup.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(theme::launcherFont(28, QFont::ExtraBold));
    titleLabel->setStyleSheet(
        QStringLiteral("color:%1;").arg(profile_controls_paint::colourText(theme::profileDialogTitleText)));
    texts->addWidget(titleLabel);
    if (subtitle) {
        auto *subtitleLabel = new QLabel(*subtitle, this);
        subtitleLabel->setObjectName(QStringLiteral("profile_dialog_subtitle"));
        subtitleLabel->setTextFormat(Qt::PlainText);
        subtitleLabel->setWordWrap(true);
        subtitleLabel->setStyleSheet(
            QStringLiteral("color:%1;").arg(profile_controls_paint::colourText(theme::profileDialogSubtitleText)));
        texts->addWidget(subtitleLabel);
    }
    row->addLayout(texts, 1);
    row->addWidget(m_close, 0, Qt::AlignTop);
    // Reads the member at the time of the click, so a callback replaced through setOnClose takes
    // effect without a new connection.
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    setOnClose(std::move(onClose));
}

void ProfileDialogHeader::setOnClose(std::function<void()> onClose)
{
    m_onClose = std::move(onClose);
    // Without a callback the cross stays visible but is greyed out and cannot be pressed.
    m_close->setEnabled(bool(m_onClose));
}

void ProfileDialogHeader::paintEvent(QPaintEvent *)
{
    // With the flag off nothing is painted, and whatever lies behind the header shows through.
    if (m_paintsBackground)
        QPainter(this).fillRect(rect(), Qt::white);
}

ProfileDialogFooter::ProfileDialogFooter(const QString &cancelText, const QString &saveText,
                                         std::function<void()> onCancel, std::function<void()> onSave, QWidget *parent)
    : QWidget(parent)
    , m_cancel(new QPushButton(cancelText, this))
    , m_save(new ProfilePrimaryButton(saveText, this))
{
    setObjectName(QStringLiteral("profile_dialog_footer"));
    m_cancel->setObjectName(QStringLiteral("profile_dialog_cancel"));
    m_save->setObjectName(QStringLiteral("profile_dialog_save"));
    m_cancel->setFlat(true);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setMinimumHeight(42);
    m_cancel->setFont(theme::launcherFont(15, QFont::Bold));
    m_cancel->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:none;padding:0 16px;border-radius:8px;}"
                                           "QPushButton:hover{background:%2;}"
                                           "QPushButton:disabled{color:%3;}")
                                .arg(profile_controls_paint::colourText(profile_controls::secondaryText),
                                     profile_controls_paint::colourText(theme::profileDialogCancelHover),
                                     profile_controls_paint::colourText(theme::profileDialogDisabledInk)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 12, 18, 12);
    row->setSpacing(10);
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    // The callback is copied into the connection and stays the same for the footer's life. Unlike
    // the save button, cancel remains enabled without one and then does nothing.
    connect(m_cancel, &QPushButton::clicked, this, [onCancel] {
        if (onCancel)
            onCancel();
    });
    m_save->setOnPressed(std::move(onSave));
}

void ProfileDialogFooter::setBusy(bool busy)
{
    // Cancel is locked together with save, so a running save cannot be left through this button.
    m_cancel->setEnabled(!busy);
    m_save->setBusy(busy);
}

void ProfileDialogFooter::paintEvent(QPaintEvent *)
{
    if (m_paintsBackground)
        QPainter(this).fillRect(rect(), Qt::white);
}

// ---- section card ---------------------------------------------------------------

ProfileDialogSection::ProfileDialogSection(const QString &title, QWidget *parent)
    : QFrame(parent)
    , m_content(new QVBoxLayout)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setFont(theme::launcherFont(20, QFont::ExtraBold));
    titleLabel->setStyleSheet(
        QStringLiteral("color:%1;").arg(profile_controls_paint::colourText(theme::profileDialogTitleText)));
    column->addWidget(titleLabel);
    // The nested layout has its own spacing of 12 between entries, while the outer column keeps 14
    // between the title and the first entry. Its margins are zero because the column already
    // insets by 16.
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(12);
    column->addLayout(m_content);
    // Not capped at the size hint: that is taken at the hint's width, and the
    // cover (and wrapped notes) need more height when the section is wider.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void ProfileDialogSection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    profile_controls_paint::fillRounded(painter, rect(), 8, Qt::white, QColor(profile_controls::sectionBorder), 1);
}

// ---- buttons ----------------------------------------------------------------------

ProfilePrimaryButton::ProfilePrimaryButton(const QString &label, QWidget *parent)
    : QPushButton(label, parent)
    , m_spin(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFont(theme::launcherFont(15, QFont::ExtraBold));
    // One full turn every 900 ms, repeated until stopped. The animation runs only between
    // setBusy(true) and setBusy(false), so an idle button is not repainted by it.
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QPushButton::clicked, this, [this] {
        // A press that arrives while busy is dropped, whatever the enabled state says.
        if (!m_busy && m_onPressed)
            m_onPressed();
    });
    updateEnabled();
}

void ProfilePrimaryButton::setBusy(bool busy)
{
    // A repeated call with the same state leaves the running spinner alone.
    if (m_busy == busy)
        return;
    m_busy = busy;
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    updateEnabled();
    update();
}

void ProfilePrimaryButton::setOnPressed(std::function<void()> onPressed)
{
    // A callback set while busy is stored, but the button stays disabled until the busy state
    // ends.
    m_onPressed = std::move(onPressed);
    updateEnabled();
}

void ProfilePrimaryButton::updateEnabled()
{
    setEnabled(!m_busy && bool(m_onPressed));
}

QSize ProfilePrimaryButton::sizeHint() const
{
    // Leaves 20 pixels on each side of the text, with a floor of 132: a text of 80 gives 132, one
    // of 110 gives 150.
    const int textWidth = fontMetrics().horizontalAdvance(text()) + 40;
    return {std::max(132, textWidth), 46};
}

QSize ProfilePrimaryButton::minimumSizeHint() const
{
    // Equal to the size hint, so a layout does not squeeze the button until its label is cut.
    return sizeHint();
}

void ProfilePrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Being busy also disables the button, so the spinner is drawn on the disabled colour.
    const QColor fill = isEnabled() ? QColor(profile_controls::accent) : QColor(profile_controls::accentDisabled);
    QColor shade = fill;
    if (isEnabled() && isDown())
        shade = fill.darker(112);
    else if (isEnabled() && underMouse())
        shade = fill.lighter(106);
    profile_controls_paint::fillRounded(painter, rect(), 8, shade, Qt::transparent, 0);
    if (m_busy) {
        const QRectF box(QRectF(rect()).center() - QPointF(9, 9), QSizeF(18, 18));
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree and runs counter-clockwise, so the angle is
        // negated to turn clockwise: 90 degrees becomes -1440. The arc spans 270 degrees and
        // leaves a quarter open, which makes the turning visible.
        const int start = int(-m_spin->currentValue().toDouble() * 16);
        painter.drawArc(box.adjusted(1, 1, -1, -1), start, 270 * 16);
        // The spinner takes the place of the label; the width does not change, because sizeHint
        // still measures the text.
        return;
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    // The 24 taken from the width for eliding matches the 12 pixel inset on both sides.
    painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width() - 24));
}

ProfileSecondaryButton::ProfileSecondaryButton(const QString &label, QWidget *parent)
    : QPushButton(label, parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(theme::launcherFont(14, QFont::ExtraBold));
    setStyleSheet(QStringLiteral("QPushButton{color:%1;background:white;border:1px solid %2;border-radius:8px;"
                                 "padding:0 12px;min-height:40px;}"
                                 "QPushButton:hover{background:%3;}"
                                 "QPushButton:pressed{background:%4;}"
                                 "QPushButton:disabled{color:%5;border-color:%6;}")
                      .arg(profile_controls_paint::colourText(profile_controls::secondaryText),
                           profile_controls_paint::colourText(profile_controls::secondaryBorder),
                           profile_controls_paint::colourText(theme::profileDialogSecondaryHover),
                           profile_controls_paint::colourText(theme::profileDialogSecondaryPressed),
                           profile_controls_paint::colourText(theme::profileDialogSecondaryDisabledText),
                           profile_controls_paint::colourText(theme::profileDialogSecondaryDisabledBorder)));
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_onPressed)
            m_onPressed();
    });
    // Starts disabled, as there is no callback yet; setOnPressed enables it.
    setEnabled(false);
}

void ProfileSecondaryButton::setOnPressed(std::function<void()> onPressed)
{
    m_onPressed = std::move(onPressed);
    setEnabled(bool(m_onPressed));
}

QSize ProfileSecondaryButton::sizeHint() const
{
    // The base hint already includes the style sheet's padding and border, so only the floors of
    // 112 and 42 are added here.
    const QSize hint = QPushButton::sizeHint();
    return {std::max(112, hint.width()), std::max(42, hint.height())};
}

// ---- error line ------------------------------------------------------------------

FieldError::FieldError(const QString &message, QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel(message, this))
{
    // Messages may carry text from elsewhere, and any markup in it is shown as plain characters.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(theme::launcherFont(12, QFont::Bold));
    m_text->setStyleSheet(
        QStringLiteral("color:%1;").arg(profile_controls_paint::colourText(profile_controls::errorColour)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 6, 0, 0);
    layout->addWidget(m_text);
}

void FieldError::setMessage(const QString &message)
{
    m_text->setText(message);
}

QString FieldError::message() const
{
    return m_text->text();
}

// ---- text field -------------------------------------------------------------------

namespace {

QFont profileFieldInputFont()
{
    return theme::launcherFont(15, QFont::Medium);
}

// The editors draw nothing of their own: the frame around them is the field.
QString profileFieldPlainStyle()
{
    // Ends with a semicolon so that callers can append further properties inside the same braces,
    // as buildLineInput does.
    return QStringLiteral("background:transparent;border:none;color:%1;padding:0;")
        .arg(profile_controls_paint::colourText(theme::profileDialogTitleText));
}

} // namespace

ProfileTextField::ProfileTextField(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_frame(new ProfileFieldFrame(m_options.label, this))
    , m_error(new QLabel(this))
    , m_noteRow(new QWidget(this))
{
    // One editor is built, either m_line or m_multi, and the other methods choose by testing the
    // pointers. The frame above took its label from m_options, since the options parameter had
    // already been moved from.
    if (m_options.maxLines <= 1)
        buildLineInput();
    else
        buildMultiInput();

    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(theme::launcherFont(12, QFont::Medium));
    m_error->setStyleSheet(
        QStringLiteral("color:%1;").arg(profile_controls_paint::colourText(profile_controls::errorColour)));
    m_error->setVisible(false);
    auto *noteRow = new QHBoxLayout(m_noteRow);
    noteRow->setContentsMargins(14, 4, 14, 0);
    noteRow->addWidget(m_error, 1);
    // The counter exists only with a limit; elsewhere a null m_counter is the sign that there is
    // none.
    if (m_options.maxLength) {
        m_counter = new QLabel(m_noteRow);
        m_counter->setObjectName(QStringLiteral("profile_field_counter"));
        m_counter->setFont(theme::launcherFont(12));
        m_counter->setStyleSheet(
            QStringLiteral("color:%1;").arg(profile_controls_paint::colourText(profile_controls::counterColour)));
        noteRow->addWidget(m_counter, 0, Qt::AlignRight | Qt::AlignTop);
    }
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_frame);
    column->addWidget(m_noteRow);
    // Comes after the frame and counter are in place, as both are touched here and in the refresh
    // that follows.
    setFieldEnabled(m_options.enabled);
    refreshNoteRow();
}

void ProfileTextField::buildLineInput()
{
    const QFont inputFont = profileFieldInputFont();
    const QString plain = profileFieldPlainStyle();
    m_line = new QLineEdit(m_frame);
    m_line->setFont(inputFont);
    m_line->setFrame(false);
    // "lineedit-password-character" gives the bullet the field look asks for.
    m_line->setStyleSheet(QStringLiteral("QLineEdit{%1lineedit-password-character:8226;}").arg(plain));
    // The line edit enforces the limit itself, so textWasChanged only has to cut text in the
    // multi-line editor.
    if (m_options.maxLength)
        m_line->setMaxLength(*m_options.maxLength);
    // Hidden text brings its own hints, which keep the input method from predicting or storing it;
    // a keyboardType in the options is not used then.
    if (m_options.obscureText) {
        m_line->setEchoMode(QLineEdit::Password);
        m_line->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                                    | Qt::ImhNoAutoUppercase);
    } else {
        m_line->setInputMethodHints(m_options.keyboardType.value_or(Qt::ImhNone));
    }
    connect(m_line, &QLineEdit::textChanged, this, [this] { textWasChanged(); });
    m_frame->setContent(m_line);
    m_frame->setMinimumHeight(56);
}

void ProfileTextField::buildMultiInput()
{
    const QFont inputFont = profileFieldInputFont();
    const QString plain = profileFieldPlainStyle();
    m_multi = new QPlainTextEdit(m_frame);
    m_multi->setFont(inputFont);
    m_multi->setFrameShape(QFrame::NoFrame);
    m_multi->setStyleSheet(QStringLiteral("QPlainTextEdit{%1}").arg(plain));
    m_multi->document()->setDocumentMargin(0);
    // Tab moves on to the next control instead of typing a tab character, so keyboard users can
    // leave the field.
    m_multi->setTabChangesFocus(true);
    m_multi->setInputMethodHints(m_options.keyboardType.value_or(Qt::ImhMultiLine));
    // The height follows the line count: with a spacing of 20, three to six lines give 64 to 124
    // pixels.
    const int lineHeight = QFontMetrics(inputFont).lineSpacing();
    m_multi->setMinimumHeight(lineHeight * std::max(1, m_options.minLines) + 4);
    // Taking the larger count keeps the maximum from falling below the minimum when maxLines is
    // the smaller of the two.
    m_multi->setMaximumHeight(lineHeight * std::max(m_options.minLines, m_options.maxLines) + 4);
    m_multi->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    connect(m_multi, &QPlainTextEdit::textChanged, this, [this] { textWasChanged(); });
    m_frame->setContent(m_multi);
}

QString ProfileTextField::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

void ProfileTextField::setText(const QString &text)
{
    // The editors signal textChanged during the call, and this flag keeps textWasChanged from
    // emitting edited for a text set by code.
    m_settingText = true;
    if (m_line)
        m_line->setText(text);
    else
        m_multi->setPlainText(m_options.maxLength ? text.left(*m_options.maxLength) : text);
    m_settingText = false;
    // Runs even if the editor already held this text and therefore sent no signal.
    refreshNoteRow();
}

void ProfileTextField::textWasChanged()
{
    // Lengths here count UTF-16 units, the same measure the counter shows, so a character outside
    // the basic plane counts as two.
    if (m_multi && m_options.maxLength && m_multi->toPlainText().size() > *m_options.maxLength) {
        // The plain text edit has no length limit of its own: cut what went over,
        // keeping the cursor where the player was typing.
        const QSignalBlocker blocker(m_multi);
        QTextCursor cursor = m_multi->textCursor();
        // Must be read before the text is replaced, because setPlainText puts the cursor back at
        // the start. Typing an eleventh character at the end with a limit of 10 turns position 11
        // into 10. The blocker stops the replacement from entering this method again.
        const int position = std::min(cursor.position(), *m_options.maxLength);
        m_multi->setPlainText(m_multi->toPlainText().left(*m_options.maxLength));
        cursor = m_multi->textCursor();
        cursor.setPosition(position);
        m_multi->setTextCursor(cursor);
    }
    refreshNoteRow();
    // Sent after the cut, so listeners do not see a multi-line text longer than the limit.
    if (!m_settingText)
        emit edited(text());
}

void ProfileTextField::refreshNoteRow()
{
    // The label has to stay at the top while there is text, or it would cover it once the focus
    // leaves.
    m_frame->setFloating(!text().isEmpty());
    if (m_counter)
        m_counter->setText(profile_controls::counterText(text().size(), m_options.maxLength).value_or(QString()));
    // With neither counter nor error the row is hidden, so it takes no space below the frame.
    m_noteRow->setVisible(m_counter || m_errorText);
}

void ProfileTextField::setErrorText(const std::optional<QString> &errorText)
{
    // No value clears the error. An empty string still counts as one: the border turns red
    // although there is nothing to read.
    m_errorText = errorText;
    m_error->setText(errorText.value_or(QString()));
    m_error->setVisible(errorText.has_value());
    m_noteRow->setVisible(m_counter || errorText);
    m_frame->setHasError(errorText.has_value());
    refreshNoteRow();
}

std::optional<QString> ProfileTextField::errorText() const
{
    return m_errorText;
}

void ProfileTextField::setFieldEnabled(bool enabled)
{
    // Only the frame and the counter are switched, so the error label keeps its normal look. The
    // editor follows as a child of the frame, and the frame's changeEvent recolours the label.
    m_frame->setEnabled(enabled);
    if (m_counter)
        m_counter->setEnabled(enabled);
}

bool ProfileTextField::isFieldEnabled() const
{
    // Also false while a parent widget is disabled, whatever setFieldEnabled was last given.
    return m_frame->isEnabled();
}

// ---- dropdown ---------------------------------------------------------------------

ProfileDropdown::ProfileDropdown(const QString &label, QList<Item> items, QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_frame(new ProfileFieldFrame(label, this))
{
    // The list opens at the frame, the field the player sees.
    auto *combo = new LauncherComboBox(m_frame);
    combo->setPopupAnchor(m_frame);
    m_combo = combo;
    m_combo->setFont(theme::launcherFont(15, QFont::Medium));
    m_combo->setFrame(false);
    m_combo->setCursor(Qt::PointingHandCursor);
    // The width hint comes from a minimum of two characters instead of the longest item, so long
    // entries do not widen the dialog.
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_combo->setMinimumContentsLength(2);
    // The combo's own arrow is removed because the frame paints the chevron.
    m_combo->setStyleSheet(QStringLiteral("QComboBox{background:transparent;border:none;color:%1;padding:0;}"
                                          "QComboBox:disabled{color:%2;}"
                                          "QComboBox::drop-down{border:none;width:0px;}"
                                          "QComboBox::down-arrow{image:none;width:0px;}")
                               .arg(profile_controls_paint::colourText(theme::profileDialogTitleText),
                                    profile_controls_paint::colourText(theme::profileDialogComboDisabledText)));
    m_frame->setContent(m_combo);
    m_frame->setShowsChevron(true);
    m_frame->setMinimumHeight(56);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_frame);
    // activated comes from a choice by the player, including one that picks the current item
    // again, and not from setCurrentIndex.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (m_rebuilding || index < 0 || !m_onChanged)
            return;
        const QVariant chosen = m_combo->itemData(index);
        if (!chosen.isValid())
            return; // an empty choice is ignored
        // m_value is left as it was; the owner confirms the choice by calling setValue.
        m_onChanged(chosen);
    });
    rebuild();
    // Leaves the field disabled until a real callback is set.
    setOnChanged({});
}

void ProfileDropdown::setItems(QList<Item> items)
{
    if (items == m_items)
        return;
    m_items = std::move(items);
    rebuild();
}

void ProfileDropdown::setValue(const std::optional<QVariant> &value)
{
    // Comparing first avoids clearing and refilling the list for a value it already shows.
    if (value == m_value)
        return;
    m_value = value;
    rebuild();
}

void ProfileDropdown::setOnChanged(std::function<void(const QVariant &)> onChanged)
{
    m_onChanged = std::move(onChanged);
    m_frame->setEnabled(bool(m_onChanged));
}

// Lists the offered items only; a stored value that rebuild appends is not among them.
QStringList ProfileDropdown::itemTexts() const
{
    QStringList texts;
    for (const Item &item : m_items)
        texts << item.second;
    return texts;
}

void ProfileDropdown::rebuild()
{
    m_rebuilding = true;
    m_combo->clear();
    int current = -1;
    for (const Item &item : m_items) {
        // The count is read before the item is added, so it is that item's index. The search does
        // not stop at a match, so with duplicate values the last one is selected.
        if (m_value && item.first == *m_value)
            current = m_combo->count();
        m_combo->addItem(item.second, item.first);
    }
    if (m_value && current < 0) {
        // A stored value outside the offered items is still shown as it is.
        current = m_combo->count();
        m_combo->addItem(m_value->toString(), *m_value);
    }
    // Needed even for -1: a combo box selects its first item by itself when filled from empty.
    // With -1 it shows nothing, and the label rests in the middle of the frame.
    m_combo->setCurrentIndex(current);
    m_frame->setFloating(current >= 0);
    m_rebuilding = false;
}

} // namespace velmoro

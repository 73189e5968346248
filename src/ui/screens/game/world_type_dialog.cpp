/*
 * Lays a title, a scrolling list of radio rows and two buttons on the layer's card, and keeps the
 * picked type in m_selected. The first offered type starts out checked; after that a row's toggled
 * signal writes m_selected, whether the change came from a click or from selectType(). The buttons
 * just accept or reject the dialog, so chosenType() looks at both the dialog's result and
 * m_selected.
 */
#include "ui/screens/game/world_type_dialog.h"

#include "ui/screens/game/game_version_choice.h"
#include "ui/theme/icon_canvas.h"
#include "ui/theme/launcher_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// One offered type: a radio mark, the type's name in bold over its description.
class WorldTypeRow final : public QRadioButton {
public:
    // The name goes to the accessible name and a painted member, not to the button's own text. The
    // base class therefore sees an empty label, which is why the size hints, the hit area and the
    // painting are overridden.
    WorldTypeRow(const QString &name, const QString &description, QWidget *parent)
        : QRadioButton(parent)
        , m_name(name)
        , m_description(description)
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(name);
        setMinimumHeight(64);
    }
    QSize sizeHint() const override { return {360, 64}; }
    QSize minimumSizeHint() const override { return {200, 64}; }

protected:
    // The base test follows the style's mark and label; with no label set, a press on the painted
    // text would not count.
    bool hitButton(const QPoint &point) const override { return rect().contains(point); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a pixel of inset centres a 1 px border on whole pixels and keeps it inside the
        // widget.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Hover and focus share the fill of the checked row; the accent border is kept for the
        // checked one, and focus thickens the pen to 2.
        const bool lit = isChecked() || underMouse() || hasFocus();
        painter.setPen(
            QPen(QColor::fromRgba(isChecked() ? theme::layerAccent : theme::layerBorder), hasFocus() ? 2 : 1));
        painter.setBrush(QColor::fromRgba(lit ? theme::layerRowSelected : theme::layerRowSurface));
        painter.drawRoundedRect(area, 10, 10);
        const QRgb mark = isChecked() ? theme::layerAccent : theme::layerRadioOff;
        const QPointF centre(24, height() / 2.0);
        painter.setPen(QPen(QColor::fromRgba(mark), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, 9, 9);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(mark));
            painter.drawEllipse(centre, 4.5, 4.5);
        }
        // The mark reaches x = 24 + 9 = 33 plus half its pen, so text starting at 48 stays clear
        // of it.
        const QRect text = rect().adjusted(48, 10, -14, -10);
        painter.setPen(QColor::fromRgba(theme::layerText));
        painter.setFont(theme::launcherFont(15, QFont::Bold));
        const QFontMetrics nameMetrics(painter.font());
        painter.drawText(text.left(), text.top() + nameMetrics.ascent(),
                         nameMetrics.elidedText(m_name, Qt::ElideRight, text.width()));
        painter.setPen(QColor::fromRgba(theme::layerMutedText));
        painter.setFont(theme::launcherFont(13));
        const QFontMetrics aboutMetrics(painter.font());
        painter.drawText(text.left(), text.top() + nameMetrics.height() + 4 + aboutMetrics.ascent(),
                         aboutMetrics.elidedText(m_description, Qt::ElideRight, text.width()));
    }
    void enterEvent(QEnterEvent *event) override
    {
        QRadioButton::enterEvent(event);
        // The painting reads underMouse(), so entering and leaving must each ask for a repaint.
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QRadioButton::leaveEvent(event);
        update();
    }

private:
    QString m_name;
    QString m_description;
};

QIcon worldTypeGlobe()
{
    return QIcon(theme::iconPixmap(18, [](QPainter &painter, const QRectF &box) {
        const theme::IconCanvas canvas(painter, box);
        canvas.stroke(Qt::white, 1.6);
        const QRectF ball(canvas.at(0.1, 0.1), canvas.at(0.9, 0.9));
        painter.drawEllipse(ball);
        // The inner ellipse loses 28% of the ball's width on each side, leaving a meridian 44% as
        // wide.
        painter.drawEllipse(ball.adjusted(ball.width() * 0.28, 0, -ball.width() * 0.28, 0));
        painter.drawLine(canvas.at(0.1, 0.5), canvas.at(0.9, 0.5));
    }));
}

} // namespace

// m_selected is initialised from m_offered, so m_offered must stay declared first. With nothing
// offered, value(0) gives an empty string and the list has no rows.
WorldTypeDialog::WorldTypeDialog(const AppStrings &texts, const QStringList &allowedWorldTypes, QWidget *context)
    : LauncherLayer(context)
    , m_offered(game_version_choice::offeredWorldTypes(allowedWorldTypes))
    , m_selected(m_offered.value(0))
{
    setObjectName(QStringLiteral("world_type_dialog"));
    setTapOutsideCloses(false);
    // 44 is the two side margins of 22, which leaves 520 for the content.
    setCardMaximumSize(QSize(520 + 44, 560));
    auto *outer = new QVBoxLayout(card());
    outer->setContentsMargins(22, 20, 22, 16);
    outer->setSpacing(14);
    outer->addWidget(layer::title(texts.selectWorldType(), card()));

    auto *scroll = new QScrollArea(card());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("world_type_list"));
    content->setStyleSheet(QStringLiteral("#world_type_list { background: transparent; }"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(layer::mutedText(texts.selectWorldTypeSubtitle(), content));
    // The layout adds its own spacing of 8 as well, so 6 more makes a gap of 14 under the
    // subtitle.
    column->addSpacing(14 - column->spacing());
    for (const QString &type : m_offered) {
        // The rows share one parent, which is what makes Qt uncheck the old row when another is
        // checked.
        auto *row = new WorldTypeRow(texts.worldTypeName(type), texts.worldTypeDescription(type), content);
        row->setObjectName(QStringLiteral("world_type_") + type);
        row->setChecked(type == m_selected);
        connect(row, &QRadioButton::toggled, this, [this, type](bool on) {
            // A change of row sends two signals, one off and one on; just the row turned on may
            // write the selection.
            if (on)
                m_selected = type;
        });
        column->addWidget(row);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto *cancel = layer::textButton(texts.cancel(), card());
    cancel->setObjectName(QStringLiteral("world_type_cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto *generate = layer::filledButton(texts.generateWorld(), card());
    generate->setObjectName(QStringLiteral("world_type_generate"));
    generate->setIcon(worldTypeGlobe());
    connect(generate, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(generate);
    outer->addLayout(buttons);
}

void WorldTypeDialog::selectType(const QString &type)
{
    // Going through the row keeps the mark and m_selected in step; a type without a row changes
    // nothing.
    if (auto *row = findChild<QRadioButton *>(QStringLiteral("world_type_") + type))
        row->setChecked(true);
}

std::optional<QString> WorldTypeDialog::chosenType() const
{
    // The result is still Rejected before the dialog is finished. An empty selection gives no type
    // even after acceptance.
    if (result() != QDialog::Accepted || m_selected.isEmpty())
        return std::nullopt;
    return m_selected;
}

} // namespace velmoro

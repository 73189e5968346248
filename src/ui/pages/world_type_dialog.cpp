/*
 * Builds a modal dialog with one radio button per offered world type and remembers the checked
 * one. The buttons write the selection through their toggled signal, so a click and selectType()
 * take the same path. The caller reads chosenType() after the dialog has finished; the accept or
 * reject result decides whether the selection counts.
 */
#include "ui/pages/world_type_dialog.h"

#include "ui/pages/game_version_choice.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmoro {

// m_selected is initialised from m_offered, so the two members must stay declared in that order.
// The first offered type is preselected; value(0) yields an empty string when nothing is offered,
// and chosenType() then returns none even after accepting.
WorldTypeDialog::WorldTypeDialog(const AppStrings &texts, const QStringList &allowedWorldTypes, QWidget *parent)
    : QDialog(parent)
    , m_offered(game_version_choice::offeredWorldTypes(allowedWorldTypes))
    , m_selected(m_offered.value(0))
{
    setObjectName(QStringLiteral("world_type_dialog"));
    setWindowTitle(texts.selectWorldType());
    setModal(true);
    setMaximumWidth(560);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 18, 22, 14);
    auto *title = new QLabel(texts.selectWorldType(), this);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("font-size:20px;font-weight:800;"));
    outer->addWidget(title);

    auto *scroll = new QScrollArea(this);
    // Lets the content follow the width of the scroll area, so the subtitle wraps while a long
    // list scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    content->setMaximumWidth(520);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *subtitle = new QLabel(texts.selectWorldTypeSubtitle(), content);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(QStringLiteral("color:#697281;"));
    column->addWidget(subtitle);
    column->addSpacing(14);
    for (const QString &type : m_offered) {
        auto *row =
            new QRadioButton(texts.worldTypeName(type) + QLatin1Char('\n') + texts.worldTypeDescription(type), content);
        // selectType() finds the row by this name, so the prefix must match there.
        row->setObjectName(QStringLiteral("world_type_") + type);
        row->setChecked(type == m_selected);
        row->setStyleSheet(QStringLiteral("QRadioButton{padding:6px 0;}"
                                          "QRadioButton::indicator:checked{background:#FF8A00;border-radius:7px;"
                                          "border:2px solid #FF8A00;}"
                                          "QRadioButton::indicator:unchecked{border:2px solid #8A9098;"
                                          "border-radius:7px;}"));
        // Changing the choice fires twice, once for the row switched off and once for the one
        // switched on; only the latter may write. `type` is captured by copy because the loop's
        // reference does not last until the signal.
        connect(row, &QRadioButton::toggled, this, [this, type](bool on) {
            if (on)
                m_selected = type;
        });
        column->addWidget(row);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(texts.cancel(), this);
    cancel->setObjectName(QStringLiteral("world_type_cancel"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto *generate = new QPushButton(texts.generateWorld(), this);
    generate->setObjectName(QStringLiteral("world_type_generate"));
    generate->setDefault(true);
    generate->setStyleSheet(QStringLiteral("QPushButton{background:#FF8A00;color:white;border-radius:8px;"
                                           "padding:8px 16px;font-weight:700;}"));
    connect(generate, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(generate);
    outer->addLayout(buttons);
    resize(480, 320);
}

// A type that was not offered has no row, and the selection stays as it was.
void WorldTypeDialog::selectType(const QString &type)
{
    if (auto *row = findChild<QRadioButton *>(QStringLiteral("world_type_") + type))
        row->setChecked(true);
}

std::optional<QString> WorldTypeDialog::chosenType() const
{
    // The result is also not Accepted before the dialog has finished, so asking early gives none.
    if (result() != QDialog::Accepted || m_selected.isEmpty())
        return std::nullopt;
    return m_selected;
}

} // namespace velmoro

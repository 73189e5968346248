/*
 * Asks the user to pick one of the allowed world types. The constructor builds one row per offered
 * id, with texts from moderation_rules, and a click on a row passes that id to choose, which
 * stores it and accepts the dialog. Cancel rejects it and leaves m_chosen untouched, so the choice
 * should be read only after acceptance.
 */
#include "ui/screens/moderation/moderation_world_type_dialog.h"

#include "ui/screens/moderation/moderation_rules.h"
#include "ui/screens/moderation/moderation_widgets.h"
#include "ui/theme/launcher_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// One list row: a globe, the type's name over its description.
class ModerationWorldTypeRow : public QPushButton {
public:
    ModerationWorldTypeRow(const QString &title, const QString &subtitle, QWidget *parent)
        : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        // Focus shows as a ring, not as a fill that would read as a preselected type.
        setStyleSheet(QStringLiteral("QPushButton { border: 2px solid transparent; border-radius: 8px;"
                                     " background: transparent; }"
                                     "QPushButton:hover { background: %1; }"
                                     "QPushButton:focus { border-color: %2; }")
                          .arg(layer::css(theme::layerRowHover), layer::css(theme::layerAccent)));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(14);
        row->addWidget(moderation_widgets::iconWidget(ModerationIcon::globe,
                                                      QColor::fromRgba(theme::moderationSecondaryText), 24, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = moderation_widgets::plainLabel(title,
                                                    QStringLiteral("font-size:15px;font-weight:700;"
                                                                   "color:%1;")
                                                        .arg(QColor(theme::moderationInk).name()),
                                                    this);
        auto *about = moderation_widgets::plainLabel(
            subtitle, QStringLiteral("font-size:13px;color:%1;").arg(QColor(theme::moderationMutedText).name()), this);
        // The labels cover much of the row; letting mouse events through leaves hover and clicks
        // to the button itself.
        for (QLabel *label : {name, about})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        texts->addWidget(about);
        // Hidden rather than left empty, so that the layout drops its line and spacing and the
        // name sits centred in the row.
        about->setVisible(!subtitle.isEmpty());
        row->addLayout(texts, 1);
        setMinimumHeight(60);
    }
    // QPushButton works out its hints from its own text and icon, which are not set here. Without
    // these two overrides the row would ignore its layout and could cut off the labels.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
};

} // namespace

ModerationWorldTypeDialog::ModerationWorldTypeDialog(const AppStrings &texts, const QStringList &allowedWorldTypes,
                                                     QWidget *context)
    : LauncherLayer(context)
    , m_offered(allowedWorldTypes)
{
    setObjectName(QStringLiteral("moderation_world_type_dialog"));
    setCardSurface(theme::layerRowSurface, theme::layerRadius);
    // The 48 is the left and right margin of 24 set below, which leaves 440 for the content.
    setCardMaximumSize(QSize(440 + 48, 640));
    auto *outer = new QVBoxLayout(card());
    outer->setContentsMargins(24, 20, 24, 14);
    outer->setSpacing(12);
    outer->addWidget(layer::title(texts.selectWorldType(), card()));
    // Rows keep the order of the list. An empty list leaves just the title and the cancel button.
    for (const QString &type : m_offered) {
        auto *row = new ModerationWorldTypeRow(moderation_rules::worldTypeTitle(texts, type),
                                               moderation_rules::worldTypeSubtitle(texts, type), card());
        row->setObjectName(QStringLiteral("moderation_world_type_") + type);
        // type is captured by value, so each row keeps its own id after the loop has moved on. The
        // raw id is passed, not the title on display.
        connect(row, &QPushButton::clicked, this, [this, type] { choose(type); });
        outer->addWidget(row);
    }
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel = layer::textButton(moderation_rules::cancelText(texts), card());
    cancel->setObjectName(QStringLiteral("moderation_world_type_cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    outer->addLayout(actions);
}

// An id that was not offered is ignored and the dialog stays open.
void ModerationWorldTypeDialog::choose(const QString &type)
{
    if (!m_offered.contains(type))
        return;
    // Stored before accept(), because handlers of the dialog's signals run during that call and
    // may already read the choice.
    m_chosen = type;
    accept();
}

} // namespace velmoro

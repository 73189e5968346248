/*
 * Shows the world types handed to the constructor as one clickable row each and records which one
 * was pressed. A row's click goes to choose(), which stores the type and accepts the dialog; the
 * cancel button rejects it, so the stored choice stays empty. While the object lives it also
 * filters the application's events, to treat a mouse press outside its frame as a rejection.
 */
#include "ui/moderation/moderation_world_type_dialog.h"

#include "ui/moderation/moderation_rules.h"
#include "ui/moderation/moderation_widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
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
        setStyleSheet(QStringLiteral("QPushButton{border:none;border-radius:8px;background:transparent;}"
                                     "QPushButton:hover{background:#F3F4F6;}"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(14);
        row->addWidget(moderation_widgets::iconWidget(ModerationIcon::globe, QColor::fromRgba(0xFF555862), 24, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = moderation_widgets::plainLabel(title,
                                                    QStringLiteral("font-size:15px;font-weight:700;"
                                                                   "color:#252730;"),
                                                    this);
        auto *about = moderation_widgets::plainLabel(subtitle, QStringLiteral("font-size:13px;color:#6B6E78;"), this);
        // Mouse events pass through the labels, so the button underneath gets the hover and the
        // press directly.
        for (QLabel *label : {name, about})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        texts->addWidget(about);
        row->addLayout(texts, 1);
        setMinimumHeight(60);
    }
    // QPushButton works out its hint from its own text and icon, which are empty here, so the size
    // has to come from the layout.
    QSize sizeHint() const override { return layout()->sizeHint(); }
    QSize minimumSizeHint() const override { return layout()->minimumSize(); }
};

} // namespace

ModerationWorldTypeDialog::ModerationWorldTypeDialog(const AppStrings &texts, const QStringList &allowedWorldTypes,
                                                     QWidget *parent)
    : QDialog(parent)
    , m_offered(allowedWorldTypes)
{
    setObjectName(QStringLiteral("moderation_world_type_dialog"));
    setWindowTitle(texts.selectWorldType());
    setModal(true);
    // The 48 matches the left and right margins of 24 each, which leaves at most 440 pixels for
    // the content.
    setMaximumWidth(440 + 48);
    setStyleSheet(QStringLiteral("#moderation_world_type_dialog{background:white;}"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 14);
    outer->setSpacing(12);
    outer->addWidget(moderation_widgets::plainLabel(
        texts.selectWorldType(), QStringLiteral("font-size:20px;font-weight:800;color:#252730;"), this));
    for (const QString &type : m_offered) {
        auto *row = new ModerationWorldTypeRow(texts.worldTypeName(type), texts.worldTypeDescription(type), this);
        row->setObjectName(QStringLiteral("moderation_world_type_") + type);
        // The lambda holds its own copy of the type, because the loop's reference is gone by the
        // time a row is clicked.
        connect(row, &QPushButton::clicked, this, [this, type] { choose(type); });
        outer->addWidget(row);
    }
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *cancel =
        moderation_widgets::textButton(moderation_rules::cancelText(texts), std::nullopt, std::nullopt, this);
    cancel->setObjectName(QStringLiteral("moderation_world_type_cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(cancel);
    outer->addLayout(actions);
    resize(440 + 48, sizeHint().height());
    // A press on another window goes to that window, so the filter has to sit on the application
    // object to see it.
    qApp->installEventFilter(this);
}

ModerationWorldTypeDialog::~ModerationWorldTypeDialog()
{
    qApp->removeEventFilter(this);
}

void ModerationWorldTypeDialog::choose(const QString &type)
{
    // choose() is public, so a type that was not offered can arrive here; it leaves the dialog
    // open and the choice unchanged.
    if (!m_offered.contains(type))
        return;
    m_chosen = type;
    accept();
}

bool ModerationWorldTypeDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A press outside the open dialog dismisses it, as a tap on the barrier would.
    if (event->type() == QEvent::MouseButtonPress && isVisible() && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // Rows and labels report the dialog as their window, so presses on them pass through
        // untouched.
        if (widget->window() != this) {
            auto *press = static_cast<QMouseEvent *>(event);
            if (!frameGeometry().contains(press->globalPosition().toPoint())) {
                reject();
                // Returning true swallows the press, so the widget that was hit does not react to
                // it as well.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace velmoro

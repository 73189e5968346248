/*
 * Builds the whole dialog in one constructor, from top to bottom: mark, title, a text view sized
 * to its content, then a row of buttons. The two icons are painted from fractions of their box, so
 * they need no image files. The class keeps no members of its own; the widgets are children of the
 * card, and the folder button's handler carries its own copies of the path and the callback.
 */
#include "ui/shell/game_failure_dialog.h"

#include "platform/url_opener.h"
#include "ui/theme/icon_canvas.h"
#include "ui/theme/launcher_theme.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPolygonF>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace velmoro {

namespace {

constexpr int errorMarkSide = 42;

QPixmap errorMark()
{
    return theme::iconPixmap(errorMarkSide, [](QPainter &painter, const QRectF &box) {
        const theme::IconCanvas canvas(painter, box);
        const QColor red = QColor::fromRgba(theme::layerError);
        canvas.stroke(red, 3.5);
        // The ring stops 0.05 short of each edge, about 2 px of the 42, so the outer half of the
        // stroke has room.
        painter.drawEllipse(QRectF(canvas.at(0.05, 0.05), canvas.at(0.95, 0.95)));
        canvas.stroke(red, 4);
        painter.drawLine(canvas.at(0.5, 0.27), canvas.at(0.5, 0.56));
        // A point takes its size from the pen, so the width set for the stem also sets the dot of
        // the exclamation mark.
        painter.drawPoint(canvas.at(0.5, 0.72));
    });
}

QIcon folderIcon()
{
    return QIcon(theme::iconPixmap(18, [](QPainter &painter, const QRectF &box) {
        const theme::IconCanvas canvas(painter, box);
        canvas.stroke(QColor::fromRgba(theme::layerText), 1.6);
        // The first three points form the raised tab on the left, the other three the body.
        // drawPolygon closes the last side itself.
        const QPolygonF outline{canvas.at(0.1, 0.25), canvas.at(0.4, 0.25), canvas.at(0.5, 0.35),
                                canvas.at(0.9, 0.35), canvas.at(0.9, 0.8),  canvas.at(0.1, 0.8)};
        painter.drawPolygon(outline);
    }));
}

} // namespace

GameFailureDialog::GameFailureDialog(const AppStrings &texts, const QString &failure,
                                     const std::optional<QString> &logPath, std::function<void()> folderFailed,
                                     QWidget *context)
    : LauncherLayer(context)
{
    setObjectName(QStringLiteral("game_failure_dialog"));
    setCardSurface(theme::layerRowSurface, theme::layerRadius);
    // 620 is the widest the text view may get; 48 is the 24 px margin on both sides. Change them
    // together.
    setCardMaximumSize(QSize(620 + 48, 760));
    auto *column = new QVBoxLayout(card());
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);

    auto *mark = new QLabel(card());
    mark->setObjectName(QStringLiteral("game_failure_icon"));
    mark->setPixmap(errorMark());
    mark->setFixedSize(errorMarkSide, errorMarkSide);
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto *title = layer::title(texts.gameLaunchFailedTitle(), card());
    title->setObjectName(QStringLiteral("game_failure_title"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);

    // A text view rather than a label: it scrolls and keeps the line height.
    auto *details = new QTextEdit(card());
    details->setObjectName(QStringLiteral("game_failure_details"));
    details->setReadOnly(true);
    details->setFrameShape(QFrame::NoFrame);
    details->setFont(theme::launcherFont(14));
    details->setMaximumSize(620, 520);
    details->setStyleSheet(
        QStringLiteral("QTextEdit { background: transparent; color: %1; }").arg(layer::css(theme::layerText)));
    details->setPlainText(failure);
    QTextCursor all(details->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(145, QTextBlockFormat::ProportionalHeight);
    // Line height belongs to the text blocks, so the text has to be set first. Merging changes
    // only this property.
    all.mergeBlockFormat(spacing);
    // Tall enough for the whole text, up to the limit; beyond it the view scrolls.
    // Measured on a copy: the view lays its own document out for its current width.
    const std::unique_ptr<QTextDocument> measure(details->document()->clone());
    measure->setDefaultFont(details->font());
    measure->setTextWidth(620 - 2 * measure->documentMargin());
    // The 8 px are spare room. A measured height of 300 gives 308, 20 is raised to 48, and 900 is
    // held at 520.
    details->setFixedHeight(std::clamp(int(measure->size().height()) + 8, 48, 520));
    column->addWidget(details);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    // A path of blanks counts as no log, and the row then holds only Close.
    if (logPath && !logPath->trimmed().isEmpty()) {
        auto *folder = layer::textButton(texts.gameFailureOpenLogFolder(), card());
        folder->setObjectName(QStringLiteral("game_failure_open_log_folder_button"));
        folder->setIcon(folderIcon());
        const QString path = *logPath;
        connect(folder, &QPushButton::clicked, this, [path, folderFailed] {
            // A relative path is resolved against the current directory first, then the file name
            // is dropped: /a/logs/run.log opens /a/logs.
            const QString dir = QFileInfo(QFileInfo(path).absoluteFilePath()).absolutePath();
            // The platform's own folder view; the launcher does not wait for it.
            if (!platform::urlOpener().openFolder(dir) && folderFailed)
                folderFailed();
        });
        buttons->addWidget(folder);
    }
    auto *close = layer::filledButton(texts.close(), card());
    close->setObjectName(QStringLiteral("game_failure_close_button"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    column->addLayout(buttons);
}

} // namespace velmoro

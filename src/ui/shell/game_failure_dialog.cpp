#include "ui/shell/game_failure_dialog.h"

#include "platform/url_opener.h"
#include "ui/theme/launcher_theme.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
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
    QPixmap pixmap(errorMarkSide * 2, errorMarkSide * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red = QColor::fromRgba(theme::layerError);
    const double s = errorMarkSide;
    painter.setPen(QPen(red, 3.5));
    painter.drawEllipse(QRectF(2, 2, s - 4, s - 4));
    painter.setPen(QPen(red, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(s / 2, s * 0.27), QPointF(s / 2, s * 0.56));
    painter.drawPoint(QPointF(s / 2, s * 0.72));
    return pixmap;
}

QIcon folderIcon()
{
    constexpr int side = 18;
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(theme::layerText), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const double s = side;
    QPainterPath path;
    path.moveTo(s * 0.1, s * 0.25);
    path.lineTo(s * 0.4, s * 0.25);
    path.lineTo(s * 0.5, s * 0.35);
    path.lineTo(s * 0.9, s * 0.35);
    path.lineTo(s * 0.9, s * 0.8);
    path.lineTo(s * 0.1, s * 0.8);
    path.closeSubpath();
    painter.drawPath(path);
    return QIcon(pixmap);
}

} // namespace

GameFailureDialog::GameFailureDialog(const AppStrings &texts, const QString &failure,
                                     const std::optional<QString> &logPath, std::function<void()> folderFailed,
                                     QWidget *context)
    : LauncherLayer(context)
{
    setObjectName(QStringLiteral("game_failure_dialog"));
    setCardSurface(theme::layerRowSurface, theme::layerRadius);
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
    all.mergeBlockFormat(spacing);
    // Tall enough for the whole text, up to the limit; beyond it the view scrolls.
    // Measured on a copy: the view lays its own document out for its current width.
    const std::unique_ptr<QTextDocument> measure(details->document()->clone());
    measure->setDefaultFont(details->font());
    measure->setTextWidth(620 - 2 * measure->documentMargin());
    details->setFixedHeight(std::clamp(int(measure->size().height()) + 8, 48, 520));
    column->addWidget(details);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    if (logPath && !logPath->trimmed().isEmpty()) {
        auto *folder = layer::textButton(texts.gameFailureOpenLogFolder(), card());
        folder->setObjectName(QStringLiteral("game_failure_open_log_folder_button"));
        folder->setIcon(folderIcon());
        const QString path = *logPath;
        connect(folder, &QPushButton::clicked, this, [path, folderFailed] {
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

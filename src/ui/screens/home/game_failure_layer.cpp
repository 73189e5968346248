/*
 * Covers the host with a scrim and a centred white card that reports a failed game launch. The
 * constructor builds the card once from the local helpers: sign, title, scrolling details and a
 * button row. placeContent fits and centres the card in the layer, paintEvent draws the scrim
 * beneath it, and both the close button and a left press beside the card end in the inherited
 * dismiss. Opening the log folder is left to the caller's callback, which receives the directory.
 */
#include "ui/screens/home/game_failure_layer.h"

#include "ui/theme/launcher_theme.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace velmoro {
namespace {

constexpr QRgb failureRed = theme::errorRed;
// Limits the details area, not the card; placeContent adds 48 for the card's two side margins of
// 24.
constexpr int failureDetailsMaxWidth = 620;
constexpr int failureDetailsMaxHeight = 520;
// Kept free on each side between the card and the layer's edge.
constexpr int failureWindowGap = 24;

// The 42 px error sign: a red disc with a white bar and dot.
class FailureIcon final : public QWidget {
public:
    explicit FailureIcon(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("game_failure_icon"));
        setFixedSize(42, 42);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(failureRed));
        // One pixel inward leaves room for the smoothed edge, so the disc is 40 px across.
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        painter.setBrush(Qt::white);
        // The bar spans x 19 to 23 and the dot 18.5 to 23.5, both centred on 21, half of the fixed
        // 42 px side. Another size needs new coordinates.
        painter.drawRoundedRect(QRectF(19, 10, 4, 15), 2, 2);
        painter.drawEllipse(QRectF(18.5, 28, 5, 5));
    }
};

QIcon folderIcon(QRgb colour)
{
    // 36 pixels at ratio 2 make an 18x18 drawing area, the same as the button's icon size, so the
    // shapes below use logical coordinates up to 18.
    QPixmap pixmap(36, 36);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(colour));
    painter.drawRoundedRect(QRectF(1, 3, 7, 4), 1.5, 1.5);
    painter.drawRoundedRect(QRectF(1, 5, 16, 11), 2, 2);
    return QIcon(pixmap);
}

QLabel *failureTitle(const QString &text, QWidget *card)
{
    auto *title = new QLabel(text, card);
    title->setObjectName(QStringLiteral("game_failure_title"));
    title->setAlignment(Qt::AlignCenter);
    // A wrapped title makes the card's height depend on its width; placeContent takes that into
    // account.
    title->setWordWrap(true);
    title->setFont(theme::launcherFont(20, QFont::ExtraBold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::failureTitleText).name()));
    return title;
}

// The diagnosis: plain text, escaped, selectable, scrolling beyond its largest size.
QScrollArea *failureDetails(const QString &details, QWidget *card)
{
    auto *scroll = new QScrollArea(card);
    scroll->setObjectName(QStringLiteral("game_failure_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The label follows the viewport's width, so long lines wrap; that is what makes the
    // horizontal bar needless.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("game_failure_details"));
    // Rich text is needed for the line height. The details are escaped first and their newlines
    // replaced after that; the other way round the inserted breaks would be escaped too and appear
    // as text.
    text->setTextFormat(Qt::RichText);
    // Plain text, escaped, with the line height of a readable diagnosis.
    text->setText(QStringLiteral("<div style=\"line-height:145%;\">")
                  + details.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"))
                  + QStringLiteral("</div>"));
    // Keeps the details as they came in, since the label's text() returns them with markup.
    text->setProperty("plainText", details);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(theme::launcherFont(14));
    text->setStyleSheet(QStringLiteral("color: %1; background: white;").arg(QColor(theme::failureDetailsText).name()));
    // The scroll area takes ownership of the label, which was created without a parent.
    scroll->setWidget(text);
    scroll->viewport()->setStyleSheet(QStringLiteral("background: white;"));
    scroll->setMaximumSize(failureDetailsMaxWidth, failureDetailsMaxHeight);
    return scroll;
}

// Opens the folder of the game's log; the platform's folder view shows it.
QPushButton *failureLogFolderButton(const AppStrings &texts, const QString &logPath,
                                    const std::function<void(const QString &folder)> &openFolder, QWidget *card)
{
    auto *folder = new QPushButton(texts.gameFailureOpenLogFolder(), card);
    folder->setObjectName(QStringLiteral("game_failure_open_log_folder_button"));
    folder->setIcon(folderIcon(theme::failureFolderAction));
    folder->setIconSize(QSize(18, 18));
    folder->setCursor(Qt::PointingHandCursor);
    folder->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                         " font-weight: 700; padding: 10px 12px; }")
                              .arg(QColor(theme::failureFolderAction).name()));
    // Resolved while the button is built, so a later change of the working directory has no
    // effect. With /work as the current directory, "logs/game.log" gives "/work/logs".
    const QString dir = QFileInfo(QFileInfo(logPath).absoluteFilePath()).absolutePath();
    // The lambda holds its own copies because the arguments may be gone by the time of the click.
    // An empty callback makes the click do nothing.
    QObject::connect(folder, &QPushButton::clicked, folder, [openFolder, dir] {
        if (openFolder)
            openFolder(dir);
    });
    return folder;
}

} // namespace

GameFailureLayer::GameFailureLayer(QWidget *host, const AppStrings &texts, const QString &details,
                                   const std::optional<QString> &logPath,
                                   std::function<void(const QString &folder)> openFolder)
    : LauncherLayer(host)
    , m_card(new QWidget(this))
{
    setObjectName(QStringLiteral("game_failure_dialog"));
    m_card->setObjectName(QStringLiteral("game_failure_card"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the white background and round corners to the card, so its child
    // widgets do not inherit them.
    m_card->setStyleSheet(QStringLiteral("#game_failure_card { background: white; border-radius: 16px; }"));
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    column->addWidget(new FailureIcon(m_card), 0, Qt::AlignHCenter);
    column->addWidget(failureTitle(texts.gameLaunchFailedTitle(), m_card));
    // Only the details have a stretch factor, so spare height goes to them and not to the title or
    // the buttons.
    column->addWidget(failureDetails(details, m_card), 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // A missing, empty or blank path leaves out the folder button, and the close button stands
    // alone.
    if (logPath && !logPath->trimmed().isEmpty())
        buttons->addWidget(failureLogFolderButton(texts, *logPath, openFolder, m_card));
    auto *close = new QPushButton(texts.close(), m_card);
    close->setObjectName(QStringLiteral("game_failure_close_button"));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                        " border-radius: 8px; font-weight: 700; padding: 10px 22px; }")
                             .arg(QColor(theme::launcherOrange).name()));
    connect(close, &QPushButton::clicked, this, &LauncherLayer::dismiss);
    buttons->addWidget(close);
    column->addLayout(buttons);
}

void GameFailureLayer::placeContent()
{
    // A layer 800 wide gives 668, the full card; one 600 wide gives 552. The outer max keeps a
    // layer narrower than the two gaps from producing a negative width.
    const int width = std::max(0, std::min(failureDetailsMaxWidth + 48, this->width() - 2 * failureWindowGap));
    QLayout *layout = m_card->layout();
    // Applies pending layout changes first, so the height asked for next is current.
    layout->activate();
    const int natural = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->sizeHint().height();
    // A layer 500 high allows at most 452; a longer diagnosis then scrolls inside the card.
    const int height = std::max(0, std::min(natural, this->height() - 2 * failureWindowGap));
    m_card->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void GameFailureLayer::paintEvent(QPaintEvent *)
{
    // Qt paints child widgets after their parent, so the card stays clear of the scrim.
    QPainter(this).fillRect(rect(), QColor::fromRgba(theme::failureScrim));
}

void GameFailureLayer::mousePressEvent(QMouseEvent *event)
{
    // A press beside the card closes the notice.
    if (event->button() == Qt::LeftButton && !m_card->geometry().contains(event->position().toPoint())) {
        // The position and the card's geometry are both in the layer's coordinates, so they
        // compare directly. The return keeps the base class from handling the same press again.
        dismiss();
        return;
    }
    // Other buttons, and presses on the card that no child accepted, go on to the base class.
    LauncherLayer::mousePressEvent(event);
}

} // namespace velmoro

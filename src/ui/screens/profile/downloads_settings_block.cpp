/*
 * Shows the downloads part of the settings: a header with a reinstall button, a description, and
 * below them either a "ready" box or one card per task. The owner pushes the whole state through
 * setContent, which matches the number of cards to the tasks and refills them by position, so a
 * card may show a different task after each call. Clicks go back out through the two callbacks
 * given at construction; the block changes no download itself. The header has no layout:
 * placeHeader positions its parts by hand and must run after every change of text or width.
 */
#include "ui/screens/profile/downloads_settings_block.h"

#include "ui/screens/profile/profile_page_parts.h"
#include "ui/screens/profile/profile_page_rules.h"
#include "ui/theme/launcher_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmoro {

DownloadTaskSettingsCard::DownloadTaskSettingsCard(std::function<void(const QString &)> onCancel, QWidget *parent)
    : QWidget(parent)
    , m_onCancel(std::move(onCancel))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    auto *top = new QHBoxLayout;
    m_title = profileLabel(this, 15, QFont::Black, profileInk);
    m_title->setMinimumWidth(40);
    // The Ignored policy leaves the length of the title out of the layout's sums, so a long title
    // can't push the card wider; it gets what the status label leaves, but at least 40.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    top->addWidget(m_title, 1);
    m_status = profileLabel(this, 13, QFont::Black, profileOrange);
    top->addWidget(m_status);
    column->addLayout(top);
    m_progress = new QProgressBar(this);
    // A thousand steps let the bar move in tenths of a percent.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(7);
    column->addWidget(m_progress);
    auto *labels = new QHBoxLayout;
    m_speed = profileLabel(this, 13, QFont::Bold, profileGrey);
    m_remaining = profileLabel(this, 13, QFont::Bold, profileGrey);
    labels->addWidget(m_speed);
    labels->addStretch(1);
    labels->addWidget(m_remaining);
    column->addLayout(labels);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setFont(theme::launcherFont(13, QFont::Bold));
    m_cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent;"
                                           " border: 1px solid %1; border-radius: 8px; padding: 4px 12px; }"
                                           "QPushButton:hover { background: %2; }")
                                .arg(QColor(profileRed).name(), QColor(theme::downloadsCancelHover).name()));
    // The id is read at the moment of the click, not captured here, because setTask may have given
    // the card another task since. An empty callback makes the click do nothing.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_onCancel)
            m_onCancel(m_taskId);
    });
    actions->addWidget(m_cancel);
    column->addLayout(actions);
    m_error = profileLabel(this, 13, QFont::Normal, profileRed);
    m_error->setWordWrap(true);
    column->addWidget(m_error);
}

void DownloadTaskSettingsCard::setTask(const AppStrings &texts, const DownloadTask &task, bool canCancel)
{
    m_taskId = task.id();
    // The object names follow the task, as the card is reused; they have to be set again on each
    // call.
    setObjectName(QStringLiteral("download_task_card_") + task.id());
    m_cancel->setObjectName(QStringLiteral("download_task_cancel_") + task.id());
    const QColor colour = profile_page::downloadStatusColour(task.status());
    // Progress arrives many times a second: restyle only when the status colour changes.
    if (colour != m_colour || m_status->styleSheet().isEmpty()) {
        // m_colour remembers what the two style sheets were built with, so label and bar are
        // always restyled together.
        m_colour = colour;
        m_status->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(m_colour.name()));
        m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                                 "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                                      .arg(QColor(theme::downloadsProgressTrack).name(), m_colour.name()));
    }
    m_title->setText(task.title());
    m_status->setText(texts.downloadStatus(task.status()));
    // Progress is a fraction. It is clamped first, so values outside 0 to 1 can't leave the bar's
    // range: 0.4567 becomes 457 and 1.2 becomes 1000.
    m_progress->setValue(int(std::lround(std::clamp(task.progress(), 0.0, 1.0) * 1000)));
    m_speed->setText(task.speedLabel());
    m_remaining->setText(task.remainingLabel());
    m_cancel->setText(texts.downloadSheetCancel());
    m_cancel->setVisible(canCancel);
    m_error->setVisible(task.errorMessage().has_value());
    // Without an error the text is cleared too, so a reused card keeps nothing of the task it
    // showed before.
    m_error->setText(task.errorMessage().value_or(QString()));
}

void DownloadTaskSettingsCard::paintEvent(QPaintEvent *)
{
    paintProfileCard(this, 8, theme::downloadsTaskCardFill, theme::profileCardBorder);
}

DownloadsSettingsBlock::DownloadsSettingsBlock(std::function<void()> onReinstall,
                                               std::function<void(const QString &)> onCancel, QWidget *parent)
    : QWidget(parent)
    , m_onReinstall(std::move(onReinstall))
    , m_onCancel(std::move(onCancel))
{
    setObjectName(QStringLiteral("downloads_settings_block"));
    auto *column = new QVBoxLayout(this);
    // The extra 1 is for the border. placeHeader subtracts the same sum twice to get the inner
    // width, so the two must stay in step.
    column->setContentsMargins(padding + 1, padding + 1, padding + 1, padding + 1);
    column->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("downloads_settings_header"));
    auto *tile = new QLabel(m_header);
    tile->setObjectName(QStringLiteral("downloads_settings_icon"));
    tile->setFixedSize(38, 38);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(profileGlyphPixmap(ProfileGlyph::download, profileOrange, 22));
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 9px;").arg(QColor(theme::downloadsIconTile).name()));
    m_title = profileLabel(m_header, 17, QFont::ExtraBold, profileInk);
    m_subtitle = profileLabel(m_header, 13, QFont::Normal, profileGrey);
    m_subtitle->setWordWrap(true);
    m_reinstall = new QPushButton(m_header);
    m_reinstall->setObjectName(QStringLiteral("downloads_reinstall_button"));
    m_reinstall->setCursor(Qt::PointingHandCursor);
    m_reinstall->setIcon(profileGlyphPixmap(ProfileGlyph::restart, profileInk, 18));
    m_reinstall->setIconSize(QSize(18, 18));
    m_reinstall->setFixedHeight(40);
    m_reinstall->setFont(theme::launcherFont(14, QFont::Bold));
    m_reinstall->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                       " padding: 0 16px; }"
                       "QPushButton:disabled { background: %3; color: %4; }")
            .arg(QColor(profileOrange).name(), QColor(profileInk).name(),
                 QColor(theme::profileButtonDisabledFill).name(), QColor(theme::profileButtonDisabledText).name()));
    // The button is disabled while setContent is told the block is busy, so no clicks arrive then.
    connect(m_reinstall, &QPushButton::clicked, this, [this] {
        if (m_onReinstall)
            m_onReinstall();
    });
    column->addWidget(m_header);
    column->addSpacing(12);
    m_description = profileLabel(this, 14, QFont::Normal, theme::profileBodyText);
    m_description->setWordWrap(true);
    column->addWidget(m_description);
    column->addSpacing(14);
    m_ready = new QWidget(this);
    m_ready->setObjectName(QStringLiteral("downloads_ready_box"));
    m_ready->setAttribute(Qt::WA_StyledBackground);
    m_ready->setStyleSheet(QStringLiteral("#downloads_ready_box { background: %1; border-radius: 8px; }")
                               .arg(QColor(theme::downloadsReadyBox).name()));
    auto *readyRow = new QHBoxLayout(m_ready);
    readyRow->setContentsMargins(14, 14, 14, 14);
    m_readyLabel = profileLabel(m_ready, 15, QFont::Bold, profileInk);
    readyRow->addWidget(m_readyLabel);
    column->addWidget(m_ready);
    m_cardsColumn = new QVBoxLayout;
    m_cardsColumn->setSpacing(10);
    column->addLayout(m_cardsColumn);
}

void DownloadsSettingsBlock::setContent(const AppStrings &texts, const QList<DownloadTask> &tasks,
                                        const std::function<bool(const DownloadTask &)> &canCancel, bool busy)
{
    m_title->setText(texts.downloadsSettingsTitle());
    m_subtitle->setText(texts.downloadsSubtitle());
    m_reinstall->setText(texts.reinstallFiles());
    m_reinstall->setEnabled(!busy);
    m_description->setText(texts.downloadsSettingsDescription());
    m_readyLabel->setText(texts.ready());
    m_ready->setVisible(tasks.isEmpty());
    // Surplus cards go from the end and are deleted at once, which also takes them out of the
    // layout. With three cards and one task, two are deleted and the loop below adds none; with
    // one card and three tasks it is the other way round.
    while (m_cards.size() > tasks.size())
        delete m_cards.takeLast();
    while (m_cards.size() < tasks.size()) {
        auto *card = new DownloadTaskSettingsCard(m_onCancel, this);
        m_cardsColumn->addWidget(card);
        m_cards.append(card);
    }
    for (int i = 0; i < tasks.size(); ++i)
        m_cards[i]->setTask(texts, tasks[i], canCancel && canCancel(tasks[i]));
    // New texts can change the subtitle's line count and the button's width, so the header is
    // placed again even though the block was not resized.
    placeHeader();
}

void DownloadsSettingsBlock::resizeEvent(QResizeEvent *)
{
    // The positions depend only on the width and the texts. A further resize caused by the
    // header's new height therefore ends with the same values and doesn't go on for ever.
    placeHeader();
}

void DownloadsSettingsBlock::placeHeader()
{
    // The width inside the block's padding and border.
    const int width = this->width() - 2 * (padding + 1);
    m_beside = !profile_page::isCompactWidth(width);
    const int buttonW = std::max(150, m_reinstall->sizeHint().width());
    const int textX = 38 + 14;
    // The text starts after the 38 tile and a gap of 14, at 52. With an inner width of 600 and a
    // button of 150 beside it, 600 - 150 - 16 - 52 = 382 is left; in the stacked form a width of
    // 300 leaves 248. The lower limit of 1 keeps the width positive in a very narrow block.
    const int textW = std::max(1, (m_beside ? width - buttonW - 16 : width) - textX);
    const int subtitleH = m_subtitle->heightForWidth(textW);
    // Title 24, gap 2 and a subtitle of at least 18: one short line gives 44, a wrapped subtitle
    // 36 high gives 62.
    const int textH = 24 + 2 + std::max(18, subtitleH);
    const int top = std::max(38, textH);
    int height = top;
    // The tile is looked up by the name the constructor gave it and used without a check, so the
    // two names must match.
    m_header->findChild<QLabel *>(QStringLiteral("downloads_settings_icon"))->move(0, (top - 38) / 2);
    m_title->setGeometry(textX, (top - textH) / 2, textW, 24);
    m_subtitle->setGeometry(textX, (top - textH) / 2 + 26, textW, std::max(18, subtitleH));
    if (m_beside) {
        m_reinstall->setGeometry(width - buttonW, (top - 40) / 2, buttonW, 40);
    } else {
        // Stacked form: the button takes the full width below the text. With a top part of 44 it
        // starts at 56 and the header becomes 96 high.
        m_reinstall->setGeometry(0, top + 12, width, 40);
        height = top + 12 + 40;
    }
    // The header has no layout that could report a size, so the fixed height is what reserves its
    // space in the column.
    m_header->setFixedHeight(height);
}

void DownloadsSettingsBlock::paintEvent(QPaintEvent *)
{
    paintProfileCard(this, 8, theme::profileCardFill, theme::profileCardBorder);
}

} // namespace velmoro

/*
 * Opens the game settings as a layer over a page and saves what the player sets there. The opening
 * coroutine waits for the system's memory plan and then shows the dialog, which takes the
 * session's settings as its base and builds a title, scrolling fields and a footer from them.
 * Edits stay in the dialog until Save, which merges them over the base and passes the result to
 * the session; the dialog closes itself only after a successful save. Widgets can be gone after a
 * wait, so the coroutines here check a QPointer before they touch one again.
 */
#include "ui/screens/game/game_settings_dialog.h"

#include "core/install/launcher_data_store.h"
#include "core/startup/root_zone.h"
#include "core/state/session_controller.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/theme/shell_icons.h"
#include "ui/widgets/launcher_layer.h"
#include "ui/widgets/launcher_list_popup.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmoro {

namespace {

// Both are used by placeContent: a layer 1000 px wide gives a card of 560 px, one of 500 px gives
// 500 - 2 * 24 = 452 px.
constexpr int gameSettingsMaxWidth = 560;
constexpr int gameSettingsEdge = 24;

game_settings::FolderPicker &gameSettingsPickerSlot()
{
    // One picker for the whole program, created empty at the first call. Empty means that
    // runFolderChoice uses the system's dialog.
    static game_settings::FolderPicker picker;
    return picker;
}

// The default folder picker. The start folder and the button text are taken by value, since a
// coroutine goes on reading its parameters after it was suspended and references could be stale by
// then. It gives a folder, or nothing if the player cancels.
QCoro::Task<std::optional<QString>> gameSettingsSystemPicker(QWidget *parent, std::optional<QString> initial,
                                                             QString confirmText)
{
    // A QPointer, because the chooser can be destroyed during the wait, for instance together with
    // its parent. It then reads as null, and the check after the wait ends the coroutine before
    // the chooser is used.
    QPointer<QFileDialog> chooser = new QFileDialog(parent);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOption(QFileDialog::ShowDirsOnly, true);
    chooser->setLabelText(QFileDialog::Accept, confirmText);
    chooser->setWindowTitle(confirmText);
    if (initial)
        chooser->setDirectory(*initial);
    auto choosing = layer::openAndWait(chooser);
    const int result = co_await choosing;
    if (!chooser)
        co_return std::nullopt;
    const QStringList files = chooser->selectedFiles();
    // Accepted is checked along with the list, because a cancelled chooser can still have a folder
    // selected. Past this point the list has an entry and first() is allowed.
    if (result != QDialog::Accepted || files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

enum class GameSettingsGlyph { cross, folder };

// Draws the glyph in fractions of the side, so one drawing serves any size. For a side of 22 the
// pixmap has 44 device pixels at a ratio of 2, and the cross runs from 5.5 to 16.5.
QIcon gameSettingsIcon(GameSettingsGlyph glyph, QRgb colour, int side)
{
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // fromRgba keeps the alpha of the colour value; the QColor constructor for a QRgb would ignore
    // it.
    QPen pen(QColor::fromRgba(colour), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const double s = side;
    if (glyph == GameSettingsGlyph::cross) {
        painter.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        painter.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
    } else {
        // Two open lines from the same point at the left: the first goes down and round the
        // slanted front, the second goes up over the tab and along the back. No brush is set, so
        // the shape is an outline.
        QPainterPath path;
        path.moveTo(s * 0.1, s * 0.3);
        path.lineTo(s * 0.1, s * 0.8);
        path.lineTo(s * 0.78, s * 0.8);
        path.lineTo(s * 0.9, s * 0.45);
        path.lineTo(s * 0.3, s * 0.45);
        path.lineTo(s * 0.18, s * 0.8);
        // A second moveTo starts a new line at the first one's starting point, so no stroke joins
        // the two.
        path.moveTo(s * 0.1, s * 0.3);
        path.lineTo(s * 0.1, s * 0.2);
        path.lineTo(s * 0.38, s * 0.2);
        path.lineTo(s * 0.46, s * 0.3);
        path.lineTo(s * 0.75, s * 0.3);
        path.lineTo(s * 0.75, s * 0.45);
        painter.drawPath(path);
    }
    return QIcon(pixmap);
}

QLabel *gameSettingsShellIcon(ShellIcon icon, QRgb colour, int side, QWidget *parent)
{
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    {
        // The scope ends the painter before the label gets a copy of the pixmap.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        shell_chrome::paintIcon(painter, QRectF(0, 0, side, side), icon, QColor::fromRgba(colour));
    }
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    // Fixed to the logical side, half the pixmap's pixels, so a layout cannot stretch the label.
    label->setFixedSize(side, side);
    return label;
}

QLabel *gameSettingsFieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(theme::launcherFont(13, QFont::DemiBold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::gameSettingsLabelText).name()));
    return label;
}

// The text fields' frame, shared by the language and the folder.
QString gameSettingsFieldStyle()
{
    // Gives bare declarations without a selector; the caller wraps them in QComboBox { } or
    // QLineEdit { }. This way the two fields look alike while each keeps its own extra rules.
    return QStringLiteral("background: white; border: 1px solid %1; border-radius: 8px; padding: 8px 10px; color: %2;")
        .arg(QColor(theme::layerBorder).name(), QColor(theme::layerText).name());
}

// The drop-down's arrow, drawn by us since the field is styled.
void addGameSettingsDropDownArrow(QComboBox *field)
{
    // A layout on the combo box itself: the stretch holds the arrow 12 px from the right edge at
    // whatever width the field gets.
    auto *arrowRow = new QHBoxLayout(field);
    arrowRow->setContentsMargins(0, 0, 12, 0);
    arrowRow->addStretch(1);
    // 28 device pixels at a ratio of 2 give a 14 by 14 area, in which the two lines below meet at
    // (7, 9) to form the arrow.
    QPixmap arrow(28, 28);
    arrow.setDevicePixelRatio(2);
    arrow.fill(Qt::transparent);
    QPainter painter(&arrow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(
        QPen(QColor::fromRgba(theme::gameSettingsLabelText), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(3, 5), QPointF(7, 9));
    painter.drawLine(QPointF(7, 9), QPointF(11, 5));
    // Ended by hand, because the painter lives until the end of the function while the pixmap is
    // handed over just below.
    painter.end();
    auto *arrowLabel = new QLabel(field);
    arrowLabel->setPixmap(arrow);
    // Lets clicks on the arrow through to the field; otherwise the label would take them and the
    // list would not open there.
    arrowLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrowLabel->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    arrowRow->addWidget(arrowLabel);
}

} // namespace

// ---- rules ----------------------------------------------------------------------------

namespace game_settings {

// The order in which the drop-down lists the languages. The first entry is also the one shown when
// the current code is not in the list. The static list lives as long as the program, so the
// reference stays valid.
const QStringList &languageOrder()
{
    static const QStringList codes{"uk", "ru", "en", "pl", "fr", "de", "es", "tr", "pt", "sl", "sk", "cs", "et", "kk"};
    return codes;
}

// The starting point for the dialog: the stored settings if there are any, else the defaults with
// the given language.
LauncherSettings baseSettings(const std::optional<LauncherSettings> &settings, const QString &languageCode)
{
    if (settings)
        return *settings;
    return LauncherSettings(languageCode, LauncherSettings::kDefaultInstallPath, LauncherSettings::kDefaultMaxMemoryMb,
                            true, false, false);
}

// Puts the dialog's three values over the base, so settings that the dialog does not edit come
// from the base. A blank path keeps the base's folder: "  /games " is saved as "/games", while "
// " leaves the path as it was.
LauncherSettings settingsToSave(const LauncherSettings &base, const QString &languageCode, const QString &pathText,
                                int memoryMb)
{
    const QString trimmed = pathText.trimmed();
    return base.copyWith(languageCode, trimmed.isEmpty() ? base.installPath() : trimmed, memoryMb);
}

// Replaces the picker for the whole program. An empty one brings back the system's dialog.
void setFolderPicker(FolderPicker picker)
{
    gameSettingsPickerSlot() = std::move(picker);
}

} // namespace game_settings

// ---- opening ----------------------------------------------------------------------------

QCoro::Task<> showGameSettingsDialog(QWidget *context, SessionController &session)
{
    // The session is held by reference and asked again after the wait, so the object must outlive
    // this coroutine even once it is disposed.
    if (!context || session.disposed())
        co_return;
    // Taken before the first wait, so that it turns null if the page is destroyed in the meantime.
    const QPointer<QWidget> screen(context);
    const AppStrings texts = session.strings();
    auto planning = session.systemMemoryService().buildPlan();
    const SystemMemoryPlan plan = co_await planning;
    // The same test as at the start, made again because the page or the session may have ended
    // while the plan was being worked out.
    if (!screen || session.disposed())
        co_return;
    auto showing = layer::openAndWait(new GameSettingsDialog(session, texts, plan, screen.data()));
    co_await showing;
}

// ---- the dialog ----------------------------------------------------------------------------

GameSettingsDialog::GameSettingsDialog(SessionController &session, AppStrings texts, SystemMemoryPlan plan,
                                       QWidget *context)
    : LauncherLayer(context)
    , m_session(session)
    , m_texts(std::move(texts))
    , m_plan(plan)
    , m_base(game_settings::baseSettings(session.settings(), session.languageCode()))
    , m_language(m_base.languageCode())
    , m_memoryMb(m_plan.clamp())
{
    // The initialisers above build on each other: m_language reads m_base, and m_memoryMb reads
    // m_plan. Members are set up in the order of their declaration in the class, so m_base and
    // m_plan must be declared before them.
    setObjectName(QStringLiteral("game_settings_dialog"));
    // Set before the build methods run, since they use m_card as the parent of what they create.
    m_card = card();
    m_card->setObjectName(QStringLiteral("game_settings_card"));
    auto *cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(22, 20, 22, 18);
    cardColumn->setSpacing(16);
    cardColumn->addLayout(buildTitleRow());
    // The stretch gives the body the height that is left, so in a low window the fields scroll
    // while the title and the footer stay in view.
    cardColumn->addWidget(buildBody(), 1);
    cardColumn->addLayout(buildFooter());

    // The session's busy flag comes and goes while the dialog is open.
    connect(&m_session, &SessionController::changed, this, &GameSettingsDialog::updateSaveButton);
    // Needed once here as well, because the session may already be busy when the dialog opens. It
    // must follow buildFooter, which creates m_save.
    updateSaveButton();
}

QHBoxLayout *GameSettingsDialog::buildTitleRow()
{
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    titleRow->addWidget(gameSettingsShellIcon(ShellIcon::settings, theme::layerText, 26, m_card));
    auto *title = new QLabel(m_texts.gameSettings(), m_card);
    title->setObjectName(QStringLiteral("game_settings_title"));
    title->setFont(theme::launcherFont(22, QFont::ExtraBold));
    titleRow->addWidget(title, 1);
    auto *closeButton = new QToolButton(m_card);
    closeButton->setObjectName(QStringLiteral("game_settings_close_button"));
    closeButton->setIcon(gameSettingsIcon(GameSettingsGlyph::cross, theme::layerText, 22));
    closeButton->setIconSize(QSize(22, 22));
    closeButton->setToolTip(m_texts.close());
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 6px; border-radius: 8px; }"
                                              "QToolButton:hover { background: %1; }")
                                   .arg(QColor(theme::gameSettingsButtonHover).name()));
    // Closes without saving, just as Cancel does: the edits live in the dialog and go away with
    // it.
    connect(closeButton, &QToolButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(closeButton);
    return titleRow;
}

// The fields in a scroll area: language, install folder and the memory tile.
QScrollArea *GameSettingsDialog::buildBody()
{
    auto *scroll = new QScrollArea(m_card);
    scroll->setObjectName(QStringLiteral("game_settings_body"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the view, so the memory text wraps to it; that is what makes
    // it possible to do without a horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("game_settings_body_content"));
    body->setStyleSheet(QStringLiteral("#game_settings_body_content { background: transparent; }"));
    auto *fields = new QVBoxLayout(body);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(12);
    fields->addLayout(buildLanguageField(body));
    fields->addLayout(buildPathField(body));
    fields->addWidget(buildMemoryTile(body));
    fields->addStretch(1);
    // The body was made without a parent and becomes the scroll area's own here, after its layout
    // is in place.
    scroll->setWidget(body);
    return scroll;
}

QVBoxLayout *GameSettingsDialog::buildLanguageField(QWidget *body)
{
    auto *languageBox = new QVBoxLayout;
    languageBox->setSpacing(4);
    languageBox->addWidget(gameSettingsFieldLabel(m_texts.language(), body));
    m_languageField = new LauncherComboBox(body);
    m_languageField->setObjectName(QStringLiteral("game_settings_language_field"));
    m_languageField->setMinimumHeight(42);
    m_languageField->setFont(theme::launcherFont(15));
    m_languageField->setStyleSheet(
        QStringLiteral("QComboBox { %1 } QComboBox::drop-down { border: none; width: 26px; }")
            .arg(gameSettingsFieldStyle()));
    addGameSettingsDropDownArrow(m_languageField);
    // Each entry shows the language's name and carries the code as its data. The code is what gets
    // read back and saved, so the names can change with the interface language.
    for (const QString &code : game_settings::languageOrder())
        m_languageField->addItem(m_texts.languageName(code), code);
    // findData gives -1 for a code that is not in the list, and max turns that into 0, the first
    // entry.
    m_languageField->setCurrentIndex(std::max(0, m_languageField->findData(m_language)));
    // activated comes from a choice by the player, not from setCurrentIndex, so filling the list
    // and setting the first entry do not touch m_language.
    connect(m_languageField, &QComboBox::activated, this,
            [this](int index) { m_language = m_languageField->itemData(index).toString(); });
    theme::setFocusRingOutside(m_languageField);
    languageBox->addWidget(m_languageField);
    return languageBox;
}

QVBoxLayout *GameSettingsDialog::buildPathField(QWidget *body)
{
    auto *pathBox = new QVBoxLayout;
    pathBox->setSpacing(4);
    pathBox->addWidget(gameSettingsFieldLabel(m_texts.installPath(), body));
    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(6);
    // Shows the path in its normalised form, which can differ from the stored text. The field
    // itself holds the edit: save reads its text directly, and there is no separate member for the
    // path.
    m_path = new QLineEdit(LauncherDataStore::normalizeInstallPath(m_base.installPath()), body);
    m_path->setObjectName(QStringLiteral("game_settings_install_path_field"));
    m_path->setMinimumHeight(42);
    m_path->setFont(theme::launcherFont(15));
    m_path->setStyleSheet(QStringLiteral("QLineEdit { %1 }").arg(gameSettingsFieldStyle()));
    theme::setFocusRingOutside(m_path);
    pathRow->addWidget(m_path, 1);
    m_folderButton = new QToolButton(body);
    m_folderButton->setObjectName(QStringLiteral("game_settings_choose_folder_button"));
    m_folderButton->setIcon(gameSettingsIcon(GameSettingsGlyph::folder, theme::layerText, 22));
    m_folderButton->setIconSize(QSize(22, 22));
    m_folderButton->setToolTip(m_texts.chooseFolder());
    m_folderButton->setFixedSize(42, 42);
    m_folderButton->setCursor(Qt::PointingHandCursor);
    m_folderButton->setStyleSheet(
        QStringLiteral("QToolButton { background: white; border: 1px solid %1; border-radius: 8px; }"
                       "QToolButton:hover { background: %2; }")
            .arg(QColor(theme::layerBorder).name(), QColor(theme::gameSettingsFolderHover).name()));
    // The button only fills in the text field; the folder is not stored until the player saves.
    connect(m_folderButton, &QToolButton::clicked, this, &GameSettingsDialog::chooseFolder);
    pathRow->addWidget(m_folderButton);
    pathBox->addLayout(pathRow);
    return pathBox;
}

// The memory is set automatically; the tile only tells what it is.
QWidget *GameSettingsDialog::buildMemoryTile(QWidget *body)
{
    // Takes no input. The figure it shows is m_memoryMb, the plan's clamped value, which is also
    // the one that save passes on.
    auto *memory = new QWidget(body);
    memory->setObjectName(QStringLiteral("game_settings_memory_tile"));
    memory->setAttribute(Qt::WA_StyledBackground);
    memory->setStyleSheet(QStringLiteral("#game_settings_memory_tile { background: white; border-radius: 8px; }"));
    auto *memoryRow = new QHBoxLayout(memory);
    memoryRow->setContentsMargins(14, 12, 14, 12);
    memoryRow->setSpacing(12);
    memoryRow->addWidget(gameSettingsShellIcon(ShellIcon::settings, theme::launcherOrange, 24, memory), 0,
                         Qt::AlignTop);
    auto *memoryText = new QVBoxLayout;
    memoryText->setSpacing(4);
    auto *memoryHeading = new QLabel(m_texts.maxMemory() + QStringLiteral(": ") + m_texts.automaticMemory(), memory);
    memoryHeading->setObjectName(QStringLiteral("game_settings_memory_heading"));
    memoryHeading->setFont(theme::launcherFont(15, QFont::Bold));
    memoryText->addWidget(memoryHeading);
    // The plan's total can be missing. It then stays empty, and the text is made without it.
    std::optional<qint64> total;
    if (m_plan.totalMb())
        total = *m_plan.totalMb();
    auto *memoryDescription = new QLabel(m_texts.memoryAutoDescription(m_memoryMb, m_plan.maxMb(), total), memory);
    memoryDescription->setObjectName(QStringLiteral("game_settings_memory_description"));
    memoryDescription->setWordWrap(true);
    memoryDescription->setFont(theme::launcherFont(13));
    memoryDescription->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(theme::gameSettingsLabelText).name()));
    memoryText->addWidget(memoryDescription);
    memoryRow->addLayout(memoryText, 1);
    return memory;
}

QHBoxLayout *GameSettingsDialog::buildFooter()
{
    auto *footer = new QHBoxLayout;
    footer->setSpacing(10);
    footer->addStretch(1);
    auto *cancel = new QPushButton(m_texts.cancel(), m_card);
    cancel->setObjectName(QStringLiteral("game_settings_cancel_button"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in the folder
    // field could then press one. Both footer buttons turn this off.
    cancel->setAutoDefault(false);
    cancel->setMinimumHeight(40);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setFont(theme::launcherFont(15, QFont::DemiBold));
    cancel->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 16px; border-radius: 8px; color: %1; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(QColor(theme::layerText).name(), QColor(theme::gameSettingsButtonHover).name()));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    // Kept as a member for updateSaveButton, which uses it without a null check. The disabled
    // colours in its sheet show that a save is running or the session is busy.
    m_save = new QPushButton(m_texts.save(), m_card);
    m_save->setObjectName(QStringLiteral("game_settings_save_button"));
    m_save->setAutoDefault(false);
    m_save->setMinimumSize(110, 40);
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setFont(theme::launcherFont(15, QFont::Bold));
    m_save->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; padding: 0 18px; border-radius: 8px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:disabled { background: %4; color: %5; }")
            .arg(QColor(theme::launcherOrange).name(), QColor(theme::layerText).name(),
                 QColor(theme::gameSettingsSaveHover).name(), QColor(theme::gameSettingsSaveDisabledFill).name(),
                 QColor(theme::gameSettingsSaveDisabledText).name()));
    connect(m_save, &QPushButton::clicked, this, &GameSettingsDialog::save);
    footer->addWidget(m_save);
    return footer;
}

// Chooses a language from code. A code that is not in the list changes nothing.
void GameSettingsDialog::selectLanguage(const QString &code)
{
    const int index = m_languageField->findData(code);
    if (index < 0)
        return;
    m_languageField->setCurrentIndex(index);
    // Set by hand, because setCurrentIndex does not emit activated, the signal that otherwise
    // updates m_language.
    m_language = code;
}

QString GameSettingsDialog::pathText() const
{
    // The text just as typed; the trimming happens later, in settingsToSave.
    return m_path->text();
}

void GameSettingsDialog::save()
{
    // The button is disabled during a save and while the session is busy, but save makes the check
    // itself too, so a call from elsewhere cannot start a second one.
    if (m_saving || m_session.busy() || m_session.disposed())
        return;
    // Set before the coroutine starts, so a second call returns at the check above.
    m_saving = true;
    updateSaveButton();
    // The settings are put together here and passed by value, so changes made in the fields during
    // the save do not reach the one already running.
    startGuarded(runSave(game_settings::settingsToSave(m_base, m_language, m_path->text(), m_memoryMb)),
                 QStringLiteral("game settings save"));
}

QCoro::Task<> GameSettingsDialog::runSave(LauncherSettings next)
{
    const QPointer<GameSettingsDialog> self(this);
    auto saving = m_session.updateSettings(std::move(next));
    const bool saved = co_await saving;
    // If the dialog was destroyed during the wait, no member may be touched any more, not even
    // m_saving.
    if (!self)
        co_return;
    // Cleared after success and failure alike, so the player can try again. accept below is
    // skipped if the player has closed the dialog in the meantime.
    m_saving = false;
    updateSaveButton();
    // A failure keeps the player's input; the shell shows the error.
    if (saved && isVisible())
        accept();
}

void GameSettingsDialog::chooseFolder()
{
    // One chooser at a time: further clicks are ignored until runFolderChoice clears the flag.
    if (m_choosingFolder)
        return;
    m_choosingFolder = true;
    startGuarded(runFolderChoice(), QStringLiteral("game settings folder choice"));
}

QCoro::Task<> GameSettingsDialog::runFolderChoice()
{
    const QPointer<GameSettingsDialog> self(this);
    // An empty field passes on no start folder, and the picker then begins wherever it does by
    // default.
    const QString current = m_path->text().trimmed();
    std::optional<QString> initial;
    if (!current.isEmpty())
        initial = current;
    // A copy, so a call to setFolderPicker during the wait cannot replace the function that is in
    // use here.
    const game_settings::FolderPicker picker =
        gameSettingsPickerSlot() ? gameSettingsPickerSlot() : game_settings::FolderPicker(gameSettingsSystemPicker);
    std::optional<QString> picked;
    // Covers both the call and the wait. An exception counts as "no folder chosen", so the code
    // below still runs and clears m_choosingFolder; otherwise the button would stay without
    // effect.
    try {
        auto picking = picker(this, initial, m_texts.chooseFolder());
        picked = co_await picking;
    } catch (...) {
        picked.reset();
    }
    if (!self)
        co_return;
    m_choosingFolder = false;
    // A cancelled or blank choice leaves the typed path as it is.
    if (picked && !picked->trimmed().isEmpty())
        m_path->setText(picked->trimmed());
}

void GameSettingsDialog::updateSaveButton()
{
    // Depends on two things: m_saving, which belongs to this dialog, and the session's busy flag,
    // which other work can set as well. Whoever changes m_saving must call this, since the
    // session's signal does not cover it.
    m_save->setEnabled(!m_saving && !m_session.busy());
}

void GameSettingsDialog::showEvent(QShowEvent *event)
{
    // The base class goes first, so the focus set below comes after its own handling of the event.
    LauncherLayer::showEvent(event);
    // Keys go to the dialog, not to the page under the scrim.
    m_languageField->setFocus(Qt::OtherFocusReason);
}

void GameSettingsDialog::placeContent()
{
    // Never below zero, even if the layer is narrower than its two edges of 24 px.
    const int width = std::max(0, std::min(gameSettingsMaxWidth, this->width() - 2 * gameSettingsEdge));
    const int available = std::max(0, height() - 2 * gameSettingsEdge);
    // Asks for the height at this width, because wrapped texts get taller as the card gets
    // narrower. A layout that has no such rule gives -1, and the size hint is used instead.
    const int wanted = m_card->layout()->heightForWidth(width) > 0 ? m_card->layout()->heightForWidth(width)
                                                                   : m_card->sizeHint().height();
    // At least 300 px, but the room available has the last word. With 752 px available, a wanted
    // 200 becomes 300 and a wanted 900 becomes 752; with 252 px available the card gets 252, below
    // the minimum.
    const int height = std::min(available, std::max(wanted, 300));
    // Centres the card. The locals width and height hide the methods of the same name, so the
    // layer's own size has to be read through this. A card of 560 in a layer of 1000 starts at
    // 220.
    m_card->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

} // namespace velmoro

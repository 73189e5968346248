#pragma once
// The game settings dialog: language, install folder and the memory plan.
// It floats over the signed-in page with a scrim; a tap on the scrim, the
// cross, Cancel or Escape close it without saving. Its texts are taken once
// when it opens: a language picked here applies only after Save.

#include "core/l10n/launcher_localizations.h"
#include "core/launch/system_memory_service.h"
#include "core/models/launcher_settings.h"

#include "ui/widgets/launcher_layer.h"

#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace velmoro {

class SessionController;

// Completes when the dialog has closed.
QCoro::Task<> showGameSettingsDialog(QWidget *context, SessionController &session);

namespace game_settings {

// The drop-down's languages, in this order.
const QStringList &languageOrder();

// The settings the dialog starts from: the session's, or fresh defaults in
// the interface language when it has none yet.
LauncherSettings baseSettings(const std::optional<LauncherSettings> &settings, const QString &languageCode);

// What Save hands to the session: a blank path keeps the base path as it was.
LauncherSettings settingsToSave(const LauncherSettings &base, const QString &languageCode, const QString &pathText,
                                int memoryMb);

// Opens a folder chooser: (parent, initial folder or none, confirm-button
// text) -> the chosen folder or none.
using FolderPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget *, std::optional<QString>, QString)>;
// Replaces the system chooser (tests); an empty function puts it back.
void setFolderPicker(FolderPicker picker);

} // namespace game_settings

class GameSettingsDialog : public LauncherLayer {
    Q_OBJECT
public:
    // A layer over the screen of `context`.
    GameSettingsDialog(SessionController &session, AppStrings texts, SystemMemoryPlan plan, QWidget *context);

    const QString &selectedLanguage() const { return m_language; }
    void selectLanguage(const QString &code);
    QString pathText() const;
    int selectedMemoryMb() const { return m_memoryMb; }
    bool saving() const { return m_saving; }

    // As the buttons do. A Save while one runs, or while the session is busy,
    // is ignored; a second folder choice while one is open too.
    void save();
    void chooseFolder();

protected:
    void placeContent() override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> runSave(LauncherSettings next);
    QCoro::Task<> runFolderChoice();
    void updateSaveButton();
    // The card's parts, top to bottom.
    QHBoxLayout *buildTitleRow();
    QScrollArea *buildBody();
    QVBoxLayout *buildLanguageField(QWidget *body);
    QVBoxLayout *buildPathField(QWidget *body);
    QWidget *buildMemoryTile(QWidget *body);
    QHBoxLayout *buildFooter();

    SessionController &m_session;
    const AppStrings m_texts;
    const SystemMemoryPlan m_plan;
    const LauncherSettings m_base;
    QString m_language;
    const int m_memoryMb;
    bool m_saving = false;
    bool m_choosingFolder = false;

    QWidget *m_card;
    QComboBox *m_languageField;
    QLineEdit *m_path;
    QToolButton *m_folderButton;
    QPushButton *m_save;
};

} // namespace velmoro

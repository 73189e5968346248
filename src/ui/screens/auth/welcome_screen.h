#pragma once
// The first screen a signed-out player sees in the main window: the logo, the
// language picker and a frosted card that either offers the two ways on
// (returning player / first time) or tells the short first-time story.
// The intro plays once per screen; language changes only update the texts.

#include "ui/widgets/root_page.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace velmoro {

class AuthBackground;
class WelcomeButton;
class LauncherListPopup;
class WelcomeLogo;

namespace theme {
class FadeSlideEffect;
}

class WelcomeScreen final : public RootPage {
    Q_OBJECT
public:
    static constexpr int introMs = 1100;
    static constexpr int cardSwitchMs = 360;

    WelcomeScreen(SessionController &session, std::function<void()> onExistingAccount,
                  std::function<void()> onCreateAccount, QWidget *parent = nullptr);

    void refresh() override;

    bool showsFirstTimeStory() const { return m_showFirstTimeStory; }
    bool isWide() const { return m_wide; }
    bool isCompact() const { return m_compact; }
    // 0 while the content waits for the window's first frame.
    int logoWidth() const;
    // Null until the screen is first shown.
    QVariantAnimation *introController() const { return m_introController; }
    // The logo width for the two measures.
    static int logoWidthFor(bool wide, bool compact);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    static QCoro::Task<> buildContentAfterFirstFrame(QPointer<WelcomeScreen> screen);
    void buildContent();
    QWidget *buildLanguagePicker();
    QWidget *buildChoiceCard();
    QWidget *buildStoryCard();
    void setShowFirstTimeStory(bool show);
    void applyMeasures();
    void applyIntro(qreal progress);
    void rebuildLanguageMenu();

    std::function<void()> m_onExistingAccount;
    std::function<void()> m_onCreateAccount;
    bool m_showFirstTimeStory = false;
    bool m_wide = false;
    bool m_compact = false;
    QVariantAnimation *m_introController = nullptr;

    AuthBackground *m_page;
    QWidget *m_content;
    QVBoxLayout *m_contentColumn = nullptr;
    theme::FadeSlideEffect *m_contentEffect = nullptr;
    WelcomeLogo *m_logo = nullptr;
    QLabel *m_pickerLabel = nullptr;
    QToolButton *m_languageButton = nullptr;
    LauncherListPopup *m_languageMenu = nullptr;
    QStackedWidget *m_cards = nullptr;
    QWidget *m_choice = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    WelcomeButton *m_firstTime = nullptr;
    WelcomeButton *m_existingAccount = nullptr;
    QWidget *m_story = nullptr;
    QLabel *m_storyTitle = nullptr;
    QLabel *m_storyBody = nullptr;
    WelcomeButton *m_createAccount = nullptr;
    WelcomeButton *m_backToChoice = nullptr;
};

} // namespace velmoro

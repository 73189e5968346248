#pragma once
// The first screen a signed-out player sees in the main window: the logo, the
// language picker and a frosted card that either offers the two ways on
// (returning player / first time) or tells the short first-time story.
// The intro plays once per screen; language changes only update the texts.

#include "ui/app/root_page.h"

#include <functional>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

namespace velmoro {

class AuthBackground;
class WelcomeButton;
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
    int logoWidth() const;
    // Null until the screen is first shown.
    QVariantAnimation *introController() const { return m_introController; }
    // The logo width for the two measures.
    static int logoWidthFor(bool wide, bool compact);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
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
    QVBoxLayout *m_contentColumn;
    theme::FadeSlideEffect *m_contentEffect = nullptr;
    WelcomeLogo *m_logo;
    QLabel *m_pickerLabel;
    QToolButton *m_languageButton;
    QMenu *m_languageMenu;
    QString m_menuLanguage;
    QStackedWidget *m_cards;
    QWidget *m_choice;
    QLabel *m_title;
    QLabel *m_subtitle;
    WelcomeButton *m_firstTime;
    WelcomeButton *m_existingAccount;
    QWidget *m_story;
    QLabel *m_storyTitle;
    QLabel *m_storyBody;
    WelcomeButton *m_createAccount;
    WelcomeButton *m_backToChoice;
};

} // namespace velmoro

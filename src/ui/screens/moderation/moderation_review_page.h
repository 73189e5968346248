#pragma once
// The review view of the moderation page: the opened queue entry (at once)
// or the full review once loaded, with the launch banner, the game and its
// developer, the submitted content and the list of changed fields; or the
// load-error card with going back and retrying. The page owns the state and
// hands it in; this view only shows it.

#include "core/l10n/launcher_localizations.h"
#include "core/models/moderation_review.h"
#include "ui/screens/moderation/moderation_rules.h"

#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QProgressBar;

namespace velmoro {

class ModerationMessageCard;
class NetworkImageCache;

// The green launch button; a white spinner and the launching label while it runs.
class ModerationLaunchButton : public QPushButton {
    Q_OBJECT
public:
    explicit ModerationLaunchButton(QWidget *parent = nullptr);
    void setLaunching(bool launching, const QString &label);
    bool launching() const { return m_launching; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;
    void timerEvent(QTimerEvent *) override;

private:
    bool m_launching = false;
    int m_timer = 0;
    int m_angle = 0;
};

// A layout that turns from a row into a column below a width.
class ModerationSwitchBox : public QWidget {
    Q_OBJECT
public:
    ModerationSwitchBox(std::function<bool(int)> sideBySide, QWidget *parent = nullptr);
    QBoxLayout *box() const { return m_box; }
    bool isSideBySide() const { return m_sideBySide; }
    // Called after each switch with the new arrangement.
    void onSwitch(std::function<void(bool)> apply);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<bool(int)> m_rule;
    std::function<void(bool)> m_apply;
    QBoxLayout *m_box;
    bool m_sideBySide = false;
};

class ModerationReviewView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> back;
        std::function<void()> retry;
        std::function<void(const ModerationReview &)> launch;
    };
    ModerationReviewView(const AppStrings &texts, NetworkImageCache *images, Actions actions,
                         QWidget *parent = nullptr);

    // Rebuilds the content for another review value.
    void showReview(const ModerationReview &review);
    void setLoadState(bool pending, const std::optional<QString> &error);
    void setLaunchState(const moderation_rules::LaunchButtonState &state);

private:
    QWidget *buildDetails(const ModerationReview &review);
    QWidget *buildBanner(const ModerationReview &review);
    QWidget *buildGameAndDeveloper(const ModerationReview &review);
    QWidget *buildGameSummary(const ModerationReview &review, QWidget *parent);
    QWidget *buildDeveloperSummary(const ModerationReview &review, QWidget *parent);
    QWidget *buildContent(const ModerationReview &review);
    QWidget *buildScreensStrip(const QStringList &screens, QWidget *section);
    QWidget *buildDiff(const ModerationReview &review);

    AppStrings m_texts;
    NetworkImageCache *m_images;
    Actions m_actions;
    std::optional<ModerationReview> m_review;
    QProgressBar *m_progress;
    QWidget *m_errorPanel;
    ModerationMessageCard *m_errorCard;
    QWidget *m_details = nullptr;
    ModerationLaunchButton *m_launch = nullptr;
    moderation_rules::LaunchButtonState m_launchState;
};

} // namespace velmoro

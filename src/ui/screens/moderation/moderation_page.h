#pragma once
// The review section: the queue of game versions waiting for moderation and,
// once an entry is opened, its review with the launch in review mode. The
// page keeps no copy of the queue: it reads the session's fields at every
// notification. What it owns is the opened entry, its review load (stale
// answers dropped by a ticket) and whether a launch from here runs.

#include "core/models/moderation_review.h"
#include "ui/screens/moderation/moderation_rules.h"
#include "ui/widgets/section_page.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <optional>

class QGridLayout;
class QHBoxLayout;
class QLabel;

namespace velmoro {

class ModerationMessageCard;
class ModerationQueueGrid;
class ModerationRefreshButton;
class ModerationReviewView;
class NetworkImageCache;
class PageSnack;
class SessionController;
class ShellPageFrame;

class ModerationPage : public ShellSectionPage {
    Q_OBJECT
public:
    ModerationPage(SessionController &session, bool isDesktop, NetworkImageCache *images, QWidget *parent = nullptr);
    ~ModerationPage() override;

    void refreshFromSession() override;
    void setDesktop(bool desktop) override;

    // The opened entry (none: the queue is shown) and its review load.
    const std::optional<ModerationReview> &selectedReview() const { return m_selected; }
    bool reviewPending() const { return m_reviewPending; }
    const std::optional<QString> &reviewError() const { return m_reviewError; }
    bool launching() const { return m_launching; }
    moderation_rules::QueueBody queueBody() const;
    int queueColumns() const;
    // The last error snack bar's text, while shown.
    QString snackText() const;

    void openReview(const ModerationReview &entry);
    void closeReview();
    void retryReview();
    // The launch of the shown review in review mode; nothing while one runs.
    QCoro::Task<> launchReview(ModerationReview review);

private:
    QCoro::Task<> loadReview(ModerationReview entry, quint64 ticket);
    QCoro::Task<std::optional<QString>> selectWorldType(QStringList allowed);
    void refreshQueue();
    void updateQueue();
    void updateReview();
    void showError(const QString &text);
    QHBoxLayout *buildQueueHeader(const AppStrings &texts);
    void buildStateCards(const AppStrings &texts);
    void buildInlineError(const AppStrings &texts);

    SessionController &m_session;
    NetworkImageCache *m_images;
    bool m_desktop;

    std::optional<ModerationReview> m_selected;
    std::optional<ModerationReview> m_loaded;
    std::optional<QString> m_reviewError;
    bool m_reviewPending = false;
    quint64 m_reviewTicket = 0;
    bool m_launching = false;

    ShellPageFrame *m_frame;
    QWidget *m_queueView;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_pending;
    ModerationRefreshButton *m_refresh;
    ModerationMessageCard *m_denied;
    QWidget *m_loadingBox;
    ModerationMessageCard *m_errorCard;
    ModerationMessageCard *m_emptyCard;
    QWidget *m_inlineError;
    QLabel *m_inlineErrorText;
    QWidget *m_inlineGap;
    ModerationQueueGrid *m_grid;
    ModerationReviewView *m_reviewView = nullptr;
    // The control the review was opened with, which gets the focus back when it closes.
    QPointer<QWidget> m_reviewOpener;
    // Whether the review view shows the loaded review (else the entry).
    bool m_reviewShowsLoaded = false;
    QList<ModerationReview> m_shownItems;
    PageSnack *m_snack;
};

} // namespace velmoro

#pragma once
// The character section: the platform's character page in an embedded web
// view, signed in through its address. The launcher tells the page the size of
// its area (two CSS properties and a "resize" event); the page tells the
// launcher through its handler when the player is done or skips. Without the
// web view module a card offers the page in the browser instead.

#include "ui/screens/home/shell_pages.h"

#include <QPointer>
#include <QSizeF>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velmoro {

class EmbeddedWebPage;
class SessionController;
class WebPageLoader;

// The white bar over the page: back, the title, Skip during onboarding, refresh.
class CharacterWebHeader : public QWidget {
    Q_OBJECT
public:
    CharacterWebHeader(std::function<void()> onBack, QWidget *parent = nullptr);
    // onRefresh none disables the refresh button; onSkip none hides Skip.
    void setState(bool isDesktop, std::function<void()> onRefresh, std::function<void()> onSkip);
    void setTexts(const QString &title, const QString &subtitle, const QString &skip, const QString &back,
                  const QString &refresh);

private:
    QLabel *buildIcon();
    QVBoxLayout *buildTitles();
    QPushButton *buildSkip();

    std::function<void()> m_onBack;
    std::function<void()> m_onRefresh;
    std::function<void()> m_onSkip;
    QToolButton *m_back;
    QLabel *m_title;
    QLabel *m_subtitle;
    QPushButton *m_skip;
    QToolButton *m_refresh;
    std::optional<bool> m_styledDesktop;
};

// The card shown where no web view is available.
class CharacterWebFallback : public QWidget {
    Q_OBJECT
public:
    explicit CharacterWebFallback(QWidget *parent = nullptr);
    // The address shown leaves the access token out; so does the one handed to the browser.
    void setState(const QUrl &uri, const QString &message, const QString &openText, const QString &skipText,
                  std::function<void()> onSkip);

private:
    QWidget *buildCentredCard();
    QHBoxLayout *buildOpenRow(QWidget *card);
    QPushButton *buildSkip(QWidget *card);

    QUrl m_uri;
    std::function<void()> m_onSkip;
    QLabel *m_message;
    QLabel *m_address;
    QPushButton *m_open;
    QPushButton *m_skip;
};

class CharacterPage : public ShellSectionPage {
    Q_OBJECT
public:
    // loader: where the web view comes from (the process's shared loader when null).
    CharacterPage(SessionController &session, bool isDesktop, bool onboarding, std::function<void()> onClose,
                  WebPageLoader *loader = nullptr, QWidget *parent = nullptr);
    ~CharacterPage() override;

    void refreshFromSession() override;
    void setDesktop(bool desktop) override;

    bool usesInlineWebView() const { return m_inline; }
    // The web view's page; null until the view exists and without the module.
    EmbeddedWebPage *webPage() const { return m_web.get(); }
    // The address the current web view was made for.
    const QUrl &webAddress() const { return m_webAddress; }
    const std::optional<QSizeF> &lastSentSize() const { return m_lastSentSize; }
    const std::optional<QSizeF> &pendingSize() const { return m_pendingSize; }
    double progress() const { return m_progress; }

signals:
    // A web view was made (the first one, or one for a changed address).
    void webViewCreated();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QUrl currentAddress() const;
    void applyState();
    void createWebView();
    void dropWebView();
    void scheduleSizeSync();
    void syncWebViewSize(const QSizeF &size, bool force);
    void onProgress(int percent);
    void onLoadFinished();
    void onHandlerCall(const QString &argumentsJson, const QString &senderOrigin);
    void close();

    SessionController &m_session;
    bool m_desktop;
    bool m_onboarding;
    std::function<void()> m_onClose;
    WebPageLoader *m_loader;
    bool m_inline = false;

    CharacterWebHeader *m_header;
    QProgressBar *m_progressBar;
    QWidget *m_webArea;
    CharacterWebFallback *m_fallback = nullptr;

    std::unique_ptr<EmbeddedWebPage> m_web;
    QUrl m_webAddress;
    bool m_creationQueued = false;
    bool m_sizeSyncQueued = false;
    std::optional<QSizeF> m_lastSentSize;
    std::optional<QSizeF> m_pendingSize;
    double m_progress = 0;
};

} // namespace velmoro

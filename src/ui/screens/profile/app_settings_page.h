#pragma once
// The narrow form's app settings page: account, language, links.

#include "ui/widgets/launcher_layer.h"

#include <QAbstractButton>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;

namespace velmoro {

class AppStrings;
class SessionController;

enum class AppSettingsIcon { account, globe, document, lock, family, creditCard, scales, cookie, headset, envelope };

namespace app_settings {

// The interface languages, in the order the language sheet lists them.
const QStringList &languageCodes();
// The round badge's text: the code upper-cased, "UA" for Ukrainian.
QString languageBadge(const QString &code);
// Where the support rows lead: a deployment setting.
QString supportEmailAddress();
QUrl supportMailUri();
// The support page's address as the row shows it: host and "/support".
QString supportPageCaption();
// Links leave the launcher only as mail or as web addresses the address policy allows.
bool mayOpenExternally(const QUrl &url);

} // namespace app_settings

// One row of a settings card: an accent tile with its icon, title, optional
// one-line subtitle and a chevron; a divider under it unless it is the last.
class AppSettingsLinkRow : public QAbstractButton {
    Q_OBJECT
public:
    AppSettingsLinkRow(AppSettingsIcon icon, QRgb accent, bool isLast, QWidget *parent = nullptr);
    void setTexts(const QString &title, const QString &subtitle);
    // The last row of a card has no divider.
    void setLast(bool isLast)
    {
        m_isLast = isLast;
        update();
    }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppSettingsIcon m_icon;
    QRgb m_accent;
    bool m_isLast;
    QString m_title;
    QString m_subtitle;
};

// The bottom sheet listing the interface languages; answers with a code or none.
class AppLanguageSheet : public LauncherLayer {
    Q_OBJECT
public:
    // `context`: the page the sheet is for.
    AppLanguageSheet(const AppStrings &strings, const QString &currentCode, QWidget *context = nullptr);
    const std::optional<QString> &chosenCode() const { return m_chosen; }
    QWidget *sheet() const { return m_sheet; }

protected:
    void placeContent() override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_sheet;
    std::optional<QString> m_chosen;
};

class MobileAppSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit MobileAppSettingsPage(SessionController &session, QWidget *parent = nullptr);

    // Opens through the platform's opener; a refusal shows the address in a snack bar.
    void openUri(const QUrl &url);
    QCoro::Task<> showLanguagePicker();

signals:
    // The back arrow outside a page stack: whoever showed the page closes it.
    void backRequested();

private:
    struct Link {
        AppSettingsLinkRow *row;
        std::function<QString(const AppStrings &)> title;
        std::function<QString(const AppStrings &, const QString &languageCode)> subtitle;
    };
    void updateFromState();
    QWidget *buildCard(const QList<Link> &links);
    QLabel *buildHeading();
    QWidget *buildBar();
    QList<Link> buildAccountLinks();
    QList<Link> buildLegalLinks();
    QList<Link> buildSupportLinks();
    QWidget *buildList(const QList<Link> &account, const QList<Link> &legal, const QList<Link> &support,
                       const QString &pageColour);
    AppSettingsLinkRow *addLink(QList<Link> &card, AppSettingsIcon icon, QRgb accent,
                                std::function<QString(const AppStrings &)> title, std::function<void()> onTap,
                                std::function<QString(const AppStrings &, const QString &)> subtitle = {});
    void goBack();

    SessionController &m_session;
    QList<Link> m_links;
    QLabel *m_title = nullptr;
    QLabel *m_legalHeading = nullptr;
    QLabel *m_supportHeading = nullptr;
    QAbstractButton *m_back = nullptr;
    QString m_shownLanguage;
};

} // namespace velmoro

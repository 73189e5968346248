#pragma once
// Small pieces the moderation queue and review share: drawn icons, the
// network picture with its fallback, the message card, badges and the header's
// refresh button. Outside texts are plain text; pictures come only through
// the shell's image cache.

#include "ui/theme/icon_canvas.h"
#include "ui/theme/moderation_icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPushButton;

namespace velmoro {

class NetworkImageCache;

namespace moderation_widgets {
// An icon of a fixed side as a widget.
QWidget *iconWidget(ModerationIcon icon, QColor colour, int side, QWidget *parent);
QLabel *plainLabel(const QString &text, const QString &style, QWidget *parent, bool wrap = true);
// A rounded one-line label.
QLabel *metaBadge(const QString &text, QRgb ink, QRgb fill, QWidget *parent);
QLabel *typeBadge(bool isNewGame, const QString &newText, const QString &updateText, QWidget *parent);
// A flat text button with an icon before or after its label.
QPushButton *textButton(const QString &text, std::optional<ModerationIcon> leading,
                        std::optional<ModerationIcon> trailing, QWidget *parent);
} // namespace moderation_widgets

// A picture from the network that covers its box with rounded corners; an
// empty address or a failed load shows the grey box with a game controller.
class ModerationNetworkImage : public QWidget {
    Q_OBJECT
public:
    ModerationNetworkImage(NetworkImageCache *images, const std::optional<QString> &url, int radius,
                           QWidget *parent = nullptr);
    const QString &url() const { return m_url; }
    bool showsFallback() const;
    // The picture has arrived and is drawn.
    bool showsPicture() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    NetworkImageCache *m_images;
    QString m_url;
    int m_radius;
};

// White card with an icon, a title, an optional message and an optional
// outlined refresh button (only when both its label and its action are given).
class ModerationMessageCard : public QFrame {
    Q_OBJECT
public:
    ModerationMessageCard(ModerationIcon icon, QWidget *parent = nullptr);
    void setTexts(const QString &title, const std::optional<QString> &message,
                  const std::optional<QString> &buttonLabel, std::function<void()> action);
    QString titleText() const;
    QPushButton *button() const { return m_button; }

private:
    QLabel *m_title;
    QLabel *m_message;
    QPushButton *m_button;
    std::function<void()> m_action;
};

// The header's tonal refresh button: a spinner while loading, disabled
// without an action.
class ModerationRefreshButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ModerationRefreshButton(QWidget *parent = nullptr);
    void setState(bool loading, bool hasAction);
    bool loading() const { return m_loading; }

protected:
    void paintEvent(QPaintEvent *) override;
    void timerEvent(QTimerEvent *) override;

private:
    bool m_loading = false;
    int m_timer = 0;
    int m_angle = 0;
};

// A small spinning arc, for buttons that show progress in place of an icon.
class ModerationSpinner : public theme::BusyRing {
public:
    ModerationSpinner(QColor colour, int side, QWidget *parent = nullptr);
};

} // namespace velmoro

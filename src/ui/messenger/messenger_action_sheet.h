#pragma once
// The actions of a message as a bottom sheet inside the window: a layer with
// a scrim over the window's content (beneath its title bar) and the entries
// in a card at its bottom. A tap on the scrim, or Escape, dismisses it.
//
//   const std::optional<QString> key = co_await chooseMessageAction(panel, entries);

#include "ui/messenger/messenger_icons.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class QVBoxLayout;

namespace velmoro {

struct MessengerActionEntry {
    QString key;
    QString label;
    messenger_view::Glyph glyph;
    bool danger = false;
};

class MessengerActionSheet final : public QWidget {
    Q_OBJECT
public:
    // Covers `host` and follows its size; deletes itself once finished.
    MessengerActionSheet(const QList<MessengerActionEntry> &entries, QWidget *host);

    QWidget *card() const { return m_card; }
    // Ends the sheet with `key` (none: dismissed); later calls do nothing.
    void finish(const std::optional<QString> &key);

signals:
    void finished(const std::optional<QString> &key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCard();

    QWidget *m_card;
    bool m_finished = false;
};

// What a sheet opened from `context` covers: the content of its window's
// frame (the part beneath the title bar), else its window.
QWidget *messengerSheetHost(QWidget *context);

// Shows a sheet over `context`'s window and resumes once it is finished, with
// the chosen key, or once it is destroyed (with its host), with none.
QCoro::Task<std::optional<QString>> chooseMessageAction(QWidget *context, QList<MessengerActionEntry> entries);

} // namespace velmoro

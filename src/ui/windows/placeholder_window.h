#pragma once
// The main and messenger window until the application root takes their place:
// the launcher's frameless window with its own small title bar.

#include <QWidget>

namespace velmoro {

class PlaceholderWindow final : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderWindow(bool messengerWindow, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QPoint m_dragOffset;
    bool m_dragging = false;
};

} // namespace velmoro

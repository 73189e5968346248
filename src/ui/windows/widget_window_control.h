/*
 * Lets the window service drive a widget that this class neither owns nor deletes.
 */
#pragma once
// The window service's view of a top-level QWidget.

#include "core/startup/window_service.h"

#include <QPointer>
#include <QWidget>

namespace velmoro {

class WidgetWindowControl final : public WindowControl {
public:
    explicit WidgetWindowControl(QWidget *window);

    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> readyToShow(const WindowOptions &options) override;
    void show() override;
    void focus() override;
    void setPosition(const QPointF &position) override;
    void setResizable(bool resizable) override;
    void minimize() override;
    bool isMinimized() const override;
    void restore() override;
    QSizeF size() const override;

private:
    // Throws when the widget is gone; fetch the reference anew for each use instead of keeping it.
    QWidget &window() const;
    void applyFlags(const WindowOptions &options);

    // Turns null by itself when the widget is destroyed.
    QPointer<QWidget> m_window;
};

} // namespace velmoro

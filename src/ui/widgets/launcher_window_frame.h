#pragma once
// The frame of a frameless launcher window: its own 40-pixel title bar above
// the window's content, the window background, and resizable edges.
//
//   auto *frame = new LauncherWindowFrame(window);   // controls `window`
//   frame->setChild(pageStack);
//   frame->setDark(!session.isSignedIn());           // only recolours
//
// The title bar drives the window through NativeWindowControl, so tests can
// hand it a fake; the default control works on the frame's top-level widget.

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace velmoro {

// What the title bar asks of the native window. Of its events only
// maximised and unmaximised are announced.
class NativeWindowControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // May fail; the title bar ignores a failure.
    virtual QCoro::Task<bool> isMaximized() = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void minimize() = 0;
    virtual void close() = 0;
    // A move under the pointer handed to the window system; false when it has
    // none, and the title bar moves the window itself.
    virtual bool startDrag() = 0;

signals:
    void maximized();
    void unmaximized();
};

// The control of one top-level widget; follows its window-state changes.
class WidgetNativeWindowControl final : public NativeWindowControl {
    Q_OBJECT
public:
    explicit WidgetNativeWindowControl(QWidget *window, QObject *parent = nullptr);
    QCoro::Task<bool> isMaximized() override;
    void maximize() override;
    void unmaximize() override;
    void minimize() override;
    void close() override;
    bool startDrag() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_window;
    bool m_wasMaximized = false;
};

// The strip across the top: drag area with logo and caption, then the
// minimise, maximise-or-restore and close buttons.
class WindowsTitleBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 40;

    explicit WindowsTitleBar(QWidget *parent = nullptr);
    // Starts listening and reads the maximised state once; call once.
    void attach(NativeWindowControl *control);
    void setDark(bool dark);
    bool isDark() const { return m_dark; }
    bool isMaximized() const { return m_isMaximized; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    friend class WindowsTitleBarDragArea;
    void setMaximizedState(bool maximized);
    void toggleMaximized();
    static QCoro::Task<> readMaximized(QPointer<WindowsTitleBar> bar, QPointer<NativeWindowControl> control);
    static QCoro::Task<> toggleFrom(QPointer<NativeWindowControl> control);

    QPointer<NativeWindowControl> m_control;
    bool m_dark = true;
    bool m_isMaximized = false;
    QWidget *m_dragArea;
    QLabel *m_logo;
    QWidget *m_separator;
    QLabel *m_caption;
    QToolButton *m_minimize;
    QToolButton *m_maximize;
    QToolButton *m_close;
};

class LauncherWindowFrame final : public QWidget {
    Q_OBJECT
public:
    // `control` null: a control of this frame's top-level widget, made when the frame is first shown.
    explicit LauncherWindowFrame(QWidget *parent = nullptr, NativeWindowControl *control = nullptr);
    ~LauncherWindowFrame() override;

    // Off: the child alone, without title bar, background or resizable edges.
    void setFrameEnabled(bool enabled);
    bool frameEnabled() const { return m_enabled; }
    void setDark(bool dark);
    bool isDark() const { return m_dark; }
    // Takes the child (the previous one is handed back to the caller, unparented).
    QWidget *setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    WindowsTitleBar *titleBar() const { return m_titleBar; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void attachWindow();
    void applyBackground();

    bool m_enabled = true;
    bool m_dark = true;
    NativeWindowControl *m_control;
    std::unique_ptr<NativeWindowControl> m_ownControl;
    WindowsTitleBar *m_titleBar;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_child;
    QObject *m_edges = nullptr;
};

} // namespace velmoro

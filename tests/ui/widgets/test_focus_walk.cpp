// The focus rules under random steps: controls of a scrolled page disabled,
// enabled, hidden, shown and destroyed; the player's Tab, clicks and wheel;
// a dialog opened over the page and closed. A small model says where the
// focus must be, what it waits for and when the page must not move; it is
// checked after every step, and a failing walk prints its seed and steps.
//
// By hand, longer (past QtTest's five minutes per test function):
//   QTEST_FUNCTION_TIMEOUT=1500000 VELMORO_FOCUS_WALK_SEED=1 VELMORO_FOCUS_WALK_WALKS=2000 VELMORO_FOCUS_WALK_STEPS=120
#include "scroll_watch.h"
#include "wheel_events.h"

#include "ui/theme/focus_moves.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/launcher_layer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

int envNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

constexpr int kControls = 8;

// The page: a sidebar button, then a scrolled column of controls and a
// footer button under it (as Save under a form).
struct Page {
    QWidget window;
    QPushButton *side = new QPushButton("side", &window);
    QWidget *page = new QWidget(&window);
    QScrollArea *scroll = new QScrollArea(page);
    QWidget *content = new QWidget;
    QList<QPointer<QPushButton>> controls;
    QPushButton *footer = nullptr;

    Page()
    {
        side->setObjectName("side");
        auto *row = new QHBoxLayout(&window);
        row->addWidget(side);
        row->addWidget(page, 1);
        auto *pageColumn = new QVBoxLayout(page);
        pageColumn->addWidget(scroll, 1);
        scroll->setWidgetResizable(true);
        auto *column = new QVBoxLayout(content);
        for (int i = 0; i < kControls; ++i) {
            auto *control = new QPushButton(QStringLiteral("c%1").arg(i), content);
            control->setObjectName(control->text());
            control->setFixedHeight(60);
            column->addWidget(control);
            controls.append(control);
        }
        column->addStretch(1);
        scroll->setWidget(content);
        footer = new QPushButton("footer", page);
        footer->setObjectName("footer");
        pageColumn->addWidget(footer);
        controls.append(footer);
        window.resize(420, 360);
    }
    int scrolled() const { return scroll->verticalScrollBar()->value(); }

    // Destroys `control` and makes a new one in its place, as a page made anew.
    void remake(QPushButton *control)
    {
        const qsizetype at = controls.indexOf(control);
        const QString name = control->objectName();
        auto *column = static_cast<QVBoxLayout *>(content->layout());
        delete control;
        auto *made = new QPushButton(name, content);
        made->setObjectName(name);
        made->setFixedHeight(60);
        column->insertWidget(int(at), made);
        controls[at] = made;
        QList<QWidget *> chain{side};
        chain.append({controls.begin(), controls.end()});
        theme::setTabChain(chain);
    }
};

bool usable(const QWidget *control)
{
    return control && control->isVisible() && control->isEnabled();
}

QString nameOf(const QWidget *widget)
{
    return widget ? (widget->objectName().isEmpty() ? QStringLiteral("(unnamed)") : widget->objectName())
                  : QStringLiteral("(none)");
}

enum class Step { Disable, Enable, Hide, Show, Destroy, Tab, Backtab, Click, Wheel, OpenDialog, CloseDialog };

// One walk: the page, the dialog, the model and the steps so far.
class Walk {
public:
    explicit Walk(quint32 seed)
        : m_random(seed)
        , m_seed(seed)
    {}

    bool start()
    {
        theme::applyLauncherTheme(&p.window);
        p.window.show();
        p.window.activateWindow();
        if (!QTest::qWaitForWindowActive(&p.window))
            return false;
        p.controls.first()->setFocus(Qt::TabFocusReason);
        settle();
        m_focus = p.controls.first();
        return true;
    }

    // One random step and the model's account of it; a fault found, else empty.
    QString step()
    {
        const Step kind = Step(m_random.bounded(int(Step::CloseDialog) + 1));
        QPointer<QPushButton> target = pick(kind);
        const int before = p.scrolled();
        ScrollWatch watch(p.scroll);
        bool stays = false;      // the page must not move, nor paint anywhere else
        bool onlyClamps = false; // only where the content's new height puts it
        bool inView = false;     // the focus, when in the column, is scrolled into view
        const bool dialogUp = m_dialog && m_dialog->isOpen();
        QString told = QStringLiteral("%1 ").arg(m_steps.size());
        switch (kind) {
        case Step::Disable:
            if (!target || !target->isEnabled())
                return {};
            told += "disable " + nameOf(target);
            stays = true;
            if (m_focus == target && !dialogUp)
                passOn(target, false);
            target->setEnabled(false);
            break;
        case Step::Enable:
            if (!target || target->isEnabled())
                return {};
            told += "enable " + nameOf(target);
            stays = true;
            target->setEnabled(true);
            if (m_waiting == target) {
                if (m_focus && m_focus == m_waitOn && target->isVisible() && !dialogUp)
                    m_focus = target.data();
                m_waiting = nullptr;
                m_waitOn = nullptr;
            }
            break;
        case Step::Hide:
            if (!target || target->isHidden())
                return {};
            told += "hide " + nameOf(target);
            onlyClamps = m_mouseScrolled;
            // Hidden, its place in the column goes: the page may only keep within its new height.
            if (m_focus == target && !dialogUp) {
                onlyClamps = passOn(target, true) || onlyClamps;
                inView = !onlyClamps;
            }
            target->hide();
            break;
        case Step::Show:
            if (!target || !target->isHidden())
                return {};
            told += "show " + nameOf(target);
            stays = true;
            target->show();
            break;
        case Step::Destroy:
            if (!target || target == p.footer)
                return {};
            told += "destroy " + nameOf(target);
            onlyClamps = m_mouseScrolled;
            if (m_focus == target)
                m_focus = nullptr; // Qt clears it; nothing says where it goes
            if (m_waiting == target)
                stopWaiting();
            p.remake(target);
            break;
        case Step::Tab:
        case Step::Backtab: {
            const bool forward = kind == Step::Tab;
            told += forward ? "Tab" : "Backtab";
            QWidget *focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : &p.window, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                            forward ? Qt::NoModifier : Qt::ShiftModifier);
            const bool moved = QApplication::focusWidget() != focused;
            m_focus = QApplication::focusWidget();
            inView = !dialogUp;
            if (!dialogUp && moved) {
                stopWaiting();
                if (m_focus && p.content->isAncestorOf(m_focus))
                    m_mouseScrolled = false;
            }
            break;
        }
        case Step::Click: {
            if (dialogUp || !usable(target) || !fullyShown(target))
                return {};
            told += "click " + nameOf(target);
            stays = true;
            QTest::mouseClick(target, Qt::LeftButton);
            // A click where the focus is already moves nothing.
            if (m_focus != target) {
                stopWaiting();
                if (p.content->isAncestorOf(target))
                    m_mouseScrolled = false;
            }
            m_focus = target.data();
            break;
        }
        case Step::Wheel: {
            if (dialogUp)
                return {};
            const int notches = (m_random.bounded(3) + 1) * (m_random.bounded(2) ? 1 : -1);
            told += QStringLiteral("wheel %1").arg(notches);
            turnWheel(p.scroll->viewport(), notches);
            if (notches != 0)
                m_mouseScrolled = true;
            break;
        }
        case Step::OpenDialog: {
            if (dialogUp)
                return {};
            told += "open dialog";
            stays = true;
            m_dialog = new LauncherLayer(&p.window);
            auto *column = new QVBoxLayout(m_dialog->card());
            auto *inside = new QPushButton("inside", m_dialog->card());
            inside->setObjectName("inside");
            column->addWidget(inside);
            m_before = m_focus;
            m_dialog->present();
            m_focus = inside;
            break;
        }
        case Step::CloseDialog: {
            if (!dialogUp)
                return {};
            told += "close dialog";
            QWidget *back = m_before;
            if (!back) {
                m_focus = nullptr; // the window itself takes it
                stopWaiting();
            } else if (usable(back)) {
                m_focus = back;
                if (back != m_waitOn)
                    stopWaiting();
                stays = back == m_waitOn || m_mouseScrolled;
            } else {
                stays = passOn(back, back->isHidden()) || m_mouseScrolled;
            }
            m_dialog->dismiss();
            break;
        }
        }
        settle();
        const theme::FocusMoves *moves = theme::FocusMoves::instance();
        m_steps.append(
            told
            + QStringLiteral(" -> focus %1, waits for %2 on %3, at %4")
                  .arg(nameOf(QApplication::focusWidget()), nameOf(moves->waiting()), nameOf(moves->waitOn()))
                  .arg(p.scrolled()));
        if (inView && m_focus && !fullyShown(m_focus))
            return nameOf(m_focus) + " has the focus out of view";
        return check(before, watch, stays, onlyClamps);
    }

    QString report(const QString &fault) const
    {
        return QStringLiteral("seed %1: %2\nsteps:\n  %3").arg(m_seed).arg(fault, m_steps.join("\n  "));
    }

private:
    // Mostly the control a step matters for: the focused one, the awaited one.
    QPushButton *pick(Step kind)
    {
        const auto inPage = [this](QWidget *widget) -> QPushButton * {
            for (const QPointer<QPushButton> &control : p.controls)
                if (control && control == widget)
                    return control;
            return nullptr;
        };
        if (m_random.bounded(2) == 0) {
            if (QPushButton *waited = inPage(m_waiting); waited && kind == Step::Enable)
                return waited;
            if (QPushButton *focused = inPage(QApplication::focusWidget()))
                return focused;
            if (QPushButton *waitOn = inPage(m_waitOn))
                return waitOn;
        }
        // Enabling and showing undo what came before: among the controls they apply to.
        QList<QPushButton *> fits;
        for (const QPointer<QPushButton> &control : p.controls)
            if ((kind == Step::Enable && !control->isEnabled()) || (kind == Step::Show && control->isHidden()))
                fits.append(control);
        if (!fits.isEmpty())
            return fits.at(m_random.bounded(fits.size()));
        return p.controls.at(m_random.bounded(p.controls.size()));
    }

    // Queued scrolls, layouts and paints all done.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }

    // The focus leaves `from`, which cannot keep it (`hidden` or disabled),
    // for its nearest control, and waits there for the control it waited
    // for already (the focus was waiting on `from`) or for `from`, when that
    // one is disabled and not hidden; true when it waits.
    bool passOn(QWidget *from, bool hidden)
    {
        QWidget *near = nearest(from);
        QWidget *awaited = m_waiting && from == m_waitOn && !m_waiting->isHidden() ? m_waiting.data() : from;
        const bool waits = awaited == m_waiting || !hidden;
        if (waits) {
            m_waiting = awaited;
            m_waitOn = near;
        } else {
            stopWaiting();
        }
        m_focus = near;
        return waits;
    }

    void stopWaiting()
    {
        m_waiting = nullptr;
        m_waitOn = nullptr;
    }

    bool fullyShown(QWidget *control) const
    {
        if (!p.content->isAncestorOf(control))
            return true;
        const QRect inView(control->mapTo(p.scroll->viewport(), QPoint(0, 0)), control->size());
        return p.scroll->viewport()->rect().contains(inView);
    }

    // Where the rules put the focus off `control`: the nearest usable control
    // before it in its part (the column, else the page, else the window),
    // else the nearest after it there.
    QWidget *nearest(QWidget *control) const
    {
        QList<QWidget *> chain{p.side};
        for (const QPointer<QPushButton> &c : p.controls)
            if (c)
                chain.append(c);
        const qsizetype at = chain.indexOf(control);
        const auto inPart = [&](QWidget *widget, int level) {
            if (level == 0)
                return p.content->isAncestorOf(widget) && p.content->isAncestorOf(control);
            if (level == 1)
                return p.page->isAncestorOf(widget);
            return true;
        };
        for (int level = 0; level < 3; ++level) {
            for (qsizetype i = at - 1; i >= 0; --i)
                if (inPart(chain.at(i), level) && usable(chain.at(i)))
                    return chain.at(i);
            for (qsizetype i = at + 1; i < chain.size(); ++i)
                if (inPart(chain.at(i), level) && usable(chain.at(i)))
                    return chain.at(i);
        }
        return nullptr;
    }

    QString check(int before, const ScrollWatch &watch, bool stays, bool onlyClamps) const
    {
        QWidget *focused = QApplication::focusWidget();
        if (focused && focused != &p.window && !usable(focused))
            return "the focus is on a control that cannot take it: " + nameOf(focused);
        if (m_focus && focused != m_focus)
            return QStringLiteral("the focus is on %1, not on %2").arg(nameOf(focused), nameOf(m_focus));
        const theme::FocusMoves *moves = theme::FocusMoves::instance();
        if (moves->waiting() != m_waiting.data() || (m_waiting && moves->waitOn() != m_waitOn.data()))
            return QStringLiteral("it waits for %1 on %2, not for %3 on %4")
                .arg(nameOf(moves->waiting()), nameOf(moves->waitOn()), nameOf(m_waiting), nameOf(m_waitOn));
        const int now = p.scrolled();
        if (stays && !watch.stayedAt(before))
            return QStringLiteral("the page moved off %1: %2").arg(before).arg(watch.describe());
        if (onlyClamps && now != std::min(before, p.scroll->verticalScrollBar()->maximum()))
            return QStringLiteral("the page scrolled by the mouse was pulled from %1 to %2").arg(before).arg(now);
        if (-p.content->y() != now)
            return QStringLiteral("the content lies at %1, its bar at %2").arg(-p.content->y()).arg(now);
        return {};
    }

    Page p;
    QRandomGenerator m_random;
    quint32 m_seed;
    QStringList m_steps;
    QPointer<LauncherLayer> m_dialog;
    // The model.
    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_waiting;
    QPointer<QWidget> m_waitOn;
    QPointer<QWidget> m_before;
    bool m_mouseScrolled = false;
};

} // namespace

class FocusWalkTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::installFocusRing(); }

    void randomStepsKeepTheRules()
    {
        const int first = envNumber("VELMORO_FOCUS_WALK_SEED", 1);
        const int walks = envNumber("VELMORO_FOCUS_WALK_WALKS", 40);
        const int steps = envNumber("VELMORO_FOCUS_WALK_STEPS", 60);
        for (int seed = first; seed < first + walks; ++seed) {
            Walk walk{quint32(seed)};
            QVERIFY(walk.start());
            for (int i = 0; i < steps; ++i) {
                const QString fault = walk.step();
                if (!fault.isEmpty())
                    QFAIL(qPrintable(walk.report(fault)));
            }
        }
    }
};

QTEST_MAIN(FocusWalkTest)
#include "test_focus_walk.moc"

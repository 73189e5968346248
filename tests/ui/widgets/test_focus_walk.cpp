// The focus rules under random steps: controls of a scrolled page disabled,
// enabled, hidden, shown and destroyed, its column made anew (data landing, a
// change of layout); the player's Tab, clicks and wheel; a dialog opened over
// the page and closed. Every other walk marks the page as a page of the
// window, so the focus stays on it. A small model says where the focus must
// be, what it waits for and when the page must not move; it is checked after
// every step, a tally fails the run when a rare path never came, and a
// failing walk prints its seed and steps.
//
// By hand, longer (past QtTest's five minutes per test function):
//   QTEST_FUNCTION_TIMEOUT=1500000 VELMORO_FOCUS_WALK_SEED=1 VELMORO_FOCUS_WALK_WALKS=2000 VELMORO_FOCUS_WALK_STEPS=120
// Under a real X server as well: xvfb-run -a with the same settings.
#include "scroll_watch.h"
#include "walk_setting.h"
#include "wheel_events.h"

#include "ui/theme/focus_moves.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/launcher_layer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// The page: a sidebar button, then a scrolled column of controls and a
// footer button under it (as Save under a form). A short column runs out of
// controls that can take the focus more often.
struct Page {
    QWidget window;
    QPushButton *side = new QPushButton("side", &window);
    QWidget *page = new QWidget(&window);
    QScrollArea *scroll = new QScrollArea(page);
    QWidget *content = new QWidget;
    QList<QPointer<QPushButton>> controls;
    QPushButton *footer = nullptr;
    int columnSize;

    explicit Page(int size)
        : columnSize(size)
    {
        side->setObjectName("side");
        auto *row = new QHBoxLayout(&window);
        row->addWidget(side);
        row->addWidget(page, 1);
        auto *pageColumn = new QVBoxLayout(page);
        pageColumn->addWidget(scroll, 1);
        scroll->setWidgetResizable(true);
        auto *column = new QVBoxLayout(content);
        for (int i = 0; i < columnSize; ++i) {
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

    // The column made anew with the same controls in the same states but for
    // the one at `hideAt`, hidden there (a link only the other layout shows),
    // and the one at `enableAt`, enabled (made from a later state); the focus
    // and a wait carried over as a page does.
    void remakeColumn(int hideAt, int enableAt)
    {
        auto *made = new QWidget;
        auto *column = new QVBoxLayout(made);
        for (int i = 0; i < columnSize; ++i) {
            QPushButton *old = controls.at(i);
            auto *control = new QPushButton(old->text(), made);
            control->setObjectName(old->objectName());
            control->setFixedHeight(60);
            control->setEnabled(old->isEnabled() || i == enableAt);
            control->setHidden(old->isHidden() || i == hideAt);
            column->addWidget(control);
            controls[i] = control;
        }
        column->addStretch(1);
        const theme::FocusCarry carry(content);
        scroll->setWidget(made); // frees the old column
        content = made;
        chainTabs();
        carry.handTo(made);
    }

    void chainTabs()
    {
        QList<QWidget *> chain{side};
        chain.append({controls.begin(), controls.end()});
        theme::setTabChain(chain);
    }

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
        chainTabs();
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

enum class Step { Disable, Enable, Hide, Show, Destroy, Remake, Tab, Backtab, Click, Wheel, OpenDialog, CloseDialog };

// How often each rare path came, over all walks of a run.
using Tally = QMap<QString, int>;

// One walk: the page, the dialog, the model and the steps so far.
class Walk {
public:
    Walk(quint32 seed, Tally &tally)
        : m_random(seed)
        , m_seed(seed)
        , m_paged(seed % 2 == 0)
        , m_tally(tally)
        , p(1 << (seed / 2 % 4))
    {}

    bool start()
    {
        if (m_paged)
            theme::setFocusPage(p.page);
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
        const std::optional<Expect> expect = act(kind, target);
        if (!expect)
            return {}; // nothing to do on this one
        settle();
        const theme::FocusMoves *moves = theme::FocusMoves::instance();
        m_steps.append(QStringLiteral("%1 %2 -> focus %3, waits for %4 on %5, at %6")
                           .arg(m_steps.size())
                           .arg(expect->told, nameOf(QApplication::focusWidget()), nameOf(moves->waiting()),
                                nameOf(moves->waitOn()))
                           .arg(p.scrolled()));
        if (expect->inView && m_focus && !fullyShown(m_focus))
            return nameOf(m_focus) + " has the focus out of view";
        return check(before, watch, *expect);
    }

    QString report(const QString &fault) const
    {
        return QStringLiteral("seed %1: %2\nsteps:\n  %3").arg(m_seed).arg(fault, m_steps.join("\n  "));
    }

private:
    // What a step did, and what the page must show after it.
    struct Expect {
        QString told;
        bool stays = false;      // the page must not move, nor paint anywhere else
        bool onlyClamps = false; // only where the content's new height puts it
        bool inView = false;     // the focus, when in the column, is scrolled into view
    };

    bool dialogUp() const { return m_dialog && m_dialog->isOpen(); }

    // Takes the step on the page and in the model; nothing when it does not apply.
    std::optional<Expect> act(Step kind, QPushButton *target)
    {
        switch (kind) {
        case Step::Disable:
        case Step::Enable:
            return toggle(target, kind == Step::Enable);
        case Step::Hide:
        case Step::Show:
            if (!target || target->isHidden() != (kind == Step::Show))
                return std::nullopt;
            return showOrHide(target, kind == Step::Show);
        case Step::Destroy:
            return destroy(target);
        case Step::Remake:
            return remake();
        case Step::Tab:
        case Step::Backtab:
            return tab(kind == Step::Tab);
        case Step::Click:
            return click(target);
        case Step::Wheel:
            return wheel();
        case Step::OpenDialog:
            return openDialog();
        case Step::CloseDialog:
            return closeDialog();
        }
        return std::nullopt;
    }

    std::optional<Expect> toggle(QPushButton *target, bool enable)
    {
        if (!target || target->isEnabled() == enable)
            return std::nullopt;
        Expect expect{(enable ? "enable " : "disable ") + nameOf(target), true};
        if (!enable) {
            if (m_focus == target && !dialogUp())
                passOn(target, false);
            target->setEnabled(false);
            return expect;
        }
        target->setEnabled(true);
        if (m_waiting == target) {
            if (m_focus && m_focus == m_waitOn && target->isVisible() && !dialogUp()) {
                m_focus = target;
                ++m_tally[m_waitOn == p.scroll ? "back from the page" : "back to the awaited control"];
            }
            stopWaiting();
        }
        return expect;
    }

    Expect showOrHide(QPushButton *target, bool show)
    {
        if (show) {
            target->show();
            return {"show " + nameOf(target), true};
        }
        // Hidden, its place in the column goes: the page may only keep within its new height.
        Expect expect{"hide " + nameOf(target), false, m_mouseScrolled};
        if (m_focus == target && !dialogUp()) {
            expect.onlyClamps = passOn(target, true) || expect.onlyClamps;
            expect.inView = !expect.onlyClamps;
        }
        target->hide();
        return expect;
    }

    std::optional<Expect> destroy(QPushButton *target)
    {
        if (!target || target == p.footer)
            return std::nullopt;
        Expect expect{"destroy " + nameOf(target), false, m_mouseScrolled};
        if (m_focus == target)
            m_focus = nullptr; // Qt clears it; nothing says where it goes
        if (m_waiting == target)
            stopWaiting();
        p.remake(target);
        return expect;
    }

    bool inColumn(const QWidget *widget) const { return widget && p.content->isAncestorOf(widget); }
    int columnIndex(const QWidget *widget) const
    {
        for (int i = 0; i < p.columnSize; ++i)
            if (p.controls.at(i) == widget)
                return i;
        return -1;
    }

    // The column made anew: the focus goes to the same control of the new
    // one, else its first; a wait the column was in on goes on for the same
    // control, on the same place, else where the focus landed, else near.
    std::optional<Expect> remake()
    {
        if (dialogUp())
            return std::nullopt;
        const bool held = inColumn(m_focus);
        const int focusAt = held ? columnIndex(m_focus) : -1;
        const bool carried = m_waiting && m_waitOn && (inColumn(m_waiting) || inColumn(m_waitOn));
        const int waitingAt = carried && inColumn(m_waiting) ? columnIndex(m_waiting) : -1;
        const QPointer<QWidget> waitingOutside = carried && waitingAt < 0 ? m_waiting : nullptr;
        const int waitOnAt = carried && inColumn(m_waitOn) ? columnIndex(m_waitOn) : -1;
        const QPointer<QWidget> waitOnOutside = carried && waitOnAt < 0 ? m_waitOn : nullptr;
        // Now and then the control the focus is on, or waits on, is one the new column does not show.
        const int hideAt = m_random.bounded(2) ? -1 : (waitOnAt >= 0 ? waitOnAt : focusAt);
        // Now and then the awaited control is enabled in the new column.
        const int enableAt = m_random.bounded(3) ? -1 : waitingAt;
        p.remakeColumn(hideAt, enableAt);
        if (held) {
            QWidget *same = p.controls.at(focusAt);
            m_focus = usable(same) ? same : firstInColumn();
            // The focus moved on to it: a wait elsewhere ends.
            if (m_focus && m_waiting && m_focus != m_waitOn && m_focus != m_waiting)
                stopWaiting();
        }
        Expect expect{QStringLiteral("remake, hiding %1").arg(hideAt)};
        if (!carried)
            return expect;
        QWidget *awaited = waitingAt >= 0 ? p.controls.at(waitingAt) : waitingOutside.data();
        if (!awaited || awaited->isHidden())
            return expect;
        QWidget *on = waitOnOutside.data();
        if (waitOnAt >= 0 && usable(p.controls.at(waitOnAt)))
            on = p.controls.at(waitOnAt);
        if (!on && held && inColumn(m_focus)) {
            on = m_focus;
            ++m_tally["remade, waits where the focus landed"];
        }
        if (awaited->isEnabled()) {
            // Made from a later state: the way back at once, from where the focus waited.
            if ((on && m_focus == on) || (!on && held)) {
                m_focus = awaited;
                ++m_tally["remade, back at once"];
            }
            stopWaiting();
            return expect;
        }
        if (on) {
            m_waiting = awaited;
            m_waitOn = on;
            ++m_tally[waitOnOutside ? "remade, waits on a place kept" : "remade, waits on the same place"];
            if (waitingOutside)
                ++m_tally["remade, waits for a control outside"];
        } else if (held) {
            if (QWidget *near = nearest(awaited)) {
                m_focus = near;
                m_waiting = awaited;
                m_waitOn = near;
                ++m_tally["remade, waits near"];
            }
        }
        return expect;
    }

    QWidget *firstInColumn() const
    {
        for (int i = 0; i < p.columnSize; ++i)
            if (usable(p.controls.at(i)))
                return p.controls.at(i);
        return nullptr;
    }

    Expect tab(bool forward)
    {
        QWidget *focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : &p.window, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        const bool moved = QApplication::focusWidget() != focused;
        m_focus = QApplication::focusWidget();
        if (!dialogUp() && moved) {
            stopWaiting();
            if (m_focus && p.content->isAncestorOf(m_focus))
                m_mouseScrolled = false;
        }
        return {forward ? "Tab" : "Backtab", false, false, !dialogUp()};
    }

    std::optional<Expect> click(QPushButton *target)
    {
        if (dialogUp() || !usable(target) || !fullyShown(target))
            return std::nullopt;
        QTest::mouseClick(target, Qt::LeftButton);
        // A click where the focus is already moves nothing.
        if (m_focus != target) {
            stopWaiting();
            if (p.content->isAncestorOf(target))
                m_mouseScrolled = false;
        }
        m_focus = target;
        return Expect{"click " + nameOf(target), true};
    }

    std::optional<Expect> wheel()
    {
        if (dialogUp())
            return std::nullopt;
        const int notches = (m_random.bounded(3) + 1) * (m_random.bounded(2) ? 1 : -1);
        turnWheel(p.scroll->viewport(), notches);
        m_mouseScrolled = true;
        return Expect{QStringLiteral("wheel %1").arg(notches)};
    }

    std::optional<Expect> openDialog()
    {
        if (dialogUp())
            return std::nullopt;
        m_dialog = new LauncherLayer(&p.window);
        auto *column = new QVBoxLayout(m_dialog->card());
        auto *inside = new QPushButton("inside", m_dialog->card());
        inside->setObjectName("inside");
        column->addWidget(inside);
        m_before = m_focus;
        m_dialog->present();
        m_focus = inside;
        return Expect{"open dialog", true};
    }

    // The dialog hands the focus back to where it was before, or near it.
    std::optional<Expect> closeDialog()
    {
        if (!dialogUp())
            return std::nullopt;
        Expect expect{"close dialog"};
        QWidget *back = m_before;
        if (!back) {
            m_focus = nullptr; // the window itself takes it
            stopWaiting();
        } else if (usable(back)) {
            m_focus = back;
            if (back != m_waitOn)
                stopWaiting();
            expect.stays = back == m_waitOn || m_mouseScrolled;
        } else {
            expect.stays = passOn(back, back->isHidden()) || m_mouseScrolled;
        }
        m_dialog->dismiss();
        return expect;
    }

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
        if (near == p.scroll)
            ++m_tally[waits ? "waits on the page" : "passed on to the page"];
        else if (near == p.side)
            ++m_tally["passed on out of the page"];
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
        // A page of the window keeps the focus: past its controls, the page's scroll area holds it.
        for (int level = 0; level < (m_paged ? 2 : 3); ++level) {
            for (qsizetype i = at - 1; i >= 0; --i)
                if (inPart(chain.at(i), level) && usable(chain.at(i)))
                    return chain.at(i);
            for (qsizetype i = at + 1; i < chain.size(); ++i)
                if (inPart(chain.at(i), level) && usable(chain.at(i)))
                    return chain.at(i);
        }
        return m_paged ? p.scroll : nullptr;
    }

    QString check(int before, const ScrollWatch &watch, const Expect &expect) const
    {
        QWidget *focused = QApplication::focusWidget();
        // No rule of ours takes the activation away: say so apart, should the window system.
        if (!p.window.isActiveWindow())
            return QStringLiteral("the window lost the activation (active now: %1)")
                .arg(nameOf(QApplication::activeWindow()));
        if (focused && focused != &p.window && !usable(focused))
            return "the focus is on a control that cannot take it: " + nameOf(focused);
        if (m_focus && focused != m_focus)
            return QStringLiteral("the focus is on %1, not on %2").arg(nameOf(focused), nameOf(m_focus));
        const theme::FocusMoves *moves = theme::FocusMoves::instance();
        if (moves->waiting() != m_waiting.data() || (m_waiting && moves->waitOn() != m_waitOn.data()))
            return QStringLiteral("it waits for %1 on %2, not for %3 on %4")
                .arg(nameOf(moves->waiting()), nameOf(moves->waitOn()), nameOf(m_waiting), nameOf(m_waitOn));
        const int now = p.scrolled();
        if (expect.stays && !watch.stayedAt(before))
            return QStringLiteral("the page moved off %1: %2").arg(before).arg(watch.describe());
        if (expect.onlyClamps && now != std::min(before, p.scroll->verticalScrollBar()->maximum()))
            return QStringLiteral("the page scrolled by the mouse was pulled from %1 to %2").arg(before).arg(now);
        if (-p.content->y() != now)
            return QStringLiteral("the content lies at %1, its bar at %2").arg(-p.content->y()).arg(now);
        return {};
    }

    QRandomGenerator m_random;
    quint32 m_seed;
    bool m_paged;
    Tally &m_tally;
    Page p;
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
        constexpr int defaultWalks = 200;
        constexpr int defaultSteps = 120;
        const int first = walkSetting("VELMORO_FOCUS_WALK_SEED", 1);
        const int walks = walkSetting("VELMORO_FOCUS_WALK_WALKS", defaultWalks);
        const int steps = walkSetting("VELMORO_FOCUS_WALK_STEPS", defaultSteps);
        Tally tally;
        for (int seed = first; seed < first + walks; ++seed) {
            Walk walk{quint32(seed), tally};
            QVERIFY(walk.start());
            for (int i = 0; i < steps; ++i) {
                const QString fault = walk.step();
                if (!fault.isEmpty())
                    QFAIL(qPrintable(walk.report(fault)));
            }
        }
        qInfo() << "paths taken:" << tally;
        // A short walk by hand may miss some; the default run reaches every one.
        if (walks * steps < defaultWalks * defaultSteps)
            return;
        for (const char *path : {"passed on out of the page", "passed on to the page", "waits on the page",
                                 "back from the page", "back to the awaited control", "remade, waits on the same place",
                                 "remade, waits on a place kept", "remade, waits for a control outside",
                                 "remade, waits where the focus landed", "remade, waits near", "remade, back at once"})
            QVERIFY2(tally.value(path) > 0, path);
    }
};

QTEST_MAIN(FocusWalkTest)
#include "test_focus_walk.moc"

// The keyboard focus with real key and mouse events: the ring comes with the
// first Tab of a window, the style draws no focus box of its own, and a page
// that leaves a stack hands the focus back to its opener, never to a
// destructive control.
#include "keyboard_walk.h"

#include "ui/theme/focus_moves.h"
#include "ui/theme/focus_ring.h"
#include "ui/theme/launcher_theme.h"
#include "ui/widgets/launcher_layer.h"
#include "ui/widgets/page_route_stack.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace velmoro;
using namespace velmoro::testing;

namespace {

// A top-level window, shown and active, with its controls in a column.
struct ActiveWindow {
    QWidget window;
    QVBoxLayout *column = new QVBoxLayout(&window);

    QPushButton *button(const QString &key, QWidget *parent = nullptr)
    {
        auto *button = new QPushButton(key, parent ? parent : &window);
        button->setObjectName(key);
        if (!parent)
            column->addWidget(button);
        return button;
    }
    bool show()
    {
        window.resize(360, 420);
        theme::applyLauncherTheme(&window);
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
};

// A page of buttons for a route stack.
QWidget *pageOf(const QStringList &keys, QList<QPushButton *> *made = nullptr)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    for (const QString &key : keys) {
        auto *button = new QPushButton(key, page);
        button->setObjectName(key);
        column->addWidget(button);
        if (made)
            made->append(button);
    }
    return page;
}

// Closes its dialog when it goes, as a page with a flow waiting on one does.
class ClosingScreen final : public QWidget {
public:
    using QWidget::QWidget;
    ~ClosingScreen() override
    {
        if (dialog)
            dialog->dismiss();
    }
    QPointer<LauncherLayer> dialog;
};

QString focusedKey()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("(none)");
}

} // namespace

class FocusMovesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { theme::installFocusRing(); }

    // In a window where nothing has the focus yet, the first Tab moves it to
    // the first control and shows the ring there.
    void theFirstTabOfAWindowShowsTheRing()
    {
        ActiveWindow w;
        QPushButton *first = w.button("first");
        w.button("second");
        QVERIFY(w.show());
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, QPoint(2, 2)); // mouse mode, whatever came before
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        QVERIFY(!QApplication::focusWidget());
        QTest::keyClick(&w.window, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first);
        QTRY_VERIFY(theme::focusRingShown(first));
    }

    // Once Tab was used in a window, a clicked button looks as it did before:
    // no focus box of the style's own comes back, only the ring marks the focus.
    void aClickedButtonShowsNoFocusBoxAfterTab()
    {
        ActiveWindow w;
        w.button("first");
        QPushButton *plain = w.button("plain");
        QPushButton *filled = layer::filledButton("filled", &w.window);
        filled->setObjectName("filled");
        w.column->addWidget(filled);
        QVERIFY(w.show());
        QHash<QPushButton *, QImage> before;
        for (QPushButton *button : {plain, filled}) {
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(button->hasFocus());
            before.insert(button, button->grab().toImage());
        }
        for (QPushButton *button : {plain, filled}) {
            QWidget *reached = tabOnce(&w.window);
            QTRY_VERIFY(theme::focusRingShown(reached));
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(button->hasFocus());
            QVERIFY(!theme::focusRingTarget());
            QVERIFY2(button->grab().toImage() == before.value(button), qPrintable(button->objectName()));
        }
    }

    // A page that leaves the stack while it holds the focus hands it back to
    // the control that opened it; when that is gone, to the first control of
    // the page shown again that is not destructive. Qt alone would pass it on
    // along the window, to whatever follows.
    void aPoppedPageHandsTheFocusBack_data()
    {
        QTest::addColumn<bool>("toFirst");
        QTest::addColumn<bool>("openerGone");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pop, to the opener") << false << false << "open";
        QTest::newRow("pop to the first, to the opener") << true << false << "open";
        QTest::newRow("pop, opener gone") << false << true << "safe";
        QTest::newRow("pop to the first, opener gone") << true << true << "safe";
    }
    void aPoppedPageHandsTheFocusBack()
    {
        QFETCH(bool, toFirst);
        QFETCH(bool, openerGone);
        QFETCH(QString, expected);
        ActiveWindow w;
        QList<QPushButton *> firstButtons;
        QWidget *first = pageOf({"log_out", "safe", "open"}, &firstButtons);
        theme::setDestructive(firstButtons.at(0));
        auto *stack = new PageRouteStack(first, &w.window);
        w.column->addWidget(stack);
        QVERIFY(w.show());
        QPointer<QPushButton> opener = firstButtons.at(2);
        QObject::connect(opener, &QPushButton::clicked, stack, [stack] { stack->push(pageOf({"second_a"})); });
        opener->setFocus(Qt::TabFocusReason);
        QTest::keyClick(opener, Qt::Key_Return);
        QTRY_VERIFY(stack->top() != first);
        QWidget *second = stack->top();
        QVERIFY(tabTo(second->findChild<QWidget *>("second_a"), &w.window));
        if (toFirst) {
            auto *more = second->findChild<QPushButton *>("second_a");
            QObject::connect(more, &QPushButton::clicked, stack, [stack] { stack->push(pageOf({"third_a"})); });
            QTest::keyClick(more, Qt::Key_Space);
            QTRY_VERIFY(stack->top() != second);
            QVERIFY(tabTo(stack->top()->findChild<QWidget *>("third_a"), &w.window));
        }
        // A control made after the pages follows them on the window's chain.
        w.button("after");
        if (openerGone)
            delete opener;
        if (toFirst)
            stack->popToFirst();
        else
            stack->pop();
        QCOMPARE(stack->top(), first);
        QCOMPARE(focusedKey(), expected);
    }

    // A screen that closes its open dialog as it goes (so a flow waiting on
    // it resumes), taken down with the part of the window it is in (signing
    // out takes the shell): the dialog ends without tripping over the
    // half-removed part while it looks for a place for the focus.
    void aDialogClosedByAScreenOnItsWayOut()
    {
        ActiveWindow w;
        auto *part = new QWidget(&w.window);
        w.column->addWidget(part);
        w.button("stays");
        auto *screen = new ClosingScreen(part);
        new QVBoxLayout(part);
        part->layout()->addWidget(screen);
        QVERIFY(w.show());
        screen->dialog = new LauncherLayer(screen);
        QPointer<LauncherLayer> dialog = screen->dialog;
        auto *column = new QVBoxLayout(dialog->card());
        column->addWidget(new QPushButton("inside", dialog->card()));
        dialog->present();
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        delete part;
        QVERIFY(dialog->dismissed());
        QVERIFY(!dialog->isAncestorOf(QApplication::focusWidget()));
    }
};

QTEST_MAIN(FocusMovesTest)
#include "test_focus_moves.moc"

/*
 * Lays out three rows (value, steps, closing buttons) and ties each widget to its engine control
 * through a QtBinder. From then on, presses and typed text travel through the bindings to the
 * engine, and its state comes back the same way. The double-click on the units label is the
 * exception: an event filter here passes it to the engine. Binding the form comes last, and each
 * showing puts the focus in the value edit.
 */
#include "qt/QtAdjustWindow.h"

#include "qt/QtBinder.h"
#include "qt/QtLayout.h"
#include "qt/QtText.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int StepButtonWidth = 20;

} // namespace

QtAdjustWindow::QtAdjustWindow(TZvAdjustF& d)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      dialog(&d) {
    auto* binder = new QtBinder(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(3, 3, 3, 3);
    root->setSpacing(2);

    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    QAbstractButton* sign =
        Spoken(Named(binder->Bind(d.BChgSign), "BChgSign"), QStringLiteral("Change sign"));
    sign->setFixedWidth(StepButtonWidth + 6);
    top->addWidget(sign);
    value = Spoken(Named(binder->Bind(d.EValue), "EValue"), QStringLiteral("Value"));
    value->setAlignment(Qt::AlignRight);
    value->setMinimumWidth(56);
    top->addWidget(value, 1);
    QLabel* unitsLabel = Named(binder->Bind(d.LUnits), "LUnits");
    // QLabel has no double-click signal, so the window watches the label's events itself.
    unitsLabel->installEventFilter(this);
    units = unitsLabel;
    top->addWidget(unitsLabel);
    root->addLayout(top);

    struct Step {
        platform::Button& Button;
        const char* Name;
    };
    auto* steps = new QHBoxLayout;
    steps->setSpacing(1);
    // Tab starts at the value, although the sign button stands left of it, then runs through the
    // steps to ok and cancel.
    setTabOrder(value, sign);
    QWidget* previous = sign;
    for (const Step& s :
         {Step{d.BBDown, "BBDown"}, Step{d.BBNudgeDown, "BBNudgeDown"},
          Step{d.BBDinkyNudgeDown, "BBDinkyNudgeDown"}, Step{d.BBDinkyNudgeUp, "BBDinkyNudgeUp"},
          Step{d.BBNudgeUp, "BBNudgeUp"}, Step{d.BBUp, "BBUp"}}) {
        QAbstractButton* button = Named(binder->Bind(s.Button), s.Name);
        // "<" and ">" come twice: the step each takes ("~20%") tells them apart.
        const bool down = s.Button.Caption.front() == '<';
        // A Caption starting with "<" and a Hint of "~20%" give "Down about 20%".
        SetSpokenName(button, QString::fromUtf8(down ? "Down about " : "Up about ") +
                                  ToQString(s.Button.Hint).remove(QLatin1Char('~')));
        button->setFixedWidth(StepButtonWidth);
        // A press takes the focus, so a value typed into the edit applies before the step.
        button->setFocusPolicy(Qt::StrongFocus);
        // The weight is set once, here; the button's binding does not mirror it.
        QFont font = button->font();
        font.setBold(d.IsBold(s.Button));
        button->setFont(font);
        steps->addWidget(button);
        setTabOrder(previous, button);
        previous = button;
    }
    root->addLayout(steps);

    auto* closing = new QHBoxLayout;
    closing->setSpacing(2);
    auto* ok = Named(new QPushButton(this), "BBOK");
    auto* cancel = Named(new QPushButton(this), "BBCancel");
    binder->Bind(d.BBOK, ok);
    binder->Bind(d.BBCancel, cancel);
    for (QPushButton* b : {ok, cancel}) {
        b->setAutoDefault(false);
        closing->addWidget(b);
    }
    setTabOrder(previous, ok);
    setTabOrder(ok, cancel);
    root->addLayout(closing);
    // Escape clicks cancel, so it takes the same path as a press and does nothing while that
    // button is disabled.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, cancel, &QAbstractButton::click);

    // Binding mirrors at once and can show the window, and a form without a size takes the
    // window's, so the layout must be complete by now.
    binder->Bind(d.Window);
}

void QtAdjustWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    value->setFocus(Qt::OtherFocusReason);
}

bool QtAdjustWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == units && event->type() == QEvent::MouseButtonDblClick && dialog) {
        dialog->LUnitsDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

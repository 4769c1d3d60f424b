#pragma once
// The constant adjust dialog on the desktop: a small stay-on-top, modeless window bound to a
// TZvAdjustF's controls and form. The dialog engine holds all behaviour; the window forwards
// the user's presses, the close box, activation and the double-click on the units label.
//
// The bench's TZvAdjustForms owns the dialog engines and destroys them with the bench; the
// window follows its engine and deletes itself at the next turn of the event loop. The
// dialog's Window.OnCloseQuery and Window.OnActivate belong to the window (the first holds its
// tie to the engine); leave them alone.

#include "app/TZvAdjustF.h"

#include <QWidget>

#include <memory>

class QLineEdit;

class QtAdjustWindow : public QWidget {
    Q_OBJECT
public:
    explicit QtAdjustWindow(TZvAdjustF& dialog);
    ~QtAdjustWindow() override;

    // Null once the dialog engine is gone.
    TZvAdjustF* Dialog() const { return dialog; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Life;
    void DialogGone();

    TZvAdjustF* dialog;
    QLineEdit* value = nullptr;
    QWidget* units = nullptr;
    std::weak_ptr<Life> life;
};

// Gives a new adjust dialog its window; suits TZvControlPanelF::AdjustFormCreated and
// TZvAdjustForms::Created.
void AttachAdjustWindow(TZvAdjustF& dialog);

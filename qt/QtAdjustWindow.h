#pragma once
// The constant adjust dialog on the desktop: a small stay-on-top, modeless window bound to a
// TZvAdjustF's controls and form. The dialog engine holds all behaviour; the window forwards
// the user's presses, the close box, activation and the double-click on the units label.
//
// The bench's TZvAdjustForms owns the dialog engines and destroys them with the bench; the
// host builds and deletes the window with its engine.

#include "app/TZvAdjustF.h"

#include <QWidget>

class QLineEdit;

class QtAdjustWindow : public QWidget {
    Q_OBJECT
public:
    explicit QtAdjustWindow(TZvAdjustF& dialog);

    TZvAdjustF* Dialog() const { return dialog; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TZvAdjustF* dialog;
    QLineEdit* value = nullptr;
    QWidget* units = nullptr;
};

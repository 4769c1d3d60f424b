#pragma once
// The scope window on the desktop: the drawing area handed to the engine as its canvas, the
// "Scale", "Trigger" and "Constants" tabs, the scale summary, the bottom bar with the trigger
// lamp, the cursor read-out window and the modal channel dialog. Every behaviour is the
// engine's (TZvScopeF); this only binds its controls and forwards the mouse and the size.
//
// The host builds the window when the scope is announced and deletes it when the scope goes.

#include "windows/scope/TZvScopeF.h"

#include <QDialog>
#include <QWidget>

class QMenu;
class QTableWidget;
class QtBinder;
class QtPaintBox;

class QtScopeWindow : public QWidget {
    Q_OBJECT
public:
    // A top-level window; parent only owns it.
    explicit QtScopeWindow(TZvScopeF& scope, QWidget* parent = nullptr);
    ~QtScopeWindow() override;

    TZvScopeF* Scope() const { return scope; }
    QtPaintBox* Screen() const { return screen; }
    QWidget* CursorWindow() const { return cursorWindow; }
    QMenu* PopupMenu() const { return popup; }

private:
    void BuildBar(QWidget* bar);
    QWidget* BuildScalePage();
    QWidget* BuildTriggerPage();
    QWidget* BuildConstantsPage();
    void BuildCursorWindow();
    void BindScreen();

    TZvScopeF* scope;
    QtBinder* binder;
    QtPaintBox* screen = nullptr;
    QWidget* cursorWindow = nullptr;
    QMenu* popup = nullptr;
};

// The channel dialog "Add/Remove Channels", shown through the host's ShowModal.
class QtChannelDialog : public QDialog {
    Q_OBJECT
public:
    QtChannelDialog(TZvAddDialogF& dialog, QWidget* parent);
};

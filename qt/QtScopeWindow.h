#pragma once
// The scope window on the desktop: the drawing area handed to the engine as its canvas, the
// "Scale", "Trigger" and "Constants" tabs, the scale summary, the bottom bar with the trigger
// lamp, the cursor read-out window and the modal channel dialog. Every behaviour is the
// engine's (TZvScopeF); this only binds its controls and forwards the mouse and the size.
//
// The window lives as long as its scope: when the bench destroys the scope, the window and its
// cursor window delete themselves at the next turn of the event loop. The scope's RunAddDialog
// belongs to the window (it holds the window's tie to the scope); leave it alone.

#include "instruments/scope/TZvScopeF.h"

#include <QWidget>

#include <memory>

class QTableWidget;
class QtBinder;
class QtPaintBox;

class QtScopeWindow : public QWidget {
    Q_OBJECT
public:
    // A top-level window; parent only owns it.
    explicit QtScopeWindow(TZvScopeF& scope, QWidget* parent = nullptr);
    ~QtScopeWindow() override;

    // Null once the scope is gone.
    TZvScopeF* Scope() const { return scope; }
    QtPaintBox* Screen() const { return screen; }
    QWidget* CursorWindow() const { return cursorWindow; }

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Life;
    void BuildBar(QWidget* bar);
    QWidget* BuildScalePage();
    QWidget* BuildTriggerPage();
    QWidget* BuildConstantsPage();
    void BuildCursorWindow();
    void BindScreen();
    void FollowWindowState();
    void RunChannelDialog(TZvAddDialogF& dialog);
    void ScopeGone();

    TZvScopeF* scope;
    QtBinder* binder;
    QtPaintBox* screen = nullptr;
    QWidget* cursorWindow = nullptr;
    std::weak_ptr<Life> life;
};

// The window of a scope of the bench, shown when the scope's window is visible. The main
// window calls it for every scope of a new model (ZvBenchTop::Scopes holds TZvScopeF objects).
QWidget* CreateScopeWindow(TZvScopeF& scope, QWidget* parent);

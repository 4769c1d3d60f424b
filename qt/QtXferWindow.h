#pragma once
// The FFT analyzer's window "Dynamic Signal Analyzer" on the desktop, with its cursor window
// "DSA Cursors" and its set-up dialog. Everything it shows and does comes from TZvXferF; the
// widget binds the engine's controls, hands the engine its three plots as canvases and
// forwards the mouse, the splitter and the pop-up menu.
//
// The widget may be destroyed before or after its analyzer: once the analyzer is gone it
// stays quiet, and when it goes first it takes its canvases back from the analyzer.

#include "qt/QtFollow.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

class QMenu;
class QSplitter;
class QtBinder;
class QtModalFormRegistration;
class QtPaintBox;
class TZvXferF;
struct ZvXferPlot;

namespace platform {
struct Form;
class Host;
} // namespace platform

class QtXferWindow : public QWidget {
    Q_OBJECT
public:
    explicit QtXferWindow(TZvXferF& analyzer, QWidget* parent = nullptr);
    ~QtXferWindow() override;

    QtPaintBox* SinglePlot() const { return single; }
    QtPaintBox* UpperPlot() const { return upper; }
    QtPaintBox* LowerPlot() const { return lower; }
    QMenu* PopupMenu() const { return popup; }
    QWidget* CursorWindow() const { return cursorWindow; }
    // Null until "Setup" first opened it.
    QDialog* SetupDialog() const { return setupDialog; }

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildControls();
    QWidget* BuildPlots();
    QWidget* BuildToolBar();
    QtPaintBox* BuildPlot(ZvXferPlot& plot, const char* name);
    void BuildPopupMenu();
    void BuildCursorWindow();
    void BuildSetupDialog();
    void ApplyUpperPlotHeight();
    void ApplyWindowState();
    // "Setup" asks the host to show the dialog; the host in effect gets the first chance.
    void ShowModal(platform::Form& form, platform::Host& host);
    bool RunSetupDialog(platform::Form& form);
    bool IsSetupForm(const platform::Form& form) const;

    TZvXferF& x;
    QtEngineLife life;
    QtBinder* binder;
    QtPaintBox* single = nullptr;
    QtPaintBox* upper = nullptr;
    QtPaintBox* lower = nullptr;
    QSplitter* splitter = nullptr;
    QMenu* popup = nullptr;
    QWidget* cursorWindow = nullptr;
    QPointer<QDialog> setupDialog;
    std::unique_ptr<QtModalFormRegistration> modal;
    // Installed while a click on "Setup" runs.
    std::unique_ptr<platform::Host> setupHost;
    platform::Host* hostBefore = nullptr;
    bool setupShown = false;
    int pendingUpperHeight = 0;
};

// The analyzer's window, a top-level window owned by parent (which may be null). The window
// shows and hides as the analyzer's Window says.
QWidget* CreateXferWindow(TZvXferF& analyzer, QWidget* parent);

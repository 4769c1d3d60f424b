#pragma once
// The FFT analyzer's window "Dynamic Signal Analyzer" on the desktop, with its cursor window
// "DSA Cursors", and its set-up dialog "Setup Transfer Function". Everything they show and do
// comes from TZvXferF and TZvXferSetupF; the widgets bind the engine's controls, hand the
// engine its three plots as canvases and forward the mouse and the pop-up menu. The host
// builds and deletes them with their engine forms.

#include <QDialog>
#include <QWidget>

class QMenu;
class QSplitter;
class QtBinder;
class QtPaintBox;
class TZvXferF;
class TZvXferSetupF;
struct ZvXferPlot;
namespace platform {
struct AxisStrip;
}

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildControls();
    QWidget* BuildPlots();
    QWidget* BuildToolBar();
    QtPaintBox* BuildPlot(ZvXferPlot& plot, const char* name);
    QtPaintBox* BuildStrip(platform::AxisStrip& strip, const char* name);
    void BuildPopupMenu();
    void BuildCursorWindow();

    TZvXferF& x;
    QtBinder* binder;
    QtPaintBox* single = nullptr;
    QtPaintBox* upper = nullptr;
    QtPaintBox* lower = nullptr;
    QSplitter* splitter = nullptr;
    QMenu* popup = nullptr;
    QWidget* cursorWindow = nullptr;
};

// The set-up dialog, shown through the host's ShowModal.
class QtXferSetupDialog : public QDialog {
    Q_OBJECT
public:
    QtXferSetupDialog(TZvXferSetupF& dialog, QWidget* parent);
};

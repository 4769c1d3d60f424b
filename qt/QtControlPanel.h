#pragma once
// The main window on the desktop: the widgets of TZvControlPanelF's controls and menus and the
// run loop on the idle call. Every other window is the host's, built when the engine announces
// it.

#include "app/TZvControlPanelF.h"

#include <QMainWindow>

#include <memory>
#include <string>

class QtBinder;
class QtHost;
class QtIdle;

class QtControlPanel : public QMainWindow {
    Q_OBJECT
public:
    // host must be the host in effect and outlive the window.
    explicit QtControlPanel(QtHost& host, ZvModelFactory models = LoadModel);
    ~QtControlPanel() override;

    // Start-up: the engine's FormCreate (loading startFile when given), then the main window
    // shows and the run loop starts.
    void FormCreate(const std::string& startFile = std::string());

    TZvControlPanelF& Engine() { return *engine; }
    QtHost& Host() { return host; }
    // The window of an instrument of the current model; null for none.
    QWidget* InstrumentWindow(const ZvInstrumentWindow* window) const;

protected:
    void changeEvent(QEvent* event) override;
    // Reached only when the engine agreed to close (the binder asks it first).
    void closeEvent(QCloseEvent* event) override;
    // The menus' shortcuts win over a text field's own (Ctrl+Z in an edit), in every window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();

    QtHost& host;
    std::unique_ptr<TZvControlPanelF> engine;
    QtBinder* binder;
    QtIdle* idle;
};

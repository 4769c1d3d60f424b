#pragma once
// The main window on the desktop: the widgets of TZvControlPanelF's controls and menus, the
// run loop on the idle call, and a window for every instrument of the current model.

#include "app/TZvControlPanelF.h"
#include "qt/QtInstrumentWindows.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>
#include <vector>

class QtBinder;
class QtIdle;

class QtControlPanel : public QMainWindow {
    Q_OBJECT
public:
    explicit QtControlPanel(ZvModelFactory models = LoadModel);
    ~QtControlPanel() override;

    // Start-up: the engine's FormCreate, then the main window shows and the run loop starts.
    void FormCreate();

    TZvControlPanelF& Engine() { return *engine; }
    // The window of an instrument of the current model; null for none.
    QWidget* InstrumentWindow(const ZvInstrument* instrument) const;

protected:
    void changeEvent(QEvent* event) override;
    // Reached only when the engine agreed to close (the binder asks it first).
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void BuildMenus();
    ZvModel* CreateModel(const ZvModelFactory& models, int index, platform::Form* owner);
    void AddInstrumentWindow(InstrumentKind kind, ZvInstrument& instrument);
    void DropInstrumentWindows();

    struct Instrument {
        const ZvInstrument* Engine;
        QPointer<QWidget> Window;
    };

    std::unique_ptr<TZvControlPanelF> engine;
    QtBinder* binder;
    QtIdle* idle;
    std::vector<Instrument> instruments;
    std::vector<QPointer<QWidget>> smallWindows;
};

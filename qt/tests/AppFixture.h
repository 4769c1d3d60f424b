#pragma once
// The application as main() starts it, for the GUI tests: a message sink that records and
// answers the boxes, the desktop host, the main window started with FormCreate, and the model
// a test wants, chosen in the model list as a user chooses it. Windows are found as the
// program has them: through the host, the main window's InstrumentWindow and object names.

#include "app/TZvControlPanelF.h"
#include "core/ZvModel.h"
#include "platform/MessageBoxes.h"
#include "qt/QtControlPanel.h"
#include "qt/QtHost.h"
#include "qt/QtMessageSink.h"
#include "qt/QtText.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <string>

class QAction;
class TZvScopeF;
class TZvWaveGenF;
class TZvXferF;

inline const char* const DigitalPi = "4-1 Digital PI Controller";
inline const char* const PidModel = "6-1 PID Controller";
inline const char* const AnalogFilters = "9-1 Analog Filters";

// Records every box as "Title: text"; questions take the scripted answers in turn, then OK.
class RecordingSink : public platform::MessageSink {
public:
    ZvAnswer Show(const std::string& title, const std::string& text, ZvButtons buttons) override;
    void Terminate() override { Texts << QStringLiteral("(terminated)"); }
    QStringList Texts;
    QList<ZvAnswer> Answers;
};

// What a modal window opened by a user action looked like from inside its loop.
struct ModalRun {
    // The active modal widget once the loop ran; null when nothing modal came up.
    QPointer<QWidget> Widget;
    QString Name;
    QString Title;
    // It came to the front, so that the keyboard reaches it.
    bool Active = false;
    // The action had to close it: it would have stayed up.
    bool LeftOpen = false;
};

class AppFixture {
public:
    // What the settings hold when the workbench starts: Fresh is a first session with the axis
    // labels off.
    enum class Settings { Fresh, FromLastSession };
    // Starts the workbench (loading startFile as `zelvo FILE` does) and chooses model in the
    // model list; a null model keeps the one the start-up left.
    explicit AppFixture(const char* model = DigitalPi, Settings settings = Settings::Fresh,
                        const std::string& startFile = std::string());
    ~AppFixture();
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    RecordingSink Sink;

private:
    QtMessageSinkScope boxes{Sink};

public:
    QtHost Host;

private:
    QtHostScope desktop{Host};

public:
    QtControlPanel Panel{Host};

    TZvControlPanelF& Engine() { return Panel.Engine(); }
    ZvModel& Model() { return *Engine().CurrentModel(); }
    ZvBenchTop& Bench() { return *Model().Bench; }
    // The current model's windows.
    ZvBenchWindows& Windows() { return *Engine().CurrentWindows(); }
    TZvScopeF& Scope();
    TZvXferF& Analyzer();
    TZvWaveGenF& Generator();

    // Types the title into the model list and presses Enter; true when that model is current.
    // The old model's windows are hidden; Settle deletes them.
    bool ChooseModel(const char* title);

    // A widget of the main window by object name.
    template <class W = QWidget> W* Find(const char* name) const {
        return Panel.findChild<W*>(QString::fromLatin1(name));
    }
    QWidget* WindowOf(const ZvInstrumentWindow& window) const {
        return Panel.InstrumentWindow(&window);
    }
    // The action a main-window menu item is bound to.
    QAction* ActionOf(const platform::MenuItem& item) const;

    // Presses the main window's Run and waits until simulated time moves.
    bool Run();
    void Stop();

    // Runs act on the modal window that open brings up, from inside its modal loop, as a
    // user answers it; a window act leaves up is closed so that open returns.
    ModalRun DriveModal(const std::function<void()>& open,
                        const std::function<void(QWidget*)>& act);

    // The widget becomes the active window (shortcuts and focus need one).
    static bool Activate(QWidget* window);
    // A mouse click on a window's button, the window brought to the front first as the click
    // brings it; false when there is no such button.
    static bool Press(QWidget* window, const char* button);
    // Deletes the windows the host dropped.
    static void Settle();
};

// A widget of a window by object name.
template <class W = QWidget> W* Child(const QWidget* window, const char* name) {
    return window ? window->findChild<W*>(QString::fromLatin1(name)) : nullptr;
}

// Events as the run loop performs them, with the display timer's refresh in between, until
// the analyzer's measurement ends; true when it completed.
bool MeasureToTheEnd(ZvModel& model, ZvBenchWindows& windows, TZvXferF& analyzer);
// Steps the stopped model until the scope holds a full sweep, then draws it as the display
// timer does; true when it was drawn.
bool DrawOneSweep(ZvModel& model, ZvBenchWindows& windows);

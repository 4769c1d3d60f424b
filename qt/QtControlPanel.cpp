/*
 * Puts the engine's main form on screen as a Qt main window: the engine object holds the state,
 * and QtBinder ties its menu items, buttons and timers to Qt objects. The constructor creates the
 * engine, builds and binds the widgets and installs an application-wide event filter. FormCreate
 * then runs the engine's start-up, shows the window and starts the idle calls to AppIdle. An
 * accepted close ends the event loop.
 */
#include "qt/QtControlPanel.h"

#include "modelfile/ZvModelFile.h"
#include "qt/QtBinder.h"
#include "qt/QtHost.h"
#include "qt/QtIdle.h"
#include "qt/QtLayout.h"
#include "windows/meter/TZvMeterF.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

// The window hints leave out the maximize button; changeEvent undoes maximizing that comes by
// another way.
QtControlPanel::QtControlPanel(QtHost& host, ZvModelFactory models)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                               Qt::WindowCloseButtonHint),
      host(host) {
    setObjectName(QStringLiteral("ControlPanel"));
    // Comes before the engine is created, because the host hands this window as parent to the
    // builder of each form announced from then on.
    host.SetMainWindow(this);
    engine = std::make_unique<TZvControlPanelF>(
        std::move(models),
        [](ZvBenchWindows& windows, const std::string& name) { return windows.OpenMeter(name); },
        ReadModelFile);
    binder = new QtBinder(this);
    // Only created here; no idle call happens until FormCreate starts it.
    idle = new QtIdle([this] { return engine->AppIdle(); }, this);

    // Quitting from the engine takes the same path as the close box, so closeEvent sees both.
    engine->Quit = [this] { close(); };
    BuildMenus();
    BuildControls();
    resize(sizeHint());
    binder->Bind(engine->Window);
    // Only the main window's close ends the program (closeEvent); an automatic quit would
    // first try to close the generators, which refuse.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    qApp->installEventFilter(this);
}

QtControlPanel::~QtControlPanel() {
    // The idle work calls into the engine, and idle, a child object, is deleted only after this
    // destructor's body. It has to stop before the engine goes.
    idle->Stop();
    // The engine's forms take their windows with them.
    engine.reset();
}

void QtControlPanel::BuildMenus() {
    TZvControlPanelF& e = *engine;
    struct Menu {
        platform::MenuItem& Title;
        std::vector<platform::MenuItem*> Items;
    };
    // A null item stands for a separator, and MIRecent becomes a submenu instead of a plain entry.
    const Menu menus[] = {
        {e.MIFile,
         {&e.MILoad, &e.MIOpenModel, &e.MIRecent, nullptr, &e.MIRestoreDefaults,
          &e.MIResetVariables, nullptr, &e.MISave, &e.MISaveAs, nullptr, &e.MIResizeWhenLoading,
          nullptr, &e.MIQuit}},
        {e.MIUndoMenu, {&e.MIUndo, &e.MIRedo}},
        {e.MIMeter, {&e.MIAddMeter}},
        {e.MIWindow,
         {&e.MIFillScreen, &e.MIForCapture, &e.MIForWideCapture, nullptr, &e.MIAxisLabels}},
        {e.MIHelp, {&e.MIManual, &e.About1}},
    };
    for (const Menu& m : menus) {
        QMenu* menu = menuBar()->addMenu(QString());
        binder->Bind(m.Title, menu->menuAction());
        for (platform::MenuItem* item : m.Items)
            if (item == &e.MIRecent) {
                QMenu* recent = menu->addMenu(QString());
                binder->Bind(e.MIRecent, recent->menuAction());
                // Every recent-file item gets its action now, at start-up, not when the menu
                // opens.
                for (platform::MenuItem& file : e.MIRecentFiles)
                    recent->addAction(binder->Bind(file));
            } else if (item) {
                menu->addAction(binder->Bind(*item));
            } else {
                menu->addSeparator();
            }
    }
}

void QtControlPanel::BuildControls() {
    TZvControlPanelF& e = *engine;
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    auto named = [](QWidget* w, const char* name) { return Named(w, name); };
    // Makes a tool button with an icon from the current style, binds it and names it. It holds
    // named by reference, so it must not outlive this function.
    auto glyph = [this, &named](platform::Button& control, const char* name,
                                QStyle::StandardPixmap icon) {
        auto* button = new QToolButton(this);
        button->setIcon(style()->standardIcon(icon));
        binder->Bind(control, button);
        return named(button, name);
    };

    row->addWidget(glyph(e.SpeedButton1, "SpeedButton1", QStyle::SP_DialogOpenButton));
    row->addWidget(glyph(e.SBSave, "SBSave", QStyle::SP_DialogSaveButton));
    row->addWidget(glyph(e.SBUndo, "SBUndo", QStyle::SP_ArrowBack));
    row->addWidget(glyph(e.SBRedo, "SBRedo", QStyle::SP_ArrowForward));
    row->addSpacing(8);

    auto* models = new QComboBox(this);
    // Must come before the completer and accessible name are set: a combo box has no line edit
    // until it is editable, and making it editable installs a default completer.
    models->setEditable(true);
    models->setMaxVisibleItems(20);
    // The engine sees what is typed, so nothing may be completed behind its back.
    models->setCompleter(nullptr);
    models->setMinimumContentsLength(28);
    // The width follows the 28 characters set above, not the longest entry, so a long model name
    // cannot widen the row.
    models->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    binder->Bind(e.ModelCmB, models);
    // The field typed into is the model list's too.
    models->lineEdit()->setAccessibleName(QStringLiteral("Model"));
    row->addWidget(named(models, "ModelCmB"));
    row->addSpacing(8);

    row->addWidget(named(binder->Bind(e.SBRun), "SBRun"));
    row->addWidget(named(binder->Bind(e.SBStop), "SBStop"));
    row->addSpacing(8);
    row->addWidget(named(binder->Bind(e.Label1), "Label1"));
    QLabel* time = binder->Bind(e.LTime);
    // Reserves room for a full time text, so the controls to the right do not shift while shorter
    // values change.
    time->setMinimumWidth(time->fontMetrics().horizontalAdvance(QStringLiteral("0.000000e+00")));
    row->addWidget(named(time, "LTime"));
    row->addSpacing(8);

    row->addWidget(glyph(e.SBShowModelBMP, "SBShowModelBMP", QStyle::SP_FileDialogContentsView));
    row->addWidget(named(binder->Bind(e.BShowModelTXT, new QPushButton(this)), "BShowModelTXT"));
    row->addWidget(named(binder->Bind(e.ModelButton1, new QPushButton(this)), "ModelButton1"));
    // Takes up the spare width, which keeps the controls together at the left.
    row->addStretch(1);
    setCentralWidget(panel);

    // Timer1 and TSplash are bound without a widget, so they add nothing to the row.
    binder->Bind(e.Timer1);
    binder->Bind(e.TSplash);
}

void QtControlPanel::FormCreate(const std::string& startFile) {
    engine->FormCreate();
    engine->Window.Show();
    // Its questions come up over the workbench, not before it.
    engine->OpenAtStart(startFile);
    // Last, because a question asked by OpenAtStart may run its own event loop, in which a started
    // timer would already call AppIdle.
    idle->Start();
}

QWidget* QtControlPanel::InstrumentWindow(const ZvInstrumentWindow* window) const {
    return window ? host.WindowOf(window->Window) : nullptr;
}

void QtControlPanel::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // A refused close leaves the program running; an accepted one makes the application's exec
    // return 0.
    if (event->isAccepted()) QCoreApplication::exit(0);
}

bool QtControlPanel::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends ShortcutOverride to the focused widget before it tries shortcuts, and a widget that
    // accepts it keeps the key. Other events pass through untouched.
    if (event->type() != QEvent::ShortcutOverride) return QMainWindow::eventFilter(watched, event);
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    // Only actions that are direct children of this window are compared. A disabled action or one
    // without a shortcut is skipped, so a text field can still use Ctrl+Z when no enabled action
    // here claims it.
    for (const QAction* action : findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        if (action->isEnabled() && !action->shortcut().isEmpty() &&
            action->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
            // Not overridden: the shortcut map hands the key to the menu's action.
            event->ignore();
            // Stops the event here, so the text field never gets the chance to accept it.
            return true;
        }
    return QMainWindow::eventFilter(watched, event);
}

void QtControlPanel::changeEvent(QEvent* event) {
    // Minimizing is allowed, maximizing is not, whoever asks for it.
    if (event->type() == QEvent::WindowStateChange && windowState().testFlag(Qt::WindowMaximized))
        setWindowState(windowState() & ~Qt::WindowMaximized);
    // Clearing the flag above can bring another state change, which passes through here without
    // the flag, so this does not loop.
    QMainWindow::changeEvent(event);
}

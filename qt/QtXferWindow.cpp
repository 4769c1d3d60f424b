#include "qt/QtXferWindow.h"

#include "instruments/xfer/TZvXferF.h"
#include "platform/Host.h"
#include "qt/QtBinder.h"
#include "qt/QtCanvas.h"
#include "qt/QtModalForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

template <class W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QVBoxLayout* Column(QWidget* parent, int margin = 0) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(2);
    return layout;
}

// A selector shows the engine's sorted labels, or the bare name it starts with; a narrow
// panel must not grow for a long one.
QComboBox* Selector(const char* name) {
    auto* box = Named(new QComboBox, name);
    box->setEditable(true);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(4);
    return box;
}

// Hands every request to the host that was in effect, except the analyzer's modal dialog,
// which the window decides on.
class SetupHost : public platform::Host {
public:
    SetupHost(platform::Host& previous, std::function<void(platform::Form&)> showModal)
        : previous(previous), showModal(std::move(showModal)) {}

    int ScreenWidth() const override { return previous.ScreenWidth(); }
    int ScreenHeight() const override { return previous.ScreenHeight(); }
    std::string ShortDate() const override { return previous.ShortDate(); }
    std::string ShortTime() const override { return previous.ShortTime(); }
    std::string ExecutableFolder() const override { return previous.ExecutableFolder(); }
    bool RunOpenDialog(platform::FileDialog& d) override { return previous.RunOpenDialog(d); }
    bool RunSaveDialog(platform::FileDialog& d) override { return previous.RunSaveDialog(d); }
    void ShowModal(platform::Form& form) override { showModal(form); }

private:
    platform::Host& previous;
    std::function<void(platform::Form&)> showModal;
};

} // namespace

QtXferWindow::QtXferWindow(TZvXferF& analyzer, QWidget* parent)
    : QWidget(parent, Qt::Window), x(analyzer), life(analyzer.PControls.Changed),
      binder(new QtBinder(this)) {
    setObjectName(QString::fromStdString(x.Name));
    auto* layout = Column(this);
    layout->setSpacing(0);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);
    body->addWidget(BuildControls());
    body->addWidget(BuildPlots(), 1);
    layout->addLayout(body, 1);
    layout->addWidget(BuildToolBar());
    BuildPopupMenu();
    BuildCursorWindow();

    binder->Bind(x.Window);
    Follow(x.Window.Changed, this, [this] { ApplyWindowState(); });
    modal = std::make_unique<QtModalFormRegistration>([this](platform::Form& form) {
        if (!life.Alive() || !IsSetupForm(form)) return false;
        return RunSetupDialog(form);
    });
    x.PBScreenPaint();
}

QtXferWindow::~QtXferWindow() {
    modal.reset();
    if (setupHost) platform::SetHost(hostBefore);
    if (!life.Alive()) return;
    for (ZvXferPlot* plot : {&x.PBScreen, &x.PBTopScreen, &x.PBBottomScreen})
        plot->Canvas = nullptr;
}

QWidget* QtXferWindow::BuildControls() {
    auto* panel = Named(new QWidget, "PControls");
    panel->setFixedWidth(131);
    auto* column = Column(panel, 2);

    auto* selectors = new QGridLayout;
    selectors->setSpacing(2);
    selectors->addWidget(Named(binder->Bind(x.LOutput, new QLabel), "LOutput"), 0, 0);
    selectors->addWidget(binder->Bind(x.CmBOutput, Selector("CmBOutput")), 0, 1);
    selectors->addWidget(Named(binder->Bind(x.LInput, new QLabel), "LInput"), 1, 0);
    selectors->addWidget(binder->Bind(x.CmBInput, Selector("CmBInput")), 1, 1);
    selectors->setColumnStretch(1, 1);
    column->addLayout(selectors);
    column->addWidget(binder->Bind(x.CBSpectrum, Named(new QCheckBox, "CBSpectrum")));

    auto* buttons = new QGridLayout;
    buttons->setSpacing(2);
    for (int n = 1; n <= TZvXferF::ButtonCount; ++n) {
        const QByteArray name = "SBButton" + QByteArray::number(n);
        auto* button = new QToolButton;
        button->setObjectName(QLatin1String(name));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(binder->Bind(x.ChannelButton(n), button), (n - 1) / 2, (n - 1) % 2);
    }
    column->addLayout(buttons);

    auto* traces = new QHBoxLayout;
    traces->setSpacing(2);
    const char* const traceNames[] = {"CBColorCurrent", "CBColor1", "CBColor2", "CBColor3",
                                      "CBColor4"};
    for (int slot = 0; slot < TZvXferF::SlotCount; ++slot) {
        ZvTraceCheckBox& box = x.TraceBox(slot);
        QCheckBox* widget = binder->Bind(box, Named(new QCheckBox, traceNames[slot]));
        PaintBackground(widget, box.Colour);
        traces->addWidget(widget);
    }
    traces->addStretch();
    column->addLayout(traces);

    // One row of a scale tab: label above "<", the edit and ">".
    auto scaleRow = [this](QGridLayout* grid, int row, platform::Label& label,
                           platform::Button& down, platform::Edit& edit, platform::Button& up,
                           const char* editName) {
        grid->addWidget(binder->Bind(label, new QLabel), row, 0, 1, 3);
        grid->addWidget(binder->Bind(down, new QToolButton), row + 1, 0);
        grid->addWidget(binder->Bind(edit, Named(new QLineEdit, editName)), row + 1, 1);
        grid->addWidget(binder->Bind(up, new QToolButton), row + 1, 2);
    };
    struct ScaleTab {
        platform::Label& FirstLabel;
        platform::Button& FirstDown;
        platform::Edit& First;
        platform::Button& FirstUp;
        const char* FirstName;
        platform::Label& SecondLabel;
        platform::Button& SecondDown;
        platform::Edit& Second;
        platform::Button& SecondUp;
        const char* SecondName;
        platform::Button& Extra;
        const char* ExtraName;
    };
    const ScaleTab tabs[] = {
        {x.LGainScale, x.BGainScaleDown, x.EGainScale, x.BGainScaleUp, "EGainScale", x.LGainOffset,
         x.BGainOffsetDown, x.EGainOffset, x.BGainOffsetUp, "EGainOffset", x.BGainZero,
         "BGainZero"},
        {x.LPhaseScale, x.BPhaseScaleDown, x.EPhaseScale, x.BPhaseScaleUp, "EPhaseScale",
         x.LPhaseOffset, x.BPhaseOffsetDown, x.EPhaseOffset, x.BPhaseOffsetUp, "EPhaseOffset",
         x.BPhaseZero, "BPhaseZero"},
        {x.LFreqMin, x.BFreqMinDown, x.EFreqMin, x.BFreqMinUp, "EFreqMin", x.LFreqMax,
         x.BFreqMaxDown, x.EFreqMax, x.BFreqMaxUp, "EFreqMax", x.BFreqAuto, "BFreqAuto"},
    };
    auto* pages = Named(new QTabWidget, "PCScales");
    // The three tabs share the panel's width.
    pages->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 2px 6px; }"));
    for (const ScaleTab& t : tabs) {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(2, 2, 2, 2);
        grid->setSpacing(2);
        scaleRow(grid, 0, t.FirstLabel, t.FirstDown, t.First, t.FirstUp, t.FirstName);
        scaleRow(grid, 2, t.SecondLabel, t.SecondDown, t.Second, t.SecondUp, t.SecondName);
        grid->addWidget(binder->Bind(t.Extra, Named(new QToolButton, t.ExtraName)), 4, 0, 1, 3,
                        Qt::AlignLeft);
        grid->setColumnStretch(1, 1);
        pages->addTab(page, QString());
    }
    column->addWidget(binder->Bind(x.PCScales, pages));

    auto* progress = Named(new QProgressBar, "PBDataCollect");
    progress->setTextVisible(false);
    progress->setMaximumHeight(12);
    Follow(x.PBDataCollect.Changed, progress, [this, progress] {
        const ZvXferProgressBar& bar = x.PBDataCollect;
        if (progress->minimum() != bar.Min || progress->maximum() != bar.Max)
            progress->setRange(bar.Min, bar.Max);
        if (progress->value() != bar.Position) progress->setValue(bar.Position);
        MirrorControl(bar, progress);
    });
    column->addWidget(progress);
    column->addStretch();
    FollowControl(x.PControls, panel);
    return panel;
}

QtPaintBox* QtXferWindow::BuildPlot(ZvXferPlot& plot, const char* name) {
    auto* box = Named(new QtPaintBox(nullptr, x.BackgroundColour), name);
    box->setMinimumSize(20, 20);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    plot.Canvas = &box->Canvas();
    // The canvas keeps what was drawn; a resize clears it and a newly shown plot may be
    // stale, so both ask for a redraw.
    box->OnResize = [this](int, int) {
        if (life.Alive()) x.PBScreenPaint();
    };
    box->installEventFilter(this);
    box->OnMouseDown = [this](const QtPaintBox::Mouse& m) {
        if (life.Alive()) x.PBScreenMouseDown(m.Button == Qt::LeftButton, m.X, m.Y);
    };
    box->OnMouseMove = [this](const QtPaintBox::Mouse& m) {
        if (life.Alive()) x.PBScreenMouseMove(m.X, m.Y);
    };
    box->OnMouseUp = [this](const QtPaintBox::Mouse& m) {
        if (life.Alive()) x.PBScreenMouseUp(m.Button == Qt::LeftButton, m.X, m.Y);
    };
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this,
            [this, box](const QPoint& at) { popup->popup(box->mapToGlobal(at)); });
    return box;
}

QWidget* QtXferWindow::BuildPlots() {
    auto* area = new QWidget;
    auto* column = Column(area);
    single = BuildPlot(x.PBScreen, "PBScreen");
    FollowControl(x.PBScreen, single);
    column->addWidget(single, 1);

    auto* split = Named(new QWidget, "PSplit");
    auto* splitColumn = Column(split);
    splitter = Named(new QSplitter(Qt::Vertical), "Splitter");
    splitter->setChildrenCollapsible(false);
    upper = BuildPlot(x.PBTopScreen, "PBTopScreen");
    lower = BuildPlot(x.PBBottomScreen, "PBBottomScreen");
    splitter->addWidget(upper);
    splitter->addWidget(lower);
    splitter->installEventFilter(this);
    connect(splitter, &QSplitter::splitterMoved, this, [this] {
        if (life.Alive()) x.SplitterMoved();
    });
    splitColumn->addWidget(splitter, 1);
    // Stacked: side by side they would not fit the design width.
    auto* labels = new QVBoxLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(0);
    const std::pair<platform::Label*, const char*> scales[] = {
        {&x.LScales3, "LScales3"}, {&x.LScales, "LScales"}, {&x.LScales2, "LScales2"}};
    for (const auto& [scale, name] : scales) {
        QLabel* label = binder->Bind(*scale, Named(new QLabel, name));
        label->setAlignment(Qt::AlignCenter);
        labels->addWidget(label);
    }
    splitColumn->addLayout(labels);
    FollowControl(x.PSplit, split);
    column->addWidget(split, 1);

    Follow(x.PBTopScreen.Changed, upper, [this] {
        MirrorControl(x.PBTopScreen, upper);
        pendingUpperHeight = x.UpperPlotHeight;
        ApplyUpperPlotHeight();
    });
    FollowControl(x.PBBottomScreen, lower);
    return area;
}

QWidget* QtXferWindow::BuildToolBar() {
    auto* bar = Named(new QToolBar, "ToolBar");
    bar->setIconSize(QSize(16, 16));
    bar->addWidget(binder->Bind(x.SBRun, Named(new QToolButton, "SBRun")));
    bar->addWidget(binder->Bind(x.SBControls, Named(new QToolButton, "SBControls")));
    // The click runs inside a host of our own, so that the set-up dialog opens even when the
    // host in effect has no dialog for it; the slots around the binding's run before and after.
    auto* setup = Named(new QToolButton, "SBSetup");
    connect(setup, &QAbstractButton::clicked, this, [this] {
        if (setupHost || !life.Alive()) return;
        platform::Host* previous = &platform::CurrentHost();
        setupHost = std::make_unique<SetupHost>(
            *previous, [this, previous](platform::Form& form) { ShowModal(form, *previous); });
        hostBefore = platform::SetHost(setupHost.get());
    });
    bar->addWidget(binder->Bind(x.SBSetup, setup));
    connect(setup, &QAbstractButton::clicked, this, [this] {
        if (!setupHost) return;
        platform::SetHost(hostBefore);
        setupHost.reset();
    });
    bar->addSeparator();
    auto* find = Named(new QToolButton, "SBFind");
    find->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"),
                                   style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    bar->addWidget(binder->Bind(x.SBFind, find));
    auto* findType = Named(new QComboBox, "CmBFindType");
    findType->setEditable(true);
    findType->setMinimumContentsLength(8);
    findType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    bar->addWidget(binder->Bind(x.CmBFindType, findType));
    bar->addSeparator();
    bar->addWidget(binder->Bind(x.SBNoCursors, Named(new QToolButton, "SBNoCursors")));
    bar->addWidget(binder->Bind(x.SBOneCursor, Named(new QToolButton, "SBOneCursor")));
    bar->addWidget(binder->Bind(x.SBTwoCursors, Named(new QToolButton, "SBTwoCursors")));
    return bar;
}

void QtXferWindow::BuildPopupMenu() {
    popup = Named(new QMenu(this), "PMStoreShow");
    struct SubMenu {
        platform::MenuItem& Item;
        std::initializer_list<platform::MenuItem*> Items;
    };
    const SubMenu menus[] = {
        {x.MISaveAs, {&x.MIMemory1, &x.MIMemory2, &x.MIMemory3, &x.MIMemory4}},
        {x.MIShow, {&x.MICurrent, &x.MIMemory1B, &x.MIMemory2B, &x.MIMemory3B, &x.MIMemory4B}},
        {x.MIScreen, {&x.MISplit, &x.MISingle}},
    };
    for (const SubMenu& m : menus) {
        QMenu* sub = popup->addMenu(QString());
        binder->Bind(m.Item, sub->menuAction());
        for (platform::MenuItem* item : m.Items)
            sub->addAction(binder->Bind(*item));
        if (&m.Item == &x.MIScreen)
            connect(sub, &QMenu::aboutToShow, this, [this] {
                if (life.Alive()) x.MIScreenClick();
            });
    }
    connect(popup, &QMenu::aboutToShow, this, [this] {
        if (life.Alive()) x.PMStoreShowPopup();
    });
}

void QtXferWindow::BuildCursorWindow() {
    TZvXferCursorF& c = x.Cursors;
    cursorWindow = Named(new QWidget(this, Qt::Window), "DSACursors");
    auto* cursorBinder = new QtBinder(cursorWindow);
    auto* column = Column(cursorWindow, 2);
    auto* slotRow = new QHBoxLayout;
    slotRow->setSpacing(2);
    const char* const names[] = {"RBColorCurrent", "RBColor1", "RBColor2", "RBColor3", "RBColor4"};
    for (int slot = 0; slot < TZvXferCursorF::SlotCount; ++slot) {
        ZvTraceRadioButton& button = c.SlotButton(slot);
        auto* radio = Named(new QRadioButton(cursorWindow), names[slot]);
        PaintBackground(radio, button.Colour);
        slotRow->addWidget(cursorBinder->Bind(button, radio));
    }
    slotRow->addStretch();
    column->addLayout(slotRow);

    auto* grid = Named(new QTableWidget(cursorWindow), "SGDisplay");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setShowGrid(c.GridLineWidth > 0);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setTextElideMode(Qt::ElideNone);
    const int rowHeight = grid->fontMetrics().height() + 4;
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    cursorBinder->Bind(c.SGDisplay, grid);
    grid->setFixedHeight(3 * rowHeight + 2 * grid->frameWidth());
    Follow(c.SGDisplay.Changed, grid, [this, grid] {
        const TZvXferCursorF& cursors = x.Cursors;
        for (int col = 0; col < std::min(grid->columnCount(), TZvXferCursorF::MaxColumns); ++col)
            if (grid->columnWidth(col) != cursors.ColWidths[col])
                grid->setColumnWidth(col, cursors.ColWidths[col]);
    });
    // The user may widen the columns; the read-out fits the window to them.
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int col, int, int size) {
                if (life.Alive() && col < TZvXferCursorF::MaxColumns)
                    x.Cursors.ColWidths[col] = size;
            });
    column->addWidget(grid);
    column->addStretch();
    cursorWindow->resize(c.FittingClientWidth(), cursorWindow->sizeHint().height());
    cursorBinder->Bind(c.Window);
}

void QtXferWindow::BuildSetupDialog() {
    TZvXferSetupF& d = *x.SetupDialog;
    setupDialog = Named(new QDialog(this), "SetupDialog");
    auto* b = new QtBinder(setupDialog);
    auto* column = Column(setupDialog, 6);
    column->setSpacing(4);

    struct Row {
        platform::Label& Label;
        platform::Button& Down;
        platform::Edit& Edit;
        platform::Button& Up;
        const char* Name;
    };
    const Row rows[] = {
        {d.LtSample, d.BSampleTimeDown, d.EtSample, d.BSampleTimeUp, "EtSample"},
        {d.LOrder, d.BOrderDown, d.EOrder, d.BOrderUp, "EOrder"},
        {d.LtStartDelay, d.BStartZeroDown, d.EtStartDelay, d.BStartZeroUp, "EtStartDelay"},
        {d.LtEndDelay, d.BEndZeroDown, d.EtEndDelay, d.BEndZeroUp, "EtEndDelay"},
    };
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    int r = 0;
    for (const Row& row : rows) {
        grid->addWidget(b->Bind(row.Label, new QLabel), r++, 0, 1, 3);
        grid->addWidget(b->Bind(row.Down, new QToolButton), r, 0);
        grid->addWidget(b->Bind(row.Edit, Named(new QLineEdit, row.Name)), r, 1);
        grid->addWidget(b->Bind(row.Up, new QToolButton), r++, 2);
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    QLabel* active = b->Bind(d.LActiveSampleTime, Named(new QLabel, "LActiveSampleTime"));
    QPalette palette = active->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    active->setPalette(palette);
    column->addWidget(active);

    auto* excitation = Named(new QGroupBox, "GBExcitation");
    Follow(d.GBExcitation.Changed, excitation, [&d, excitation] {
        excitation->setTitle(QString::fromStdString(d.GBExcitation.Caption));
    });
    auto* fields = new QGridLayout(excitation);
    fields->addWidget(b->Bind(d.LAmplitude, new QLabel), 0, 0);
    fields->addWidget(b->Bind(d.EAmplitude, Named(new QLineEdit, "EAmplitude")), 0, 1);
    fields->addWidget(b->Bind(d.LOffset, new QLabel), 1, 0);
    fields->addWidget(b->Bind(d.EOffset, Named(new QLineEdit, "EOffset")), 1, 1);
    column->addWidget(excitation);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(b->Bind(d.BOK, Named(new QPushButton, "BOK")));
    buttons->addWidget(b->Bind(d.BCancel, Named(new QPushButton, "BCancel")));
    column->addLayout(buttons);
    b->Bind(d.Window);
}

bool QtXferWindow::IsSetupForm(const platform::Form& form) const {
    return x.SetupDialog && &form == &x.SetupDialog->Window;
}

void QtXferWindow::ShowModal(platform::Form& form, platform::Host& host) {
    if (!life.Alive() || !IsSetupForm(form)) {
        host.ShowModal(form);
        return;
    }
    setupShown = false;
    host.ShowModal(form);
    if (!setupShown) RunSetupDialog(form);
}

bool QtXferWindow::RunSetupDialog(platform::Form& form) {
    if (setupShown && setupDialog && setupDialog->isVisible()) return true;
    setupShown = true;
    if (!setupDialog) BuildSetupDialog();
    const QRect frame = frameGeometry();
    form.Move(frame.x() + (frame.width() - form.Width) / 2,
              frame.y() + (frame.height() - form.Height) / 2);
    // Shown by exec, not by the form: a move during the dialog must find the form visible.
    form.Visible = true;
    QPointer<QDialog> dialog = setupDialog;
    dialog->exec();
    form.Visible = false;
    if (dialog && dialog->isVisible()) dialog->hide();
    return true;
}

void QtXferWindow::ApplyUpperPlotHeight() {
    if (pendingUpperHeight <= 0 || !splitter->isVisible()) return;
    const int total = splitter->height() - splitter->handleWidth();
    if (total < 2) return;
    const int top = std::clamp(pendingUpperHeight, 1, total - 1);
    pendingUpperHeight = 0;
    splitter->setSizes({top, total - top});
}

void QtXferWindow::ApplyWindowState() {
    using State = TZvXferF::WindowStates;
    const Qt::WindowStates wanted = x.WindowState == State::Minimized   ? Qt::WindowMinimized
                                    : x.WindowState == State::Maximized ? Qt::WindowMaximized
                                                                        : Qt::WindowNoState;
    const Qt::WindowStates now = windowState() & (Qt::WindowMinimized | Qt::WindowMaximized);
    if (now != wanted) setWindowState((windowState() & ~now) | wanted);
}

void QtXferWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && life.Alive()) {
        using State = TZvXferF::WindowStates;
        const Qt::WindowStates s = windowState();
        x.WindowState = s & Qt::WindowMinimized   ? State::Minimized
                        : s & Qt::WindowMaximized ? State::Maximized
                                                  : State::Normal;
    }
    QWidget::changeEvent(event);
}

bool QtXferWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!life.Alive()) return false;
    if (watched == splitter) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            QMetaObject::invokeMethod(
                this, [this] { ApplyUpperPlotHeight(); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::Show) {
        x.PBScreenPaint();
    }
    return false;
}

QWidget* CreateXferWindow(TZvXferF& analyzer, QWidget* parent) {
    return new QtXferWindow(analyzer, parent);
}

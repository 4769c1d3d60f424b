/*
 * Builds the analyzer's window and its setup dialog from engine controls. The constructor places
 * the control panel beside the plots and the tool bar below them, then makes the popup menu and
 * the cursor window, binds the form's Window and asks for a first drawing. The plots pass mouse,
 * resize and show events to the engine, which draws through PBScreenPaint; other controls reach it
 * through the binder. The popup menu is looked up only when a plot asks for it, so the plots can
 * be built before the menu exists.
 */
#include "qt/QtXferWindow.h"

#include "qt/QtBinder.h"
#include "qt/QtCanvas.h"
#include "qt/QtLayout.h"
#include "qt/QtText.h"
#include "windows/xfer/TZvXferF.h"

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
#include <tuple>

namespace {

// A selector shows the engine's sorted labels, or the bare name it starts with; a narrow
// panel must not grow for a long one.
QComboBox* Selector(const char* name, const QString& spoken) {
    auto* box = Named(new QComboBox, name);
    // Editable, because the text shown may be a bare name that is not among the entries, and a
    // fixed list can show only its entries.
    box->setEditable(true);
    // The box and the field typed into are both said with the label beside them.
    SetSpokenName(box, spoken);
    box->lineEdit()->setAccessibleName(spoken);
    // The size hint comes from four characters and an icon instead of the longest label, which
    // keeps the panel narrow.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(4);
    return box;
}

} // namespace

QtXferWindow::QtXferWindow(TZvXferF& analyzer, QWidget* parent)
    : QWidget(parent, Qt::Window), x(analyzer), binder(new QtBinder(this)) {
    setObjectName(ToQString(x.Name));
    auto* layout = Column(this);
    layout->setSpacing(0);
    // The engine sizes the window, down to the 256 pixels of a capture; what does not fit is
    // cut off rather than widening the window.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(2);
    body->addWidget(BuildControls());
    // The stretch gives extra width to the plots; the control panel keeps its fixed width.
    body->addWidget(BuildPlots(), 1);
    layout->addLayout(body, 1);
    layout->addWidget(BuildToolBar());
    BuildPopupMenu();
    BuildCursorWindow();

    // Bound after the content is built, and drawn after that, so the engine's first drawing finds
    // its canvases and strips already connected.
    binder->Bind(x.Window);
    x.PBScreenPaint();
}

QtXferWindow::~QtXferWindow() = default;

QWidget* QtXferWindow::BuildControls() {
    auto* panel = Named(new QWidget, "PControls");
    binder->Bind(x.PControls, panel);
    // The design width. It is set before the tabs exist and serves as the lower limit when the
    // width is worked out again below.
    panel->setFixedWidth(131);
    auto* column = Column(panel, 2);

    auto* selectors = new QGridLayout;
    selectors->setSpacing(2);
    selectors->addWidget(Named(binder->Bind(x.LOutput, new QLabel), "LOutput"), 0, 0);
    selectors->addWidget(binder->Bind(x.CmBOutput, Selector("CmBOutput", QStringLiteral("Output"))),
                         0, 1);
    selectors->addWidget(Named(binder->Bind(x.LInput, new QLabel), "LInput"), 1, 0);
    selectors->addWidget(binder->Bind(x.CmBInput, Selector("CmBInput", QStringLiteral("Input"))), 1,
                         1);
    selectors->setColumnStretch(1, 1);
    column->addLayout(selectors);
    column->addWidget(binder->Bind(x.CBSpectrum, Named(new QCheckBox, "CBSpectrum")));
    column->addWidget(binder->Bind(x.CBCoherence, Named(new QCheckBox, "CBCoherence")));

    auto* buttons = new QGridLayout;
    buttons->setSpacing(2);
    // Buttons count from 1 and fill two columns row by row: 1 goes to row 0 column 0, 2 to row 0
    // column 1, and 5 to row 2 column 0.
    for (int n = 1; n <= TZvXferF::ButtonCount; ++n) {
        const QByteArray name = "SBButton" + QByteArray::number(n);
        auto* button = new QToolButton;
        button->setObjectName(QString::fromLatin1(name));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(binder->Bind(x.ChannelButton(n), button), (n - 1) / 2, (n - 1) % 2);
    }
    column->addLayout(buttons);

    auto* traces = new QHBoxLayout;
    traces->setSpacing(2);
    const char* const traceNames[] = {"CBColorCurrent", "CBColor1", "CBColor2", "CBColor3",
                                      "CBColor4"};
    // Slot 0 is the current curve and the memories follow. The name table has five entries, so
    // SlotCount must not exceed five without a new name here.
    for (int slot = 0; slot < TZvXferF::SlotCount; ++slot) {
        platform::CheckBox& box = x.TraceBox(slot);
        // A box shows only its trace's colour; the trace's own name says which.
        traces->addWidget(Spoken(binder->Bind(box, Named(new QCheckBox, traceNames[slot])),
                                 QStringLiteral("Show ") + QString::fromUtf8(x.CurveName(slot))));
    }
    traces->addStretch();
    column->addLayout(traces);

    // One page of the scale tabs: two step fields and one extra button. The members are
    // references, so a table row only points at the engine's controls, and the order of its
    // entries must match the order declared here.
    struct ScaleTab {
        platform::Label& FirstLabel;
        platform::Button& FirstDown;
        platform::Edit& First;
        platform::Button& FirstUp;
        const char* FirstName;
        const char* FirstSpoken;
        platform::Label& SecondLabel;
        platform::Button& SecondDown;
        platform::Edit& Second;
        platform::Button& SecondUp;
        const char* SecondName;
        const char* SecondSpoken;
        platform::Button& Extra;
        const char* ExtraName;
    };
    const ScaleTab tabs[] = {
        {x.LGainScale, x.BGainScaleDown, x.EGainScale, x.BGainScaleUp, "EGainScale",
         "Gain scale (dB/div)", x.LGainOffset, x.BGainOffsetDown, x.EGainOffset, x.BGainOffsetUp,
         "EGainOffset", "Gain offset (dB)", x.BGainZero, "BGainZero"},
        {x.LPhaseScale, x.BPhaseScaleDown, x.EPhaseScale, x.BPhaseScaleUp, "EPhaseScale",
         "Phase scale (deg/div)", x.LPhaseOffset, x.BPhaseOffsetDown, x.EPhaseOffset,
         x.BPhaseOffsetUp, "EPhaseOffset", "Phase offset (deg)", x.BPhaseZero, "BPhaseZero"},
        {x.LFreqMin, x.BFreqMinDown, x.EFreqMin, x.BFreqMinUp, "EFreqMin", "Minimum frequency (Hz)",
         x.LFreqMax, x.BFreqMaxDown, x.EFreqMax, x.BFreqMaxUp, "EFreqMax", "Maximum frequency (Hz)",
         x.BFreqAuto, "BFreqAuto"},
    };
    auto* pages = Named(new QTabWidget, "PCScales");
    pages->setUsesScrollButtons(false);
    pages->tabBar()->setExpanding(true);
    pages->tabBar()->setElideMode(Qt::ElideNone);
    for (const ScaleTab& t : tabs) {
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        grid->setContentsMargins(2, 2, 2, 2);
        grid->setSpacing(2);
        // The two fields start at grid rows 0 and 2, two rows apart, and the extra button takes
        // row 4 across three columns. A further field would have to move the button and the
        // stretch row down.
        AddStepRows(grid, *binder, 0, t.FirstLabel, t.FirstDown, t.First, t.FirstUp, t.FirstName,
                    t.FirstSpoken);
        AddStepRows(grid, *binder, 2, t.SecondLabel, t.SecondDown, t.Second, t.SecondUp,
                    t.SecondName, t.SecondSpoken);
        grid->addWidget(binder->Bind(t.Extra, Named(new QToolButton, t.ExtraName)), 4, 0, 1, 3,
                        Qt::AlignLeft);
        grid->setColumnStretch(1, 1);
        // Each label stays with its edit; the spare height goes below.
        grid->setRowStretch(5, 1);
        // Pages are added without a title and in the table's order: gain, phase, frequency.
        pages->addTab(page, QString());
    }
    // Bound only now, when the pages exist. The width set next is the larger of the design width
    // and the tab bar's hint plus 8: a hint of 140 gives 148, while a hint of 110 leaves 131.
    column->addWidget(binder->Bind(x.PCScales, pages));
    // The panel grows when the desktop's font needs more than the design width for the tabs.
    panel->setFixedWidth(std::max(panel->minimumWidth(), pages->tabBar()->sizeHint().width() + 8));

    auto* progress = Named(new QProgressBar, "PBDataCollect");
    progress->setTextVisible(false);
    progress->setMaximumHeight(12);
    column->addWidget(binder->Bind(x.PBDataCollect, progress));
    column->addStretch();
    return panel;
}

// Makes one plot canvas; the single plot and both halves of the split view come from here. They
// share the same engine calls, which carry the position within the box but not which plot it was.
// The box starts without a parent and gets one when the caller puts it in a layout.
QtPaintBox* QtXferWindow::BuildPlot(ZvXferPlot& plot, const char* name) {
    auto* box = Named(new QtPaintBox(nullptr, x.BackgroundColour), name);
    box->setMinimumSize(20, 20);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    binder->Bind(plot, box);
    // The canvas keeps what was drawn; a resize clears it and a newly shown plot may be
    // stale, so both ask for a redraw.
    box->OnResize = [this](int, int) { x.PBScreenPaint(); };
    // Show events have no callback on the box, so eventFilter below picks them up.
    box->installEventFilter(this);
    // The engine is told only whether the left button was used, then the position in the box's own
    // coordinates.
    box->OnMouseDown = [this](const QtPaintBox::Mouse& m) {
        x.PBScreenMouseDown(m.Button == Qt::LeftButton, m.X, m.Y);
    };
    box->OnMouseMove = [this](const QtPaintBox::Mouse& m) { x.PBScreenMouseMove(m.X, m.Y); };
    box->OnMouseUp = [this](const QtPaintBox::Mouse& m) {
        x.PBScreenMouseUp(m.Button == Qt::LeftButton, m.X, m.Y);
    };
    // With this policy Qt emits a signal instead of showing a menu itself. The position arrives in
    // the box's coordinates and popup() wants global ones. The popup member is read when the
    // signal comes, by which time BuildPopupMenu has set it.
    box->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(box, &QWidget::customContextMenuRequested, this,
            [this, box](const QPoint& at) { popup->popup(box->mapToGlobal(at)); });
    return box;
}

// An axis strip asks for a redraw on resize like a plot, but takes no mouse input, menu or event
// filter.
QtPaintBox* QtXferWindow::BuildStrip(platform::AxisStrip& strip, const char* name) {
    auto* box = Named(new QtPaintBox(nullptr, x.BackgroundColour), name);
    binder->Bind(strip, box);
    box->OnResize = [this](int, int) { x.PBScreenPaint(); };
    return box;
}

// Puts two views in one column: the single plot with its axis strips, and the PSplit panel with
// two plots above each other. Both have stretch 1 and both are always built; their visibility is
// not set here.
QWidget* QtXferWindow::BuildPlots() {
    auto* area = new QWidget;
    auto* column = Column(area);
    // Hidden strips take no room: the plot alone fills the grid then.
    auto* singleGrid = new QGridLayout;
    singleGrid->setContentsMargins(0, 0, 0, 0);
    singleGrid->setSpacing(0);
    single = BuildPlot(x.PBScreen, "PBScreen");
    // Gain axis on the left, phase axis on the right, and the frequency axis below across all
    // three columns. The plot's expanding size policy claims the space the strips do not need.
    singleGrid->addWidget(BuildStrip(x.PBGainAxis, "PBGainAxis"), 0, 0);
    singleGrid->addWidget(single, 0, 1);
    singleGrid->addWidget(BuildStrip(x.PBPhaseAxis, "PBPhaseAxis"), 0, 2);
    singleGrid->addWidget(BuildStrip(x.PBFreqAxis, "PBFreqAxis"), 1, 0, 1, 3);
    column->addLayout(singleGrid, 1);

    auto* split = Named(new QWidget, "PSplit");
    binder->Bind(x.PSplit, split);
    auto* splitColumn = Column(split);
    splitter = Named(new QSplitter(Qt::Vertical), "Splitter");
    // Dragging the handle cannot squeeze a half away; it stops at the pane's minimum of 20 pixels.
    splitter->setChildrenCollapsible(false);
    upper = BuildPlot(x.PBTopScreen, "PBTopScreen");
    lower = BuildPlot(x.PBBottomScreen, "PBBottomScreen");
    // The table copies the plot pointers, so upper and lower must be built before it.
    const std::tuple<platform::AxisStrip*, const char*, QtPaintBox*> panes[] = {
        {&x.PBTopAxis, "PBTopAxis", upper}, {&x.PBBottomAxis, "PBBottomAxis", lower}};
    for (const auto& [strip, name, plot] : panes) {
        // Sized as the plot alone would be, so that the splitter treats it the same.
        auto* pane = new QWidget;
        pane->setMinimumSize(plot->minimumSize());
        pane->setSizePolicy(plot->sizePolicy());
        auto* row = new QHBoxLayout(pane);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(BuildStrip(*strip, name));
        row->addWidget(plot, 1);
        splitter->addWidget(pane);
    }
    // Bound once both panes are in it, so the binder meets a splitter with its two parts.
    binder->Bind(x.Splitter, splitter);
    splitColumn->addWidget(splitter, 1);
    splitColumn->addWidget(BuildStrip(x.PBSplitFreqAxis, "PBSplitFreqAxis"));
    // Stacked: side by side they would not fit the design width.
    auto* labels = new QVBoxLayout;
    labels->setContentsMargins(0, 0, 0, 0);
    labels->setSpacing(0);
    // Listed from top to bottom as they appear, which is not the order of their numbers.
    const std::pair<platform::Label*, const char*> scales[] = {
        {&x.LScales3, "LScales3"}, {&x.LScales, "LScales"}, {&x.LScales2, "LScales2"}};
    for (const auto& [scale, name] : scales) {
        QLabel* label = binder->Bind(*scale, Named(new QLabel, name));
        label->setAlignment(Qt::AlignCenter);
        labels->addWidget(label);
    }
    splitColumn->addLayout(labels);
    column->addWidget(split, 1);
    return area;
}

QWidget* QtXferWindow::BuildToolBar() {
    auto* bar = Named(new QToolBar, "ToolBar");
    bar->setIconSize(QSize(16, 16));
    // addWidget makes the bar the button's parent, and the loop at the end finds the buttons as
    // children of the bar. A button added after that loop would keep the flat look.
    bar->addWidget(binder->Bind(x.SBRun, Named(new QToolButton, "SBRun")));
    bar->addWidget(binder->Bind(x.SBControls, Named(new QToolButton, "SBControls")));
    bar->addWidget(binder->Bind(x.SBSetup, Named(new QToolButton, "SBSetup")));
    bar->addSeparator();
    auto* find = Named(new QToolButton, "SBFind");
    // The desktop theme's icon, or the style's own where the theme has none.
    find->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"),
                                   style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    bar->addWidget(binder->Bind(x.SBFind, find));
    auto* findType = Named(new QComboBox, "CmBFindType");
    findType->setEditable(true);
    findType->setMinimumContentsLength(8);
    findType->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    SetSpokenName(findType, QStringLiteral("Find level"));
    findType->lineEdit()->setAccessibleName(QStringLiteral("Find level"));
    bar->addWidget(binder->Bind(x.CmBFindType, findType));
    bar->addSeparator();
    bar->addWidget(binder->Bind(x.SBNoCursors, Named(new QToolButton, "SBNoCursors")));
    bar->addWidget(binder->Bind(x.SBOneCursor, Named(new QToolButton, "SBOneCursor")));
    bar->addWidget(binder->Bind(x.SBTwoCursors, Named(new QToolButton, "SBTwoCursors")));
    // Buttons look like buttons, not like the flat entries of a tool bar.
    for (QToolButton* button : bar->findChildren<QToolButton*>())
        button->setAutoRaise(false);
    // The toolkit's button for what a narrow bar cannot show.
    if (auto* more = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More buttons"));
    return bar;
}

void QtXferWindow::BuildPopupMenu() {
    popup = Named(new QMenu(this), "PMStoreShow");
    struct SubMenu {
        platform::MenuItem& Item;
        std::initializer_list<platform::MenuItem*> Items;
    };
    // Each list lives as long as this local table, so nothing may keep one after the function
    // returns; the connections below capture only this.
    const SubMenu menus[] = {
        {x.MISaveAs, {&x.MIMemory1, &x.MIMemory2, &x.MIMemory3, &x.MIMemory4}},
        {x.MIShow, {&x.MICurrent, &x.MIMemory1B, &x.MIMemory2B, &x.MIMemory3B, &x.MIMemory4B}},
        {x.MIScreen, {&x.MISplit, &x.MISingle}},
        {x.MILoop, {&x.MIOpenLoop, &x.MIClosedLoop, &x.MINoLoop}},
    };
    for (const SubMenu& m : menus) {
        // The submenu is created without a title, and its menu action is what gets bound to the
        // engine's item. That action stands for the submenu within the popup.
        QMenu* sub = popup->addMenu(QString());
        binder->Bind(m.Item, sub->menuAction());
        for (platform::MenuItem* item : m.Items)
            sub->addAction(binder->Bind(*item));
        // Compared by address, since the items are told apart by identity. These two submenus tell
        // the engine when they are about to open, in place of a click on their entry.
        if (&m.Item == &x.MIScreen)
            connect(sub, &QMenu::aboutToShow, this, [this] { x.MIScreenClick(); });
        if (&m.Item == &x.MILoop)
            connect(sub, &QMenu::aboutToShow, this, [this] { x.MILoopClick(); });
    }
    popup->addAction(binder->Bind(x.MIAnnotations));
    popup->addSeparator();
    popup->addAction(binder->Bind(x.MIExportData));
    popup->addAction(binder->Bind(x.MIExportPicture));
    // One action serves both the menu and the window, so the engine's item is bound once.
    QAction* copy = binder->Bind(x.MICopyPicture);
    popup->addAction(copy);
    // Ctrl+C anywhere in the window but an edit, which copies its own text.
    addAction(copy);
    // aboutToShow comes before the menu is on screen, so changes the engine makes to its items are
    // in place when the user sees them.
    connect(popup, &QMenu::aboutToShow, this, [this] { x.PMStoreShowPopup(); });
}

void QtXferWindow::BuildCursorWindow() {
    TZvXferCursorF& c = x.Cursors;
    // A separate top-level window, yet a child of this one, so it is deleted along with it. It has
    // its own binder for the controls of the engine's cursor form.
    cursorWindow = Named(new QWidget(this, Qt::Window), "DSACursors");
    auto* cursorBinder = new QtBinder(cursorWindow);
    auto* column = Column(cursorWindow, 2);
    auto* slotRow = new QHBoxLayout;
    slotRow->setSpacing(2);
    const char* const names[] = {"RBColorCurrent", "RBColor1", "RBColor2", "RBColor3", "RBColor4"};
    // The names above follow the slot order with the current curve first, and the table must cover
    // SlotCount entries.
    for (int slot = 0; slot < TZvXferCursorF::SlotCount; ++slot) {
        auto* radio = Named(new QRadioButton(cursorWindow), names[slot]);
        slotRow->addWidget(
            Spoken(cursorBinder->Bind(c.SlotButton(slot), radio),
                   QStringLiteral("Read ") + QString::fromUtf8(TZvXferF::CurveName(slot))));
    }
    slotRow->addStretch();
    column->addLayout(slotRow);

    auto* grid = Named(new QTableWidget(cursorWindow), "SGDisplay");
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lines are drawn or not; a width above 1 looks the same as 1 here.
    grid->setShowGrid(c.GridLineWidth > 0);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    grid->setTextElideMode(Qt::ElideNone);
    // Text height plus 4 pixels, following the font: a 16 pixel font gives rows of 20.
    const int rowHeight = grid->fontMetrics().height() + 4;
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    cursorBinder->Bind(c.SGDisplay, Spoken(grid, QStringLiteral("Cursor readings")));
    // Every row shows whole: three, and a fourth while a coherence is read.
    auto fitRows = [grid, rowHeight, window = cursorWindow] {
        // The frame is counted at top and bottom. With rows of 20 and a frame of 1, three rows
        // need 62 pixels and four need 82. The window then takes the height its layout asks for
        // and keeps its width.
        grid->setFixedHeight(grid->rowCount() * rowHeight + 2 * grid->frameWidth());
        window->resize(window->width(), window->sizeHint().height());
    };
    // Rows the binding may already have added came before the connections below, so the starting
    // height for three rows is set by hand.
    grid->setFixedHeight(3 * rowHeight + 2 * grid->frameWidth());
    connect(grid->model(), &QAbstractItemModel::rowsInserted, grid, fitRows);
    connect(grid->model(), &QAbstractItemModel::rowsRemoved, grid, fitRows);
    column->addWidget(grid);
    column->addStretch();
    // The width comes from the engine's form and the height from the layout, so this has to follow
    // the last widget added.
    cursorWindow->resize(c.FittingClientWidth(), cursorWindow->sizeHint().height());
    cursorBinder->Bind(c.Window);
}

// Installed on the plot canvases by BuildPlot. It returns false for every event, so the canvas
// still handles the event itself; true would swallow it.
bool QtXferWindow::eventFilter(QObject*, QEvent* event) {
    // A newly shown plot may be stale.
    if (event->type() == QEvent::Show) x.PBScreenPaint();
    return false;
}

// Fills the setup dialog from top to bottom: the step fields, the active sample time, the
// excitation group, the averages and the buttons. Values and presses pass between the widgets and
// the engine's form through the binder, so d must outlive the dialog.
QtXferSetupDialog::QtXferSetupDialog(TZvXferSetupF& d, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SetupDialog"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* b = new QtBinder(this);
    auto* column = Column(this, 6);
    column->setSpacing(4);

    struct Row {
        platform::Label& Label;
        platform::Button& Down;
        platform::Edit& Edit;
        platform::Button& Up;
        const char* Name;
        const char* Spoken;
    };
    const Row rows[] = {
        {d.LtSample, d.BSampleTimeDown, d.EtSample, d.BSampleTimeUp, "EtSample",
         "Sample time (sec)"},
        {d.LOrder, d.BOrderDown, d.EOrder, d.BOrderUp, "EOrder", "FFT order"},
        {d.LtStartDelay, d.BStartZeroDown, d.EtStartDelay, d.BStartZeroUp, "EtStartDelay",
         "Start zero time (sec)"},
        {d.LtEndDelay, d.BEndZeroDown, d.EtEndDelay, d.BEndZeroUp, "EtEndDelay",
         "End zero time (sec)"},
    };
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    int r = 0;
    for (const Row& row : rows) {
        AddStepRows(grid, *b, r, row.Label, row.Down, row.Edit, row.Up, row.Name, row.Spoken);
        // Each field uses two grid rows, so the four fields start at rows 0, 2, 4 and 6.
        r += 2;
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    QLabel* active = b->Bind(d.LActiveSampleTime, Named(new QLabel, "LActiveSampleTime"));
    // The share, the records and the measurement's length may take two lines.
    active->setWordWrap(true);
    // Works on a copy, since a widget's palette changes only through setPalette. The text takes
    // the desktop's selection colour to stand out from the fields.
    QPalette palette = active->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Highlight));
    active->setPalette(palette);
    column->addWidget(active);

    auto* excitation = Named(new QGroupBox, "GBExcitation");
    b->Bind(d.GBExcitation, excitation);
    auto* fields = new QGridLayout(excitation);
    fields->addWidget(b->Bind(d.LAmplitude, new QLabel), 0, 0);
    fields->addWidget(Spoken(b->Bind(d.EAmplitude, Named(new QLineEdit, "EAmplitude")),
                             QStringLiteral("Excitation amplitude")),
                      0, 1);
    fields->addWidget(b->Bind(d.LOffset, new QLabel), 1, 0);
    fields->addWidget(Spoken(b->Bind(d.EOffset, Named(new QLineEdit, "EOffset")),
                             QStringLiteral("Excitation offset")),
                      1, 1);
    column->addWidget(excitation);

    auto* averages = new QGridLayout;
    averages->setSpacing(2);
    // This field has a grid of its own and starts again at row 0, because the excitation group
    // stands between it and the fields above.
    AddStepRows(averages, *b, 0, d.LAverages, d.BAveragesDown, d.EAverages, d.BAveragesUp,
                "EAverages", "Averages");
    averages->setColumnStretch(1, 1);
    column->addLayout(averages);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // The dialog connects neither accept() nor reject() here; a press on either button goes to the
    // engine's control through its binding.
    buttons->addWidget(b->Bind(d.BOK, Named(new QPushButton, "BOK")));
    buttons->addWidget(b->Bind(d.BCancel, Named(new QPushButton, "BCancel")));
    column->addLayout(buttons);
    // The form's window comes last, after its controls have their widgets.
    b->Bind(d.Window);
}

/*
 * Lays out the scope's window: a tabbed control column on the left, the screen with its axis
 * strips and the scales memo on the right, a button bar below and a floating cursor window; a
 * dialog for choosing channels follows. Controls reach the engine's form through binders, while
 * mouse and resize events on the screen go straight to the form's handlers. Drawing runs the other
 * way, as the form paints on the canvas that BindScreen hands it. The constructor gives the form
 * the display's resolution before it binds the scales panel, and binds the form's own window last.
 */
#include "qt/QtScopeWindow.h"

#include "qt/QtBinder.h"
#include "qt/QtCanvas.h"
#include "qt/QtLayout.h"
#include "qt/QtText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <tuple>
#include <vector>

namespace {

// Serves twice: StepRow fixes its buttons to this width, and BuildScalePage takes a button that
// may grow beyond it for a wide one. Both must use the same value.
constexpr int SmallButtonWidth = 20;
constexpr int SwatchSize = 14;
// The window was laid out for this size; the controls column is only 161 pixels wide.
constexpr int ControlFontPoints = 8;

// Draws one signal edge in a 16 by 12 picture. Pixel rows count downward, so low is 10 and high is
// 2. Rising gives (1,10), (6,10), (10,2), (15,2): flat, up, flat; falling swaps the two heights.
QIcon SlopeIcon(bool rising) {
    QPixmap picture(16, 12);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1.5));
    const int low = 10, high = 2;
    const QPoint edge[] = {{1, rising ? low : high},
                           {6, rising ? low : high},
                           {10, rising ? high : low},
                           {15, rising ? high : low}};
    p.drawPolyline(edge, 4);
    return QIcon(picture);
}

// Side buttons and other extra buttons give an empty result, on which the mouse handlers in
// BindScreen return without telling the form.
std::optional<TZvScopeF::MouseButton> ButtonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return TZvScopeF::MouseButton::Left;
    case Qt::MiddleButton:
        return TZvScopeF::MouseButton::Middle;
    case Qt::RightButton:
        return TZvScopeF::MouseButton::Right;
    default:
        return std::nullopt;
    }
}

// Narrow tab padding, so that the three tabs fit the controls column.
class NarrowTabs : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Only this metric changes; the others come from the base style, so the tabs keep the
        // desktop's look.
        if (metric == PM_TabBarTabHSpace) return 10;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QTableWidget* PlainGrid(QWidget* parent, int rowHeight) {
    auto* grid = new QTableWidget(parent);
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    // A header does not make its rows smaller than its minimum, which by default follows the font.
    // Lowering it lets a small rowHeight take effect.
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without a scroll bar nothing could bring the names back: an edit or a cell scrolled
    // into view must not move them off the left edge.
    QScrollBar* sideways = grid->horizontalScrollBar();
    // Setting the value emits the signal again, but by then it equals the minimum and the test
    // ends the round. Passing grid as the context drops the connection when the grid is deleted.
    QObject::connect(sideways, &QScrollBar::valueChanged, grid, [sideways](int v) {
        if (v != sideways->minimum()) sideways->setValue(sideways->minimum());
    });
    return grid;
}

// The small buttons beside an edit: sign before it, down and up after it.
QHBoxLayout* StepRow(QtBinder& b, platform::Button& sign, const char* signName,
                     platform::Edit& edit, const char* editName, platform::Button& down,
                     const char* downName, platform::Button& up, const char* upName,
                     const char* spoken) {
    auto* row = new QHBoxLayout;
    row->setSpacing(1);
    const QString name = QString::fromUtf8(spoken);
    // The spoken names carry the field, as "Vertical scale" gives "Vertical scale down"; the
    // caption alone would not tell which field a button changes.
    QAbstractButton* buttons[] = {Spoken(Named(b.Bind(sign), signName), StepName(name, "sign")),
                                  Spoken(Named(b.Bind(down), downName), StepName(name, "down")),
                                  Spoken(Named(b.Bind(up), upName), StepName(name, "up"))};
    for (QAbstractButton* button : buttons)
        button->setFixedWidth(SmallButtonWidth);
    QLineEdit* line = Spoken(Named(b.Bind(edit), editName), name);
    // The three buttons and three gaps take 63 pixels (3 x 20 and 3 x 1). The edit gets what is
    // left of the row, and this keeps it from shrinking below 40.
    line->setMinimumWidth(40);
    row->addWidget(buttons[0]);
    row->addWidget(line, 1);
    row->addWidget(buttons[1]);
    row->addWidget(buttons[2]);
    return row;
}

} // namespace

QtScopeWindow::QtScopeWindow(TZvScopeF& s, QWidget* parent)
    : QWidget(parent, Qt::Window), scope(&s), binder(new QtBinder(this)) {
    // A copy of the window's font with only the size changed; the child widgets inherit it unless
    // they are given a font of their own, as the memo is.
    QFont small = font();
    small.setPointSize(ControlFontPoints);
    setFont(small);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The engine sizes the window, down to the 256 pixels of a capture; what does not fit is
    // cut off rather than widening the window.
    root->setSizeConstraint(QLayout::SetNoConstraint);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    root->addLayout(body, 1);

    auto* tabs = Named(new QTabWidget(this), "PCControls");
    tabs->setFixedWidth(TZvScopeF::ControlsWidth);
    // Without scroll buttons the tabs have to fit whole, which the smaller padding of NarrowTabs
    // makes possible.
    tabs->setUsesScrollButtons(false);
    tabs->setDocumentMode(true);
    auto* tabStyle = new NarrowTabs;
    // setStyle does not take ownership, so the style is made a child of the tab widget and is
    // deleted with it.
    tabStyle->setParent(tabs);
    tabs->tabBar()->setStyle(tabStyle);
    // The pages follow the engine's own list, so a page's index is the same on both sides. An
    // unknown title gets an empty page, which keeps the later indexes in step.
    for (const std::string& tab : s.PCControls.Tabs) {
        QWidget* page = tab == "Scale"       ? BuildScalePage()
                        : tab == "Trigger"   ? BuildTriggerPage()
                        : tab == "Constants" ? BuildConstantsPage()
                                             : new QWidget;
        tabs->addTab(page, ToQString(tab));
    }
    binder->Bind(s.PCControls, tabs);
    body->addWidget(tabs);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    body->addLayout(right, 1);
    screen = Named(new QtPaintBox(this, TZvScopeF::ScreenColour), "PBScreen");
    screen->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    screen->setMinimumSize(40, 32);
    // Hidden strips take no room: the screen alone fills the grid then.
    auto* screenGrid = new QGridLayout;
    screenGrid->setContentsMargins(0, 0, 0, 0);
    screenGrid->setSpacing(0);
    // Each entry gives a strip its row and column span. The value axis stands at row 0, column 0,
    // left of the screen in column 1; the time axis takes row 1 and spans both columns, so it lies
    // under the two.
    const std::tuple<platform::AxisStrip*, const char*, int, int> strips[] = {
        {&s.PBValueAxis, "PBValueAxis", 0, 1}, {&s.PBTimeAxis, "PBTimeAxis", 1, 2}};
    for (const auto& [strip, name, row, span] : strips) {
        auto* box = Named(new QtPaintBox(this, TZvScopeF::ScreenColour), name);
        binder->Bind(*strip, box);
        // A strip that changes size asks for a paint of the screen, as no paint call for a single
        // strip is used here.
        box->OnResize = [this](int, int) { scope->PBScreenPaint(); };
        screenGrid->addWidget(box, row, 0, 1, span);
    }
    screenGrid->addWidget(screen, 0, 1);
    right->addLayout(screenGrid, 1);

    auto* scales = Named(new QWidget(this), "PScales");
    auto* scalesLayout = new QVBoxLayout(scales);
    scalesLayout->setContentsMargins(0, 0, 0, 0);
    QPlainTextEdit* memo =
        Spoken(Named(binder->Bind(s.MScales), "MScales"), QStringLiteral("Channel scales"));
    // With wrapping and both scroll bars off, each line of the memo stays one row and no bar takes
    // room from the text.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont scaleFont = memo->font();
    scaleFont.setPointSize(s.ScaleFontSize);
    memo->setFont(scaleFont);
    // The distance is in pixels, so four spaces are measured in the memo's own font: a space 3
    // pixels wide puts the stops 12 apart. If the font changes, this must be computed again.
    memo->setTabStopDistance(QFontMetricsF(scaleFont).horizontalAdvance(QLatin1Char(' ')) * 4);
    scalesLayout->addWidget(memo);
    right->addWidget(scales);
    // The panel's height follows the screen's resolution, which only the toolkit knows.
    s.PixelsPerInch = logicalDpiY();
    s.RefreshScaleDisplay();
    binder->Bind(s.PScales, scales);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(TZvScopeF::BottomBarHeight);
    BuildBar(bar);
    root->addWidget(bar);

    BuildCursorWindow();
    BindScreen();
    binder->Bind(s.Window);
}

QtScopeWindow::~QtScopeWindow() = default;

void QtScopeWindow::BuildBar(QWidget* bar) {
    TZvScopeF& s = *scope;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);

    auto* lamp = Named(new QLabel(bar), "PTrigLamp");
    lamp->setAlignment(Qt::AlignCenter);
    lamp->setFrameShape(QFrame::Panel);
    lamp->setFrameShadow(QFrame::Sunken);
    // A fixed width keeps the buttons beside the lamp in place whatever text it shows.
    lamp->setFixedWidth(32);
    row->addWidget(binder->Bind(s.PTrigLamp, lamp));

    struct Item {
        // A reference, so the loop binds the form's own button and not a copy.
        platform::Button& Button;
        const char* Name;
    };
    row->addWidget(Named(binder->Bind(s.BHideControls), "BHideControls"));
    row->addWidget(Named(binder->Bind(s.CBSingleShot), "CBSingleShot"));
    for (const Item& i : {Item{s.SBShowScales, "SBShowScales"}, Item{s.SBNoCursors, "SBNoCursors"},
                          Item{s.SBOneCursor, "SBOneCursor"}, Item{s.SBTwoCursors, "SBTwoCursors"},
                          Item{s.BMathFunction, "BMathFunction"}, Item{s.BTest1, "BTest1"},
                          Item{s.BTest2, "BTest2"}})
        row->addWidget(Named(binder->Bind(i.Button), i.Name));
    // Collects the spare width behind the last button. The loop below has to come after the
    // buttons are in the row: adding them to the layout makes them children of bar, where
    // findChildren looks, and their size hints depend on the captions.
    row->addStretch(1);
    // A narrow window cuts the bar off at its edge rather than squeezing the captions.
    for (QAbstractButton* button : bar->findChildren<QAbstractButton*>())
        button->setMinimumWidth(button->sizeHint().width());
}

QWidget* QtScopeWindow::BuildScalePage() {
    TZvScopeF& s = *scope;
    QtBinder& b = *binder;
    // Made without a parent; the tab widget takes ownership when the constructor adds the page.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(2, 2, 2, 2);

    auto* vertical = new QGroupBox(QStringLiteral("Vertical"), page);
    auto* v = new QVBoxLayout(vertical);
    v->setContentsMargins(3, 3, 3, 3);
    v->setSpacing(2);
    auto* chan = new QHBoxLayout;
    auto* swatch = Named(new QLabel(vertical), "PVertColour");
    // A fixed square keeps the colour patch from stretching, while the combo box beside it takes
    // the rest of the row.
    swatch->setFixedSize(SwatchSize, SwatchSize);
    swatch->setFrameShape(QFrame::Box);
    chan->addWidget(b.Bind(s.PVertColour, swatch));
    chan->addWidget(Named(b.Bind(s.CmBVertChan), "CmBVertChan"), 1);
    v->addLayout(chan);
    auto* addRemove = new QHBoxLayout;
    addRemove->addWidget(Named(b.Bind(s.BVertAdd), "BVertAdd"), 1);
    addRemove->addWidget(Named(b.Bind(s.BVertRemove), "BVertRemove"), 1);
    v->addLayout(addRemove);
    // The sign, down and up buttons have the same type, so a swapped pair would still compile and
    // bind the wrong button. The order is sign, edit, down, up, each followed by its object name.
    v->addLayout(StepRow(b, s.BVertScaleSign, "BVertScaleSign", s.EVertScale, "EVertScale",
                         s.BVertScaleDown, "BVertScaleDown", s.BVertScaleUp, "BVertScaleUp",
                         "Vertical scale"));
    v->addLayout(StepRow(b, s.BVertOffsetSign, "BVertOffsetSign", s.EVertOffset, "EVertOffset",
                         s.BVertOffsetDown, "BVertOffsetDown", s.BVertOffsetUp, "BVertOffsetUp",
                         "Vertical offset"));
    auto* vButtons = new QHBoxLayout;
    vButtons->addWidget(Named(b.Bind(s.BVertAuto), "BVertAuto"), 1);
    vButtons->addWidget(Named(b.Bind(s.BVertFill), "BVertFill"), 1);
    vButtons->addWidget(Named(b.Bind(s.BVertZero), "BVertZero"), 1);
    v->addLayout(vButtons);
    column->addWidget(vertical);

    auto* horizontal = new QGroupBox(QStringLiteral("Horizontal"), page);
    auto* h = new QVBoxLayout(horizontal);
    h->setContentsMargins(3, 3, 3, 3);
    h->setSpacing(2);
    h->addWidget(Named(b.Bind(s.CmBHorizChan), "CmBHorizChan"));
    h->addLayout(StepRow(b, s.BHorizScaleSign, "BHorizScaleSign", s.EHorizScale, "EHorizScale",
                         s.BHorizScaleDown, "BHorizScaleDown", s.BHorizScaleUp, "BHorizScaleUp",
                         "Horizontal scale"));
    h->addLayout(StepRow(b, s.BHorizOffsetSign, "BHorizOffsetSign", s.EHorizOffset, "EHorizOffset",
                         s.BHorizOffsetDown, "BHorizOffsetDown", s.BHorizOffsetUp, "BHorizOffsetUp",
                         "Horizontal offset"));
    auto* hButtons = new QHBoxLayout;
    hButtons->addWidget(Named(b.Bind(s.BHorizAuto), "BHorizAuto"), 1);
    hButtons->addWidget(Named(b.Bind(s.BHorizZero), "BHorizZero"), 1);
    h->addLayout(hButtons);
    column->addWidget(horizontal);
    // Pushes both groups to the top. The loop below can tell the buttons apart because StepRow's
    // setFixedWidth also sets the maximum width to 20, while an untouched button keeps Qt's very
    // large default. It must run once all the buttons are on the page.
    column->addStretch(1);

    // Wide buttons take the space they are given.
    for (QToolButton* button : page->findChildren<QToolButton*>())
        if (button->maximumWidth() > SmallButtonWidth)
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return page;
}

QWidget* QtScopeWindow::BuildTriggerPage() {
    TZvScopeF& s = *scope;
    QtBinder& b = *binder;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);

    auto* fields = new QGridLayout;
    fields->setSpacing(2);
    fields->addWidget(new QLabel(QStringLiteral("Source"), page), 0, 0);
    fields->addWidget(Named(b.Bind(s.CmBTrigSource), "CmBTrigSource"), 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Level"), page), 1, 0);
    fields->addWidget(
        Spoken(Named(b.Bind(s.ETrigLevel), "ETrigLevel"), QStringLiteral("Trigger level")), 1, 1);
    // The two slope buttons get a parent of their own, so they exclude each other and no other
    // radio button on the page.
    auto* slopes = new QWidget(page);
    auto* slopeRow = new QHBoxLayout(slopes);
    slopeRow->setContentsMargins(0, 0, 0, 0);
    // Each tuple holds the address of the form's button, its object name and the direction of its
    // icon. The icon is set before the button is bound.
    for (auto [button, name, rising] : {std::tuple{&s.RBTrigPos, "RBTrigPos", true},
                                        std::tuple{&s.RBTrigNeg, "RBTrigNeg", false}}) {
        auto* radio = Named(new QRadioButton(slopes), name);
        radio->setIcon(SlopeIcon(rising));
        b.Bind(*button, radio);
        slopeRow->addWidget(radio);
    }
    slopeRow->addStretch(1);
    fields->addWidget(new QLabel(QStringLiteral("Slope"), page), 2, 0);
    fields->addWidget(slopes, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("Position"), page), 3, 0);
    fields->addWidget(
        Spoken(Named(b.Bind(s.ETrigPosition), "ETrigPosition"), QStringLiteral("Trigger position")),
        3, 1);
    column->addLayout(fields);

    auto* mode = Named(new QGroupBox(page), "RGTrigMode");
    b.Bind(s.RGTrigMode, mode);
    column->addWidget(mode);

    column->addWidget(Named(b.Bind(s.CBTrigRoll), "CBTrigRoll"));
    auto* delays = new QGridLayout;
    delays->setSpacing(2);
    // One row of the delay grid: a check box that switches the setting and the edit that holds its
    // value. Both are references to the form's own controls.
    struct Delay {
        platform::CheckBox& Box;
        const char* BoxName;
        platform::Edit& Edit;
        const char* EditName;
    };
    int r = 0;
    for (const Delay& d :
         {Delay{s.CBTrigInitDelay, "CBTrigInitDelay", s.ETrigTInitDelay, "ETrigTInitDelay"},
          Delay{s.CBTrigNumEvents, "CBTrigNumEvents", s.ETrigNumEvents, "ETrigNumEvents"},
          Delay{s.CBTrigDelayAfter, "CBTrigDelayAfter", s.ETrigTDelayAfter, "ETrigTDelayAfter"}}) {
        // The spoken name of the edit is made from the check box's caption: "Init Delay" would be
        // read as "Trigger init delay". The caption is read once, while the page is built, so a
        // later change to it does not reach the spoken name.
        delays->addWidget(Named(b.Bind(d.Box), d.BoxName), r, 0);
        // The box beside the edit is its label.
        delays->addWidget(Spoken(Named(b.Bind(d.Edit), d.EditName),
                                 QStringLiteral("Trigger ") + ToQString(d.Box.Caption).toLower()),
                          r, 1);
        ++r;
    }
    column->addLayout(delays);
    column->addStretch(1);
    return page;
}

QWidget* QtScopeWindow::BuildConstantsPage() {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    QTableWidget* grid = PlainGrid(page, TZvScopeF::GridRowHeight);
    binder->Bind(scope->SGConsts, Spoken(Named(grid, "SGConsts"), QStringLiteral("Constants")));
    // PlainGrid makes a table without columns, so the width can be set only after the binding has
    // supplied them. The last column then stretches over the remaining width.
    grid->setColumnWidth(0, TZvScopeF::GridFirstColumnWidth);
    column->addWidget(grid);
    return page;
}

// The cursor readings live in a window of their own, which is a child of the scope's window and is
// therefore deleted with it. It stays reachable through cursorWindow.
void QtScopeWindow::BuildCursorWindow() {
    TZvCursorF& form = scope->CursorForm;
    // Qt::Tool makes it a small floating window that stays with its parent instead of a child
    // drawn inside it.
    cursorWindow = Named(new QWidget(this, Qt::Tool), "CursorForm");
    auto* layout = new QVBoxLayout(cursorWindow);
    layout->setContentsMargins(0, 0, 0, 0);
    // A separate binder, owned by the cursor window, keeps this form's bindings apart from those
    // of the scope's window.
    auto* cursorBinder = new QtBinder(cursorWindow);
    QTableWidget* grid = PlainGrid(cursorWindow, TZvCursorF::RowHeight);
    // The readings are for display only, so no click or key may open a cell for editing.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cursorBinder->Bind(form.SGDisplay,
                       Spoken(Named(grid, "SGDisplay"), QStringLiteral("Cursor readings")));
    // Set after the binding, as on the constants page, because the table starts without columns.
    grid->setColumnWidth(0, form.FirstColumnWidth);
    layout->addWidget(grid);
    cursorBinder->Bind(form.Window);
}

void QtScopeWindow::BindScreen() {
    // Brings the mouse cursor in line with the form's PointingHand flag. The press and release
    // handlers call it after the form's own handler, so a change made there shows at once. They
    // keep it by value, since they live on after this method returns.
    auto pointer = [this] {
        if (scope->PointingHand)
            screen->setCursor(Qt::PointingHandCursor);
        else
            screen->unsetCursor();
    };
    screen->OnResize = [this](int w, int h) { scope->FormResize(w, h); };
    screen->OnMouseDown = [this, pointer](const QtPaintBox::Mouse& m) {
        const auto button = ButtonOf(m.Button);
        if (!button) return;
        scope->PBScreenMouseDown(*button, m.X, m.Y);
        pointer();
    };
    // Moves are passed on whatever button is held, and without naming it, so the form has to know
    // from the last press what is being dragged.
    screen->OnMouseMove = [this](const QtPaintBox::Mouse& m) {
        scope->PBScreenMouseMove(m.X, m.Y);
    };
    screen->OnMouseUp = [this, pointer](const QtPaintBox::Mouse& m) {
        const auto button = ButtonOf(m.Button);
        if (!button) return;
        scope->PBScreenMouseUp(*button, m.X, m.Y);
        pointer();
    };
    // The canvas keeps its image between paints; only a resize clears it, and FormResize
    // asks for the full redraw then.
    scope->SetCanvas(&screen->Canvas());

    // The right button's pop-up menu; the left button keeps the cursors.
    popup = Named(new QMenu(this), "PMScreen");
    popup->addAction(binder->Bind(scope->MIExportData));
    popup->addAction(binder->Bind(scope->MIExportPicture));
    // Kept in a variable because the same action is also added to the window below. A pop-up menu
    // that is closed does not trigger its shortcuts, so the menu entry alone would not answer the
    // keys.
    QAction* copy = binder->Bind(scope->MICopyPicture);
    popup->addAction(copy);
    // Ctrl+C anywhere in the window but an edit, which copies its own text.
    addAction(copy);
    // Lets the right button open the menu through the signal connected below. The point is
    // relative to the screen widget, not to the window, so that widget does the mapping.
    screen->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(screen, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup->popup(screen->mapToGlobal(at)); });
}

// Arranges the channel choice in three columns: the showing list, the buttons that move entries,
// and the list not showing. Captions stand above the lists and the closing buttons span the bottom
// row. The controls are bound to the engine's dialog, which must outlive this one.
QtChannelDialog::QtChannelDialog(TZvAddDialogF& d, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AddDialog"));
    // Removes the "?" button that Qt can put in a dialog's title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* b = new QtBinder(this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(Named(b->Bind(d.LShowing), "LShowing"), 0, 0);
    grid->addWidget(Named(b->Bind(d.LNotShowing), "LNotShowing"), 0, 2);
    // The list takes its spoken name from the caption above it, so the two agree when the dialog
    // is built.
    grid->addWidget(Spoken(Named(b->Bind(d.LBShowing), "LBShowing"), ToQString(d.LShowing.Caption)),
                    1, 0);
    auto* moves = new QVBoxLayout;
    // Together with the stretch after the loop this centres the move buttons between the lists.
    moves->addStretch(1);
    struct Item {
        platform::Button& Button;
        const char* Name;
    };
    for (const Item& i :
         {Item{d.BShowSelected, "BShowSelected"}, Item{d.BSelectAll, "BSelectAll"},
          Item{d.BUnshowSelected, "BUnshowSelected"}, Item{d.BUnshowAll, "BUnshowAll"}})
        moves->addWidget(Named(b->Bind(i.Button), i.Name));
    moves->addStretch(1);
    grid->addLayout(moves, 1, 1);
    grid->addWidget(
        Spoken(Named(b->Bind(d.LBNotShowing), "LBNotShowing"), ToQString(d.LNotShowing.Caption)), 1,
        2);
    auto* closing = new QHBoxLayout;
    closing->addStretch(1);
    auto* ok = Named(new QPushButton(this), "BOkay");
    // Enter presses this button unless another push button has the focus.
    ok->setDefault(true);
    closing->addWidget(b->Bind(d.BOkay, ok));
    closing->addWidget(b->Bind(d.BCancel, Named(new QPushButton(this), "BCancel")));
    grid->addLayout(closing, 2, 0, 1, 3);
    // The form's window is bound once the controls are in place, as in the other windows here.
    b->Bind(d.Window);
}

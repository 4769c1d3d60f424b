/*
 * Keeps Qt widgets and the engine's platform controls in step. Each binding is a QObject owned by
 * its widget, action or timer, and the control's Changed callable makes it copy the control's
 * state across. User signals go the other way through Forward, which runs a method of the control
 * and then mirrors back what the engine made of it. While a copy is under way Forward does
 * nothing, so signals caused by the copy do not echo into the engine. Control and widget may go in
 * either order, since a shared Link tells the survivor.
 */
#include "qt/QtBinder.h"

#include "qt/QtCanvas.h"
#include "qt/QtText.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// A dynamic property written by SetSpokenName and read by MirrorControl, so a given name survives
// later changes of Caption and Hint.
constexpr const char* SpokenNameProperty = "zelvoSpokenName";

// Qt reports the main key as Key_Return and the keypad's as Key_Enter; both count.
bool IsEnter(QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Switching to another window or opening a menu does not leave the control.
bool LeavesControl(QEvent* e) {
    if (e->type() != QEvent::FocusOut) return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// The engine side owns the state: the control's Changed mirrors it into the widget. The
// callable stored in Changed holds the only reference to the link, so destroying the control
// (or replacing its Changed) tells the binding that the control is gone.
class Binding : public QObject {
public:
    // Taking over Changed drops the callable it held, so binding a control again cuts off the
    // earlier binding. The constructor cannot mirror, because DoMirror is still pure virtual here;
    // each derived constructor calls Mirror itself once its members are set.
    Binding(QObject* owner, std::function<void()>& changed) : QObject(owner), changed(&changed) {
        // Only the lambda holds the shared pointer. The member link is a plain pointer that ~Link
        // resets, so the binding does not prolong the Link's life.
        auto shared = std::make_shared<Link>(this);
        link = shared.get();
        changed = [shared] {
            if (shared->To) shared->To->Mirror();
        };
    }
    // To is cleared first, because emptying Changed destroys the Link, and ~Link would otherwise
    // write into this binding while it is being destroyed. With link already null the control may
    // be gone and changed may dangle, so neither is touched.
    ~Binding() override {
        if (!link) return;
        link->To = nullptr;
        *changed = nullptr;
    }

    void Mirror() {
        if (!link) return;
        // The guard restores the earlier value, not plain false, so a Mirror nested inside another
        // leaves the outer one still shielded when it ends.
        QScopedValueRollback<bool> guard(mirroring, true);
        DoMirror();
    }
    bool Bound() const { return link != nullptr; }

protected:
    virtual void DoMirror() = 0;
    bool Mirroring() const { return mirroring; }

    // Runs a user action on the control, unless the widget is only following the engine;
    // afterwards the widget shows whatever the engine made of it.
    template <class F> void Forward(F&& action) {
        if (mirroring || !link) return;
        // The action may delete the window and this binding with it, so self is tested before link
        // is read. It may also destroy only the control, which leaves the binding alive with a
        // null link and nothing to mirror.
        QPointer<Binding> self(this);
        action();
        if (self && link) Mirror();
    }

private:
    struct Link {
        explicit Link(Binding* to) : To(to) {}
        // To is null here when the binding went first.
        ~Link() {
            if (To) To->link = nullptr;
        }
        Binding* To;
    };
    Link* link = nullptr;
    // Points into the control, so it may be followed only while link is not null.
    std::function<void()>* changed;
    bool mirroring = false;
};

// A trace's or a lamp's colour fills the widget; without one it keeps the style's.
void MirrorColour(const platform::Control& c, QWidget* w) {
    // The autofill flag doubles as the memory that a colour was applied. Without a colour and
    // without the flag there is nothing to undo, and the widget's palette stays untouched.
    const bool filled = c.Colour != platform::NoColour;
    if (!filled && !w->autoFillBackground()) return;
    QPalette p = w->palette();
    if (filled) {
        const QColor colour = QColor::fromRgb(ToQRgb(static_cast<platform::Colour>(c.Colour)));
        if (w->autoFillBackground() && p.color(QPalette::Window) == colour) return;
        p.setColor(QPalette::Window, colour);
        // Buttons paint their face from the Button role, other widgets their background from
        // Window, so both are set.
        p.setColor(QPalette::Button, colour);
        w->setPalette(p);
    } else {
        w->setPalette(QPalette());
    }
    w->setAutoFillBackground(filled);
}

// Closes the DoMirror of the bindings that serve a widget inside the window, after their own
// properties. Forms, menu items and timers do without it.
void MirrorControl(const platform::Control& c, QWidget* w) {
    if (w->isEnabled() != c.Enabled) w->setEnabled(c.Enabled);
    // A widget never shown or hidden by anyone looks hidden, yet shows with its parent: it takes
    // the control's state explicitly the first time.
    if (w->isHidden() == c.Visible || !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
        w->setVisible(c.Visible);
    const QString tip = ToQString(c.Hint);
    if (w->toolTip() != tip) w->setToolTip(tip);
    // A name given for the label beside the control wins; an identifier is never one.
    const QVariant spoken = w->property(SpokenNameProperty);
    // A control with the caption "Start" and the hint "Begin a run" is spoken as "Start"; with an
    // empty caption it is spoken as "Begin a run".
    const QString name = spoken.isValid()     ? spoken.toString()
                         : !c.Caption.empty() ? ToQString(c.Caption)
                                              : tip;
    if (w->accessibleName() != name) w->setAccessibleName(name);
    MirrorColour(c, w);
}

// Fits any W that has text and setText. One Changed call mirrors the whole control, so the
// comparison spares repaints and layout passes for text that stayed the same.
template <class W> void MirrorText(W* w, const std::string& text) {
    const QString t = ToQString(text);
    if (w->text() != t) w->setText(t);
}

QStringList ToList(const std::vector<std::string>& items) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(items.size()));
    for (const std::string& s : items)
        list.append(ToQString(s));
    return list;
}

} // namespace

// Works before or after Bind: the property makes later mirroring keep the name, and the direct
// call applies it at once.
void SetSpokenName(QWidget* widget, const QString& name) {
    widget->setProperty(SpokenNameProperty, name);
    widget->setAccessibleName(name);
}

namespace {

// Ties the window itself to the engine's form. The form's bounds include the frame, as
// frameGeometry does, while QWidget::resize takes the inner size, so every conversion between them
// goes through extra.
class FormBinding : public Binding {
public:
    FormBinding(platform::Form& f, QWidget* w) : Binding(w, f.Changed), f(f), w(w) {
        // A form lacking either dimension takes both from the window. This must precede Mirror,
        // which would otherwise find no size to apply.
        if (f.Width <= 0 || f.Height <= 0) {
            const QRect frame = w->frameGeometry();
            f.Width = frame.width();
            f.Height = frame.height();
        }
        extra = w->frameGeometry().size() - w->size();
        w->installEventFilter(this);
        Mirror();
    }

protected:
    void DoMirror() override {
        const QString title = ToQString(f.Caption);
        if (w->windowTitle() != title) w->setWindowTitle(title);
        // Changing a window flag hides a visible window. The visibility test at the end of this
        // method then sees the difference and shows it again, so it has to stay after this step.
        if (w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != f.StayOnTop)
            w->setWindowFlag(Qt::WindowStaysOnTopHint, f.StayOnTop);
        Place();
        const Qt::WindowStates state =
            f.State == platform::WindowState::Minimized   ? Qt::WindowMinimized
            : f.State == platform::WindowState::Maximized ? Qt::WindowMaximized
                                                          : Qt::WindowNoState;
        const Qt::WindowStates shown =
            w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized);
        // Only the minimized and maximized bits are replaced. A window that is maximized and
        // active, mirrored from a normal form, ends up just active.
        if (shown != state) w->setWindowState((w->windowState() & ~shown) | state);
        if (w->isVisible() != f.Visible) w->setVisible(f.Visible);
    }

    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            Forward([this] { Reported(); });
            break;
        // Queued, so it runs after the show has been handled. The binding is the call's context
        // object, so Qt drops the call if the binding is destroyed first.
        case QEvent::Show:
            // The frame may come with the shown window, without a move or resize to say so.
            QMetaObject::invokeMethod(
                this, [this] { Forward([this] { Reported(); }); }, Qt::QueuedConnection);
            break;
        // UserClose is called directly, not through Forward, because its answer decides what
        // happens to the event.
        case QEvent::Close:
            // Decided before the widget's own close handling; a refusal keeps it open.
            if (!Mirroring() && Bound() && !f.UserClose()) {
                e->ignore();
                return true;
            }
            break;
        case QEvent::WindowActivate:
            Forward([this] { f.UserActivate(); });
            break;
        case QEvent::WindowStateChange:
            Forward([this] {
                // Minimized is tested first: a maximized window that was then minimized can carry
                // both bits, and it counts as minimized.
                const Qt::WindowStates s = w->windowState();
                f.UserSetState(s & Qt::WindowMinimized   ? platform::WindowState::Minimized
                               : s & Qt::WindowMaximized ? platform::WindowState::Maximized
                                                         : platform::WindowState::Normal);
            });
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The form's size is the outer one, frame included.
    void Place() {
        // The margins are measured on every placing and remembered, so that Reported can tell a
        // frame that changed since then from an ordinary move or resize.
        const QRect frame = w->frameGeometry();
        extra = frame.size() - w->size();
        f.FrameHeight = extra.height();
        if (frame.topLeft() != QPoint(f.Left, f.Top)) w->move(f.Left, f.Top);
        // With a form of 300 by 200 and a frame taking 8 by 30, the inner size becomes 292 by 170.
        // The floor of 1 applies when the frame alone is as large as the asked size.
        if (f.Width > 0 && f.Height > 0 && frame.size() != QSize(f.Width, f.Height))
            w->resize(std::max(f.Width - extra.width(), 1), std::max(f.Height - extra.height(), 1));
    }

    void Reported() {
        const QRect frame = w->frameGeometry();
        // Say the window was placed at 300 by 200 while extra was still zero, and a frame of 8 by
        // 30 then appears, making it 308 by 230. Mirror measures the new margins and shrinks the
        // inside to 292 by 170. The outer size is 300 by 200 again, so nothing is reported.
        if (frame.size() - w->size() != extra) {
            // The window manager's frame arrived: keep the engine's outer size.
            Mirror();
            // Unless the window cannot be that small: then the engine learns what it is.
            const QRect now = w->frameGeometry();
            if (now.size() == QSize(f.Width, f.Height)) return;
            f.UserSetBounds(now.x(), now.y(), now.width(), now.height());
            return;
        }
        f.UserSetBounds(frame.x(), frame.y(), frame.width(), frame.height());
    }

    platform::Form& f;
    QWidget* w;
    // Outer size minus inner size, as last measured.
    QSize extra;
};

class EditBinding : public Binding {
public:
    EditBinding(platform::Edit& c, QLineEdit* w) : Binding(w, c.Changed), c(c), w(w) {
        // textEdited follows typing but not setText, and each edit goes to the engine at once
        // rather than when the focus leaves.
        connect(w, &QLineEdit::textEdited, this,
                [this](const QString& t) { Forward([&] { this->c.UserType(FromQString(t)); }); });
        w->installEventFilter(this);
        Mirror();
    }

protected:
    void DoMirror() override {
        // Setting even the same text would move the cursor to the end and drop the undo history.
        // As every keystroke ends in a Mirror, that would disturb typing in the middle of a value.
        if (w->text() != ToQString(c.Text)) {
            w->setText(ToQString(c.Text));
            if (w->isReadOnly()) {
                // A read-out shows its whole text: it grows to fit, and starts at the start.
                const int need = w->fontMetrics().horizontalAdvance(w->text()) + 12;
                // The minimum only grows; a shorter text later keeps the wider edit.
                if (w->minimumWidth() < need) w->setMinimumWidth(need);
                w->setCursorPosition(0);
            }
        }
        // The last applied state is remembered, so the palette is rebuilt only on a change. Both
        // colours come from the application's palette, which lets the normal one be restored
        // without having been saved.
        if (c.Highlighted != highlighted) {
            highlighted = c.Highlighted;
            QPalette p = w->palette();
            p.setColor(QPalette::Text, QApplication::palette(w).color(
                                           highlighted ? QPalette::Highlight : QPalette::Text));
            w->setPalette(p);
        }
        MirrorControl(c, w);
    }

    bool eventFilter(QObject*, QEvent* e) override {
        // Enter is consumed here, so the edit does not emit returnPressed for it.
        if (IsEnter(e)) {
            Forward([this] { c.UserEnter(); });
            return true;
        }
        // The event still goes on to the edit, which needs it to finish its own loss of focus.
        if (LeavesControl(e)) Forward([this] { c.UserExit(); });
        return false;
    }

private:
    platform::Edit& c;
    QLineEdit* w;
    bool highlighted = false;
};

class ButtonBinding : public Binding {
public:
    ButtonBinding(platform::Button& c, QAbstractButton* w) : Binding(w, c.Changed), c(c), w(w) {
        // On a checkable button Qt has changed the check before clicked arrives. The Mirror after
        // UserClick puts it back to the engine's Down if the engine decided otherwise.
        connect(w, &QAbstractButton::clicked, this,
                [this] { Forward([this] { this->c.UserClick(); }); });
        Mirror();
    }

protected:
    void DoMirror() override {
        MirrorText(w, c.Caption);
        // A plain button that is up stays uncheckable, so a press does not latch it. This comes
        // before setChecked, which has no effect on a button that is not checkable.
        const bool checkable = c.Group != 0 || c.Down;
        if (w->isCheckable() != checkable) w->setCheckable(checkable);
        if (w->isChecked() != c.Down) w->setChecked(c.Down);
        MirrorControl(c, w);
    }

private:
    platform::Button& c;
    QAbstractButton* w;
};

class RadioBinding : public Binding {
public:
    RadioBinding(platform::RadioButton& c, QRadioButton* w) : Binding(w, c.Changed), c(c), w(w) {
        // Checked only as the engine says, so that a set may have none checked.
        w->setAutoExclusive(false);
        // Without auto-exclusion a click on a checked radio button unchecks it. The Mirror after
        // UserClick sets it back to what the engine holds.
        connect(w, &QAbstractButton::clicked, this,
                [this] { Forward([this] { this->c.UserClick(); }); });
        Mirror();
    }

protected:
    void DoMirror() override {
        MirrorText(w, c.Caption);
        if (w->isChecked() != c.Checked) w->setChecked(c.Checked);
        MirrorControl(c, w);
    }

private:
    platform::RadioButton& c;
    QRadioButton* w;
};

class CheckBoxBinding : public Binding {
public:
    CheckBoxBinding(platform::CheckBox& c, QCheckBox* w) : Binding(w, c.Changed), c(c), w(w) {
        // clicked, unlike toggled, stays silent when DoMirror calls setChecked.
        connect(w, &QAbstractButton::clicked, this,
                [this] { Forward([this] { this->c.UserClick(); }); });
        Mirror();
    }

protected:
    void DoMirror() override {
        MirrorText(w, c.Caption);
        if (w->isChecked() != c.Checked) w->setChecked(c.Checked);
        MirrorControl(c, w);
    }

private:
    platform::CheckBox& c;
    QCheckBox* w;
};

// Serves a pick-only box and an editable one alike. Which it is comes from the widget, and the
// line edit is connected only in the constructor, so the box must be made editable before it is
// bound.
class ComboBoxBinding : public Binding {
public:
    ComboBoxBinding(platform::ComboBox& c, QComboBox* w) : Binding(w, c.Changed), c(c), w(w) {
        // activated comes from a user's choice, even of the item already current, and not from an
        // index set in code.
        connect(w, &QComboBox::activated, this,
                [this](int i) { Forward([this, i] { this->c.UserSelect(i); }); });
        w->installEventFilter(this);
        if (QLineEdit* edit = w->lineEdit()) {
            // Otherwise Enter could add the typed text to the list, which has to stay equal to the
            // engine's Items.
            w->setInsertPolicy(QComboBox::NoInsert);
            // Leaving the box would pick the item matching the typed text and report it as
            // chosen, even when a box the choice opened took the focus; typing only types.
            disconnect(edit, SIGNAL(editingFinished()), w, nullptr);
            connect(edit, &QLineEdit::textEdited, this, [this](const QString& t) {
                Forward([&] { this->c.UserType(FromQString(t)); });
            });
            edit->installEventFilter(this);
        }
        Mirror();
    }

protected:
    void DoMirror() override {
        const QStringList items = ToList(c.Items);
        QStringList shown;
        for (int i = 0; i < w->count(); ++i)
            shown.append(w->itemText(i));
        // One difference replaces the whole list. Clearing and refilling also disturbs the current
        // index and the text, so both are restored after this.
        if (shown != items) {
            w->clear();
            w->addItems(items);
        }
        // A pick-only box without an ItemIndex looks its entry up by Text. An editable one keeps
        // the negative index, because its text is written separately below.
        const int index = c.ItemIndex >= 0 || w->isEditable() ? c.ItemIndex : c.IndexOf(c.Text);
        if (w->currentIndex() != index) w->setCurrentIndex(index);
        // Must follow setCurrentIndex, which overwrites the text of an editable box with that of
        // the item.
        if (w->isEditable() && w->currentText() != ToQString(c.Text)) {
            w->setEditText(ToQString(c.Text));
            // A narrow box shows the start of its text, not its end.
            if (!w->hasFocus()) w->lineEdit()->setCursorPosition(0);
        }
        // The list opens wide enough for its longest item.
        int widest = 0;
        for (const QString& item : items)
            widest = std::max(widest, w->fontMetrics().horizontalAdvance(item));
        // A longest item of 100 pixels gives the list at least 124. The width is not taken back
        // when the items get shorter.
        if (w->view()->minimumWidth() < widest + 24) w->view()->setMinimumWidth(widest + 24);
        MirrorControl(c, w);
    }

    // Installed on the box and, when there is one, on its line edit, so keys and focus changes of
    // both arrive here.
    bool eventFilter(QObject*, QEvent* e) override {
        if (IsEnter(e)) {
            Forward([this] { c.UserEnter(); });
            return true;
        }
        if (e->type() == QEvent::MouseButtonDblClick) Forward([this] { c.UserDoubleClick(); });
        // Opening the box's own list is no leaving.
        if (LeavesControl(e) && !w->view()->isVisible()) Forward([this] { c.UserExit(); });
        return false;
    }

private:
    platform::ComboBox& c;
    QComboBox* w;
};

class ListBoxBinding : public Binding {
public:
    ListBoxBinding(platform::ListBox& c, QListWidget* w) : Binding(w, c.Changed), c(c), w(w) {
        // Row and selection can change separately, so both signals lead to Read, which reports
        // only what differs from the control.
        connect(w, &QListWidget::itemSelectionChanged, this,
                [this] { Forward([this] { Read(); }); });
        connect(w, &QListWidget::currentRowChanged, this, [this] { Forward([this] { Read(); }); });
        connect(w, &QListWidget::itemClicked, this,
                [this] { Forward([this] { this->c.UserClick(); }); });
        connect(w, &QListWidget::itemDoubleClicked, this,
                [this] { Forward([this] { this->c.UserDoubleClick(); }); });
        Mirror();
    }

protected:
    void DoMirror() override {
        const auto mode = c.MultiSelect ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection;
        // The mode comes first, since single selection would not let several items be selected
        // further down.
        if (w->selectionMode() != mode) w->setSelectionMode(mode);
        const QStringList items = ToList(c.Items);
        bool same = w->count() == items.size();
        for (int i = 0; same && i < w->count(); ++i)
            same = w->item(i)->text() == items[i];
        if (!same) {
            w->clear();
            w->addItems(items);
        }
        // NoUpdate moves the current row without touching the selection, which is then set item by
        // item below. A negative index leaves no row current.
        if (w->currentRow() != c.ItemIndex)
            w->setCurrentRow(c.ItemIndex, QItemSelectionModel::NoUpdate);
        // With several selectable, items beyond the end of Selected count as not selected: flags
        // of true and false for three items select just the first. Otherwise ItemIndex alone
        // decides.
        for (int i = 0; i < w->count(); ++i) {
            const bool on = c.MultiSelect ? i < static_cast<int>(c.Selected.size()) && c.Selected[i]
                                          : i == c.ItemIndex;
            if (w->item(i)->isSelected() != on) w->item(i)->setSelected(on);
        }
        MirrorControl(c, w);
    }

private:
    // Sends the current row and one flag per item together, and nothing at all when both already
    // match the control. That keeps a signal about a state the engine knows from being reported
    // again.
    void Read() {
        std::vector<bool> selected(static_cast<std::size_t>(w->count()));
        for (int i = 0; i < w->count(); ++i)
            selected[i] = w->item(i)->isSelected();
        if (w->currentRow() != c.ItemIndex || selected != c.Selected)
            c.UserSelect(w->currentRow(), std::move(selected));
    }

    platform::ListBox& c;
    QListWidget* w;
};

class PageControlBinding : public Binding {
public:
    PageControlBinding(platform::PageControl& c, QTabWidget* w)
        : Binding(w, c.Changed), c(c), w(w) {
        connect(w, &QTabWidget::currentChanged, this,
                [this](int i) { Forward([this, i] { this->c.UserSelect(i); }); });
        Mirror();
    }

protected:
    void DoMirror() override {
        const int tabs = static_cast<int>(c.Tabs.size());
        // Missing pages are added as empty widgets, and surplus ones are left alone. Adding the
        // first tab makes Qt emit currentChanged, which the mirroring guard keeps from the engine.
        while (w->count() < tabs)
            w->addTab(new QWidget, QString());
        for (int i = 0; i < std::min(tabs, w->count()); ++i) {
            if (w->tabText(i) != ToQString(c.Tabs[i])) w->setTabText(i, ToQString(c.Tabs[i]));
            if (w->isTabVisible(i) != c.IsTabVisible(i)) w->setTabVisible(i, c.IsTabVisible(i));
        }
        // Comes after the visibility of the tabs, because Qt picks another page when the current
        // one is hidden. An ActivePage outside the range leaves the shown page as it is.
        if (c.ActivePage >= 0 && c.ActivePage < w->count() && w->currentIndex() != c.ActivePage)
            w->setCurrentIndex(c.ActivePage);
        MirrorControl(c, w);
    }

private:
    platform::PageControl& c;
    QTabWidget* w;
};

// The engine names a cell by column and then row, QTableWidget by row and then column, so the
// handlers swap the two on the way: a double-click Qt reports at (2, 1) reaches the engine as (1,
// 2).
class StringGridBinding : public Binding {
public:
    StringGridBinding(platform::StringGrid& c, QTableWidget* w)
        : Binding(w, c.Changed), c(c), w(w) {
        // A double-click belongs to the engine (it opens dialogs); typing or F2 edits.
        w->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::SelectedClicked);
        // itemChanged also follows the texts, tooltips and flags that DoMirror sets; the mirroring
        // guard lets only the user's edits through.
        connect(w, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            Forward([this, item] {
                this->c.UserEdit(item->column(), item->row(), FromQString(item->text()));
            });
        });
        // Enter that ends an edit arrives as the delegate's submit hint, after the commit.
        connect(w->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
                [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                    // Escape closes the editor with a revert hint and Tab with a hint to edit the
                    // next item, so neither counts as Enter.
                    if (hint == QAbstractItemDelegate::SubmitModelCache)
                        Forward([this] { this->c.UserEnter(); });
                });
        connect(w, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
            Forward([this, row, col] { this->c.UserDoubleClick(col, row); });
        });
        connect(w, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
            Forward([this, row, col] { this->c.UserSelectCell(col, row); });
        });
        // sectionResized follows setColumnWidth as well as a drag; those raised during a Mirror
        // are stopped by the guard in Forward.
        connect(w->horizontalHeader(), &QHeaderView::sectionResized, this,
                [this](int col, int, int size) {
                    Forward([this, col, size] { this->c.UserSetColWidth(col, size); });
                });
        w->installEventFilter(this);
        Mirror();
    }

protected:
    void DoMirror() override {
        // The table gets its dimensions first, so that each cell visited below exists in it.
        if (w->columnCount() != c.ColCount) w->setColumnCount(c.ColCount);
        if (w->rowCount() != c.RowCount) w->setRowCount(c.RowCount);
        for (int col = 0; col < c.ColCount; ++col)
            for (int row = 0; row < c.RowCount; ++row) {
                // A fresh table has no item objects. Each is created once and then reused, and the
                // second loop relies on all of them being there.
                QTableWidgetItem* item = w->item(row, col);
                if (!item) {
                    item = new QTableWidgetItem;
                    w->setItem(row, col, item);
                }
                // Cells is indexed by column first and may be shorter than the counts say. With
                // ColCount 3 and two stored columns, the third column shows empty cells.
                const QString text = col < static_cast<int>(c.Cells.size()) &&
                                             row < static_cast<int>(c.Cells[col].size())
                                         ? ToQString(c.Cells[col][row])
                                         : QString();
                if (item->text() != text) item->setText(text);
                // A cell too narrow for its text shows it whole as a tooltip.
                const int room = w->columnWidth(col) - 6;
                // A column 50 pixels wide has room for 44: a text of 45 gets the tooltip, and one
                // of 44 has any earlier tooltip removed.
                const QString tip =
                    w->fontMetrics().horizontalAdvance(text) > room ? text : QString();
                if (item->toolTip() != tip) item->setToolTip(tip);
                // Built anew each time, so a column that is no longer editable loses the flag.
                Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
                if (c.CellEditable(col)) flags |= Qt::ItemIsEditable;
                if (item->flags() != flags) item->setFlags(flags);
            }
        // A separate pass, because the widths of read-out columns are measured from the texts the
        // first pass put in place. A ColWidth of zero or less leaves that column's width to the
        // table.
        for (int col = 0; col < c.ColCount; ++col) {
            int width = c.ColWidth(col);
            // A read-out column grows to its widest text; an editable grid keeps its widths
            // and shows a cut text whole as a tooltip.
            if (!c.Editing && width > 0)
                for (int row = 0; row < c.RowCount; ++row)
                    width = std::max(
                        width, w->fontMetrics().horizontalAdvance(w->item(row, col)->text()) + 8);
            // With a ColWidth of 40 and a widest text of 60, the column becomes 68 wide and the
            // engine is told 68. The call goes to the control directly, since Forward does nothing
            // while mirroring.
            if (width > 0 && w->columnWidth(col) != width) w->setColumnWidth(col, width);
            // The engine fits its window to the columns: it learns the grown width as a drag.
            if (width > c.ColWidth(col) && c.ColWidth(col) > 0) c.UserSetColWidth(col, width);
        }
        // A position outside the grid, such as a Row of -1, leaves the table's current cell as it
        // is.
        if (c.Row >= 0 && c.Row < c.RowCount && c.Col >= 0 && c.Col < c.ColCount &&
            (w->currentRow() != c.Row || w->currentColumn() != c.Col))
            w->setCurrentCell(c.Row, c.Col);
        MirrorControl(c, w);
    }

    bool eventFilter(QObject*, QEvent* e) override {
        // While a cell is edited the editor has the focus and the delegate takes Enter.
        if (IsEnter(e) && w->hasFocus()) {
            Forward([this] { c.UserEnter(); });
            return true;
        }
        return false;
    }

private:
    platform::StringGrid& c;
    QTableWidget* w;
};

class MemoBinding : public Binding {
public:
    MemoBinding(platform::Memo& c, QPlainTextEdit* w) : Binding(w, c.Changed), c(c), w(w) {
        w->setReadOnly(true);
        Mirror();
    }

protected:
    void DoMirror() override {
        // Line breaks go between the lines, not after the last, so the lines "a" and "b" give a
        // text of three characters that can be compared with the widget's.
        QString text;
        for (std::size_t i = 0; i < c.Lines.size(); ++i) {
            if (i) text += QLatin1Char('\n');
            text += ToQString(c.Lines[i]);
        }
        // setPlainText resets the cursor and the scroll position, so equal text is left alone to
        // keep the reader's place.
        if (w->toPlainText() != text) w->setPlainText(text);
        MirrorControl(c, w);
    }

private:
    platform::Memo& c;
    QPlainTextEdit* w;
};

class LabelBinding : public Binding {
public:
    LabelBinding(platform::Label& c, QLabel* w) : Binding(w, c.Changed), c(c), w(w) {
        // The default format guesses, and would render a caption that looks like markup as rich
        // text.
        w->setTextFormat(Qt::PlainText);
        Mirror();
    }

protected:
    void DoMirror() override {
        MirrorText(w, c.Caption);
        MirrorControl(c, w);
    }

private:
    platform::Label& c;
    QLabel* w;
};

class ImageBinding : public Binding {
public:
    ImageBinding(platform::Image& c, QLabel* w) : Binding(w, c.Changed), c(c), w(w) { Mirror(); }

protected:
    void DoMirror() override {
        // The name is remembered before the file is loaded, so a file that cannot be read is not
        // tried again on each Mirror. A failed load clears the picture and leaves the label's size
        // as it was.
        if (loaded != c.FileName) {
            loaded = c.FileName;
            const QPixmap picture(ToQString(loaded));
            w->setPixmap(picture);
            if (!picture.isNull()) w->resize(picture.size());
        }
        MirrorControl(c, w);
    }

private:
    platform::Image& c;
    QLabel* w;
    std::string loaded;
};

// An action is not a widget, so MirrorControl does not apply and the common properties are
// mirrored here one by one.
class MenuItemBinding : public Binding {
public:
    MenuItemBinding(platform::MenuItem& c, QAction* a) : Binding(a, c.Changed), c(c), a(a) {
        connect(a, &QAction::triggered, this, [this] { Forward([this] { this->c.UserClick(); }); });
        Mirror();
    }

protected:
    void DoMirror() override {
        // The caption "-" turns the action into a separator line.
        const bool separator = c.Caption == "-";
        if (a->isSeparator() != separator) a->setSeparator(separator);
        if (a->text() != ToQString(c.Caption)) a->setText(ToQString(c.Caption));
        // Portable text reads key names such as "Ctrl+C" the same way whatever the user's
        // language.
        const QKeySequence key(ToQString(c.ShortCut), QKeySequence::PortableText);
        if (a->shortcut() != key) a->setShortcut(key);
        // A menu's shortcut works from every window of the workbench, whatever has the focus;
        // a window's own (a plot's copy) only in that window.
        const Qt::ShortcutContext context =
            c.WindowShortCut ? Qt::WidgetWithChildrenShortcut : Qt::ApplicationShortcut;
        if (a->shortcutContext() != context) a->setShortcutContext(context);
        // Checkable only while checked: an unchecked item shows no check box.
        if (a->isCheckable() != c.Checked) a->setCheckable(c.Checked);
        // Comes after setCheckable, because an action that is not checkable cannot show a check.
        if (a->isChecked() != c.Checked) a->setChecked(c.Checked);
        if (a->isEnabled() != c.Enabled) a->setEnabled(c.Enabled);
        if (a->isVisible() != c.Visible) a->setVisible(c.Visible);
        // An action without a tooltip of its own returns its text instead, so an empty Hint would
        // differ each time; it is not copied.
        if (a->toolTip() != ToQString(c.Hint) && !c.Hint.empty()) a->setToolTip(ToQString(c.Hint));
    }

private:
    platform::MenuItem& c;
    QAction* a;
};

class TimerBinding : public Binding {
public:
    TimerBinding(platform::Timer& c, QTimer* t) : Binding(t, c.Changed), c(c), t(t) {
        connect(t, &QTimer::timeout, this, [this] { Forward([this] { this->c.Tick(); }); });
        Mirror();
    }

protected:
    // A change of Interval or Enabled restarts the count; a tick does not.
    void DoMirror() override {
        // Forward mirrors after each tick, and starting the timer again there would begin a new
        // count, so unchanged settings end here.
        if (c.Interval == interval && c.Enabled == enabled) return;
        interval = c.Interval;
        enabled = c.Enabled;
        // The interval is in milliseconds. Qt would take zero as firing whenever the event loop is
        // idle; here zero or less means stopped.
        if (enabled && interval > 0)
            t->start(interval);
        else
            t->stop();
    }

private:
    platform::Timer& c;
    QTimer* t;
    // The last applied settings. No ordinary interval equals -1, so the first Mirror does not take
    // the early return.
    int interval = -1;
    bool enabled = false;
};

class PanelBinding : public Binding {
public:
    PanelBinding(platform::Panel& c, QWidget* w) : Binding(w, c.Changed), c(c), w(w) { Mirror(); }

protected:
    void DoMirror() override {
        // The control may be shown by a label, a group box or some other widget. Only the first
        // two have a place for the caption; elsewhere it serves just as the spoken name.
        if (auto* label = qobject_cast<QLabel*>(w))
            MirrorText(label, c.Caption);
        else if (auto* box = qobject_cast<QGroupBox*>(w);
                 box && box->title() != ToQString(c.Caption))
            box->setTitle(ToQString(c.Caption));
        // Minimum and maximum are both compared, as a fixed height sets the two alike. A Height of
        // zero or less leaves the height to the layout.
        if (c.Height > 0 && (w->minimumHeight() != c.Height || w->maximumHeight() != c.Height))
            w->setFixedHeight(c.Height);
        MirrorControl(c, w);
    }

private:
    platform::Panel& c;
    QWidget* w;
};

class PaintBoxBinding : public Binding {
public:
    PaintBoxBinding(platform::PaintBox& c, QtPaintBox* w) : Binding(w, c.Changed), c(c), w(w) {
        // The canvas belongs to the widget; the control only borrows a pointer to it while the two
        // are bound.
        c.Canvas = &w->Canvas();
        Mirror();
    }
    // Runs before ~Binding, while Bound still tells whether the control exists. If the control
    // went first, its reference dangles and must not be written through.
    ~PaintBoxBinding() override {
        if (Bound()) c.Canvas = nullptr;
    }

protected:
    void DoMirror() override { MirrorControl(c, w); }

private:
    platform::PaintBox& c;
    QtPaintBox* w;
};

// A vertical strip has a fixed width and stretches in height, a horizontal one the reverse. The
// size policy is set only in the constructor, so Vertical must have its final value before the
// strip is bound; Breadth may change later.
class AxisStripBinding : public Binding {
public:
    AxisStripBinding(platform::AxisStrip& c, QtPaintBox* w) : Binding(w, c.Changed), c(c), w(w) {
        // As long as the plot beside it, as broad as the engine says.
        w->setSizePolicy(c.Vertical ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                         c.Vertical ? QSizePolicy::Expanding : QSizePolicy::Fixed);
        c.Canvas = &w->Canvas();
        Mirror();
    }
    // As with the paint box, the pointer is withdrawn only while the control still exists.
    ~AxisStripBinding() override {
        if (Bound()) c.Canvas = nullptr;
    }

protected:
    void DoMirror() override {
        // Fixing a size sets minimum and maximum alike, so testing the minimum is enough.
        if (c.Vertical && w->minimumWidth() != c.Breadth)
            w->setFixedWidth(c.Breadth);
        else if (!c.Vertical && w->minimumHeight() != c.Breadth)
            w->setFixedHeight(c.Breadth);
        MirrorControl(c, w);
    }

private:
    platform::AxisStrip& c;
    QtPaintBox* w;
};

class ProgressBarBinding : public Binding {
public:
    ProgressBarBinding(platform::ProgressBar& c, QProgressBar* w)
        : Binding(w, c.Changed), c(c), w(w) {
        Mirror();
    }

protected:
    void DoMirror() override {
        // The range goes first because QProgressBar ignores a value outside it: moving from 0..10
        // to 0..100 with Position 50 would otherwise lose the 50.
        if (w->minimum() != c.Min || w->maximum() != c.Max) w->setRange(c.Min, c.Max);
        if (w->value() != c.Position) w->setValue(c.Position);
        MirrorControl(c, w);
    }

private:
    platform::ProgressBar& c;
    QProgressBar* w;
};

// One control stands for a whole set of radio buttons, which this binding creates inside the group
// box and keeps in the order of Items.
class RadioGroupBinding : public Binding {
public:
    RadioGroupBinding(platform::RadioGroup& c, QGroupBox* w) : Binding(w, c.Changed), c(c), w(w) {
        // A layout the caller gave the box is kept. One must exist before Mirror, because Rebuild
        // adds the buttons to it.
        if (!w->layout()) {
            auto* column = new QVBoxLayout(w);
            column->setContentsMargins(3, 1, 3, 1);
        }
        Mirror();
    }

protected:
    void DoMirror() override {
        // Any difference in number or text rebuilds the whole set. The checks are then set in a
        // later step, since new buttons start unchecked.
        bool same = buttons.size() == c.Items.size();
        for (std::size_t i = 0; same && i < buttons.size(); ++i)
            same = buttons[i]->text() == ToQString(c.Items[i]);
        if (!same) Rebuild();
        if (w->title() != ToQString(c.Caption)) w->setTitle(ToQString(c.Caption));
        // An ItemIndex that matches no button, such as -1, leaves the whole set unchecked.
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const bool on = static_cast<int>(i) == c.ItemIndex;
            if (buttons[i]->isChecked() != on) buttons[i]->setChecked(on);
        }
        MirrorControl(c, w);
    }

private:
    // Deleting a button also takes it out of the layout and ends its connection, so nothing of the
    // old set remains when the new one is added.
    void Rebuild() {
        for (QRadioButton* r : buttons)
            delete r;
        buttons.clear();
        for (std::size_t i = 0; i < c.Items.size(); ++i) {
            auto* r = new QRadioButton(ToQString(c.Items[i]), w);
            // In a box named "Mode" the buttons are called Mode0, Mode1 and so on. The box's name
            // is read at this moment, so a later renaming does not reach them.
            r->setObjectName(w->objectName() + QString::number(i));
            // The checks follow ItemIndex alone, and auto-exclusion would keep Qt from clearing
            // the last one.
            r->setAutoExclusive(false);
            // Each handler captures its own copy of the position, which is what UserSelect
            // receives.
            const int item = static_cast<int>(i);
            connect(r, &QAbstractButton::clicked, this,
                    [this, item] { Forward([this, item] { this->c.UserSelect(item); }); });
            w->layout()->addWidget(r);
            buttons.push_back(r);
        }
    }

    platform::RadioGroup& c;
    QGroupBox* w;
    std::vector<QRadioButton*> buttons;
};

// The engine asks for the height of the first pane, and the request stays in force through layout
// changes until the user drags the handle.
class SplitterBinding : public Binding {
public:
    SplitterBinding(platform::Splitter& c, QSplitter* w) : Binding(w, c.Changed), c(c), w(w) {
        // splitterMoved comes from dragging the handle, not from setSizes, so Apply does not
        // cancel the request it carries out.
        connect(w, &QSplitter::splitterMoved, this, [this] {
            // The user's height holds until the engine asks for one again.
            wanted = 0;
            Forward([this] { this->c.UserMove(); });
        });
        w->installEventFilter(this);
        Mirror();
    }

protected:
    void DoMirror() override {
        // The counter is compared, not the size, so asking for the same height again after a drag
        // takes effect. As seen starts at -1, a control whose Requests is still 0 also has its
        // FirstSize taken up on the first Mirror.
        if (c.Requests != seen) {
            seen = c.Requests;
            wanted = c.FirstSize;
            Apply();
        }
        MirrorControl(c, w);
    }

    bool eventFilter(QObject*, QEvent* e) override {
        // Queued, so Apply runs after the splitter has shared out the new size among its panes and
        // is not overruled by it.
        if (e->type() == QEvent::Resize || e->type() == QEvent::Show)
            QMetaObject::invokeMethod(
                this, [this] { Apply(); }, Qt::QueuedConnection);
        return false;
    }

private:
    // Kept through every resize, so the layout's settling does not scale the asked height.
    void Apply() {
        // Called too early, while hidden or before both panes are in, it changes nothing but keeps
        // wanted, so a later show or resize tries again.
        if (wanted <= 0 || !w->isVisible() || w->count() < 2) return;
        const int total = w->height() - w->handleWidth();
        if (total < 2) return;
        // With a height of 205 and a handle of 5, total is 200: a wanted 80 gives 80 and 120, a
        // wanted 250 gives 199 and 1. Each pane keeps at least one pixel, which is why a total
        // below 2 was turned away; the clamp's bounds would cross.
        const int top = std::clamp(wanted, 1, total - 1);
        if (w->sizes().value(0) != top) w->setSizes({top, total - top});
    }

    platform::Splitter& c;
    QSplitter* w;
    // The requested height of the first pane; zero while the user's own choice holds.
    int wanted = 0;
    int seen = -1;
};

template <class W> W* Widget(W* given, QWidget* window);

// Creates the widget when none is given and ties a binding of the control to it.
template <class Binding, class C, class W> W* Attach(C& control, W* widget, QWidget* window) {
    widget = Widget(widget, window);
    // No pointer is kept: the binding makes the widget its parent, and Qt deletes it with the
    // widget. Inside this template Binding names the parameter, not the base class above.
    new Binding(control, widget);
    return widget;
}

// A widget made here is a child of the window but in no layout; placing it is left to the caller.
template <class W> W* Widget(W* given, QWidget* window) {
    return given ? given : new W(window);
}

} // namespace

// The binder goes with its window. Bindings belong to their widgets and not to the binder, which
// holds no list of them.
QtBinder::QtBinder(QWidget* window) : QObject(window), window(window) {}

QtBinder::~QtBinder() = default;

// Mirrors at once, so a form that is already Visible shows the window during this call.
void QtBinder::Bind(platform::Form& form) {
    new FormBinding(form, window);
}

// The overloads built on Attach share one contract: a given widget is bound as it stands, a null
// one is replaced by a new child of the window, and the bound widget is returned. By then it
// already shows the control's state.
QLineEdit* QtBinder::Bind(platform::Edit& control, QLineEdit* widget) {
    return Attach<EditBinding>(control, widget, window);
}

QAbstractButton* QtBinder::Bind(platform::Button& control, QAbstractButton* widget) {
    // QAbstractButton is abstract, so Attach could not create one; a tool button is made instead.
    // A caller who wants another kind passes it in.
    if (!widget) widget = new QToolButton(window);
    new ButtonBinding(control, widget);
    return widget;
}

QCheckBox* QtBinder::Bind(platform::CheckBox& control, QCheckBox* widget) {
    return Attach<CheckBoxBinding>(control, widget, window);
}

QRadioButton* QtBinder::Bind(platform::RadioButton& control, QRadioButton* widget) {
    return Attach<RadioBinding>(control, widget, window);
}

// A box created here is pick-only, Qt's default; for free text the caller must pass one already
// made editable.
QComboBox* QtBinder::Bind(platform::ComboBox& control, QComboBox* widget) {
    return Attach<ComboBoxBinding>(control, widget, window);
}

QListWidget* QtBinder::Bind(platform::ListBox& control, QListWidget* widget) {
    return Attach<ListBoxBinding>(control, widget, window);
}

QTabWidget* QtBinder::Bind(platform::PageControl& control, QTabWidget* widget) {
    return Attach<PageControlBinding>(control, widget, window);
}

QTableWidget* QtBinder::Bind(platform::StringGrid& control, QTableWidget* widget) {
    return Attach<StringGridBinding>(control, widget, window);
}

QPlainTextEdit* QtBinder::Bind(platform::Memo& control, QPlainTextEdit* widget) {
    return Attach<MemoBinding>(control, widget, window);
}

QLabel* QtBinder::Bind(platform::Label& control, QLabel* widget) {
    return Attach<LabelBinding>(control, widget, window);
}

QLabel* QtBinder::Bind(platform::Image& control, QLabel* widget) {
    return Attach<ImageBinding>(control, widget, window);
}

QAction* QtBinder::Bind(platform::MenuItem& control, QAction* action) {
    // The new action is only a child of the window; the caller still has to put it into a menu or
    // widget.
    if (!action) action = new QAction(window);
    new MenuItemBinding(control, action);
    return action;
}

// An enabled timer with a positive interval starts counting during this call.
QTimer* QtBinder::Bind(platform::Timer& control, QTimer* timer) {
    if (!timer) timer = new QTimer(window);
    new TimerBinding(control, timer);
    return timer;
}

// Given no widget, this makes a plain QWidget, which does not display the caption.
QWidget* QtBinder::Bind(platform::Panel& control, QWidget* widget) {
    return Attach<PanelBinding>(control, widget, window);
}

// The widget must not be null: none is created here, and the binding takes its canvas at once.
QtPaintBox* QtBinder::Bind(platform::PaintBox& control, QtPaintBox* widget) {
    new PaintBoxBinding(control, widget);
    return widget;
}

// Here too the widget is required, for the same reason.
QtPaintBox* QtBinder::Bind(platform::AxisStrip& control, QtPaintBox* widget) {
    new AxisStripBinding(control, widget);
    return widget;
}

QProgressBar* QtBinder::Bind(platform::ProgressBar& control, QProgressBar* widget) {
    return Attach<ProgressBarBinding>(control, widget, window);
}

QGroupBox* QtBinder::Bind(platform::RadioGroup& control, QGroupBox* widget) {
    return Attach<RadioGroupBinding>(control, widget, window);
}

// The splitter must be given, but its panes may be added later, since the requested height waits
// for them.
QSplitter* QtBinder::Bind(platform::Splitter& control, QSplitter* widget) {
    new SplitterBinding(control, widget);
    return widget;
}

#pragma once
// Binds the engine's state controls (platform/Controls.h) and forms (platform/Form.h) to Qt
// widgets. A binding mirrors the control into its widget whenever the control's Changed fires
// and forwards what the user does to the control's User* operations; mirroring never calls
// back into the engine.
//
// This is the only place that mirrors engine state into widgets: enabled, visible, hint,
// colour, text, checked and down states, positions and sizes.
//
// One QtBinder per window. Bind takes the widget to use, or creates one with the window as
// parent when none is given, and returns it. A binding lives as long as its widget; when the
// control dies first (its Changed is destroyed) the binding goes quiet. Configure a widget
// (editable, delegate) before binding it; bind each control once.
//
// Exclusive groups are the engine's (platform::ButtonGroup, RadioSet): a press goes to the
// engine, and every member shows the down state the engine gives it.

#include "platform/Controls.h"
#include "platform/Form.h"

#include <QObject>
#include <QString>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QSplitter;
class QtPaintBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QTimer;
class QWidget;

class QtBinder : public QObject {
    Q_OBJECT
public:
    explicit QtBinder(QWidget* window);
    ~QtBinder() override;

    QWidget* Window() const { return window; }

    // The window follows the form's place, size, visibility, window state, caption and
    // stay-on-top; moves, resizes, state changes, close requests and activation by the user go
    // back to the form.
    void Bind(platform::Form& form);

    // Exit on leaving the edit (not on switching windows); Enter is consumed.
    QLineEdit* Bind(platform::Edit& control, QLineEdit* widget = nullptr);
    // A QToolButton unless given.
    QAbstractButton* Bind(platform::Button& control, QAbstractButton* widget = nullptr);
    QCheckBox* Bind(platform::CheckBox& control, QCheckBox* widget = nullptr);
    QRadioButton* Bind(platform::RadioButton& control, QRadioButton* widget = nullptr);
    // Editable or not as the widget is; an editable box reports typing and consumes Enter.
    QComboBox* Bind(platform::ComboBox& control, QComboBox* widget = nullptr);
    QListWidget* Bind(platform::ListBox& control, QListWidget* widget = nullptr);
    // Adds empty pages when the widget has fewer than the control's tabs.
    QTabWidget* Bind(platform::PageControl& control, QTabWidget* widget = nullptr);
    QTableWidget* Bind(platform::StringGrid& control, QTableWidget* widget = nullptr);
    // Read-only.
    QPlainTextEdit* Bind(platform::Memo& control, QPlainTextEdit* widget = nullptr);
    QLabel* Bind(platform::Label& control, QLabel* widget = nullptr);
    // Shows the bitmap file named by the control, at its own size.
    QLabel* Bind(platform::Image& control, QLabel* widget = nullptr);
    // Caption "-" makes a separator.
    QAction* Bind(platform::MenuItem& control, QAction* action = nullptr);
    QTimer* Bind(platform::Timer& control, QTimer* timer = nullptr);
    // A plain QWidget unless given; a QLabel shows the caption, a QGroupBox takes it as title.
    QWidget* Bind(platform::Panel& control, QWidget* widget = nullptr);
    // Hands the control the box's canvas for as long as both live.
    QtPaintBox* Bind(platform::PaintBox& control, QtPaintBox* widget);
    // A paint box the engine sizes: its fixed width (vertical strip) or height is the Breadth;
    // it stretches along the other direction.
    QtPaintBox* Bind(platform::AxisStrip& control, QtPaintBox* widget);
    QProgressBar* Bind(platform::ProgressBar& control, QProgressBar* widget = nullptr);
    // One radio button per item, laid out in the box.
    QGroupBox* Bind(platform::RadioGroup& control, QGroupBox* widget = nullptr);
    // Applies the engine's upper-pane size once the splitter has a size of its own.
    QSplitter* Bind(platform::Splitter& control, QSplitter* widget);

private:
    QWidget* window;
};

// The name a screen reader says for a control whose label stands beside it (or that shows a
// glyph): what a sighted user reads there. A bound control keeps it over its caption and hint.
void SetSpokenName(QWidget* widget, const QString& name);
template <class W> W* Spoken(W* widget, const QString& name) {
    SetSpokenName(widget, name);
    return widget;
}

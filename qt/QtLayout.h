#pragma once
// Small layout helpers the window classes share.

#include "platform/Controls.h"
#include "qt/QtBinder.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// The object name tests and the accessibility tree find a widget by.
template <class W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

inline QVBoxLayout* Column(QWidget* parent, int margin = 0) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(2);
    return layout;
}

// A label over "<", the edit and ">": rows row and row + 1 of a three-column grid.
inline void AddStepRows(QGridLayout* grid, QtBinder& binder, int row, platform::Label& label,
                        platform::Button& down, platform::Edit& edit, platform::Button& up,
                        const char* editName) {
    grid->addWidget(binder.Bind(label, new QLabel), row, 0, 1, 3);
    grid->addWidget(binder.Bind(down, new QToolButton), row + 1, 0);
    grid->addWidget(binder.Bind(edit, Named(new QLineEdit, editName)), row + 1, 1);
    grid->addWidget(binder.Bind(up, new QToolButton), row + 1, 2);
}

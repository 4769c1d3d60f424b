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

// What a field's small buttons are called: its name without the unit, and what they do
// ("Minimum frequency down").
inline QString StepName(const QString& field, const char* action) {
    const qsizetype unit = field.indexOf(QStringLiteral(" ("));
    return (unit < 0 ? field : field.left(unit)) + QLatin1Char(' ') + QLatin1String(action);
}

// A label over "<", the edit and ">": rows row and row + 1 of a three-column grid; spoken is
// the field's name as its label reads to a sighted user.
inline void AddStepRows(QGridLayout* grid, QtBinder& binder, int row, platform::Label& label,
                        platform::Button& down, platform::Edit& edit, platform::Button& up,
                        const char* editName, const char* spoken) {
    const QString name = QString::fromUtf8(spoken);
    grid->addWidget(binder.Bind(label, new QLabel), row, 0, 1, 3);
    grid->addWidget(Spoken(binder.Bind(down, new QToolButton), StepName(name, "down")), row + 1, 0);
    grid->addWidget(Spoken(binder.Bind(edit, Named(new QLineEdit, editName)), name), row + 1, 1);
    grid->addWidget(Spoken(binder.Bind(up, new QToolButton), StepName(name, "up")), row + 1, 2);
}

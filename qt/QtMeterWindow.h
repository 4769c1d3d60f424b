#pragma once
// A meter's window: the reading, its units and the set-up toggle, with the variable box, bound
// to TZvMeterF. The set-up pages are not built yet.

#include <QWidget>

class TZvMeterF;

class QtMeterWindow : public QWidget {
    Q_OBJECT
public:
    QtMeterWindow(TZvMeterF& meter, QWidget* owner);
};

#pragma once
// The idle call of the run loop: a unit of work whenever the event loop has nothing else to do.

#include <QObject>
#include <QTimer>

#include <functional>

class QtIdle : public QObject {
    Q_OBJECT
public:
    // work returns true to be called again as soon as the loop is idle, false when it has
    // nothing to do for now (it is then called again after RestInterval ms).
    explicit QtIdle(std::function<bool()> work, QObject* parent = nullptr);

    void Start();
    void Stop();
    bool Running() const { return running; }

    int RestInterval = 20;

private:
    void Run();
    std::function<bool()> work;
    QTimer timer;
    bool running = false;
};

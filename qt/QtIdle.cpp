#include "qt/QtIdle.h"

QtIdle::QtIdle(std::function<bool()> work, QObject* parent)
    : QObject(parent), work(std::move(work)) {
    // Single shot and re-armed after each call: a zero timer fires only once the pending
    // input and repaints were handled, and a modal box inside the work cannot re-enter it.
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &QtIdle::Run);
}

void QtIdle::Start() {
    running = true;
    if (!timer.isActive()) timer.start(0);
}

void QtIdle::Stop() {
    running = false;
    timer.stop();
}

void QtIdle::Run() {
    const bool again = work ? work() : false;
    if (running && !timer.isActive()) timer.start(again ? 0 : RestInterval);
}

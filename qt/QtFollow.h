#pragma once
// Mirroring of engine state that QtBinder has no widget kind for (panels, paint boxes,
// progress bars, colours), and knowing when the engine object behind a window is gone.

#include "platform/Canvas.h"
#include "platform/Controls.h"
#include "qt/QtBinder.h"

#include <QObject>

#include <functional>
#include <memory>

class QColor;
class QWidget;

// Runs mirror now and whenever changed fires, for as long as guard lives. A binding already
// in changed keeps working and runs first, so bind the control before following it.
void Follow(std::function<void()>& changed, QObject* guard, std::function<void()> mirror);

// Enabled, visible and hint of a control shown by a widget of our own choosing.
void MirrorControl(const platform::Control& control, QWidget* widget);

// Follows a control that only shows or hides a widget (a panel, a paint box).
void FollowControl(platform::Control& control, QWidget* widget);

// Tells whether an engine object still exists: a token put into the Changed of one of its
// controls dies with the control. Use a control that nothing binds afterwards.
class QtEngineLife {
public:
    explicit QtEngineLife(std::function<void()>& changed);
    bool Alive() const { return *alive; }

private:
    std::shared_ptr<bool> alive;
};

// A Qt colour from the engine's 0x00BBGGRR.
QColor ToQColor(platform::Colour colour);
// Fills a widget's background with a trace colour, as the trace boxes are drawn.
void PaintBackground(QWidget* widget, platform::Colour colour);

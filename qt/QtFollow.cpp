/*
 * Adds listeners to the single Changed slot of an engine control. Follow wraps whatever callable
 * was there and runs it before its own mirror, FollowControl uses that to keep a widget in step,
 * and QtEngineLife leaves a token in the slot to learn when it is gone.
 */
#include "qt/QtFollow.h"

#include "qt/QtCanvas.h"

#include <QColor>
#include <QPalette>
#include <QPointer>
#include <QWidget>

void Follow(std::function<void()>& changed, QObject* guard, std::function<void()> mirror) {
    std::function<void()> before = std::move(changed);
    // Turns null when guard is destroyed, so a later change skips mirror, which may hold a pointer
    // to that widget.
    QPointer<QObject> alive(guard);
    changed = [before, alive, mirror] {
        if (before) before();
        if (alive) mirror();
    };
    mirror();
}

void MirrorControl(const platform::Control& control, QWidget* widget) {
    if (widget->isEnabled() != control.Enabled) widget->setEnabled(control.Enabled);
    // A widget never shown counts as hidden but would show with its parent.
    const bool hidden = widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
    // Equal means they disagree: hidden with Visible true needs showing, not hidden with Visible
    // false needs hiding.
    if (hidden == control.Visible) widget->setVisible(control.Visible);
    const QString tip = QString::fromStdString(control.Hint);
    if (widget->toolTip() != tip) widget->setToolTip(tip);
}

void FollowControl(platform::Control& control, QWidget* widget) {
    Follow(control.Changed, widget, [&control, widget] { MirrorControl(control, widget); });
}

namespace {

// Lives in the control's Changed; every copy of that callable shares it.
class Token {
public:
    explicit Token(std::shared_ptr<bool> alive) : alive(std::move(alive)) {}
    ~Token() { *alive = false; }
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;

private:
    std::shared_ptr<bool> alive;
};

} // namespace

QtEngineLife::QtEngineLife(std::function<void()>& changed) : alive(std::make_shared<bool>(true)) {
    // std::function copies its callable, so the token is shared: the flag clears only when the
    // last copy goes.
    auto token = std::make_shared<Token>(alive);
    std::function<void()> before = std::move(changed);
    changed = [before, token] {
        if (before) before();
    };
}

QColor ToQColor(platform::Colour colour) {
    return QColor(ToQRgb(colour));
}

void PaintBackground(QWidget* widget, platform::Colour colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, ToQColor(colour));
    palette.setColor(QPalette::Button, ToQColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

#pragma once
// Placement, visibility and window state of one window, as the engine sees it. Headless it is
// plain state; the toolkit mirrors it onto a real window and reports user changes back.

#include <functional>
#include <string>

namespace platform {

enum class WindowState { Normal, Minimized, Maximized };

struct Form {
    Form() = default;
    // A form is its owner's window; the toolkit keeps a window per form, so forms never copy.
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    // Tells the toolkit the window is gone, when it was told of it (AnnounceForm).
    ~Form();

    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Visible = false;
    bool StayOnTop = false;
    WindowState State = WindowState::Normal;
    std::string Caption;
    // Height taken by the title bar and borders; the toolkit sets it, headless it is 0.
    int FrameHeight = 0;
    // Set once the toolkit was told of this form.
    bool Announced = false;
    // Called after any change the engine makes, so a bound window can follow.
    std::function<void()> Changed;
    // Asked when the user closes the window; false keeps it open. Unset, the window hides.
    std::function<bool()> OnCloseQuery;
    std::function<void()> OnActivate;
    // After the user (or the window manager) resized the window.
    std::function<void()> OnResize;

    int ClientHeight() const { return Height - FrameHeight; }
    void SetBounds(int left, int top, int width, int height) {
        Left = left;
        Top = top;
        Width = width;
        Height = height;
        Notify();
    }
    void Move(int left, int top) { SetBounds(left, top, Width, Height); }
    void SetSize(int width, int height) { SetBounds(Left, Top, width, height); }
    void Show() {
        Visible = true;
        Notify();
    }
    void Hide() {
        Visible = false;
        Notify();
    }
    void SetState(WindowState s) {
        State = s;
        Notify();
    }
    void Notify() {
        if (Changed) Changed();
    }
    // What the user does: close the window (true when it closed), or bring it to the front.
    bool UserClose() {
        if (OnCloseQuery && !OnCloseQuery()) return false;
        Hide();
        return true;
    }
    void UserActivate() {
        if (OnActivate) OnActivate();
    }
    // The window was moved or sized from outside; the toolkit reports where it is now.
    void UserSetBounds(int left, int top, int width, int height) {
        const bool resized = width != Width || height != Height;
        Left = left;
        Top = top;
        Width = width;
        Height = height;
        if (resized && OnResize) OnResize();
    }
    // The user minimised, maximised or restored the window.
    void UserSetState(WindowState s) { State = s; }
};

} // namespace platform

#pragma once
// The main window's small windows: the model picture, the model description and the splash.
// Each is a child window of owner, bound to the engine's form and controls.

#include "app/ZvSmallWindows.h"

#include <QWidget>

QWidget* CreateModelPictureWindow(TZvModelDisplayF& window, QWidget* owner);
QWidget* CreateModelTextWindow(TZvModelDisplayTextF& window, QWidget* owner);
QWidget* CreateSplashWindow(TZvSplashF& splash, QWidget* owner);

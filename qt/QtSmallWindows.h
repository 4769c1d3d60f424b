#pragma once
// The main window's small windows: the model picture, the model description and the splash.
// Each is a child window of owner, bound to the engine's form and controls.

#include "app/TZvControlPanelF.h"

#include <QWidget>

QWidget* CreateModelPictureWindow(TZvControlPanelF::ModelPictureWindow& window, QWidget* owner);
QWidget* CreateModelTextWindow(TZvControlPanelF::ModelTextWindow& window, QWidget* owner);
QWidget* CreateSplashWindow(platform::Form& splash, QWidget* owner);

#pragma once
// The modal dialogs the Qt windows build for engine forms (the analyzer's set-up dialog). A
// host's ShowModal(form) calls QtRunModalForm(form); a window registers a runner for the
// forms it has dialogs for.

#include "platform/Form.h"

#include <functional>

// Runs the dialog of form modally and returns true once it closed; false when the form is
// not one of the runner's.
using QtModalRunner = std::function<bool(platform::Form&)>;

class QtModalFormRegistration {
public:
    explicit QtModalFormRegistration(QtModalRunner runner);
    ~QtModalFormRegistration();
    QtModalFormRegistration(const QtModalFormRegistration&) = delete;
    QtModalFormRegistration& operator=(const QtModalFormRegistration&) = delete;

private:
    QtModalRunner runner;
};

// False when no window has a dialog for the form.
bool QtRunModalForm(platform::Form& form);

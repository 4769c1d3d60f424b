#include "qt/QtModalForms.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<QtModalRunner*>& Runners() {
    static std::vector<QtModalRunner*> runners;
    return runners;
}

} // namespace

QtModalFormRegistration::QtModalFormRegistration(QtModalRunner runner) : runner(std::move(runner)) {
    Runners().push_back(&this->runner);
}

QtModalFormRegistration::~QtModalFormRegistration() {
    std::erase(Runners(), &runner);
}

bool QtRunModalForm(platform::Form& form) {
    // A dialog may open or close windows; run from a copy of the list.
    const std::vector<QtModalRunner*> runners = Runners();
    for (QtModalRunner* run : runners)
        if (std::find(Runners().begin(), Runners().end(), run) != Runners().end() && (*run)(form))
            return true;
    return false;
}

/*
 * Keeps the fixed table of models and builds one on request. An entry's position is its handle:
 * FindModel turns a title into an index, ModelTitle does the reverse, and LoadModel constructs the
 * model and attaches its meter factory. The functions share one constant table, so an index from
 * one is valid in the others.
 */
#include "core/ZvModel.h"
#include "instruments/meter/MeterMeasurement.h"
#include "models/MAlias2.h"
#include "models/MAnalogFilters.h"
#include "models/MAnalogPi.h"
#include "models/MAnalogVelocityPI.h"
#include "models/MDigitalFilters.h"
#include "models/MDigitalPID.h"
#include "models/MDistResp.h"
#include "models/MDither.h"
#include "models/MEncResolution.h"
#include "models/MPdff.h"
#include "models/MPosLoopCascade.h"
#include "models/MPosLoopPID.h"
#include "models/MResonance.h"
#include "models/MSingleIntFF.h"
#include "models/MTachEncoder.h"
#include "platform/MessageBoxes.h"

#include <exception>

namespace {
using Factory = ZvModel* (*)(const std::string& title);

// Title is both the text listed and the key FindModel compares; Unit appears only in LoadModel's
// failure message.
struct CatalogueEntry {
    const char* Title;
    const char* Unit;
    Factory Create;
};

// Gives each model's constructor the same plain function signature, so that its address fits the
// Create field.
template <class Model> ZvModel* Make(const std::string& title) {
    return new Model(title);
}

// Order is the user's list order and the index stored nowhere else; keep it.
const CatalogueEntry Catalogue[ModelCount] = {
    {"2-1 PI+ Controller", "MPdff", Make<MPdff>},
    {"3-1 PI Controller", "MAnalogPi", Make<MAnalogPi>},
    {"4-1 Digital PI Controller", "MTachEncoder", Make<MTachEncoder>},
    {"5-1 Aliasing", "MAlias2", Make<MAlias2>},
    {"5-2 Dither and Limit Cycles", "MDither", Make<MDither>},
    {"6-1 PID Controller", "MDigitalPID", Make<MDigitalPID>},
    {"7-1 Dist. Response of PI Controller", "MDistResp", Make<MDistResp>},
    {"8-1 Feed-forward", "MSingleIntFF", Make<MSingleIntFF>},
    {"9-1 Analog Filters", "MAnalogFilters", Make<MAnalogFilters>},
    {"9-2 Digital Filters", "MDigitalFilters", Make<MDigitalFilters>},
    {"13-1 Motor Feedback", "MEncResolution", Make<MEncResolution>},
    {"15-1 Resonance", "MResonance", Make<MResonance>},
    {"16-1 Cascade Position Loop", "MPosLoopCascade", Make<MPosLoopCascade>},
    {"16-2 PID Position Loop", "MPosLoopPID", Make<MPosLoopPID>},
    {"Seminar--Analog PI Controller", "MAnalogVelocityPI", Make<MAnalogVelocityPI>},
};
} // namespace

std::string ModelTitle(int index) {
    // An index of -1, FindModel's "not found", ends here as an empty title.
    if (index < 0 || index >= ModelCount) return {};
    return Catalogue[index].Title;
}

ZvModel* LoadModel(int index) {
    // The range test must come first, since it guards the table access. A table with fewer entries
    // than ModelCount still compiles, and its zero-filled tail has a null Create.
    if (index < 0 || index >= ModelCount || !Catalogue[index].Create) {
        ShowFatal("Fault in LoadModel");
        return nullptr;
    }
    const CatalogueEntry& entry = Catalogue[index];
    try {
        ZvModel* model = entry.Create(entry.Title);
        // "Meter" records of a workbench file add meters to the model.
        model->Bench->CreateMeter = MeterRecordFactory();
        return model;
    } catch (const std::exception&) {
        // If the MPdff constructor throws, the message reads "Fault in MPdff" and the caller gets
        // null.
        ShowFatal(std::string("Fault in ") + entry.Unit);
        return nullptr;
    }
}

int FindModel(const std::string& title) {
    for (int i = 0; i < ModelCount; ++i)
        if (title == Catalogue[i].Title) return i;
    return -1;
}

// Appends without clearing, so positions match catalogue indexes only if the list arrives empty.
void FillModelList(std::vector<std::string>& list) {
    for (const CatalogueEntry& entry : Catalogue)
        list.push_back(entry.Title);
}

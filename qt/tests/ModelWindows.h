#pragma once
// What the instrument window tests share: a catalogue model and a sink that records boxes.

#include "core/ZvModel.h"
#include "platform/MessageBoxes.h"

#include <QStringList>

#include <memory>
#include <string>

inline std::unique_ptr<ZvModel> LoadModelByTitle(const std::string& title) {
    const int index = FindModel(title);
    return std::unique_ptr<ZvModel>(index < 0 ? nullptr : LoadModel(index, nullptr));
}

// Records every box as "Title: text" and answers OK.
class RecordingGuiSink : public platform::MessageSink {
public:
    ZvAnswer Show(const std::string& title, const std::string& text, ZvButtons) override {
        Texts << QString::fromStdString(title + ": " + text);
        return ZvAnswer::Ok;
    }
    void Terminate() override {}
    QStringList Texts;
};

#pragma once
// A message sink for tests: records every box and answers questions from a script.

#include "platform/MessageBoxes.h"

#include <deque>
#include <string>
#include <vector>

struct RecordedBox {
    std::string Title;
    std::string Text;
    ZvButtons Buttons;
};

class RecordingSink : public platform::MessageSink {
public:
    RecordingSink() { previous = platform::SetMessageSink(this); }
    ~RecordingSink() override { platform::SetMessageSink(previous); }

    ZvAnswer Show(const std::string& title, const std::string& text, ZvButtons buttons) override;
    // Fatal boxes are recorded; the process goes on so the test can inspect the aftermath.
    void Terminate() override { ++Terminations; }

    // Answers for the next OK/Cancel questions, in order; Ok once the script runs out.
    std::deque<ZvAnswer> Answers;
    std::vector<RecordedBox> Boxes;
    int Terminations = 0;

    std::vector<std::string> Texts() const;
    std::string Last() const { return Boxes.empty() ? std::string() : Boxes.back().Text; }
    void Clear() { Boxes.clear(); }

private:
    platform::MessageSink* previous;
};

/*
 * Records each box before answering it; a box with just an Ok button leaves the script untouched,
 * so scripted answers go only to real questions.
 */
#include "support/RecordingSink.h"

ZvAnswer RecordingSink::Show(const std::string& title, const std::string& text, ZvButtons buttons) {
    Boxes.push_back({title, text, buttons});
    if (buttons == ZvButtons::Ok) return ZvAnswer::Ok;
    if (Answers.empty()) return ZvAnswer::Ok;
    ZvAnswer a = Answers.front();
    Answers.pop_front();
    return a;
}

std::vector<std::string> RecordingSink::Texts() const {
    std::vector<std::string> texts;
    for (const RecordedBox& b : Boxes)
        texts.push_back(b.Text);
    return texts;
}

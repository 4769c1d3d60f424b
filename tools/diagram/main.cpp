// zelvo-diagram INPUT.diagram OUTPUT.png|OUTPUT.bmp: draws one model picture at build time.

#include "platform/SafeWrite.h"
#include "tools/diagram/Diagram.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {
// The length test comes first because size() is unsigned and the subtraction would wrap for a
// shorter text. Case counts: "a.PNG" does not end with ".png".
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}
} // namespace

int main(int argc, char** argv) {
    // A wrong argument count leaves the name empty, which fails both ending tests, so argv[1] is
    // used only when argc is 3.
    const std::string output = argc == 3 ? argv[2] : "";
    if (!EndsWith(output, ".png") && !EndsWith(output, ".bmp")) {
        std::cerr << "usage: zelvo-diagram INPUT.diagram OUTPUT.png|OUTPUT.bmp\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << argv[1] << ": cannot read\n";
        return 1;
    }
    const std::string description{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    const diagram::RenderResult result = diagram::Render(description);
    // The writer is created only after this check, so a description that fails to draw never
    // reaches the output path.
    if (!result.Error.empty()) {
        std::cerr << argv[1] << ": " << result.Error << "\n";
        return 1;
    }
    platform::SafeWriter out(output);
    out.Write(EndsWith(output, ".png") ? diagram::EncodePng(result.Picture)
                                       : diagram::EncodeBmp(result.Picture));
    // Commit's text alone decides between exit code 1 and 0.
    if (const std::string error = out.Commit(); !error.empty()) {
        std::cerr << output << ": cannot write: " << error << "\n";
        return 1;
    }
    return 0;
}

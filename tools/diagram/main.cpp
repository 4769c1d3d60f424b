// zelvo-diagram INPUT.diagram OUTPUT.bmp: draws one model picture at build time.

#include "tools/diagram/Diagram.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: zelvo-diagram INPUT.diagram OUTPUT.bmp\n";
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
    if (!result.Error.empty()) {
        std::cerr << argv[1] << ": " << result.Error << "\n";
        return 1;
    }
    const std::string bmp = diagram::EncodeBmp(result.Picture);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot write\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}

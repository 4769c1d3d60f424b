// zelvo-cli: runs the workbench's models and measurements without a display.

#include "cli/ZvCommands.h"
#include "platform/SafeWrite.h"

#include <cstdio>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    // Ctrl+C or a kill in the middle of a long run leaves no temporary file behind.
    platform::RemoveTemporariesOnSignal();
    std::vector<std::string> args(argv + 1, argv + argc);
    // Standard output through the writer, so a failure comes with the system's reason.
    platform::SafeWriterStream out(platform::Descriptor{STDOUT_FILENO});
    int status = 1;
    try {
        status = batch::Main(args, out);
    } catch (const std::bad_alloc&) {
        // Unwinding has dropped every uncommitted output, so nothing half-written is left.
        std::fprintf(stderr, "zelvo-cli: Out of memory\n");
        return 1;
    }
    // A command that failed has said why; one that succeeded may still lose its last bytes.
    if (!out.flush() && status == 0) {
        std::fprintf(stderr, "zelvo-cli: Cannot write standard output: %s\n",
                     out.Writer().Error().c_str());
        return 1;
    }
    return status;
}

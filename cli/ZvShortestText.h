#pragma once
// The CSV's number text, written with a faster shortest-digits algorithm than the standard
// library's, in exactly the layout std::to_chars gives (WriteShortest), so files keep their bytes.

namespace batch {

// Writes at out (MaxShortestChars of room) and returns the end of the text.
char* WriteShortestText(double v, char* out);

} // namespace batch

#pragma once
// A debug log line from any thread of the layer, the render threads included:
// at mix time the text is copied into one of a few preallocated slots and the
// sync thread writes the line (no allocation, no lock on the render thread);
// elsewhere it is written at once. Lines that find no free slot are counted
// and the count is logged with the next line delivered.

namespace audio {

void logText(const char *caption, const char *text);

} // namespace audio

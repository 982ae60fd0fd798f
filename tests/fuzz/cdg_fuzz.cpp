// libFuzzer target for the CD+G decoder: the bytes as a graphics stream,
// decoded in steps as playback pulls it, then again from the start after a
// reset, with the picture handed out.

#include "fuzz_support.h"

#include "engine/cdg/cdg_decoder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::setUp("cdg"), true);
    (void)ready;
    static CdgDecoder decoder;
    static std::vector<quint32> picture(size_t(CdgDecoder::kWidth) * CdgDecoder::kHeight);

    decoder.openBytes(fuzz::bytes(data, size));
    const qint64 duration = decoder.durationMs();
    // Halfway, then to the end and past it.
    decoder.renderTo(duration / 2);
    decoder.renderTo(duration + 100);
    fuzz::require(decoder.packetsDecoded() <= qint64(size) / CdgDecoder::kPacketSize,
                  "more packets decoded than the stream holds");
    decoder.copyShownArgb(picture.data(), CdgDecoder::kWidth);
    fuzz::require(decoder.horizontalOffset() >= 0 && decoder.horizontalOffset() < 6 &&
                      decoder.verticalOffset() >= 0 && decoder.verticalOffset() < 12,
                  "scroll offsets out of range");
    // Going back: reset and render the first second again.
    decoder.reset();
    decoder.rewind();
    decoder.renderTo(1000);
    decoder.close();
    return 0;
}

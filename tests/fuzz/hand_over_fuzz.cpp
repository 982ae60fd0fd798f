// libFuzzer target for the single-instance hand-over message: the bytes
// arrive in pieces, as a local socket delivers them, and the decoder is asked
// after each piece, as the first instance does; a message it accepts encodes
// back to one that gives the same path.

#include "fuzz_support.h"

#include "shell/startup/single_instance.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::setUp("hand_over"), true);
    (void)ready;
    if (size == 0)
        return 0;
    // The first byte chooses the piece size (1 to 256 bytes); the rest is the stream.
    const size_t piece = size_t(data[0]) + 1;
    const QByteArray stream = fuzz::bytes(data + 1, size - 1);

    QByteArray received;
    QString path;
    HandOverParse result = HandOverParse::NeedMore;
    for (qsizetype at = 0; at < stream.size() && result == HandOverParse::NeedMore;) {
        const qsizetype n = std::min<qsizetype>(qsizetype(piece), stream.size() - at);
        received += stream.mid(at, n);
        at += n;
        result = DecodeHandOver(received, path);
    }
    if (result != HandOverParse::Valid) {
        fuzz::require(path.isEmpty(), "a refused message gave a path");
        return 0;
    }
    fuzz::require(received.size() <= kHandOverHeaderBytes + kMaxHandOverBytes,
                  "a message over the limit was taken");
    QString again;
    fuzz::require(DecodeHandOver(EncodeHandOver(path), again) == HandOverParse::Valid && again == path,
                  "an accepted path does not encode back to itself");
    return 0;
}

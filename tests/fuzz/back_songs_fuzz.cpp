// libFuzzer target for the background-song list file backsong.ini: the
// bytes are decoded with the program's reader; a list that reads whole is
// written again and reads back as the same list.

#include "fuzz_support.h"

#include "engine/player/back_songs_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::setUp("back_songs"), true);
    (void)ready;
    const QByteArray input = fuzz::bytes(data, size);
    TABackSongs list;
    if (!DecodeBackSongs(input, list)) {
        fuzz::require(list.isEmpty(), "a list that fails its checks is not empty");
        return 0;
    }
    QByteArray written;
    fuzz::require(EncodeBackSongs(list, written), "a list that was read cannot be written");
    TABackSongs again;
    fuzz::require(DecodeBackSongs(written, again), "a written list does not read back");
    fuzz::require(again == list, "a written list reads back as another list");
    return 0;
}

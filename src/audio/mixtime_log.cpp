/*
 * Off the render threads a line goes straight to the log. While rendering, logText claims a slot
 * of a fixed ring, copies the text in and defers deliver, which logs it on the sync thread and
 * frees the slot. The busy flag carries the ownership: set with acquire and cleared with release,
 * it keeps a slot from being refilled while it is read.
 */
#include "audio/mixtime_log.h"

#include "audio/audio_api.h"
#include "common/log.h"

#include <atomic>
#include <cstring>

namespace audio {

namespace {

constexpr quint32 kSlots = 16;

struct Slot {
    std::atomic<bool> busy{false};
    char caption[32] = {};
    char text[256] = {};
};

Slot gSlots[kSlots];
std::atomic<quint32> gNext{0};
std::atomic<quint32> gLost{0};

void copyText(char *dest, size_t size, const char *text)
{
    // strncpy writes no terminator when the text fills the space, hence the last byte; a caption
    // is cut at 31 characters.
    std::strncpy(dest, text ? text : "", size - 1);
    dest[size - 1] = '\0';
}

// On the sync thread.
void deliver(AudioHandle, AudioHandle, quint32 index, void *)
{
    Slot &slot = gSlots[index % kSlots];
    LogText(QString::fromLatin1(slot.caption), QString::fromLocal8Bit(slot.text).trimmed());
    slot.busy.store(false, std::memory_order_release);
    if (const quint32 lost = gLost.exchange(0, std::memory_order_relaxed))
        LogUnsigned(QStringLiteral("mix-time log lines lost"), lost);
}

} // namespace

void logText(const char *caption, const char *text)
{
    if (!isRendering()) {
        LogText(QString::fromLatin1(caption), QString::fromLocal8Bit(text).trimmed());
        return;
    }
    for (quint32 tries = 0; tries < kSlots; ++tries) {
        // The counter may wrap: 2^32 is a multiple of 16, so the slots still follow in turn.
        const quint32 index = gNext.fetch_add(1, std::memory_order_relaxed) % kSlots;
        Slot &slot = gSlots[index];
        bool expected = false;
        if (!slot.busy.compare_exchange_strong(expected, true, std::memory_order_acquire))
            continue;
        copyText(slot.caption, sizeof slot.caption, caption);
        copyText(slot.text, sizeof slot.text, text);
        if (deferToSyncThread(&deliver, 0, index, nullptr))
            return;
        // The deferral was refused, so deliver will not run to free this slot.
        slot.busy.store(false, std::memory_order_release);
        break;
    }
    gLost.fetch_add(1, std::memory_order_relaxed);
}

} // namespace audio

/*
 * The UI thread copies the option globals into atomics, and code at mix time reads them back as
 * one struct without taking a lock or touching the globals.
 */
#include "engine/mixer/mix_options.h"

#include "common/options.h"
#include "common/ui_thread.h"

#include <atomic>

namespace {

std::atomic<bool> gUseVse{false};
std::atomic<bool> gUseSoundRemap{false};
std::atomic<bool> gUseAutoMfx{false};
std::atomic<qint16> gVseDrumFxMode{0};
std::atomic<quint32> gMainVolume{0};
std::atomic<qint16> gFinePitch{0};

} // namespace

void PublishMixOptions()
{
    VONLIRA_ASSERT_UI_THREAD();
    gUseVse.store(USE_VSE, std::memory_order_relaxed);
    gUseSoundRemap.store(USE_SOUND_REMAP, std::memory_order_relaxed);
    gUseAutoMfx.store(USE_AUTO_MFX, std::memory_order_relaxed);
    gVseDrumFxMode.store(VSE_DRUMFX_MODE, std::memory_order_relaxed);
    gMainVolume.store(MAIN_VOLUME, std::memory_order_relaxed);
    // Must stay the last store, as its acquire load must stay the first in MixOptionsNow(): a
    // reader that sees this fine pitch then sees the other values at least as new.
    gFinePitch.store(static_cast<qint16>(FINE_PITCH), std::memory_order_release);
}

MixOptions MixOptionsNow()
{
    MixOptions o;
    o.finePitch = gFinePitch.load(std::memory_order_acquire);
    o.useVse = gUseVse.load(std::memory_order_relaxed);
    o.useSoundRemap = gUseSoundRemap.load(std::memory_order_relaxed);
    o.useAutoMfx = gUseAutoMfx.load(std::memory_order_relaxed);
    o.vseDrumFxMode = gVseDrumFxMode.load(std::memory_order_relaxed);
    o.mainVolume = gMainVolume.load(std::memory_order_relaxed);
    return o;
}

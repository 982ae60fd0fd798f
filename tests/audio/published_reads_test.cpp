// Reads of a stream that another thread renders without the layer lock, as a
// render thread does: a MIDI stream's event values and a decoding stream's
// place and end come from what its renderer published, never from the state
// it is changing (the thread sanitizer sees any read of that).

#include "audio/layer.h"
#include "audio/midi/midi_api.h"
#include "audio/tempo_source.h"
#include "audio_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using audiotest::waitFor;

audio::Channel *channelOf(AudioHandle h)
{
    const audio::LayerLock lock;
    return audio::Layer::get().channel(h);
}

// Silence that raises a tick sync at every read.
class TickingSilence final : public audiotest::EndlessStereoSource {
public:
    QString typeName() const override { return QStringLiteral("ticking"); }
    int read(float *out, int frames, audio::SyncSink &syncs) override
    {
        std::fill(out, out + 2 * frames, 0.0f);
        syncs.raise(audio::SyncMidiTick, 0, 0);
        pos_ += frames;
        return frames;
    }
};

// A device of its own, mixed by hand on a plain thread without the layer
// lock, whose one channel calls `proc` at mix time once per block.
class CallingMixer {
public:
    CallingMixer(int number, audio::SyncProc proc, void *user)
        : number_(number),
          ticking_(0x7FFF0031 + static_cast<AudioHandle>(number), std::make_unique<TickingSilence>(), 0)
    {
        ticking_.addSync(0x7FFF0041 + static_cast<AudioHandle>(number),
                         audio::SyncMidiTick | audio::SyncMixtime, 0, proc, user);
        device_ = audiotest::addHandMixedDevice(number);
        using Kind = audio::ChannelCommand::Kind;
        device_->applyCommand({&ticking_, 1, Kind::Attach});
        device_->applyCommand({&ticking_, 2, Kind::Play});
        thread_ = std::thread([this] {
            std::vector<float> out(2 * 441);
            while (!stop_.load())
                device_->render(out.data(), 441);
        });
    }
    ~CallingMixer()
    {
        stop_.store(true);
        thread_.join();
        const audio::LayerLock lock;
        device_->unlinkAll();
        audio::Layer::get().devices.erase(number_);
    }

private:
    int number_;
    audio::Channel ticking_;
    audio::Device *device_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Pulls `c` on its own thread without the lock, as a render thread pulls a
// stream it mixes or reads, until `stop` or until the stream ends.
class Puller {
public:
    Puller(audio::Channel &c, int frames)
        : thread_([this, &c, frames] {
              std::vector<float> out(2 * static_cast<size_t>(frames));
              while (!stop_.load() && c.pull(out.data(), frames) == frames) {
                  ++pulls_;
                  std::this_thread::sleep_for(50us);
              }
              ended_.store(true);
          })
    {
    }
    ~Puller() { join(); }
    void join()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }
    bool ended() const { return ended_.load(); }
    int pulls() const { return pulls_.load(); }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> ended_{false};
    std::atomic<int> pulls_{0};
    std::thread thread_;
};

// --- A MIDI stream's event values -----------------------------------------

// The song's volumes of channel 0, each set at a tick; the stream loops, so
// each wrap resets the channel (volume 100) and replays them.
constexpr int kVolumes[] = {10, 20, 30};
constexpr quint32 kTempo = 400000;

bool knownVolume(qint64 v)
{
    return v == 100 || std::find(std::begin(kVolumes), std::end(kVolumes), v) != std::end(kVolumes);
}

AudioHandle loopingSong()
{
    std::vector<audio::MidiEvent> events;
    quint32 tick = 0;
    for (const int v : kVolumes) {
        events.push_back({audio::MidiEventVolume, static_cast<quint32>(v), 0, tick, 0});
        events.push_back({audio::MidiEventTempo, kTempo + tick, 0, tick, 0});
        tick += 40;
    }
    return audio::midiStreamCreateEvents(events, 480,
                                         audio::StreamDecode | audio::StreamLoop | audio::MidiSilent, 44100);
}

struct EventWatch {
    AudioHandle target = 0;
    std::atomic<int> reads{0};
    std::atomic<int> wrong{0};
};

void readVolume(AudioHandle, AudioHandle, quint32, void *user)
{
    auto &w = *static_cast<EventWatch *>(user);
    const qint64 volume = audio::midiStreamGetEvent(w.target, 0, audio::MidiEventVolume);
    const qint64 tempo = audio::midiStreamGetEvent(w.target, 0, audio::MidiEventTempo);
    if (!knownVolume(volume) || tempo <= 0)
        ++w.wrong;
    ++w.reads;
}

class PublishedReads : public audiotest::AudioLayerTest {};

TEST_F(PublishedReads, AMidiStreamsEventValuesAreReadFromWhatItsRendererPublished)
{
    EventWatch watch;
    watch.target = loopingSong();
    ASSERT_NE(watch.target, 0u);
    audio::Channel *song = channelOf(watch.target);
    ASSERT_NE(song, nullptr);
    {
        Puller renderer(*song, 64);
        const CallingMixer other(246, &readVolume, &watch); // a mix-time callback of another device
        int apiWrong = 0;
        int apiReads = 0;
        // API calls while the renderer goes on.
        EXPECT_TRUE(waitFor([&] {
            const qint64 volume = audio::midiStreamGetEvent(watch.target, 0, audio::MidiEventVolume);
            const qint64 tempo = audio::midiStreamGetEvent(watch.target, 0, audio::MidiEventTempo);
            if (!knownVolume(volume) || tempo <= 0)
                ++apiWrong;
            if (++apiReads % 64 == 0)
                std::this_thread::sleep_for(100us);
            return apiReads >= 2000 && watch.reads.load() >= 200;
        })) << "the mix-time callback ran "
            << watch.reads.load() << " times";
        EXPECT_EQ(apiWrong, 0);
        EXPECT_GT(renderer.pulls(), 10);
    }
    EXPECT_EQ(watch.wrong.load(), 0);
    // An event sent from an API call is read back at once.
    EXPECT_TRUE(audio::midiStreamEvent(watch.target, 0, audio::MidiEventVolume, 77));
    EXPECT_EQ(audio::midiStreamGetEvent(watch.target, 0, audio::MidiEventVolume), 77);
    EXPECT_TRUE(audio::streamFree(watch.target));
}

struct VolumeLog {
    AudioHandle stream = 0;
    std::vector<std::pair<qint64, qint64>> seen; // the event's volume, the value read
};

void logVolume(AudioHandle, AudioHandle, quint32 data, void *user)
{
    auto &log = *static_cast<VolumeLog *>(user);
    log.seen.push_back({data & 0x7F, audio::midiStreamGetEvent(log.stream, 0, audio::MidiEventVolume)});
}

TEST_F(PublishedReads, ACallbackInsideAMidiStreamsReadSeesWhatTheReadHasPlayed)
{
    // One read plays every event; the callback of each sees its value at once,
    // though the values are published only when the read ends.
    VolumeLog log;
    log.stream = loopingSong();
    ASSERT_NE(log.stream, 0u);
    ASSERT_NE(audio::channelSetSync(log.stream, audio::SyncMidiEvent | audio::SyncMixtime,
                                    audio::MidiEventVolume, &logVolume, &log),
              0u);
    std::vector<float> out(2 * 4096);
    ASSERT_GT(audio::channelGetData(log.stream, out.data(),
                                    static_cast<quint32>(out.size() * 4) | audio::DataFloat),
              0);
    ASSERT_GE(log.seen.size(), std::size(kVolumes));
    for (const auto &[sent, read] : log.seen)
        EXPECT_EQ(read, sent);
    EXPECT_TRUE(audio::streamFree(log.stream));
}

// --- A decoding stream's place and end --------------------------------------

TEST_F(PublishedReads, ADecodingStreamIsWhereItsReaderPublishedItForAnApiCall)
{
    // Its reader pulls it without the lock (itself, or through a tempo stream
    // that loops, whose wraps seek it) while API calls ask where it is, and
    // give it commands that its reader does not take.
    constexpr qint64 kLength = 44100 / 4;
    constexpr int kRead = 256;
    constexpr qint64 kEnd = kLength * 4;
    struct Case {
        const char *what;
        bool throughTempo;
    };
    for (const Case &k : {Case{"pulled itself", false}, Case{"read by a looping tempo stream", true}}) {
        SCOPED_TRACE(k.what);
        const AudioHandle h =
            audio::registerStream(std::make_unique<audiotest::ShortSilence>(kLength), audio::StreamDecode);
        ASSERT_NE(h, 0u);
        audio::Channel *decode = channelOf(h);
        ASSERT_NE(decode, nullptr);
        {
            std::unique_ptr<audio::Channel> tempo;
            if (k.throughTempo) {
                tempo = std::make_unique<audio::Channel>(0x7FFF0051,
                                                         std::make_unique<audio::TempoSource>(*decode), 0);
                tempo->mixFlags |= audio::StreamLoop;
            }
            Puller reader(tempo ? *tempo : *decode, kRead);
            qint64 last = 0;
            int wraps = 0;
            int wrong = 0;
            int reads = 0;
            const auto seen = [&] {
                // The end first: once ended, it stays where it ended.
                const bool active = audio::channelIsActive(h) == audio::StatePlaying;
                const qint64 pos = audio::channelGetPosition(h, audio::PosByte);
                EXPECT_TRUE(audio::channelSetAttribute(h, audio::AttribVolume, (reads % 10) / 10.0f));
                if (pos < 0 || pos > kEnd || pos % 4 != 0 ||
                    (!tempo && pos % (kRead * 4) != 0 && pos != kEnd))
                    ++wrong;
                if (pos < last)
                    ++wraps;
                if (!tempo && ((pos < last) || (!active && pos != kEnd)))
                    ++wrong; // it only moves on, and ends at its end
                last = pos;
                ++reads;
            };
            EXPECT_TRUE(waitFor([&] {
                seen();
                std::this_thread::sleep_for(20us);
                return tempo ? wraps >= 3 : reader.ended();
            }));
            reader.join();
            seen();
            EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
            if (!tempo) {
                EXPECT_EQ(last, kEnd) << "the place its reader left it at";
                EXPECT_EQ(audio::channelIsActive(h), audio::StateStopped);
            }
        }
        EXPECT_TRUE(audio::streamFree(h));
    }
}

// --- A tempo stream's source ------------------------------------------------

TEST_F(PublishedReads, ATempoStreamsSourceIsLetGoOfWhileApiCallsAskForItsLength)
{
    // The thread that mixes the tempo stream lets go of its freed source while
    // another thread asks for the tempo stream's length and file name, which
    // it reads through that source.
    constexpr int kDevice = 241;
    constexpr int kFrees = 40;
    audio::Device *device = audiotest::addHandMixedDevice(kDevice);
    std::atomic<bool> stop{false};
    std::thread mixer([&] {
        std::vector<float> out(2 * 441);
        while (!stop.load())
            device->render(out.data(), 441);
    });
    std::atomic<AudioHandle> tempo{0};
    std::atomic<int> asked{0};
    std::thread asker([&] {
        audio::ChannelInfo info;
        while (!stop.load()) {
            if (const AudioHandle t = tempo.load()) {
                audio::channelGetLength(t, audio::PosByte);
                audio::channelGetInfo(t, info);
                ++asked;
            }
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < kFrees; ++i) {
        const AudioHandle source =
            audio::registerStream(std::make_unique<audiotest::ShortSilence>(44100 * 60), audio::StreamDecode);
        ASSERT_NE(source, 0u);
        const AudioHandle t = audio::tempoCreate(source, 0);
        ASSERT_NE(t, 0u);
        ASSERT_TRUE(audio::channelSetDevice(t, kDevice));
        ASSERT_TRUE(audio::channelPlay(t, false));
        tempo.store(t);
        const int before = asked.load();
        ASSERT_TRUE(waitFor([&] { return asked.load() > before + 2; }));
        EXPECT_TRUE(audio::streamFree(source));
        const int after = asked.load();
        ASSERT_TRUE(waitFor([&] { return asked.load() > after + 2; }));
        // The free waits for the let-go only so long.
        EXPECT_TRUE(waitFor([&] { return audio::channelGetLength(t, audio::PosByte) == -1; }))
            << "the tempo stream kept its freed source";
        tempo.store(0);
        EXPECT_TRUE(audio::streamFree(t));
    }
    stop.store(true);
    asker.join();
    mixer.join();
    const audio::LayerLock lock;
    device->consuming = false;
    device->applyWaiting();
    device->unlinkAll();
    audio::Layer::get().devices.erase(kDevice);
}

} // namespace

// Decodes a generated 4-minute CD+G stream to its last frame and reports the
// speed as a multiple of real time. The stream is built like a karaoke disc:
// per 20-second page a burst of memory presets (repeat counts 0 to 15), a
// border preset and both colour-table loads, then lyric lines drawn as tiles
// and highlighted with XOR tiles, a colour load now and then, and a few
// scrolls; the remaining packets are empty subcode packets.

#include "engine/cdg/cdg_decoder.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kSeconds = 240;
constexpr int kPackets = kSeconds * 300;
constexpr int kPagePackets = 20 * 300;

using Packet = std::array<quint8, CdgDecoder::kPacketSize>;

struct Stream {
    QByteArray bytes;
    std::map<std::string, int> mix;
};

Stream buildStream(int graphicsPercent)
{
    Stream s;
    quint32 seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    auto add = [&s](const Packet &p, const char *kind) {
        s.bytes.append(reinterpret_cast<const char *>(p.data()), p.size());
        ++s.mix[kind];
    };
    auto graphics = [](quint8 instruction) {
        Packet p{};
        p[0] = 9;
        p[1] = instruction;
        return p;
    };
    int line = 0, column = 0;
    for (int i = 0; i < kPackets; ++i) {
        const int inPage = i % kPagePackets;
        if (inPage < 16) {
            Packet p = graphics(CdgDecoder::MemoryPreset);
            p[4] = 0;
            p[5] = quint8(inPage); // repeat count
            add(p, "memory preset");
        } else if (inPage == 16) {
            add(graphics(CdgDecoder::BorderPreset), "border preset");
        } else if (inPage == 17 || inPage == 18) {
            Packet p = graphics(inPage == 17 ? CdgDecoder::LoadColoursLow : CdgDecoder::LoadColoursHigh);
            for (int k = 0; k < 16; ++k)
                p[4 + k] = quint8(rnd() & 0x3F);
            add(p, "colour table load");
        } else if (inPage % 1500 == 750) {
            add(graphics(CdgDecoder::LoadColoursLow), "colour table load");
        } else if (inPage % 2000 == 1000) {
            Packet p = graphics(inPage % 4000 == 1000 ? CdgDecoder::ScrollCopy : CdgDecoder::ScrollPreset);
            p[5] = quint8(0x10 | (rnd() % 6));
            p[6] = quint8(0x20 | (rnd() % 12));
            add(p, "scroll");
        } else if (int(rnd() % 100) < graphicsPercent) {
            const bool highlight = inPage > kPagePackets / 2;
            Packet p = graphics(highlight ? CdgDecoder::TileBlockXor : CdgDecoder::TileBlock);
            p[4] = 0;
            p[5] = quint8(highlight ? 3 : 1);
            p[6] = quint8(2 + line * 3);
            p[7] = quint8(column);
            for (int k = 0; k < 12; ++k)
                p[8 + k] = quint8(rnd() & 0x3F);
            add(p, highlight ? "tile XOR" : "tile");
            if (++column == 50) {
                column = 0;
                line = (line + 1) % 5;
            }
        } else {
            add(Packet{}, "empty");
        }
    }
    return s;
}

const Stream &stream(int graphicsPercent)
{
    static std::map<int, Stream> streams;
    auto it = streams.find(graphicsPercent);
    if (it == streams.end())
        it = streams.emplace(graphicsPercent, buildStream(graphicsPercent)).first;
    return it->second;
}

void reportMix(benchmark::State &state, const Stream &s)
{
    state.counters["x_realtime"] =
        benchmark::Counter(double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
    for (const auto &[kind, count] : s.mix)
        state.counters[kind] = count;
}

// The whole stream in one call, as after a seek to the end.
void BM_DecodeWholeStream(benchmark::State &state)
{
    const Stream &s = stream(int(state.range(0)));
    CdgDecoder decoder;
    for (auto _ : state) {
        decoder.openBytes(s.bytes);
        decoder.renderTo(kSeconds * 1000);
        benchmark::DoNotOptimize(decoder.bitmap());
    }
    reportMix(state, s);
}

// The main timer's way: a render every 100 ms and the shown area handed out as ARGB.
void BM_DecodeByTimerTicks(benchmark::State &state)
{
    const Stream &s = stream(int(state.range(0)));
    CdgDecoder decoder;
    std::vector<quint32> argb(CdgDecoder::kWidth * CdgDecoder::kHeight);
    for (auto _ : state) {
        decoder.openBytes(s.bytes);
        for (int ms = 100; ms <= kSeconds * 1000; ms += 100) {
            decoder.renderTo(ms);
            decoder.copyShownArgb(argb.data(), CdgDecoder::kWidth);
        }
        benchmark::DoNotOptimize(argb.data());
    }
    reportMix(state, s);
}

} // namespace

// Argument: percentage of the free packets that carry a tile (the rest are empty).
BENCHMARK(BM_DecodeWholeStream)->Arg(100)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeByTimerTicks)->Arg(60)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

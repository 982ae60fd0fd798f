/*
 * Fills MarkerSlots with the named positions of a song from one of three sources and passes on
 * requests to jump to them. Each loader empties the slots first, packs the entries it accepts from
 * slot 0 on and returns their number. MarkerCount is only reset to 0 here; the loaders do not
 * store their result in it.
 */
#include "engine/player/markers.h"

#include "common/ansi_codec.h"
#include "common/helpers.h"
#include "common/log.h"
#include "engine/multitrack/vmk_header.h"
#include "karaoke/textformats/sync_text_blocks.h"
#include "midifile/midi_file.h"

#include <QStringList>

#include <algorithm>
#include <vector>

std::array<AUDIO_MARK, kMarkerSlotCount> MarkerSlots;
quint32 MarkerCount = 0;
bool MarkerJumpOnBar = true;
std::atomic<qint32> PendingMarkerJump{0};
std::atomic<quint32> PendingMarkerJumpMs{0};

void SetPendingMarkerJump(int slot)
{
    if (slot < 0 || slot >= kMarkerSlotCount)
        return;
    // The time is stored before the slot number: the tick callback may run in between, and once it
    // sees a slot other than 0 the matching time must be there.
    PendingMarkerJumpMs = MarkerSlots[static_cast<size_t>(slot)].pos;
    PendingMarkerJump = slot + 1;
}

void ClearMarkers()
{
    for (AUDIO_MARK &m : MarkerSlots)
        m = AUDIO_MARK();
    MarkerCount = 0;
}

quint32 LoadMidiMarkers(const TMidiFile2 &file)
{
    ClearMarkers();
    struct Raw {
        quint32 tick;
        QByteArray text;
    };
    std::vector<Raw> marks;
    for (const MFile2Events &e : file.events()) {
        if (e.Event == 0xFF && e.Data1 == 0x06)
            marks.push_back({e.Position, e.Msg});
    }
    // Tracks follow one another in the table: merge them by tick.
    std::stable_sort(marks.begin(), marks.end(), [](const Raw &a, const Raw &b) { return a.tick < b.tick; });
    // The cut follows the sort, so the 16 earliest markers are kept whichever track they come
    // from; markers on the same tick keep their table order.
    const quint32 n = static_cast<quint32>(std::min<size_t>(marks.size(), kMaxMidiMarkers));
    for (quint32 i = 0; i < n; ++i) {
        AUDIO_MARK &slot = MarkerSlots[i];
        QByteArray bytes = marks[i].text;
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        slot.text = DecodeAnsi(bytes).left(kMarkerNameChars);
        slot.pos = file.tempoMap().tickToMs(marks[i].tick);
        LogUnsigned(QStringLiteral("loc:") + slot.text, slot.pos);
    }
    return n;
}

quint32 LoadHeaderMarkers(const VMK_HEADER &header)
{
    ClearMarkers();
    quint32 n = 0;
    for (int j = 0; j < VmkLayout::kMarkerCount; ++j) {
        const qint32 pos = header.MarkerPositions[static_cast<size_t>(j)];
        // Unused fields leave no gap, because n advances only for accepted ones: positions 5000,
        // 0, 9000 fill slots 0 and 1.
        if (pos <= 0)
            continue;
        QString name = header.MarkerNames[static_cast<size_t>(j)];
        while (!name.isEmpty() && name.back() == QLatin1Char(' '))
            name.chop(1);
        MarkerSlots[n].pos = static_cast<quint32>(pos);
        MarkerSlots[n].text = name;
        ++n;
    }
    return n;
}

quint32 ParseVtxMarkers(const QString &blockText)
{
    ClearMarkers();
    QString text = blockText;
    text.replace(QLatin1Char('"'), QStringLiteral("''"));
    if (text.isEmpty())
        return 0;
    QStringList fields;
    SplitString(QLatin1Char('|'), text, fields);
    quint32 n = 0;
    // Takes two fields at a time, so a last time without a name is ignored.
    // "5000|Intro|0|x|9000|Verse" fills slot 0 with Intro and slot 1 with Verse; the skipped pair
    // does not count towards the limit of 10.
    for (qsizetype i = 0; i + 1 < fields.size() && n < kMaxListedMarkers; i += 2) {
        bool ok = false;
        const qint64 t = fields.at(i).toLongLong(&ok);
        // The upper limit is the largest time that pos, a quint32, can hold.
        if (!ok || t <= 0 || t > 0xFFFFFFFFLL)
            continue;
        MarkerSlots[n].pos = static_cast<quint32>(t);
        MarkerSlots[n].text = fields.at(i + 1);
        ++n;
    }
    return n;
}

quint32 LoadVtxMarkers(const SongTextFiles &song)
{
    ClearMarkers();
    return ParseVtxMarkers(FindSyncTextBlock(song, QString::fromLatin1(kSyncMarkersOpenTag),
                                             QString::fromLatin1(kSyncMarkersCloseTag)));
}

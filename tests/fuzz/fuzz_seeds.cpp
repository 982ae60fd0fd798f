// Writes the small seed files of the fuzz targets, made with the program's
// own writers where it has one (SYLT tags, synchronised-text blocks, zip
// packages, quick lists, the hand-over message, the options file, song
// settings and events, song-list names) and with the tests' MIDI builder:
// vonlira-fuzz-seeds OUTDIR writes OUTDIR/<target>/*. tests/fuzz/run.sh adds
// the matching files of the shared corpus.

#include "fuzz_support.h"

#include "chords/audio_mark.h"
#include "chords/chord_marks.h"
#include "common/ansi_codec.h"
#include "common/options.h"
#include "common/paths.h"
#include "engine/multitrack/vmk_header.h"
#include "engine/multitrack/vmk_package.h"
#include "engine/multitrack/zipper.h"
#include "karaoke/textformats/id3_tag.h"
#include "karaoke/textformats/sylt_writer.h"
#include "karaoke/textformats/sync_text_blocks.h"
#include "library/quick_lists.h"
#include "library/song_events.h"
#include "library/song_settings.h"
#include "online/sync/songlists_cfg.h"
#include "shell/startup/single_instance.h"
#include "smf_builder.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <cstdio>
#include <vector>

namespace {

// Builds fuzzing inputs in memory and stores them by target under the folder held here.
// Well-formed samples stand beside damaged ones: cut files, false lengths, values out of range and
// foreign encodings. main fills this path and calls the groups one after another; each group makes
// its bytes with local helpers or the program's encoders and hands them to seed. Encoders that
// work on files write into the scratch folder, from where the bytes are read back, so the fuzz
// environment must be set up first. Writer results passed to fuzz::require must succeed before
// their seeds are stored.
QString g_out;
int g_written = 0;

// The target names the subfolder and the second argument the file in it. Names must differ within
// one target, since the path is built from these two parts alone. The folder is created on demand,
// including its parents.
void seed(const char *target, const char *name, const QByteArray &bytes)
{
    const QString folder = g_out + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    fuzz::writeFile(folder + QLatin1Char('/') + QLatin1String(name), bytes);
    ++g_written;
}

// Used for writers that produce a file instead of returning bytes, such as the header, zip and
// options writers. A failed open ends in fuzz::require rather than in an empty seed.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    fuzz::require(f.open(QIODevice::ReadOnly), "a file the seed writer made cannot be read back");
    return f.readAll();
}

// ---- MIDI ------------------------------------------------------------------

smf::Track conductor()
{
    // Times are deltas from the previous event, so the tempo changes fall on ticks 0, 960 and
    // 2880. The values are microseconds per quarter note: 500000 is 120 beats a minute, 400000 is
    // 150 and 600000 is 100. The time signature bytes 4 and 2 mean 4/4, as the second is a power
    // of two.
    smf::Track t;
    t.meta(0, 0x03, "Conductor").tempo(0, 500000).meta(0, 0x58, QByteArray("\x04\x02\x18\x08", 4));
    t.tempo(960, 400000).tempo(1920, 600000).end(0);
    return t;
}

// Sets program and volume, then plays count notes of 120 ticks with gaps of 120. With 24 notes the
// last one starts at tick 5520 and ends at 5640. The closing pitch bend is the centre position.
smf::Track notes(int channel, int count)
{
    smf::Track t;
    t.raw(0, {0xC0 | channel, 24}).raw(0, {0xB0 | channel, 7, 100});
    for (int i = 0; i < count; ++i) {
        t.noteOn(i == 0 ? 0 : 120, channel, 60 + (i % 12), 90);
        // Only the two data bytes are written, so the event relies on the note-on status just
        // before it. Nothing with another status may be put between the two lines.
        t.raw(120, {0x3C + (i % 12), 0}); // running status: note on with velocity 0
    }
    t.raw(0, {0xE0 | channel, 0x00, 0x40}).end(0);
    return t;
}

// Puts one text per event, the first at tick 0 and the others step ticks apart. The "@" header
// lines take a step like any sung syllable, so the first word of a list with three such lines
// comes at tick 360.
smf::Track syllables(bool asLyrics, const std::vector<QByteArray> &texts, quint32 step = 120)
{
    smf::Track t;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (asLyrics)
            t.lyric(i == 0 ? 0 : step, texts[i]);
        else
            t.text(i == 0 ? 0 : step, texts[i]);
    }
    t.end(0);
    return t;
}

const std::vector<QByteArray> &twinkle()
{
    // A blank at the end of a syllable closes the word, so "Twin" and "kle " join into one. The
    // list is built once and shared by the calls for both MIDI targets.
    static const std::vector<QByteArray> texts{"@KMIDI KARAOKE FILE",
                                               "@LENGL",
                                               "@TTwinkle",
                                               "\\Twin",
                                               "kle ",
                                               "twin",
                                               "kle ",
                                               "lit",
                                               "tle ",
                                               "star",
                                               "/How ",
                                               "I ",
                                               "won",
                                               "der ",
                                               "what ",
                                               "you ",
                                               "are",
                                               "/Up ",
                                               "a",
                                               "bove ",
                                               "the ",
                                               "world ",
                                               "so ",
                                               "high",
                                               "/Like ",
                                               "a ",
                                               "dia",
                                               "mond ",
                                               "in ",
                                               "the ",
                                               "sky"};
    return texts;
}

void midiSeeds(const char *target)
{
    // Soft karaoke: words as text events with "@" headers and "/" and "\" breaks.
    seed(target, "text_events.kar",
         smf::file(1, 480, {conductor(), syllables(false, twinkle()), notes(0, 24)}));
    // Lyric events that end their lines with a carriage return, chords with "%".
    seed(
        target, "lyric_events.mid",
        smf::file(0, 96,
                  {syllables(true, {"%C", "Hel", "lo ", "dar", "ling\r", "%G7", "how ", "are ", "you\r",
                                    "%Am", "to", "day ", "my ", "friend\n", "%F", "sing ", "a", "long\r"})}));
    // The hyphen convention: no blanks, a trailing "-" inside a word, line ends at the last syllable.
    seed(target, "hyphen_lyrics.mid",
         smf::file(1, 480,
                   {conductor(),
                    syllables(true, {"It", "was", "no", "ac-", "ci-", "dent\r", "I", "was", "meant", "to",
                                     "be\r", "fall-", "ing", "a-", "gain\n", "to-", "night\r"}),
                    notes(1, 16)}));
    // The words twice: lyric events and the same words as text events.
    std::vector<QByteArray> words;
    // The "@" lines are left out here, because the later samples carry the words as lyric events
    // or as a second copy, where only sung text is wanted.
    for (const QByteArray &w : twinkle())
        if (!w.startsWith('@'))
            words.push_back(w);
    // Both tracks use the same step, so each word appears twice at the same tick. A reader that
    // simply merged them would double the lyrics.
    seed(target, "words_twice.mid",
         smf::file(1, 192, {conductor(), syllables(true, words), syllables(false, words), notes(2, 8)}));
    // Lyrics followed by binary junk in text events.
    smf::Track junk;
    for (const QByteArray &w : words)
        junk.lyric(60, w);
    // The junk follows the last lyric at one-tick distances. The length is given because the bytes
    // include a zero, which would otherwise end the text, and the last byte makes the forty events
    // differ.
    for (int i = 0; i < 40; ++i)
        junk.text(1, QByteArray("\x01\x02\xFF\x00\x7F", 5) + QByteArray(1, char(i)));
    junk.end(0);
    seed(target, "junk_events.mid", smf::file(0, 120, {junk}));
    // The header promises more tracks than the file holds, and stray bytes end it.
    seed(target, "junk_tail.mid",
         smf::header(1, 5, 480) + conductor().chunk() + syllables(true, words).chunk() + "xx\r\n");
    // A chunk that claims to run past the end of the file.
    QByteArray cut = smf::file(1, 480, {conductor(), syllables(true, words)});
    // The removed bytes belong to the last track, whose length field still counts them.
    cut.chop(40);
    seed(target, "cut_short.mid", cut);
    // A track whose length runs past the end of the file while its events end
    // cleanly, then two good tracks.
    seed(target, "overlong_length.mid",
         smf::header(1, 3, 480) + "MTrk" + smf::be(0x00FFFFFF, 4) + conductor().data() +
             syllables(true, words).chunk() + notes(0, 8).chunk());
    // System-exclusive events, an escape, SMPTE timing and a track without end-of-track.
    smf::Track sysex;
    // After the F0 status comes the length, 0A, and then ten bytes up to and including F7.
    sysex.rawBytes(0, QByteArray("\xF0\x0A\x41\x10\x42\x12\x40\x00\x7F\x00\x41\xF7", 12));
    // An F7 escape with three bytes. They look like a note-on but are the payload of the escape,
    // so they must not be taken for an event of the track.
    sysex.rawBytes(10, QByteArray("\xF7\x03\x90\x3C\x40", 5));
    // Covers key pressure, channel pressure and a note-on, followed by a second note given by its
    // data bytes alone under running status.
    sysex.raw(10, {0xA0, 60, 30}).raw(10, {0xD0, 40}).raw(10, {0x90, 62, 64}).raw(10, {64, 64});
    sysex.meta(0, 0x7F, QByteArray("\x00\x00\x41 seq", 7)).meta(0, 0x59, QByteArray("\x01\x00", 2));
    // The division has its top bit set: E7 is -25, for 25 frames a second, and 28 is 40 ticks a
    // frame, so one tick lasts one millisecond. The chunk head is assembled by hand around the raw
    // events, to which no end-of-track was added.
    seed(target, "sysex_smpte.mid",
         smf::header(1, 1, 0xE728) + QByteArray("MTrk") + smf::be(quint32(sysex.data().size()), 4) +
             sysex.data());
    // Format 2, many short tempo changes, a lyric at the very end.
    smf::Track tempos;
    // Sixty changes, half a quarter note apart at 96 ticks, slow the song step by step from 300000
    // to 831000 microseconds per quarter note.
    for (int i = 0; i < 60; ++i)
        tempos.tempo(i == 0 ? 0 : 48, 300000 + quint32(i) * 9000);
    // The delta of 0 puts the lyric on the tick of the last tempo change, so its time depends on
    // adding up the whole tempo list.
    tempos.lyric(0, "end\r").end(0);
    seed(target, "format2_tempos.mid", smf::file(2, 96, {tempos, notes(9, 4)}));
    // A duet: each singer's lyric events in a track of their own, credits
    // and "@" lines in two more tracks at time 0.
    std::vector<QByteArray> her;
    std::vector<QByteArray> him;
    // Words 0, 3, 6 and so on go to one singer, the rest to the other. Of the 28 words that makes
    // 10 and 18. Each list is then timed on its own by syllables, so both voices start at tick 0
    // and overlap.
    for (size_t i = 0; i < words.size(); ++i)
        (i % 3 == 0 ? him : her).push_back(words[i]);
    smf::Track credits;
    credits.text(0, "By Artist").text(0, "@TDuet\r").end(0);
    smf::Track program;
    program.text(0, "Generated by Program").end(0);
    seed(target, "duet_credits.kar",
         smf::file(1, 480, {conductor(), syllables(true, her), syllables(true, him), credits, program}));
    // Slashes that end events (a blank or a line break after some), before a
    // line mark, a chord and an "@" line.
    seed(target, "trailing_slash.kar",
         smf::file(0, 192,
                   {syllables(false, {"@KMIDI KARAOKE FILE",
                                      "\\Twin",
                                      "kle ",
                                      "star./ ",
                                      "\\How ",
                                      "I ",
                                      "are./",
                                      "%C",
                                      "@Iinfo",
                                      "Up\\",
                                      "a-/",
                                      "bove\\\r",
                                      "/",
                                      "//",
                                      "the ",
                                      "world ",
                                      "so/ ",
                                      "high ",
                                      "like ",
                                      "a ",
                                      "dia",
                                      "mond/"})}));
}

// ---- ID3, SYLT and GEOB ------------------------------------------------------

QByteArray mpegFrames(int count)
{
    // Each frame is 417 bytes: four header bytes for MPEG-1 Layer III at 128 kbit/s and 44.1 kHz
    // without padding, and 413 bytes of filling. The filling stays below 80 hex, so it cannot be
    // mistaken for the FF that opens the next frame.
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        out += QByteArray("\xFF\xFB\x90\x64", 4);
        out += QByteArray(413, char(i & 0x7F));
    }
    return out;
}

// Ten bytes: the mark, the version with revision 0, the flags and the size. The size leaves out
// these ten bytes and is syncsafe, seven bits to a byte, in both tag versions used here.
QByteArray id3Header(int major, quint8 flags, qint64 bodySize)
{
    QByteArray h("ID3");
    AppendByte(h, quint8(major));
    AppendByte(h, 0);
    AppendByte(h, flags);
    AppendBytes(h, UInt32ToSyncsafe(quint32(bodySize)));
    return h;
}

// The frame size is syncsafe in version 2.4 and a plain big-endian number in 2.3: 200 bytes are
// written 00 00 01 48 in the first and 00 00 00 C8 in the second. It counts the content as passed
// in, so callers must already have put extra fields such as a group byte or a data length at its
// front.
QByteArray id3Frame(int major, const QByteArray &id, const QByteArray &content, quint8 formatFlags = 0)
{
    QByteArray f = id;
    AppendBytes(f, major == 4 ? UInt32ToSyncsafe(quint32(content.size()))
                              : UInt32ToBytesBE(quint32(content.size())));
    AppendByte(f, 0);
    AppendByte(f, formatFlags);
    return f + content;
}

// Copies the string's UTF-16 units as they lie in memory, two bytes each, and adds neither a
// byte-order mark nor an end mark. Callers append those where the format needs them.
QByteArray utf16le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// A SYLT frame's content in the ID3 layout: UTF-16 with a byte-order mark, millisecond stamps.
QByteArray syltUtf16Content()
{
    // Encoding 1 means UTF-16 with a byte-order mark. That mark is repeated at the head of the
    // description and of each syllable, as they are separate strings.
    QByteArray c;
    AppendByte(c, 1);
    c += "eng";
    AppendByte(c, 2); // milliseconds
    AppendByte(c, 1); // lyrics
    c += QByteArray("\xFF\xFE", 2) + utf16le(QStringLiteral("desc")) + QByteArray(2, '\0');
    const char *texts[] = {"Strangers ", "in ", "the ", "night\n", "ex", "chang", "ing ", "glances"};
    quint32 t = 500;
    // Each entry is a text, two zero bytes to end it and a four-byte big-endian time. The eight
    // syllables run from 500 to 2950 ms in steps of 350.
    for (const char *s : texts) {
        c += QByteArray("\xFF\xFE", 2) + utf16le(QString::fromUtf8(s)) + QByteArray(2, '\0');
        AppendBytes(c, UInt32ToBytesBE(t));
        t += 350;
    }
    return c;
}

QByteArray syltUtf8Content()
{
    QByteArray c;
    // Encoding 3 is UTF-8, where strings end in a single zero byte and carry no byte-order mark.
    AppendByte(c, 3);
    c += "ita";
    AppendByte(c, 2);
    AppendByte(c, 1);
    // An empty description: nothing but its end mark. The explicit length keeps that zero byte,
    // which a plain string literal would lose.
    c += QByteArray("\0", 1);
    const char *texts[] = {"Nel ", "blu ", "di",  "pin", "to ",   "di ", "blu\r",
                           "fe",   "li",   "ce ", "di ", "star ", "las", "sù"};
    quint32 t = 1000;
    for (const char *s : texts) {
        // The fourteen syllables run from 1000 to 6200 ms. One of them ends in a carriage return
        // instead of a line feed, and the last holds a character of two bytes.
        c += QByteArray(s) + QByteArray("\0", 1);
        AppendBytes(c, UInt32ToBytesBE(t));
        t += 400;
    }
    return c;
}

// Inserts a zero byte after every 0xFF, as unsynchronisation does.
QByteArray unsynchronise(const QByteArray &in)
{
    QByteArray out;
    for (char c : in) {
        out += c;
        // The cast matters where char is signed: the byte FF would then compare as -1 and never
        // match. The sequence FF FE comes out as FF 00 FE.
        if (quint8(c) == 0xFF)
            out += '\0';
    }
    return out;
}

void id3Seeds()
{
    // The frame this program writes, with its trailer.
    std::vector<TSyllableEntry> entries{{0, "\n"},      {1200, "Vo"},  {1500, "la"},
                                        {1800, "re\n"}, {2500, "oh "}, {2900, "oh\n"},
                                        {3600, "Can"},  {3900, "ta"},  {4200, "re"}};
    QByteArray own;
    BuildSyltTag(entries, true, own);
    seed("id3", "own_sylt.mp3", own + mpegFrames(4));

    // Version 2.4: a title, then SYLT in UTF-16, syncsafe sizes, padding.
    const QByteArray title = id3Frame(4, "TIT2", QByteArray("\x03Song title", 11));
    const QByteArray sylt24 = id3Frame(4, "SYLT", syltUtf16Content());
    // The zeros after the last frame are padding and belong to the tag, so they are counted in the
    // size given to id3Header.
    QByteArray body = title + sylt24 + QByteArray(64, '\0');
    seed("id3", "v24_sylt_utf16.mp3", id3Header(4, 0, body.size()) + body + mpegFrames(3));

    // Version 2.3 with an extended header, a grouped UTF-8 frame and an unsynchronised tag.
    const QByteArray grouped = id3Frame(3, "SYLT", QByteArray(1, '\x07') + syltUtf8Content(), 0x20);
    // The extended header's own size field holds 6 and does not count itself, so the block takes
    // ten bytes in all.
    QByteArray ext = UInt32ToBytesBE(6) + QByteArray(6, '\0');
    // In version 2.3 the scheme applies to the whole tag body, extended header and frames
    // together, so it runs after the frame sizes have been written.
    body = unsynchronise(ext + title + grouped);
    // Flag 80 announces unsynchronisation and 40 the extended header. The size is taken from the
    // body after the scheme has been applied.
    seed("id3", "v23_ext_unsync.mp3", id3Header(3, 0xC0, body.size()) + body + mpegFrames(2));

    // Version 2.4 with a data-length indicator and a frame-level unsynchronisation flag.
    const QByteArray content = syltUtf16Content();
    // Format flags 02 and 01 stand for unsynchronisation and the data length. That length is the
    // content before zero bytes are inserted. The content has nine FF bytes, one in the
    // description's mark and eight in those of the syllables, so the stored data is nine bytes
    // longer than the length says.
    const QByteArray dli =
        id3Frame(4, "SYLT", UInt32ToSyncsafe(quint32(content.size())) + unsynchronise(content), 0x03);
    // Flag 10 promises a footer, which repeats the header's fields under the mark "3DI" after the
    // frames. The size counts neither header nor footer.
    seed("id3", "v24_dli_unsync.mp3",
         id3Header(4, 0x10, dli.size()) + dli + QByteArray("3DI\x04\x00\x10", 6) +
             UInt32ToSyncsafe(quint32(dli.size())) + mpegFrames(2));

    // No tag: a SYLT frame somewhere before the first audio frame.
    const QByteArray bare = id3Frame(3, "SYLT", syltUtf8Content());
    // The 37 filler bytes are neither a tag nor audio, so the frame can be found only by searching
    // for its name.
    seed("id3", "sylt_without_tag.mp3", QByteArray(37, '\x11') + bare + mpegFrames(2));
    seed("id3", "bare_frame.sylt", bare);

    // The second track of an Mp3+ file: a GEOB frame whose object is marked "WAIMP3".
    QByteArray geob;
    // Encoding 0 and then three bytes of short strings come before the object. The three are given
    // with their length, so the zero that ends the text is kept.
    AppendByte(geob, 0);
    geob += QByteArray("ab\0", 3);
    geob += "WAIMP3";
    // The mark and the zeros together fill 269 bytes, after which the frames of the second track
    // begin.
    geob += QByteArray(269 - 6, '\0');
    geob += mpegFrames(4);
    // The frame content is 1 + 3 + 269 + 4 * 417 = 1941 bytes. As a syncsafe number that is 00 00
    // 0F 15; the plain form used for version 2.3 below is 00 00 07 95. Reading one as the other
    // would cut the track short or run past it.
    body = id3Frame(4, "GEOB", geob);
    seed("id3", "geob_waimp3.mp3", id3Header(4, 0, body.size()) + body + mpegFrames(2));
    // The same in a v2.3 tag, whose frame sizes are plain numbers.
    body = id3Frame(3, "GEOB", geob);
    seed("id3", "geob_waimp3_v23.mp3", id3Header(3, 0, body.size()) + body + mpegFrames(2));
}

// ---- LRC ---------------------------------------------------------------------

void lrcSeeds()
{
    // Starts with information tags that have no time, then gives lines whose stamps have
    // hundredths or, in the last one, no fraction at all.
    seed("lrc", "plain.lrc",
         "[ti:Song]\n[ar:Singer]\n[al:Album]\n[by:someone]\n[00:01.00]First line of the song\n"
         "[00:05.50]Second line, a little later\n[00:09.25]Third line\n[00:14]Fourth line without a "
         "fraction\n");
    // A text with two stamps belongs at both times, and in one line a blank separates the stamps.
    // The fractions have three digits and one digit, so 45.5 must be read as 45.500 and not as
    // 45.005.
    seed("lrc", "repeated_tags.lrc",
         "[00:12.00][01:20.00]chorus sung twice\n[00:20.00]a verse between\n[00:30.00] [01:40.00] "
         "again with a blank\n[00:40.000]thousandths\n[00:45.5]tenths\n");
    seed("lrc", "offset.lrc",
         "[offset:+500]\n[00:02.00]shown half a second early\n[00:04.00]and this one too\n"
         "[OFFSET:-250]\n[00:06.00]a later offset tag in capitals\n");
    // Stamps in angle brackets time single words. One line has text before its first word stamp,
    // and the last ends in a stamp with no word after it.
    seed("lrc", "word_stamps.lrc",
         "[00:10.00]<00:10.00>Word <00:10.50>by <00:11.00>word <00:11.40>here\n"
         "[00:13.00]lead <00:13.40>then <00:13.90>stamps\n[00:16.00]<00:16.00>last<00:17.00>\n");
    // Mixes lines that have no usable stamp with good ones: seconds above 59, letters for digits,
    // a negative minute and a bracket that the line end leaves open. The valid lines between them
    // show whether reading goes on.
    seed("lrc", "bad_tags.lrc",
         "[00:75.00]seconds of 75\n[ab:cd.ef]letters\nno tag at all on this line\n[00:01.00]valid "
         "one\n[99:59.99]the last possible\n[-1:00.00]negative\n[00:02.00\nunclosed\n");
    seed("lrc", "bom_crlf.lrc",
         "\xEF\xBB\xBF[00:01.00]Caf\xC3\xA9 with a byte-order mark\r\n[00:03.00]and CRLF line "
         "ends\r\n[00:05.00]third\r\n");
    // The accented letters are single bytes that do not form valid UTF-8. The bytes 93 and 94 are
    // curly quotes in Windows-1252 but control codes in Latin-1, so the two code pages give
    // different results here.
    seed("lrc", "windows1252.lrc",
         "[00:01.00]Caf\xE9 \xE0 la cr\xE8me, Windows-1252\n[00:04.00]\x93quoted\x94 line\n");
    const QString utf16 = QStringLiteral("[00:01.00]UTF-16 little-endian text line\n[00:03.00]second line\n");
    seed("lrc", "utf16le.lrc", QByteArray("\xFF\xFE", 2) + utf16le(utf16));
}

// ---- Synchronised-text blocks ------------------------------------------------

void syncTextSeeds()
{
    // The texts include a bar, double quotes, CR LF, a double line break and a letter outside
    // ASCII, so characters that could upset a text format appear inside the values.
    const std::vector<AUDIO_MARK> marks{{0, "\n"},        {1000, "Ec"},  {1300, "co "},   {1600, "la|"},
                                        {2000, "\nse"},   {2300, "ra "}, {2600, "\"d\""}, {3000, "\r\nfi"},
                                        {3300, "ne\n\n"}, {4000, "à"}};
    ChordMarkTable chords;
    const char *names[] = {"C", "G7", "Am", "F|", "Bb"};
    // The five chords fall at 0, 800, 1600, 2400 and 3200 ms, between the syllable times and
    // sometimes on them, as at 1600.
    for (int i = 0; i < 5; ++i)
        chords.set(i, AUDIO_MARK{quint32(800 * i), QString::fromLatin1(names[i])});
    const QString both = BuildSyncTextBlocks(marks, chords, 5, false);
    // An ID3v1 tag is 128 bytes, here the mark and 125 blanks. In the first sample it closes the
    // file, so the text blocks lie between the audio and the tag and do not reach the end.
    const QByteArray id3v1 = "TAG" + QByteArray(125, ' ');
    seed("sync_text", "audio_tail.mp3", mpegFrames(3) + both.toUtf8() + id3v1);
    seed("sync_text", "side_file.vtx", "\xEF\xBB\xBF" + both.toUtf8());
    // The same text in one-byte characters: the last syllable is the single byte E0 here and two
    // bytes in the UTF-8 samples.
    seed("sync_text", "ansi_tail.mp3", mpegFrames(2) + both.toLatin1());
    // The table still holds five chords, but the count passed is 0 and there are no marks.
    seed("sync_text", "empty_blocks.vtx", BuildSyncTextBlocks({}, chords, 0, true).toUtf8());
    seed("sync_text", "chords_only.vtx", BuildSyncTextBlocks({}, chords, 5, false).toUtf8());
}

// ---- CD+G ----------------------------------------------------------------------

QByteArray cdgPacket(int instruction, std::initializer_list<int> data)
{
    // A packet is 24 bytes: the command, the instruction, two bytes left at zero, 16 data bytes
    // from index 4 and four more left at zero. The list must therefore hold no more than 16
    // values; shorter lists leave the remaining data at zero.
    QByteArray p(24, '\0');
    p[0] = 0x09;
    p[1] = char(instruction);
    int i = 4;
    for (int b : data)
        p[i++] = char(b);
    return p;
}

void cdgSeeds()
{
    QByteArray s;
    s += cdgPacket(1, {2, 0}); // memory preset
    s += cdgPacket(1, {2, 1}); // a repeat that paints nothing
    s += cdgPacket(2, {5});    // border preset
    // Each colour takes two bytes of six bits: four bits of red and two of green, then two of
    // green and four of blue. The fourth pair, 3C 0F, is full red, no green and full blue.
    s += cdgPacket(30, {0x00, 0x00, 0x3F, 0x3F, 0x0F, 0x30, 0x3C, 0x0F, 0x03, 0x3F, 0x30, 0x00, 0x0F, 0x0F,
                        0x2A, 0x15}); // colours 0 to 7
    s += cdgPacket(31, {0x3F, 0x3F, 0x00, 0x3F, 0x3F, 0x00, 0x15, 0x15, 0x2A, 0x2A, 0x01, 0x02, 0x10, 0x20,
                        0x3F, 0x00}); // colours 8 to 15
    // Draws 48 tiles, in 6 rows and 8 columns spread over the screen. The data names two colours,
    // the row, the column and then twelve lines of six pixels, where 3F is a full line and 21 sets
    // only the outer two.
    for (int row = 0; row < 18; row += 3)
        for (int col = 0; col < 50; col += 7)
            s +=
                cdgPacket(6, {1, 9, row, col, 0x3F, 0x21, 0x21, 0x21, 0x3F, 0, 0x0C, 0x0C, 0x0C, 0x0C, 0, 0});
    // Instruction 38 combines with what is already on the screen by exclusive or. The values 15
    // and 2A are alternating pixels shifted by one, which gives a chequered tile.
    s += cdgPacket(38, {3, 4, 5, 10, 0x15, 0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15, 0x2A, 0x15, 0x2A});
    s += cdgPacket(6, {1, 2, 17, 49, 0x3F}); // the last tile
    // Row 18 and column 50 are each one past the last, since rows run from 0 to 17 and columns
    // from 0 to 49.
    s += cdgPacket(6, {1, 2, 18, 50, 0x3F}); // outside the screen
    s += cdgPacket(28, {7});                 // transparent colour
    // In each scroll byte the upper two bits give the direction and the lower ones the fine
    // offset: 12 is right with offset 2, and 25 is up with offset 5.
    s += cdgPacket(20, {3, 0x12, 0x25});     // scroll preset right and up, with offsets
    s += cdgPacket(24, {0, 0x25, 0x1B});     // scroll copy left and down
    // The offsets here are 7 and 15, above the 0 to 5 and 0 to 11 that the cdg fuzz target
    // requires of the decoder afterwards.
    s += cdgPacket(20, {1, 0x07, 0x0F});     // offsets only
    QByteArray other(24, '\0');
    other[0] = 0x3A; // not a graphics command
    s += other;
    seed("cdg", "instructions.cdg", s);
    QByteArray longer;
    // The list above is 61 packets, about a fifth of a second at 300 packets a second. Forty
    // copies last about eight seconds, so seeking to the middle and back has something to cross.
    for (int i = 0; i < 40; ++i)
        longer += s;
    longer += s.left(13); // a partial last packet
    seed("cdg", "repeated.cdg", longer);
}

// ---- Zip packages --------------------------------------------------------------

QString scratchFile(const QString &name, const QByteArray &bytes)
{
    // ZipPackage takes file paths and not bytes, so the members have to exist on disk first. They
    // stay in a folder of their own beside the zips.
    const QString folder = fuzz::scratchDir() + QStringLiteral("/zip-src");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    fuzz::writeFile(path, bytes);
    return path;
}

QByteArray wavBytes()
{
    // A mono 16-bit file at 44.1 kHz with 32 bytes of sound, which is 16 samples. The RIFF size 44
    // is 68 decimal: the 36 bytes that follow it before the samples, plus the 32.
    QByteArray w("RIFF");
    AppendBytes(w, QByteArray("\x44\x00\x00\x00", 4));
    w += "WAVEfmt ";
    w += QByteArray("\x10\x00\x00\x00\x01\x00\x01\x00\x44\xAC\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00", 20);
    w += "data";
    w += QByteArray("\x20\x00\x00\x00", 4) + QByteArray(32, '\x01');
    return w;
}

// Packs the files, reads the zip into memory and deletes it again. With stored set the members are
// kept uncompressed; an empty password leaves them unencrypted.
QByteArray zipOf(const char *name, const QString &password, const QStringList &files, bool stored)
{
    const QString path = fuzz::scratchDir() + QLatin1Char('/') + QLatin1String(name);
    QString error;
    fuzz::require(ZipPackage(path, password, files, stored, &error), "a seed zip cannot be written");
    const QByteArray bytes = readFile(path);
    QFile::remove(path);
    return bytes;
}

quint16 le16(const QByteArray &b, qsizetype at)
{
    // The casts to unsigned keep a byte above 7F from spreading its sign into the upper half. The
    // shift binds tighter than the or: bytes 34 12 give 1234 hex. Both positions must lie inside
    // the array.
    return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8);
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

void putLe32(QByteArray &b, qsizetype at, quint32 v)
{
    // Overwrites four bytes in place, lowest first, and leaves the array's length alone, so the
    // offsets stored elsewhere in the zip stay valid.
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Changes every member of a zip written by ZipPackage in its central and
// local headers: `flags` are or-ed into the general-purpose flags and, when
// claimedSize is not 0, the uncompressed size is replaced by it.
QByteArray patchZip(QByteArray zip, quint16 flags, quint32 claimedSize)
{
    // The end record is the last structure of a zip, so it is searched from the back; the same
    // four bytes might also occur inside packed data.
    const qsizetype eocd = zip.lastIndexOf("PK\x05\x06");
    fuzz::require(eocd >= 0, "a seed zip without its end record");
    // Offset 16 of the end record holds the start of the central directory, and offset 10, used
    // for the loop, the number of its entries.
    qsizetype entry = le32(zip, eocd + 16);
    for (int i = 0, n = le16(zip, eocd + 10); i < n; ++i) {
        fuzz::require(zip.mid(entry, 4) == "PK\x01\x02", "a seed zip with a damaged central directory");
        const qsizetype local = le32(zip, entry + 42);
        // The flags are kept twice, at offset 8 of the central entry and 6 of the local header.
        // Both are changed so that readers going by either copy see the same thing.
        for (const qsizetype flagsAt : {entry + 8, local + 6}) {
            const quint16 v = le16(zip, flagsAt) | flags;
            zip[flagsAt] = char(v & 0xFF);
            zip[flagsAt + 1] = char(v >> 8);
        }
        if (claimedSize != 0) {
            // Only the claimed unpacked size changes. The compressed size and the data stay, so
            // the member can still be located and unpacked, and yields far less than it promises.
            putLe32(zip, entry + 24, claimedSize);
            putLe32(zip, local + 22, claimedSize);
        }
        // An entry has 46 fixed bytes, followed by the name, the extra field and the comment,
        // whose lengths are at offsets 28, 30 and 32.
        entry += 46 + le16(zip, entry + 28) + le16(zip, entry + 30) + le16(zip, entry + 32);
    }
    return zip;
}

void vmkSeeds()
{
    VMK_HEADER h;
    h.Title = QStringLiteral("Multitrack song");
    h.Artist = QStringLiteral("Band");
    h.Key = QStringLiteral("Am");
    h.MainTrack = QStringLiteral("main.wav");
    h.TrackNames[0] = QStringLiteral("main.wav");
    h.TrackNames[1] = QStringLiteral("drums.mp3");
    // Markers 0 and 3 are filled and the two between them left empty, so a reader may not stop at
    // the first gap.
    h.MarkerNames[0] = QStringLiteral("Chorus");
    h.MarkerPositions[0] = 12000;
    h.MarkerNames[3] = QStringLiteral("Coda");
    h.MarkerPositions[3] = 60000;
    h.NotTransposedMask = 2;
    h.HasSyncLyrics = true;
    const QString folder = fuzz::scratchDir() + QStringLiteral("/zip-src");
    // The writer puts the record into a file in this folder and returns its path. An empty path
    // means failure, which is checked before the path is used as a zip member.
    const QString header = WriteVmkHeader(h, folder);
    fuzz::require(!header.isEmpty(), "the seed header cannot be written");
    seed("vmk_package", "header_record.h", readFile(header));

    const QString main = scratchFile(QStringLiteral("main.wav"), wavBytes());
    const QString drums = scratchFile(QStringLiteral("drums.mp3"), mpegFrames(3));
    const QString vtx = scratchFile(
        QString::fromLatin1(kVmkSyncTextMember),
        "\xEF\xBB\xBF" + BuildSyncTextBlocks({{0, "\n"}, {500, "la"}}, ChordMarkTable(), 0, false).toUtf8());
    const QString pass = QString::fromLatin1(kVmkPassword);
    // This package holds the header, both tracks and the text blocks. The ones after it each leave
    // something out or change one property, so a difference in behaviour can be traced to it.
    seed("vmk_package", "stored.vmk", zipOf("a.vmk", pass, {header, main, drums, vtx}, true));
    seed("vmk_package", "deflated.vmk", zipOf("b.vmk", pass, {header, main, drums}, false));
    seed("vmk_package", "no_password.vmk", zipOf("c.vmk", QString(), {header, main}, true));
    seed("vmk_package", "no_header.vmk", zipOf("d.vmk", pass, {main, drums}, true));
    seed("vmk_package", "huge_claim.vmk",
         patchZip(zipOf("f.vmk", pass, {header, main, drums}, false), 0, 1000000000));
    // The password has already set the flag for encryption, bit 0. Adding 40 marks it as strong
    // encryption, although the data itself is unchanged.
    seed("vmk_package", "unknown_encryption.vmk",
         patchZip(zipOf("g.vmk", pass, {header, main}, true), 0x40, 0));
    // The header is reused with a main track that the package does not contain; the only track
    // packed with it is drums.mp3.
    h.MainTrack = QStringLiteral("missing.wav");
    const QString other = WriteVmkHeader(h, folder + QStringLiteral("/other"));
    seed("vmk_package", "missing_main.vmk", zipOf("e.vmk", pass, {other, drums}, true));
}

void cdgZipSeeds()
{
    QByteArray cdg;
    cdg += cdgPacket(1, {1, 0}) + cdgPacket(6, {1, 9, 3, 4, 0x3F, 0x21});
    const QString mp3 = scratchFile(QStringLiteral("Song.mp3"), mpegFrames(3));
    const QString graphics = scratchFile(QStringLiteral("Song.cdg"), cdg);
    // An upper-case name and extension, to check that the MP3 member is found regardless of case.
    const QString upper = scratchFile(QStringLiteral("SONG2.MP3"), mpegFrames(1));
    seed("cdg_zip", "stored.zip", zipOf("a.zip", QString(), {mp3, graphics}, true));
    // The graphics come first here and the MP3 first in the stored sample, so the search cannot
    // rely on the order of the members.
    seed("cdg_zip", "deflated.zip", zipOf("b.zip", QString(), {graphics, mp3}, false));
    seed("cdg_zip", "mp3_only.zip", zipOf("c.zip", QString(), {upper}, true));
    seed("cdg_zip", "encrypted.zip", zipOf("d.zip", QStringLiteral("secret"), {mp3, graphics}, true));
    // A deflated MP3 member that claims 1,000,000,000 bytes.
    seed("cdg_zip", "huge_claim.zip",
         patchZip(zipOf("e.zip", QString(), {mp3, graphics}, false), 0, 1000000000));
    // Members flagged with strong encryption, a method the readers do not know.
    seed("cdg_zip", "unknown_encryption.zip",
         patchZip(zipOf("f.zip", QString(), {mp3, graphics}, true), 0x41, 0));
}

// ---- Quick lists, hand-over, options -------------------------------------------

void quickListSeeds()
{
    // Mixes a Unix path, a Windows path, names beyond Windows-1252, an empty entry with number -1
    // and a name that itself starts with a byte-order mark, which must not be taken for the mark
    // of the file.
    const Tf10ListArray list{{QStringLiteral("/home/user/Songs/Twinkle.kar"), 12},
                             {QStringLiteral("C:\\Karaoke\\Caf\u00e9 del mar.mp3"), 0},
                             {QStringLiteral("/music/\u6b4c/\u65e5\u672c.mid"), 7},
                             {QString(), -1},
                             {QStringLiteral("\ufeffstarts with a byte-order mark.kar"), 3}};
    seed("quick_list", "f10v2.ini", EncodeF10List(list));
    seed("quick_list", "f10_old.ini", EncodeF10List(list, true));
    seed("quick_list", "empty.ini", EncodeF10List({}));
    seed("quick_list", "one.f10", EncodeF10List({{QStringLiteral("a.kar"), 1}}));
    // A UTF-8 name whose Windows-1252 bytes are themselves valid UTF-8 ("\u00c3\u00a9" is
    // written as C3 A9, which reads as "\u00e9").
    QByteArray ambiguous = EncodeF10List({{QStringLiteral("x"), 5}});
    // The single byte of the name "x" at offset 8 is replaced by four, so the length at offset 4
    // has to be raised from 1 to 4 to match.
    ambiguous.replace(8, 1, "\xC3\x83\xC2\xA9");
    ambiguous[4] = 4;
    seed("quick_list", "utf8_name.ini", ambiguous);
}

void handOverSeeds()
{
    seed("hand_over", "path_whole.bin",
         QByteArray(1, '\xFF') + EncodeHandOver(QStringLiteral("/home/user/a.kar")));
    seed("hand_over", "path_in_pieces.bin",
         QByteArray(1, '\x02') + EncodeHandOver(QStringLiteral("/home/user/Canzoni/Caf\u00e9 \u6b4c.mp3")));
    seed("hand_over", "raise_only.bin", QByteArray(1, '\x00') + EncodeHandOver(QString()));
}

void optionsSeeds()
{
    // SAVE_OPTIONS writes to the path in this global. It is pointed at the scratch folder for the
    // length of the function and put back at the end, so the real options file is not overwritten.
    const QString saved = OptionsFile;
    OptionsFile = fuzz::scratchDir() + QStringLiteral("/vlopt.ini");
    SetDefaultOptions();
    fuzz::require(SAVE_OPTIONS(), "the default options cannot be saved");
    seed("options", "defaults.ini", readFile(OptionsFile));
    // Changes a fraction, integers, texts with quotes and non-ASCII letters and one entry of an
    // array, so the second file differs from the defaults in several kinds of value.
    TEXT_ZOOM = 1.25f;
    MAIN_VOLUME = 77;
    KAR_SCROLL_TIME = 500;
    IMAGE_PERC = QStringLiteral("/home/user/Pictures/back \"quoted\" \u00e9.jpg");
    F10_CURRENTNAME = QStringLiteral("Party \u2013 list");
    AUDIO_OUTPUTS[2] = TOutRouting{3, 2};
    fuzz::require(SAVE_OPTIONS(), "the options cannot be saved");
    seed("options", "changed.ini", readFile(OptionsFile));
    // Written by hand because the values could not come from the program's own variables: -3.5e38
    // is beyond the range of a float, a number is given as text, and the output list mixes objects
    // with a bare number and null.
    seed("options", "out_of_range.ini",
         "{\"_schema\":10000,\"MAIN_VOLUME\":100000,\"TEXT_ZOOM\":-3.5e38,\"KAR_MODE_LINES\":\"4\","
         "\"AUDIO_OUTPUTS\":[{\"AudioOutID\":-7},{\"PanMode\":9},3,null],\"PLAYNEXT_MODE\":300,"
         "\"ID_AUDIODEVICE\":-40000,\"LOG_ON\":1}");
    seed("options", "old_format.ini", "[Options]\nFULLSCREEN_MIXER=1\nMAIN_VOLUME=80\n");
    QFile::remove(OptionsFile);
    OptionsFile = saved;
}

// ---- Song settings, events, remote lines, interchange, song lists, text --------

void songSettingsSeeds()
{
    SongSettingsValues v;
    v.key = -3;
    v.tempoPercent = 85;
    v.volume = 70;
    v.extraFile = QStringLiteral("%linked_file%\\backing\\Caf\u00e9 \u6b4c.mp3");
    // A channel value comes with a flag that says it is set. Different channels set different
    // values, and channels not mentioned keep their defaults.
    v.channels[2].programSet = true;
    v.channels[2].program = 25;
    v.channels[2].msb = 8;
    v.channels[4].panSet = true;
    v.channels[4].pan = 20;
    v.channels[9].reverbSet = v.channels[9].chorusSet = true;
    v.channels[9].reverb = 90;
    v.channels[9].chorus = 30;
    v.channels[0].level = 55;
    const QByteArray record = FillSongSettingsRecord(v);
    seed("song_settings", "full.vls", record);
    // Made from the same record as the full sample, so both forms describe the same song.
    seed("song_settings", "old_form.vls", SongSettingsOldRecord(record));
    seed("song_settings", "defaults.vls", FillSongSettingsRecord(SongSettingsValues()));
    QByteArray bad = record;
    // The finished bytes are patched rather than the values, so the record keeps its size and
    // layout and only the ranges are broken.
    bad[0] = char(200);  // key out of range
    bad[1] = char(20);   // tempo out of range
    bad[3] = char(150);  // level out of range
    bad[19] = char(130); // program out of range
    seed("song_settings", "out_of_range.vls", bad);
}

void songEventsSeeds()
{
    // Covers types 0 to 4. The entry for time 0 is added last although it is the earliest, so the
    // list is not handed over in order of time.
    SongEventList list;
    list.add(0, 1500, -2, 0, 0, 0, QString());
    list.add(1, 3000, 0, 0, 0, 0, QStringLiteral("D:\\Old\\Pics\\cover.jpg"));
    list.add(2, 4500, 3, 0, 0, 0, QString());
    list.add(1, 6000, 0, 0, 0, 0, QStringLiteral("/home/user/Testi/Caf\u00e9 \u6b4c.pdf"));
    list.add(3, 9000, 0, 0, 0, 0, QString());
    list.add(4, 12000, 60, 0, 0, 0, QString());
    list.add(0, 0, 5, 0, 0, 0, QString()); // at time 0: never fires
    seed("song_events", "all_types.vgev", list.toBytes());
    SongEventList one;
    one.add(1, 100, 0, 0, 0, 0, QString(300, QLatin1Char('x'))); // a path cut to its field
    seed("song_events", "long_path.vgev", one.toBytes());
    seed("song_events", "empty.vgev", SongEventList().toBytes());
    QByteArray claims = list.toBytes();
    // The first byte holds the number of events. It now says 40 while the data for only seven
    // follows, so a reader that trusts it would run past the end.
    claims[0] = char(40); // more events than the file holds
    seed("song_events", "count_too_large.vgev", claims);
}

void remoteProtocolSeeds()
{
    // 18 bytes choose the piece size and the player's info; the rest is the stream.
    const auto head = [](quint8 piece, quint8 flags, double position, quint32 length, qint32 state) {
        // One byte each for piece size and flags, eight for the position and four each for length
        // and state make the 18. The numbers are copied as they lie in memory, so they have the
        // machine's byte order.
        QByteArray h;
        AppendByte(h, piece);
        AppendByte(h, flags);
        h += QByteArray(reinterpret_cast<const char *>(&position), 8);
        h += QByteArray(reinterpret_cast<const char *>(&length), 4);
        h += QByteArray(reinterpret_cast<const char *>(&state), 4);
        return h;
    };
    // Two senders, 7 and 8, take turns, so an answer has to be matched to its line. One line ends
    // in CR LF and the rest in a line feed alone.
    seed("remote_protocol", "session.bin",
         head(4, 1, 61.5, 240, 1) +
             "7|start|/songs/a.kar|-2\n7|info\n7|tone|5\r\n7|ff\n7|rw\n7|melody\n7|pause\n7|play\n"
             "7|stop\n8|start||0\n8|info\n7|info\n8|close\n");
    // Combines a negative position and state with unusable lines: a word for a number, empty
    // fields, a tone far outside the usual range, bytes that are not valid UTF-8 and a line of
    // 70,000 characters. A normal request follows, to show whether reading recovers.
    seed("remote_protocol", "bad_lines.bin",
         head(255, 7, -2.0, 0, -5) +
             "x|start|/a.kar|many\n|||\n\n\r\nx|tone|99\nx|tone|-99\n\xC3\x28|info\nonly\n" +
             QByteArray(70000, 'z') + "\nx|info\n");
    // The position 1e300 fits no integer type, and the length is the largest 32-bit value, so
    // converting or multiplying them unchecked would overflow.
    seed("remote_protocol", "huge_position.bin",
         head(0, 1, 1e300, 0xFFFFFFFFu, 3) + "a|start|/b.kar|0\na|info\n");
}

void interchangeSeeds()
{
    const QByteArray line = "3|Title|Singer|Author|list03\\a.mid|Y|MID|120|90|-2|80|100,,100|64|40|0|,,5|||"
                            "_extra_files_\\pics\\c.jpg|1500|9000|1,2\r\n";
    seed("interchange", "one_song.dbex", line);
    // Four songs and an empty line, with mixed line ends and none after the last record. One
    // record is encoded in the ANSI code page, so its accented letter is a single byte.
    seed("interchange", "several.dbex",
         line + EncodeAnsi(QStringLiteral("5|Caf\u00e9|S|A|list05\\Sub\\b.kar|N|KAR|0|0|0|0|||||||\r\n")) +
             "\r\n" + "40|Video|S|A|list40\\c.mp3|Y|CDG|0|300|20|150|,,,|1|2|3|4|5|6|\n" +
             "7|Text|S|A|list07\\d.txt|Y|TXT|0|100|0|100|||||||");
    // The list number is 41, one above the highest used in the sample before it, and the folder
    // name agrees with it, so the number is the only oddity.
    seed("interchange", "bad_field.dbex", "41|T|S|A|list41\\a.mid|Y|MID|0|100|0|100|||||||\r\n");
    // The file path climbs two folders up with "..", written with backslashes as in the good
    // records.
    seed("interchange", "climbing.dbex", "3|T|S|A|..\\..\\etc\\a.mid|Y|MID|0|100|0|100|||||||\r\n");
    // Ends after the file name, the fifth field, so a reader that takes later fields by index must
    // check their number first.
    seed("interchange", "short_line.dbex", "3|T|S|A|list03\\a.mid\r\n");
}

void songlistsCfgSeeds()
{
    SonglistCfgRecords records;
    // Names each record first, so the special cases below replace single entries in an otherwise
    // full table.
    for (int k = 0; k < kSonglistsCfgRecords; ++k)
        records[size_t(k)].name = QStringLiteral("List %1").arg(k + 1);
    records[0] = {QStringLiteral("Caf\u00e9 \u00e0 la cr\u00e8me"), true, false, true, false};
    // A name of 64 characters, to press against the width of its field, with the opposite pattern
    // of flags to record 0.
    records[5] = {QString(64, QLatin1Char('w')), false, true, false, true};
    records[9].name = QStringLiteral("Quick list");
    // The first character has no Windows-1252 code, so the name cannot survive a trip through that
    // code page unchanged.
    records[12].name = QStringLiteral("\u6b4c lossy");
    seed("songlists_cfg", "songlists.cfg", EncodeSonglistsCfg(records));
    seed("songlists_cfg", "empty_names.cfg", EncodeSonglistsCfg(SonglistCfgRecords()));
}

void textFileSeeds()
{
    // Combines accented letters, the euro sign, a Chinese character and an emoji that needs two
    // UTF-16 units, with both CR LF and a lone line feed as line ends.
    const QString text =
        QStringLiteral("Caf\u00e9 \u00e0 la cr\u00e8me\r\nsecond line \u20ac\n\u6b4c \U0001F3A4\n");
    // By default these encoders write no byte-order mark, so the two samples below put it in front
    // by hand.
    QStringEncoder le(QStringEncoder::Utf16LE);
    QStringEncoder be(QStringEncoder::Utf16BE);
    seed("text_file", "utf8_bom.txt", "\xEF\xBB\xBF" + text.toUtf8());
    seed("text_file", "utf8.txt", text.toUtf8());
    seed("text_file", "utf16le.txt", "\xFF\xFE" + QByteArray(le.encode(text)));
    seed("text_file", "utf16be.txt", "\xFE\xFF" + QByteArray(be.encode(text)));
    // Limited to characters that Windows-1252 has, since the text above could not be encoded in it
    // without loss. The quotes and the euro sign use codes between 80 and 9F, where Latin-1 has
    // control characters.
    seed("text_file", "windows1252.txt",
         EncodeAnsi(QStringLiteral("Caf\u00e9 \u201cquoted\u201d \u20ac 5\r\n")));
    // UTF-16 with an odd number of bytes: "a" and half a character.
    seed("text_file", "odd_utf16.txt", QByteArray::fromHex("fffe610062"));
}

} // namespace

// Takes the output folder as its only argument and returns 2 with a usage line for any other
// number. The groups do not build on each other's results, so their order is free, but the fuzz
// setup and g_out must come before the first.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    fuzz::setUp("seeds");
    g_out = QString::fromLocal8Bit(argv[1]);
    // The same MIDI files serve two targets, one reading the file and one its lyrics, so they are
    // written once into each folder and counted twice.
    midiSeeds("midi_reader");
    midiSeeds("midi_lyrics");
    id3Seeds();
    lrcSeeds();
    syncTextSeeds();
    cdgSeeds();
    vmkSeeds();
    cdgZipSeeds();
    quickListSeeds();
    handOverSeeds();
    optionsSeeds();
    songSettingsSeeds();
    songEventsSeeds();
    remoteProtocolSeeds();
    interchangeSeeds();
    songlistsCfgSeeds();
    textFileSeeds();
    std::printf("wrote %d seed files under %s\n", g_written, argv[1]);
    return 0;
}

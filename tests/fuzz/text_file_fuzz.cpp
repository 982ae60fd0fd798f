// libFuzzer target for the text-file reader that finds a file's encoding
// (byte-order marks, UTF-8, else Windows-1252): the bytes as a text file.
//
// Properties: without a byte-order mark the text is the UTF-8 reading when
// the bytes are valid UTF-8 and the Windows-1252 reading otherwise, so no
// character is lost to a replacement mark; and the text read, written again
// as UTF-8 with or without a mark, as UTF-16 in either byte order, or as
// Windows-1252 when it fits and cannot be taken for UTF-8, reads back as the
// same text.

#include "fuzz_support.h"

#include "common/ansi_codec.h"
#include "karaoke/sidedata/text_file_reader.h"

#include <QStringEncoder>

#include <cstddef>
#include <cstdint>

namespace {

QString g_file;

QString readBack(const QByteArray &bytes)
{
    fuzz::writeFile(g_file, bytes);
    return ReadTextFileAutoEncoding(g_file);
}

QByteArray utf16(const QString &text, QStringEncoder::Encoding encoding)
{
    QStringEncoder enc(encoding, QStringEncoder::Flag::Stateless);
    return enc.encode(text);
}

bool hasMark(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

void checkRewrites(const QString &text)
{
    // A leading zero-width no-break space is taken for a byte-order mark.
    if (!text.isValidUtf16() || text.startsWith(QChar(0xFEFF)))
        return;
    fuzz::require(readBack("\xEF\xBB\xBF" + text.toUtf8()) == text, "UTF-8 with a mark does not read back");
    fuzz::require(readBack("\xFF\xFE" + utf16(text, QStringEncoder::Utf16LE)) == text,
                  "UTF-16LE with a mark does not read back");
    fuzz::require(readBack("\xFE\xFF" + utf16(text, QStringEncoder::Utf16BE)) == text,
                  "UTF-16BE with a mark does not read back");
    fuzz::require(readBack(text.toUtf8()) == text, "UTF-8 without a mark does not read back");
    // One encoder for the whole text: EncodeAnsi goes character by character
    // when the text does not fit, far too slow for a fuzzing run.
    QStringEncoder enc("windows-1252", QStringEncoder::Flag::Stateless);
    const QByteArray ansi = enc.encode(text);
    const bool fits = !enc.hasError() && DecodeAnsi(ansi) == text;
    if (fits && !IsValidUtf8(ansi) && !hasMark(ansi))
        fuzz::require(readBack(ansi) == text, "Windows-1252 does not read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString folder = fuzz::setUp("text_file");
    g_file = folder + QStringLiteral("/side.txt");
    const QByteArray input = fuzz::bytes(data, size);
    const QString text = readBack(input);
    if (!hasMark(input)) {
        const QString expected = IsValidUtf8(input) ? QString::fromUtf8(input) : DecodeAnsi(input);
        fuzz::require(text == expected, "a text without a mark was read in neither UTF-8 nor Windows-1252");
    }
    checkRewrites(text);
    return 0;
}

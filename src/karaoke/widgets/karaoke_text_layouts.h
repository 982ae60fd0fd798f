#pragma once
// The lyrics screen's lines laid out once and kept across paints. Shaping a
// line (finding its glyphs and their places) cost more than drawing it, and a
// row is painted many times while it is sung: each syllable, each scroll
// frame, each paint of a bar above it. The cache holds the lines of the few
// rows on screen and starts afresh when it grows past them.
// Thread: UI thread only.

#include <QFont>
#include <QString>
#include <QTextLayout>

#include <map>
#include <memory>
#include <tuple>

class KaraokeTextLayouts {
public:
    // More lines than the screen's rows and their shadows ever show.
    static constexpr size_t kMaxLines = 64;

    // `text` laid out on one line, without wrapping, in `font` (the font of
    // `pixelSize` and `bold`, which key the cache).
    const QTextLayout &line(const QString &text, int pixelSize, bool bold, const QFont &font);

    size_t size() const { return lines_.size(); }
    // How many lines were laid out so far (a line taken from the cache adds none).
    int laidOut() const { return laidOut_; }

private:
    std::map<std::tuple<QString, int, bool>, std::unique_ptr<QTextLayout>> lines_;
    int laidOut_ = 0;
};

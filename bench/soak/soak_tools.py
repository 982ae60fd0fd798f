#!/usr/bin/env python3
"""Files and look-ups the soak needs, in the program's own formats.

  backsongs OUT PATH...            the background-song list (backsong.ini)
  quicklist OUT PATH...            the F10 quick list (f10v2.ini), files
                                   that are no database songs
  vmkheader OUT LAYOUT MAIN TRACK...
                                   a multitrack package's header record; the
                                   field offsets are read from LAYOUT (the
                                   program's vmk_header.h)
  meter OUT                        reads 16-bit stereo at 44,100 Hz on its
                                   input and appends to OUT, per 0.1 s, a
                                   line "MS PEAK" (the wall clock in ms)
  peak METER FROM TO               the largest PEAK of METER's lines from
                                   FROM to TO (ms) and the samples they hold
  button PPM R G B                 the centre "X Y" of the button filled with
                                   colour R G B in the top 160 rows of a P6
                                   picture, or nothing when there is none
"""
import array
import re
import struct
import sys
import time


def utf16_field(text, size):
    data = text.encode("utf-16-le")
    if len(data) + 2 > size:
        sys.exit(f"too long for its field: {text}")
    return data + b"\0" * (size - len(data))


def backsongs(out, paths):
    # A count, then per song its name and its full path, each 2,050 bytes of
    # zero-terminated UTF-16LE, and a 32-bit flag (0).
    data = struct.pack("<i", len(paths))
    for p in paths:
        data += utf16_field(p.rsplit("/", 1)[-1], 2050) + utf16_field(p, 2050) + struct.pack("<i", 0)
    open(out, "wb").write(data)


def quicklist(out, paths):
    # A count, then per entry the name's byte length, the name and the
    # database id (0: a file that is no database song).
    data = struct.pack("<i", len(paths))
    for p in paths:
        name = p.encode("utf-8")
        data += struct.pack("<i", len(name)) + name + struct.pack("<i", 0)
    open(out, "wb").write(data)


def vmkheader(out, layout_file, main, tracks):
    layout = {m.group(1): int(m.group(2)) for m in
              re.finditer(r"constexpr int (k\w+) = (\d+);", open(layout_file).read())}
    width = layout["kTextWidth"]
    record = bytearray(layout["kSize"])

    def put(offset, text):
        data = text.encode("cp1252")[:width]
        record[offset:offset + len(data)] = data

    put(layout["kTitle"], "Soak Multitrack")
    put(layout["kArtist"], "The Soak")
    put(layout["kMainTrack"], main)
    for i, name in enumerate(tracks[: layout["kTrackCount"]]):
        put(layout["kTrackNames"] + i * width, name.rsplit(".", 1)[0])
    open(out, "wb").write(bytes(record))


def button(ppm, colour):
    data = open(ppm, "rb").read()
    # P6 header: magic, width, height, maximum, each after blanks.
    fields = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    if not fields or fields.group(3) != b"255":
        sys.exit("not a P6 picture of 8-bit samples")
    width, height = int(fields.group(1)), int(fields.group(2))
    pixels = data[fields.end():]
    want = bytes(colour)

    def is_colour(x, y):
        i = (y * width + x) * 3
        return pixels[i:i + 3] == want

    def extent(left, right, row):
        top = bottom = row
        while top > 0 and is_colour(left + 2, top - 1) and is_colour(right - 2, top - 1):
            top -= 1
        while bottom + 1 < height and is_colour(left + 2, bottom + 1) and is_colour(right - 2, bottom + 1):
            bottom += 1
        return top, bottom

    # The button's fill: of each row's longest run of the colour (its text
    # breaks the runs of the middle rows, not those above and below it), the
    # one whose ends have the fill in the most rows (a line of that colour
    # is one row high).
    best = None
    for y in range(min(height, 160)):
        run, longest = 0, (0, 0)
        for x in range(width):
            run = run + 1 if is_colour(x, y) else 0
            if run > longest[0]:
                longest = (run, x - run + 1)
        length, left = longest
        if length < 20:
            continue
        top, bottom = extent(left, left + length - 1, y)
        if bottom - top >= 8 and (best is None or bottom - top > best[3] - best[2]):
            best = (left, left + length - 1, top, bottom)
    if best:
        print((best[0] + best[1]) // 2, (best[2] + best[3]) // 2)


def meter(out):
    block = 4410 * 2 * 2
    with open(out, "a") as lines:
        while True:
            data = sys.stdin.buffer.read(block)
            if not data:
                return
            samples = array.array("h")
            samples.frombytes(data[: len(data) // 2 * 2])
            lines.write(f"{int(time.time() * 1000)} {max((abs(x) for x in samples), default=0)}\n")
            lines.flush()


def peak(meter_file, start, end):
    top, blocks = 0, 0
    for line in open(meter_file):
        fields = line.split()
        if len(fields) == 2 and start <= int(fields[0]) <= end:
            top = max(top, int(fields[1]))
            blocks += 1
    print(top, blocks * 4410 * 2)


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    what, out, rest = argv[1], argv[2], argv[3:]
    if what == "backsongs":
        backsongs(out, rest)
    elif what == "quicklist":
        quicklist(out, rest)
    elif what == "vmkheader" and len(rest) >= 2:
        vmkheader(out, rest[0], rest[1], rest[1:])
    elif what == "meter":
        meter(out)
    elif what == "peak" and len(rest) == 2:
        peak(out, int(rest[0]), int(rest[1]))
    elif what == "button" and len(rest) == 3:
        button(out, [int(c) for c in rest])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)

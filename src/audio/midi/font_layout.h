#pragma once
// The chunk layout FluidSynth's SoundFont loader insists on before it reads
// any preset: a RIFF "sfbk" form exactly as long as the bytes, its INFO list
// (a supported version and only the known text items), its sample-data list
// and its preset-data list with the nine record chunks in their order, each
// a whole number of records. Checked in microseconds, so a broken font is
// refused without parsing its presets; what is inside the records is left
// to FluidSynth.

#include <QByteArray>

namespace audio::midi {

bool hasSoundFontLayout(const QByteArray &bytes);

} // namespace audio::midi

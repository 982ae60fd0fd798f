#pragma once
// The loudness envelope the karaoke editor draws under its timeline: an
// audio file decoded once, start to end, through the audio layer's 16-bit
// decoding stream (independent of the stream that plays), reduced to one
// peak per bucket of `bucketMs` milliseconds of file time. Bucket i covers
// the file from i x bucketMs, the same time base as song positions and lyric
// marks, with no offset for leading silence.
//
// Each bucket ends on a whole sample frame (bucket i ends at frame
// floor((i + 1) x bucketMs x rate / 1000)), so no sample is split between
// buckets and the envelope keeps its place at any sample rate.
//
// Thread: UI thread (the editor's load); shares no state.

#include <QString>

#include <vector>

// `peaks` gets one value per bucket: the largest absolute sample of any
// channel in it divided by 32,768 (0 for silence, 1 for full scale). It holds
// at most trunc(lengthSec x 1000 / bucketMs) + 1 buckets (lengthSec: the
// song's length in whole seconds), fewer when the file ends first; nothing
// when the file is missing, cannot be decoded, or bucketMs is not positive.
void ComputeWaveformPeaks(const QString &fileName, int bucketMs, std::vector<float> &peaks, double lengthSec);

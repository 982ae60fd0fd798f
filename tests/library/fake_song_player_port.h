#pragma once
// A song player port for the song-settings window's tests: it answers with
// fixed values and does nothing when asked to act.

#include "library/song_settings_form.h"

class FakeSongPlayerPort : public SongPlayerPort {
public:
    SongSettingsValues values;
    bool secondTrack = false;
    SongSettingsValues currentSettings() const override { return values; }
    QString channelSoundName(int) const override { return {}; }
    bool hasSecondTrack() const override { return secondTrack; }
    bool songLoaded() const override { return true; }
    qint64 positionMs() const override { return 0; }
    qint64 lengthMs() const override { return 0; }
    void seekToMs(qint64) override {}
    void seekPercent(double) override {}
    void playButton() override {}
    int playState() const override { return 1; }
    QString currentSongCaption() const override { return {}; }
    void setNextSongStop() override {}
    void restartWithStoredSettings() override {}
    void runEvent(int) override {}
};

#pragma once
// The embedded mode of the main window: the karaoke-screen layout and the
// host connection. InstallRemoteControl fills the window's creation hooks
// setInKaraokeScreenMode and connectRemote; the connection's lines run on
// the window's buttons (MainWindowRemotePlayer), and the loss of the host
// closes the window, which ends the program.
//
// Thread: UI thread.

#include "shell/mainwindow/remote_protocol.h"

class TwMainW;

// The buttons of the main window as the host drives them.
class MainWindowRemotePlayer : public RemotePlayer {
public:
    explicit MainWindowRemotePlayer(TwMainW &window) : w_(window) {}

    void stopButton() override;
    bool songFilePlayable(const QString &path) override;
    void startSong(const QString &path) override;
    void playPause(bool justPlay) override;
    void seekRelative(int seconds) override;
    void toggleMelody() override;
    int keyShift() const override;
    void setKeyShift(int key) override;
    void setSongKey(int key) override;
    void transposeChords(int semitones) override;
    RemoteInfo info() const override;
    void closeWindow() override;

private:
    TwMainW &w_;
};

// Fills TwMainW::creationHooks().setInKaraokeScreenMode and connectRemote.
void InstallRemoteControl();

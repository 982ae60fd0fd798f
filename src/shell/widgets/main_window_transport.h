#pragma once
// The main window's transport: start, play/pause, stop, seeking (buttons,
// held buttons and the seek bar), the song's and the next song's key and
// tempo, melody on/off, the song settings, and the extended panel's cue
// point buttons and start-point editor.
// Thread: UI thread.

#include <QString>

class QEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QObject;
class QPushButton;
class StartPointRules;
class TwMainW;
struct TimerViewState;

class MainWindowTransport {
public:
    // Builds the buttons into the window's status rows, top bar and
    // extended panel.
    explicit MainWindowTransport(TwMainW &window);

    // Double click or Enter on the grid: the selected song starts.
    void StringGrid1CellDblClick();
    void StartSelectedSong();
    // START / NEXT: the selected song at once in PLAYNEXT_MODE 0 or with
    // NO_AUTOSTART, else the next song with the mode's fade.
    void ButtonStartPlayClick();
    // The play button: pause, resume, or start a stopped song again.
    void ButtonPlayClick();
    void ButtonStopClick();
    // BOOK and Space in the song-list view: the selected song is next.
    void ButtonBookClick();
    // Play/pause by the song's kind; JustPlay restarts a playing song.
    void PlayPause(bool JustPlay);
    void setPlayButtonPlaying(bool playing);
    // The seek bar in its big (on) or small form.
    void SetSeekMode(bool on);
    // Seek 3 s forward / back.
    void ButtonFWClick();
    void ButtonRWClick();
    // The song's key +1 / -1 (within -12..12), chords transposed with it.
    void ButtonTonePiuClick();
    void ButtonToneMenoClick();
    // The next song's key +1 / -1 (an unset key counts as 0).
    void ButtonNextTonePiuClick();
    void ButtonNextToneMenoClick();
    // The melody channel (option TR4_NUMT) on/off.
    void ButtonMuteClick();
    // The pre-listening cue point +50 / -50 ms.
    void ButtonCueFWClick();
    void ButtonCueRWClick();
    // The song-settings window.
    void ButtonSaveClick();
    // Start-point editor: record the position, +/- one step, test, set,
    // delete.
    void ButtonRecordStartPointClick();
    void ButtonPointFWClick();
    void ButtonPointRwClick();
    void ButtonStartTestClick();
    void ButtonSetClick();
    void ButtonCancStartClick();
    // Mouse on the held buttons and the seek bar, wheel over the start
    // point; true when the event is taken.
    bool transportMouseEvent(QObject *watched, QEvent *event);
    // The start-point edit's own keys; true when taken.
    bool startPointKey(QKeyEvent *event);
    QLineEdit *startPointEdit() const { return EditStartPoint; }
    QLabel *cueTimeLabel() const { return LabelCueTime; }
    // Ends an edit of the start point: the edit gives up the focus.
    void endStartPointEdit();
    // The transport's part of a tick.
    void applyTick(const TimerViewState &v);

private:
    // The play/pause of the kinds that play on the song streams.
    void togglePlayback(bool JustPlay);
    void seekBarMouse(QMouseEvent *event, bool release);
    StartPointRules startPointRules() const;
    void showStartPoint();
    void paintMuteButton();

    TwMainW &w_;
    bool settingStartPoint_ = false;
    QPushButton *ButtonPlay = nullptr;
    QPushButton *ButtonFF = nullptr;
    QPushButton *ButtonRR = nullptr;
    QPushButton *ButtonTempoPiu = nullptr;
    QPushButton *ButtonTempoMeno = nullptr;
    QPushButton *ButtonNextTempoPiu = nullptr;
    QPushButton *ButtonNextTempoMeno = nullptr;
    QPushButton *ButtonMute = nullptr;
    QLineEdit *EditStartPoint = nullptr;
    QLabel *LabelCueTime = nullptr;
};

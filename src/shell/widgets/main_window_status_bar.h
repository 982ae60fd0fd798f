#pragma once
// The main window's status bar (StatusBar1): the current and next song, the
// time and length, the seek bar, tempo, key, metre and metronome, the next
// song's key and tempo, the song list's name and the search box, in two rows
// that the transport, stage and mixer panels add their controls to, and the
// embedded mode's two host labels. It shows what the main tick computed for
// these labels.
// Thread: UI thread.

#include <QString>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QWidget;
struct TimerViewState;

// Sets a label's text only when it differs, sparing the bar a new layout; a
// steady label (see common/widgets/steady_label.h) grows to fit it.
void SetLabelText(QLabel *label, const QString &text);

class MainWindowStatusBar {
public:
    // Builds the bar and the host labels as children of the window's central
    // widget; the window places the bar in its layout.
    explicit MainWindowStatusBar(QWidget *central);

    // The tick's labels and seek position. An online video keeps its own
    // clock: its player's time and position replace the song stream's, and
    // the position stays off the bar while the pointer is on it.
    void applyTick(const TimerViewState &v, bool seekBarHover);

    QWidget *StatusBar1 = nullptr;
    QHBoxLayout *row1 = nullptr;
    QHBoxLayout *row2 = nullptr;
    QLabel *LabelCurrent = nullptr;
    QLabel *LabelTimeTitle = nullptr;
    QLabel *LabelTime = nullptr;
    QLabel *LabelDuration = nullptr;
    QProgressBar *ProgressSeek = nullptr;
    QLabel *LabelTempo = nullptr;
    QLabel *LabelTone = nullptr;
    QLabel *LabelTimeSig = nullptr;
    QLabel *LabelMet = nullptr;
    QLabel *LabelNext = nullptr;
    QLabel *LabelNextFullScreen = nullptr;
    QLabel *LabelToneNext = nullptr;
    QLabel *LabelTempoNext = nullptr;
    QLabel *LabelSonglistName = nullptr;
    QLineEdit *EditSearch = nullptr;
    // Embedded mode: the host's two start arguments, on the central widget
    // below the bar; hidden otherwise.
    QLabel *Label9 = nullptr;
    QLabel *Label10 = nullptr;

private:
    void buildFirstRow();
    void buildSecondRow();
};

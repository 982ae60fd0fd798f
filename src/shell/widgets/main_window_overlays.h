#pragma once
// What the main window's karaoke panel shows around the lyrics screen: the
// chord list and the beat and bar progress bars above it, and the overlays
// floating over it (the idle logo, the CD+G picture, the text panel and the
// waiting notice). It shows what the main tick computed for them.
// Thread: UI thread.

#include <QString>

#include <array>

class KaraokePanel;
class QLabel;
class QObject;
class QPlainTextEdit;
class QProgressBar;
class QSize;
class QVBoxLayout;
class QWidget;
class SteppedProgress;
struct TimerViewState;

class MainWindowOverlays {
public:
    // Builds the chord list and the bars into `layout`, the karaoke panel's,
    // then the overlays on `panel`; `owner` holds the bars' sweeps.
    MainWindowOverlays(KaraokePanel *panel, QVBoxLayout *layout, QObject *owner);

    // The tick's progress bars and chords.
    void applyTick(const TimerViewState &v);
    // The beat bar empties over `ms` and then hides; 0 hides it now.
    void setProgressMelody(quint32 ms);
    // The chord bar fills over `ms`; 0 hides it.
    void setProgressChord(quint32 ms);
    // The chord list's size, colours and number of chords from the options.
    void applyChordBarLayout();
    // The CD+G picture scaled into `size`, and unscaled on the open monitor.
    void drawCdg(const QSize &size);

    void showWait(const QString &text);
    void hideWait();
    bool waitShown() const;
    QString waitText() const;

    QWidget *ListChords = nullptr;
    QProgressBar *ProgressMelody = nullptr;
    QProgressBar *Progresschord = nullptr;
    QLabel *ImageLogo = nullptr;
    QLabel *ImageCDG = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QLabel *PanelWait = nullptr;

private:
    void buildChordList(KaraokePanel *panel, QVBoxLayout *layout);
    void buildProgressBars(KaraokePanel *panel, QVBoxLayout *layout, QObject *owner);
    void buildOverlays(KaraokePanel *panel);
    void showChords(const std::array<QString, 9> &chords);

    std::array<QLabel *, 9> chordLabels_{};
    SteppedProgress *melodySweep_ = nullptr;
    SteppedProgress *chordSweep_ = nullptr;
};

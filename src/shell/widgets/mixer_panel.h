#pragma once
// The main window's mixer panel PanelMixer: one strip per MIDI channel (or
// multitrack track) with its name, meter and on/off colour, the channel
// functions and the metronome switch, the song, second-track and main
// volume sliders with their meters, the song's side file, and the channel
// detail (VertScrollBoxDetail) that opens on a strip click. The rules live
// in mixer_controller.h and channel_switching.h; this class binds widgets
// to them.
//
// Thread: UI thread.

#include "shell/mainwindow/channel_switching.h"
#include "shell/mainwindow/mixer_controller.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QVariantAnimation;

class MixerPanel : public QWidget {
    Q_OBJECT
public:
    // What the panel asks of its window.
    struct Hooks {
        // The panel's "X": the window's ButtonMixerClick.
        std::function<void()> toggleMixer;
        // The keyboard focus back to the window (the song-list button).
        std::function<void()> focusBack;
    };

    explicit MixerPanel(QWidget *parent = nullptr);
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    void setVisible(bool visible) override;

    // One refresh of the main timer (while the panel is shown).
    void refresh(bool instrumentMode);
    void applyRefresh(const MixerRefreshView &v);

    // The channel detail for channel `ch` (0-15), filled and shown.
    void ShowChannelDetail(int ch);
    void UpdateChannelDetailTexts(int ch);
    // The detail closed (ButtonCloseDetailClick); with MIXER_ANIMATION the
    // panel shrinks back to its strips.
    void ButtonCloseDetailClick();
    void hideDetail();
    // close: shrink from 480 to 240; open: show the detail and grow to 480.
    void MixerAnimation(bool close);
    bool detailShown() const;
    int detailChannel() const { return detailChannel_; }
    bool detailLoading() const { return DetailLoading; }

    // The panel fills its parent (FULLSCREEN_MIXER) or stands at its right.
    void setFillParent(bool fill);
    bool fillsParent() const { return fillParent_; }

    // The lists of the detail: the family list shown with the built-in
    // synthesiser, the instrument and drum lists from the name tables, the
    // program and bank lists 0-127.
    void fillInstrumentLists();
    // The output choice list's texts ("(Default out)", "Out1: ...").
    void setOutputDevices(const QStringList &outputs);
    // The main volume slider shows MAIN_VOLUME.
    void setMainVolumeSlider(int value);
    void setSongVolumeSliders(int song, int second);
    // The metronome button's look after MetronomeOn changed elsewhere.
    void updateMetronomeButton();

    // The strips' labels, emptied by the view reset.
    void clearStripLabels();
    // The strips' widgets, built by the first of these (or the first show).
    QLabel *stripLabel(int ch);
    QProgressBar *stripMeter(int ch);
    QWidget *midiControls();
    QLabel *extraFileLabel();
    // The detail's ON/OFF button; null until the detail was first shown.
    QPushButton *muteButton() const { return ButtonTrackMuteSw; }
    // The label beside the song labels that tells whether the second track
    // plays (the window places it in its status bar).
    QLabel *have2ndLabel() const { return LabelHave2nd; }
    void paintHave2nd();

    // Handlers, public so the window's keys and tests reach them.
    void LabelInstClick(int ch, bool &stopGesture);
    void LabelInstRightClick(int ch);
    void ButtonMixFunc(int tag);
    void ButtonMetronomeClick();
    void ButtonTrackMuteSwClick();
    void ButtonSoloClick();
    void ComboBoxFamilyClosePopup(int row);
    void ComboBoxInstrClosePopup(int row);
    void ComboBoxDrumsClosePopup(int row);
    void ComboOutChange(int row);
    void ButtonRefreshClick();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ensureStrips();
    void buildStrips();
    void buildDetail();
    void ensureDetail();
    void placeChildren();
    void followParent();
    void refreshStrip(int ch);
    void chooseInstrument(int row);
    void focusBack();

    Hooks hooks_;
    bool fillParent_ = false;
    bool DetailLoading = false;
    bool closingDetail_ = false;
    int detailChannel_ = -1;
    int detailX_ = 0;
    // The output choice list's texts, kept for a detail not built yet, and
    // the sliders' values for strips not built yet.
    QStringList outputs_;
    int songVolume_ = 100;
    int secondVolume_ = 100;
    int mainVolume_ = 100;
    QScrollArea *VertScrollBox1 = nullptr;
    QScrollArea *VertScrollBoxDetail = nullptr;
    QVariantAnimation *MixerOpeningAnimation = nullptr;

    QWidget *PanelMidiCtls = nullptr;
    std::array<QPushButton *, 4> funcButtons_{};
    QPushButton *ButtonMetronome = nullptr;
    QLabel *LabelMixerInstrumentMode = nullptr;
    std::array<QLabel *, 16> labels_{};
    std::array<QProgressBar *, 16> meters_{};
    std::array<QWidget *, 16> rows_{};
    QSlider *SongVolumeSlider = nullptr;
    QWidget *PanelSecondTrack = nullptr;
    QSlider *SecondTrackVolume = nullptr;
    QProgressBar *ProgressMetrOut2L = nullptr;
    QProgressBar *ProgressMetrOut2R = nullptr;
    QSlider *TrackMainVolume = nullptr;
    QProgressBar *ProgressMeterL = nullptr;
    QProgressBar *ProgressMeterR = nullptr;
    QLabel *LabelExtraFile = nullptr;
    QLabel *LabelHave2nd = nullptr;

    // Detail.
    QLabel *labeltracknum = nullptr;
    QLabel *labelTrMidiVol = nullptr;
    QSlider *TrackVol = nullptr;
    QLabel *LabelTrMidiPan = nullptr;
    QSlider *TrackPan = nullptr;
    QLabel *LabelTrMidiRev = nullptr;
    QSlider *TrackRev = nullptr;
    QLabel *LabelTrMidiCho = nullptr;
    QSlider *TrackCho = nullptr;
    QComboBox *ComboBoxFamily = nullptr;
    QComboBox *ComboBoxInstr = nullptr;
    QComboBox *ComboBoxDrums = nullptr;
    QLabel *LabelPC = nullptr;
    QComboBox *ComboBoxPC = nullptr;
    QLabel *LabelMsb = nullptr;
    QComboBox *ComboBoxMsb = nullptr;
    QLabel *LabelLsb = nullptr;
    QComboBox *ComboBoxLsb = nullptr;
    QPushButton *ButtonRefresh = nullptr;
    QLabel *LabelOut = nullptr;
    QComboBox *ComboOut = nullptr;
    QLabel *LabelOutDetails = nullptr;
    QLabel *LabelMfx = nullptr;
    QLabel *LabelMfxName = nullptr;
    QLabel *LabelNoChangeKeyTrack = nullptr;
    QPushButton *ButtonTrackMuteSw = nullptr;
    QPushButton *ButtonSolo = nullptr;
};

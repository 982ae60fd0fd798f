#pragma once
// TForm2, the options dialog: six pages of controls over the options, with
// "CLOSE AND APPLY OPTIONS" and "[X] Close". Showing it copies the options
// into the controls (options_dialog_values.h) and hides the main window;
// applying runs ApplyOptionsDialog with the change marks the clicks set;
// closing shows the main window again. Created once at start-up; the
// program's dialog builds its pages when it is first shown.
//
// Thread: UI thread.

#include "common/texts.h"
#include "shell/mainwindow/options_dialog_apply.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QUrl;

// A label that reports clicks (the version label, the log switch labels,
// the site link).
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// What the dialog reads from the running program besides the options.
struct OptionsDialogEnvironment {
    // The output devices, entry i being device i ("No sound" first).
    std::function<QStringList()> audioDevices;
    // The MIDI output ports listed again; with tellUser, finding none is
    // said in a message.
    std::function<QStringList(bool tellUser)> listMidiPorts;
    // The open MIDI port's entry in the last listing, -1 when none is open.
    std::function<int()> openMidiPort;
    std::function<int()> soundBankCount;
    // The routing in use.
    std::function<std::array<TOutRouting, 4>()> liveRouting;
    std::function<void(const QUrl &url)> openUrl;
    // Hidden while the dialog shows.
    QPointer<QWidget> mainWindow;
};

class TForm2 : public QWidget {
    Q_OBJECT
public:
    // When the pages and their controls are built: at once, or at the
    // dialog's first showing (the controls are null until then).
    enum class Pages { Now, AtFirstShow };
    TForm2(OptionsApplyHooks hooks, OptionsDialogEnvironment environment, QWidget *parent = nullptr,
           Pages pages = Pages::Now);
    ~TForm2() override;

    void setVisible(bool visible) override;

    // The controls' values now, and the controls set from values.
    OptionsDialogValues controlValues() const;
    void setControlValues(const OptionsDialogValues &values);
    const OptionsChangeMarks &changeMarks() const { return marks_; }
    const OptionsClickCounter &clickCounter() const { return counter_; }
    int currentPage() const;

    // Handlers (public for the tests that drive them as a click would).
    void ButtonApplyClick();
    void ButtonCloseClick();
    void ButtonOptionsPanelClick(int page);
    void ButtonResetClick();
    void LabelVersionClick();
    void LabelCTZClick();
    void ButtonOpenBrowserClick();
    void ButtonImageSelClick();
    // The file browser picks the folder the song settings go to or come
    // from, and copies them itself.
    void ButtonSongSettingsClick(int purpose);
    // The dialog back as it was after the browser closed.
    void returnFromBrowser();
    void ButtonMidiRefreshClick();
    void labelpmswebClick();

    // The pages' buttons and pages (1 to 6 at index 0 to 5).
    std::array<QPushButton *, 6> ButtonOptionsPanel{};
    std::array<QScrollArea *, 6> VertScrollBox{};
    // Each page's slide (0.5 s) when its button is clicked.
    std::array<QPropertyAnimation *, 6> ScrollAnimation{};
    QPushButton *ButtonApply = nullptr;
    QPushButton *ButtonClose = nullptr;
    QPushButton *ButtonReset = nullptr;
    ClickLabel *LabelVersion = nullptr;
    ClickLabel *labelpmsweb = nullptr;

    // General options.
    QCheckBox *CheckStop = nullptr;
    QCheckBox *CheckFulScreenMixer = nullptr;
    ClickLabel *LabelControlsSize = nullptr;
    QComboBox *ComboControlsSize = nullptr;
    QCheckBox *CheckAutoFullScreen = nullptr;
    QCheckBox *CheckShowNextFullscreen = nullptr;
    QCheckBox *CheckFxAnimation = nullptr;
    QCheckBox *CheckTimeInFullscreen = nullptr;
    QComboBox *ComboWaitSeconds = nullptr;
    QCheckBox *CheckWaitAlways = nullptr;
    QCheckBox *CheckDisableAutostart = nullptr;
    QCheckBox *CheckProgressMelody = nullptr;
    QCheckBox *CheckDontHideSongList = nullptr;

    // Audio and MIDI.
    QCheckBox *CheckTurboStart = nullptr;
    QCheckBox *CheckTurboAudio = nullptr;
    QCheckBox *CheckTr4Mute = nullptr;
    QComboBox *ComboMelodyTrack = nullptr;
    QCheckBox *CheckBankInfo = nullptr;
    QCheckBox *CheckBoxOpalRemap = nullptr;
    QCheckBox *CheckBoxMfx = nullptr;
    QCheckBox *CheckMidiFX = nullptr;
    QCheckBox *CheckBoxUseVor = nullptr;
    QCheckBox *CheckBoxUseCoreMidi = nullptr;
    QLabel *LabelMidiOut = nullptr;
    QComboBox *ComboMidiOut = nullptr;
    QPushButton *ButtonMidiRefresh = nullptr;
    QComboBox *ComboBoxFineTune = nullptr;
    QComboBox *ComboDrumFxMode = nullptr;

    // Chords and karaoke.
    QComboBox *ComboChordBar = nullptr;
    QComboBox *ComboChordCells = nullptr;
    QComboBox *ComboChordNotation = nullptr;
    QCheckBox *CheckProgressChord = nullptr;
    QComboBox *ComboKarDisplay = nullptr;
    QComboBox *ComboScrollSpeed = nullptr;
    QComboBox *ComboKarDisplayMon = nullptr;
    QComboBox *ComboScrollSpeedMon = nullptr;
    QComboBox *ColorComboBoxFore = nullptr;
    QComboBox *ColorComboBoxBack = nullptr;
    QComboBox *ColorComboBoxInactive = nullptr;
    QCheckBox *CheckBold = nullptr;
    QCheckBox *CheckKaraokeCentered = nullptr;
    QCheckBox *CheckKarShodws = nullptr;
    QComboBox *ComboKarSize = nullptr;
    QComboBox *ComboKarSizeExt = nullptr;
    QComboBox *ComboChordsCalc = nullptr;
    QComboBox *ColorComboBoxChords = nullptr;
    QComboBox *ColorComboBoxForeChords = nullptr;
    QComboBox *ComboBoxBookLyr = nullptr;
    QComboBox *ComboBoxBookChords = nullptr;
    QCheckBox *CheckMainScreenSongBookMode = nullptr;

    // Pictures and the song list.
    QComboBox *ComboBackStyle = nullptr;
    QPushButton *ButtonImageSel = nullptr;
    QLabel *Labelpict = nullptr;
    QComboBox *ComboPicMode = nullptr;
    QSlider *TrackBarOpacity = nullptr;
    QLabel *LabelOpacity = nullptr;
    QCheckBox *CheckSonglistMonochromatic = nullptr;
    QComboBox *ComboSonglistSize = nullptr;
    QCheckBox *CheckSonglistOrphans = nullptr;
    QComboBox *ComboSongListPosition = nullptr;
    ClickLabel *LabelRows = nullptr;
    QSpinBox *NumberBoxRow = nullptr;
    ClickLabel *LabelCols = nullptr;
    QSpinBox *NumberBoxCol = nullptr;
    QComboBox *ComboSongEseguite = nullptr;
    QCheckBox *CheckSongListDisableDragsort = nullptr;
    QPushButton *ButtonOpenBrowser = nullptr;
    QPushButton *ButtonExportSongSettings = nullptr;
    QPushButton *ButtonImportSongSettings = nullptr;

    // Audio outputs.
    QComboBox *ComboAudioOut = nullptr;
    QComboBox *ComboAudioMode = nullptr;
    QComboBox *ComboSecondAudioMode = nullptr;
    QSlider *TrackBarBuffer = nullptr;
    QLabel *LabelBuffer = nullptr;
    std::array<QComboBox *, 4> ComboOut{};
    std::array<QComboBox *, 4> ComboOutMode{};
    QComboBox *ComboPreCue = nullptr;

    // Video engine.
    QCheckBox *CheckVideoLegacyMode = nullptr;
    QWidget *LayoutVideoSettings = nullptr;
    QCheckBox *CheckVideoKeepRatio = nullptr;
    QComboBox *ComboVideoSize = nullptr;
    QComboBox *ComboVideoFps = nullptr;
    QSlider *TrackBarAvSync = nullptr;
    QLabel *LabelAvSync = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void Read_optpageLanguages();
    void fill_combos();
    void fillColourCombo(QComboBox *combo, quint32 stored);
    void build();
    void buildPages();
    QWidget *buildGeneralPage();
    QWidget *buildAudioMidiPage();
    QWidget *buildKaraokePage();
    QWidget *buildPicturesPage();
    QWidget *buildOutputsPage();
    QWidget *buildVideoPage();
    QScrollArea *wrapPage(QWidget *content, int page);
    ClickLabel *logLabel(const char *key, const char *english, const QString &suffix = QString());
    void connectHandlers();
    // The enabled and visible states that follow the controls.
    void applyStates();
    void useCoreMidiChanged(bool checked);
    void useSynthChanged(bool checked);
    void updateSliderLabels();
    OptionsApplyHooks hooksForThisDialog();

    OptionsApplyHooks hooks_;
    OptionsDialogEnvironment env_;
    OptionsChangeMarks marks_;
    OptionsClickCounter counter_;
    QStackedWidget *pages_ = nullptr;
    bool built_ = false;
    // The browser for the picture is open: the dialog is hidden meanwhile
    // and shows again as it was, without reading the options anew.
    bool browserOpen_ = false;
    // Each caption set from the language table, run again at each showing.
    std::vector<std::function<void()>> texts_;
    // Registers a caption of a label, check box or button and sets it.
    template <typename W>
    W *caption(W *widget, const char *key, const char *english, const QString &suffix = QString());
};

template <typename W>
W *TForm2::caption(W *widget, const char *key, const char *english, const QString &suffix)
{
    auto set = [widget, key, english, suffix] { widget->setText(LngText(key, english) + suffix); };
    set();
    texts_.push_back(set);
    return widget;
}

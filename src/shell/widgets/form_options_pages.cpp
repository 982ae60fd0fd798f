// The options dialog's six pages: each builds its controls into a grid of
// captions and controls inside its own scroll box.

#include "common/texts.h"
#include "shell/widgets/form_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A page's grid: captions in the first column, controls in the second;
// check boxes and wide controls take both.
class PageGrid {
public:
    // The layout installs itself on the page and belongs to it, so a PageGrid can be a local in a
    // build method: when it goes out of scope the grid stays. The page must not have a layout yet.
    explicit PageGrid(QWidget *page) : grid_(new QGridLayout(page))
    {
        // Column 0 keeps stretch 0, so captions stay as wide as the widest one and the controls
        // take all the spare width.
        grid_->setColumnStretch(1, 1);
        grid_->setHorizontalSpacing(12);
        grid_->setVerticalSpacing(6);
    }
    // Both widgets must land in the same row, so row_ is advanced only by the second call. Adding
    // a widget also makes it a child of the page, which is what gives the parentless labels from
    // logLabel their owner.
    void row(QWidget *label, QWidget *control)
    {
        grid_->addWidget(label, row_, 0);
        grid_->addWidget(control, row_++, 1);
    }
    void wide(QWidget *w) { grid_->addWidget(w, row_++, 0, 1, 2); }
    // The gap uses up a row number of its own and puts no widget there, so the next control goes
    // below it.
    void gap() { grid_->setRowMinimumHeight(row_++, 10); }
    // Call this last. row_ is then the first unused row, and as the only one with stretch it takes
    // the spare height and keeps the controls packed at the top. After three rows, row_ is 3 and
    // row 3 stretches; a control added later would land in that stretching row.
    void end() { grid_->setRowStretch(row_, 1); }

private:
    QGridLayout *grid_;
    // The next free row. Each row, wide control or gap moves it on by one.
    int row_ = 0;
};

// The combo is returned without entries. The object name repeats the member's name, so the widget
// can also be found by name.
QComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    // Lets the width follow the entries whenever they are filled in or changed, instead of being
    // fixed at the first showing.
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return c;
}

// The box has no text of its own; callers pass it straight to caption(), which sets the text and
// returns the same pointer.
QCheckBox *check(QWidget *parent, const char *name)
{
    auto *c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QSlider *slider(QWidget *parent, const char *name, int min, int max)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    // Both ends are included. The slider starts at 0, so a range that leaves 0 out moves the value
    // to the nearer end at once.
    s->setRange(min, max);
    return s;
}

// A control and a button beside it, as one cell.
QWidget *withButton(QWidget *parent, QWidget *control, QPushButton *button)
{
    // The control and the button arrive as children of the page; adding them to this layout moves
    // them under the box, which then owns both.
    auto *box = new QWidget(parent);
    auto *h = new QHBoxLayout(box);
    // Without zero margins the control would sit inset from the plain controls above and below it
    // in the same column.
    h->setContentsMargins(0, 0, 0, 0);
    // The control takes the spare width while the button keeps its natural size.
    h->addWidget(control, 1);
    h->addWidget(button);
    return box;
}

} // namespace

// Makes a clickable caption. All such labels share one slot, LabelCTZClick, which gets no argument
// saying which label was hit. The label has no parent here, so the caller has to put it into a
// grid. key and english are kept as bare pointers by caption() and read again later, so they must
// be string literals or live as long as the dialog; suffix is copied.
ClickLabel *TForm2::logLabel(const char *key, const char *english, const QString &suffix)
{
    auto *l = caption(new ClickLabel, key, english, suffix);
    connect(l, &ClickLabel::clicked, this, &TForm2::LabelCTZClick);
    return l;
}

// Takes over the content, which becomes a child of the scroll area; the scroll area itself has no
// parent yet, so the caller must place it. The content needs its layout before it comes here, as a
// QScrollArea expects. Page 3 gets the name VertScrollBox3.
QScrollArea *TForm2::wrapPage(QWidget *content, int page)
{
    auto *box = new QScrollArea;
    box->setObjectName(QStringLiteral("VertScrollBox%1").arg(page));
    // Makes the content follow the width of the view, so the stretching control column has room to
    // grow. Without it the page would stay at its preferred size.
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setWidget(content);
    return box;
}

// Like the other build methods, returns a page without a parent, which the caller must hand to an
// owner. It also fills the member pointers, so the page's controls are null before it runs.
QWidget *TForm2::buildGeneralPage()
{
    auto *p = new QWidget;
    PageGrid g(p);
    // One expression does three things: check() creates the box, caption() sets its text and
    // registers it for the language table, and the resulting pointer is stored in the member and
    // placed in the grid.
    g.wide(CheckStop = caption(check(p, "CheckStop"), "LngStopEverySong", "STOP at every Song"));
    g.wide(CheckFulScreenMixer =
               caption(check(p, "CheckFulScreenMixer"), "LngOptFullScreenMixer", "Full screen mixer"));
    LabelControlsSize = logLabel("LngControlsSize", "Controls Size");
    g.row(LabelControlsSize, ComboControlsSize = combo(p, "ComboControlsSize"));
    g.wide(CheckAutoFullScreen = caption(check(p, "CheckAutoFullScreen"), "LngAutoFullScreenKaraoke",
                                         "Auto Full Screen Karaoke"));
    g.wide(CheckShowNextFullscreen =
               caption(check(p, "CheckShowNextFullscreen"), "LngShowsNextSongFullScreen",
                       "Shows next song when in Full Screen"));
    // Created and captioned but never added to the grid, so the member is valid for code that
    // reads or sets it. It is still a child of the page and would appear in the top left corner
    // over other controls if it were not hidden.
    CheckFxAnimation = caption(check(p, "CheckFxAnimation"), "LngOptFxAnimation", "Animation effects");
    CheckFxAnimation->hide();
    g.wide(CheckTimeInFullscreen = caption(check(p, "CheckTimeInFullscreen"), "LngShowsTimeTitleFullScreen",
                                           "Shows time and title when in Full Screen"));
    // This caption has no member. The page owns the label, and texts_ holds the only other pointer
    // to it, through which its text is set again.
    g.row(caption(new QLabel(p), "LngWaitEndSong", "Wait at the end of song "),
          ComboWaitSeconds = combo(p, "ComboWaitSeconds"));
    g.wide(CheckWaitAlways =
               caption(check(p, "CheckWaitAlways"), "LngAlwaysStopSongEnd", "Always STOP at the song end"));
    g.wide(CheckDisableAutostart =
               caption(check(p, "CheckDisableAutostart"), "LngDisableStartingSong", "DISABLE starting song"));
    g.wide(CheckProgressMelody =
               caption(check(p, "CheckProgressMelody"), "LngStartSingHelpBar", "Start-sing help bar"));
    g.wide(CheckDontHideSongList = caption(check(p, "CheckDontHideSongList"), "LngDontHideSonglist",
                                           "Don't hide songlist automatically?"));
    g.end();
    return p;
}

QWidget *TForm2::buildAudioMidiPage()
{
    auto *p = new QWidget;
    PageGrid g(p);
    g.wide(CheckTurboStart = caption(check(p, "CheckTurboStart"), "LngMidiTurboStart", "Midi Turbo Start"));
    g.wide(CheckTurboAudio =
               caption(check(p, "CheckTurboAudio"), "LngOptAudioTurboStart", "Audio Turbo Start"));
    g.wide(CheckTr4Mute =
               caption(check(p, "CheckTr4Mute"), "LngAutoStartMelodyOff", "Auto start with Melody off"));
    g.row(caption(new QLabel(p), "LngAssignMelodyTrack", "Assign Melody Track to:"),
          ComboMelodyTrack = combo(p, "ComboMelodyTrack"));
    g.wide(CheckBankInfo = caption(check(p, "CheckBankInfo"), "LngShowBankInfoMixer",
                                   "Show Bank info in the mixer (PC-MSB-LSB)"));
    g.gap();
    g.wide(CheckBoxUseVor = caption(check(p, "CheckBoxUseVor"), "LngUseMidiSynthVse",
                                    "Use MidiSynth VSE (Vonlira Synth Engine)"));
    g.wide(CheckBoxOpalRemap =
               caption(check(p, "CheckBoxOpalRemap"), "LngAutoRemapOpalSounds", "AutoRemap to Opal Sounds"));
    g.wide(CheckBoxMfx = caption(check(p, "CheckBoxMfx"), "LngUseMfxEffects",
                                 "Use MFX effects for a more realistic midi rendering (VSE only)"));
    g.wide(CheckMidiFX =
               caption(check(p, "CheckMidiFX"), "LngUseMidiReverbChorus", "Use Midi Reverb and Chorus"));
    g.row(caption(new QLabel(p), "LngOptDrumFxMode", "Drum effects"),
          ComboDrumFxMode = combo(p, "ComboDrumFxMode"));
    g.gap();
    g.wide(CheckBoxUseCoreMidi = caption(check(p, "CheckBoxUseCoreMidi"), "LngUseMidiPort", "Use MIDI port"));
    // Unlike most captions on this page, this one is kept in a member, so it can be reached
    // together with the combo and the button after the page is built.
    LabelMidiOut = caption(new QLabel(p), "LngOptMidiOutPort", "MIDI output port");
    ComboMidiOut = combo(p, "ComboMidiOut");
    ButtonMidiRefresh = caption(new QPushButton(p), "LngOptRefreshPorts", "Refresh");
    // caption() sets only the text, so buttons get their object name separately.
    ButtonMidiRefresh->setObjectName(QStringLiteral("ButtonMidiRefresh"));
    g.row(LabelMidiOut, withButton(p, ComboMidiOut, ButtonMidiRefresh));
    g.gap();
    g.row(caption(new QLabel(p), "LngOptFineTune", "Fine tune (cents)"),
          ComboBoxFineTune = combo(p, "ComboBoxFineTune"));
    g.end();
    return p;
}

QWidget *TForm2::buildKaraokePage()
{
    auto *p = new QWidget;
    PageGrid g(p);
    g.row(caption(new QLabel(p), "LngShowSizeChordBar", "Show/Size Chord Bar"),
          ComboChordBar = combo(p, "ComboChordBar"));
    g.row(caption(new QLabel(p), "LngOptChordCells", "Chords in the bar"),
          ComboChordCells = combo(p, "ComboChordCells"));
    g.row(caption(new QLabel(p), "LngChordsMode", "Chords Mode"),
          ComboChordNotation = combo(p, "ComboChordNotation"));
    g.row(caption(new QLabel(p), "LngCalculateChordsMidiSong", "Calculate chords (MIDI song)"),
          ComboChordsCalc = combo(p, "ComboChordsCalc"));
    g.wide(CheckProgressChord =
               caption(check(p, "CheckProgressChord"), "LngStartChordHelpBar", "Start-chord help bar"));
    g.gap();
    // Two combos share one caption and so one grid cell. They are created on the page and move
    // under the row widget when its layout takes them.
    ComboKarDisplay = combo(p, "ComboKarDisplay");
    ComboScrollSpeed = combo(p, "ComboScrollSpeed");
    auto *main = new QWidget(p);
    auto *mainRow = new QHBoxLayout(main);
    mainRow->setContentsMargins(0, 0, 0, 0);
    mainRow->addWidget(ComboKarDisplay);
    mainRow->addWidget(ComboScrollSpeed);
    // The trailing stretch takes the spare width, so both combos stay at their natural size on the
    // left, where withButton() would let the first one grow.
    mainRow->addStretch(1);
    g.row(caption(new QLabel(p), "LngKaraokeDisplayMain", "Karaoke Display (MAIN)"), main);
    ComboKarDisplayMon = combo(p, "ComboKarDisplayMon");
    ComboScrollSpeedMon = combo(p, "ComboScrollSpeedMon");
    auto *mon = new QWidget(p);
    auto *monRow = new QHBoxLayout(mon);
    monRow->setContentsMargins(0, 0, 0, 0);
    monRow->addWidget(ComboKarDisplayMon);
    monRow->addWidget(ComboScrollSpeedMon);
    monRow->addStretch(1);
    g.row(caption(new QLabel(p), "LngKaraokeDisplayExternal", "Karaoke display (EXTERNAL MONITOR)"), mon);
    g.row(logLabel("LngKaraokeSize", "Karaoke Size"), ComboKarSize = combo(p, "ComboKarSize"));
    // Uses the same language key as the row above. The suffix is added after the looked-up text
    // and is not translated itself, so the English caption reads "Karaoke Size (Karaoke Monitor)".
    g.row(logLabel("LngKaraokeSize", "Karaoke Size", QStringLiteral(" (Karaoke Monitor)")),
          ComboKarSizeExt = combo(p, "ComboKarSizeExt"));
    g.row(logLabel("LngColorFillKaraoke", "Color fill karaoke"),
          ColorComboBoxFore = combo(p, "ColorComboBoxFore"));
    g.row(logLabel("LngKaraokeLineColor", "Karaoke line color"),
          ColorComboBoxBack = combo(p, "ColorComboBoxBack"));
    g.row(logLabel("LngKaraokeColorInactive", "Karaoke color inactive"),
          ColorComboBoxInactive = combo(p, "ColorComboBoxInactive"));
    g.row(logLabel("LngChordsColorChordbar", "Chords color (Chordbar)"),
          ColorComboBoxChords = combo(p, "ColorComboBoxChords"));
    g.row(logLabel("LngCurrentChordColorSongbook", "Current chord color (Songbook)"),
          ColorComboBoxForeChords = combo(p, "ColorComboBoxForeChords"));
    g.wide(CheckBold = caption(check(p, "CheckBold"), "LngKaraokeBoldEffect", "Karaoke Bold Effect"));
    g.wide(CheckKaraokeCentered =
               caption(check(p, "CheckKaraokeCentered"), "LngCenterKaraoke", "Center Karaoke"));
    g.wide(CheckKarShodws =
               caption(check(p, "CheckKarShodws"), "LngKaraokeShadowsEffect", "Karaoke Shadows Effect"));
    g.gap();
    ComboBoxBookLyr = combo(p, "ComboBoxBookLyr");
    ComboBoxBookChords = combo(p, "ComboBoxBookChords");
    auto *book = new QWidget(p);
    auto *bookRow = new QHBoxLayout(book);
    bookRow->setContentsMargins(0, 0, 0, 0);
    bookRow->addWidget(ComboBoxBookLyr);
    bookRow->addWidget(ComboBoxBookChords);
    bookRow->addStretch(1);
    // One clickable caption serves both sizes, lyrics first and chords second.
    g.row(logLabel("LngSongbookSizes", "SongBook sizes"), book);
    g.wide(CheckMainScreenSongBookMode =
               caption(check(p, "CheckMainScreenSongBookMode"), "LngSongbookModeMainScreen",
                       "SongBook mode in main screen"));
    g.end();
    return p;
}

QWidget *TForm2::buildPicturesPage()
{
    auto *p = new QWidget;
    PageGrid g(p);
    ComboBackStyle = combo(p, "ComboBackStyle");
    // The text is the same in every language, so it is set directly and not registered with
    // caption().
    ButtonImageSel = new QPushButton(QStringLiteral("[...]"), p);
    ButtonImageSel->setObjectName(QStringLiteral("ButtonImageSel"));
    g.row(caption(new QLabel(p), "LngBackgroundPicture", "Background Picture"),
          withButton(p, ComboBackStyle, ButtonImageSel));
    Labelpict = new QLabel(p);
    Labelpict->setObjectName(QStringLiteral("Labelpict"));
    // Long text breaks over several lines; on a single line it would force the whole page wider
    // and bring up a horizontal scroll bar.
    Labelpict->setWordWrap(true);
    g.wide(Labelpict);
    g.row(caption(new QLabel(p), "LngPictureMode", "Picture Mode"), ComboPicMode = combo(p, "ComboPicMode"));
    // No caption is registered for this label, so rerunning texts_ does not overwrite whatever
    // text it is given.
    LabelOpacity = new QLabel(p);
    g.row(LabelOpacity, TrackBarOpacity = slider(p, "TrackBarOpacity", kOpacityMin, kOpacityMax));
    g.gap();
    g.row(logLabel("LngSonglistSize", "SongList Size"), ComboSonglistSize = combo(p, "ComboSonglistSize"));
    g.wide(CheckSonglistMonochromatic =
               caption(check(p, "CheckSonglistMonochromatic"), "LngMonochromaticSonglist",
                       "Monochromatic songlist (White with high contrast)"));
    g.wide(CheckSonglistOrphans = caption(check(p, "CheckSonglistOrphans"), "LngHighlightMissingFiles",
                                          "Highlight missing files in songlist (orphan songs)"));
    g.row(caption(new QLabel(p), "LngSonglistPosition", "Sonlist position"),
          ComboSongListPosition = combo(p, "ComboSongListPosition"));
    LabelRows = logLabel("LngRows", "Rows");
    NumberBoxRow = new QSpinBox(p);
    NumberBoxRow->setObjectName(QStringLiteral("NumberBoxRow"));
    // The spin box holds typed and stepped values within these limits, so a value read from it is
    // in range. The columns box below works the same way.
    NumberBoxRow->setRange(kRowsMin, kRowsMax);
    g.row(LabelRows, NumberBoxRow);
    LabelCols = logLabel("LngColumns", "Columns");
    NumberBoxCol = new QSpinBox(p);
    NumberBoxCol->setObjectName(QStringLiteral("NumberBoxCol"));
    NumberBoxCol->setRange(kColumnsMin, kColumnsMax);
    g.row(LabelCols, NumberBoxCol);
    g.row(caption(new QLabel(p), "LngHighlightPlayedSongs", "Highlight played songs"),
          ComboSongEseguite = combo(p, "ComboSongEseguite"));
    g.wide(CheckSongListDisableDragsort =
               caption(check(p, "CheckSongListDisableDragsort"), "LngDisableDragReorderSong",
                       "Disable drag to reorder the song list"));
    g.gap();
    ButtonOpenBrowser = caption(new QPushButton(p), "LngOpenSonglistEditor", "Open SongList Editor");
    ButtonOpenBrowser->setObjectName(QStringLiteral("ButtonOpenBrowser"));
    g.wide(ButtonOpenBrowser);
    // The songs' own settings (key, tempo, mixer of the songs outside the
    // database) travel as a folder: both ways sit beside the song lists.
    ButtonExportSongSettings =
        caption(new QPushButton(p), "LngOptExportSongSettings", "Export song settings to a folder");
    ButtonExportSongSettings->setObjectName(QStringLiteral("ButtonExportSongSettings"));
    ButtonImportSongSettings =
        caption(new QPushButton(p), "LngOptImportSongSettings", "Import song settings from a folder");
    ButtonImportSongSettings->setObjectName(QStringLiteral("ButtonImportSongSettings"));
    // Neither button gets a stretch factor, so they share one full-width row on equal terms.
    auto *settingsRow = new QWidget(p);
    auto *settingsButtons = new QHBoxLayout(settingsRow);
    settingsButtons->setContentsMargins(0, 0, 0, 0);
    settingsButtons->addWidget(ButtonExportSongSettings);
    settingsButtons->addWidget(ButtonImportSongSettings);
    g.wide(settingsRow);
    g.end();
    return p;
}

QWidget *TForm2::buildOutputsPage()
{
    auto *p = new QWidget;
    PageGrid g(p);
    g.row(caption(new QLabel(p), "LngOptMainOutput", "Main output device"),
          ComboAudioOut = combo(p, "ComboAudioOut"));
    g.row(caption(new QLabel(p), "LngOptMainOutputMode", "Main output mode"),
          ComboAudioMode = combo(p, "ComboAudioMode"));
    g.row(caption(new QLabel(p), "LngOptSecondTrackOutput", "Second track output"),
          ComboSecondAudioMode = combo(p, "ComboSecondAudioMode"));
    LabelBuffer = new QLabel(p);
    g.row(LabelBuffer, TrackBarBuffer = slider(p, "TrackBarBuffer", kBufferMin, kBufferMax));
    g.gap();
    // The array index counts from 0 while names and captions count from 1: i = 2 fills ComboOut[2]
    // and ComboOutMode[2], named ComboOut3 and ComboOutMode3, beside the caption "A/R OUT 3". Code
    // that looks up by name or by index has to allow for this shift.
    for (int i = 0; i < 4; ++i) {
        // combo() copies the name into a QString, so these byte arrays need to last only for this
        // pass of the loop.
        const QByteArray out = "ComboOut" + QByteArray::number(i + 1);
        const QByteArray mode = "ComboOutMode" + QByteArray::number(i + 1);
        ComboOut[static_cast<size_t>(i)] = combo(p, out.constData());
        ComboOutMode[static_cast<size_t>(i)] = combo(p, mode.constData());
        auto *cell = new QWidget(p);
        auto *h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        // The device combo takes the spare width, and the mode combo stays as wide as its entries
        // need.
        h->addWidget(ComboOut[static_cast<size_t>(i)], 1);
        h->addWidget(ComboOutMode[static_cast<size_t>(i)]);
        g.row(new QLabel(QStringLiteral("A/R OUT %1").arg(i + 1), p), cell);
    }
    g.gap();
    g.row(caption(new QLabel(p), "LngHeadphoneCue", "Headphone Cue", QStringLiteral(" (device)")),
          ComboPreCue = combo(p, "ComboPreCue"));
    g.end();
    return p;
}

QWidget *TForm2::buildVideoPage()
{
    auto *p = new QWidget;
    PageGrid g(p);
    g.wide(CheckVideoLegacyMode = caption(check(p, "CheckVideoLegacyMode"), "LngUseNativeOsVideo",
                                          "Use native OS video engine (legacy compatibility)"));
    // The engine's settings sit in a container of their own, so disabling or hiding this one
    // widget affects them all. The legacy check box stays outside it and remains usable.
    LayoutVideoSettings = new QWidget(p);
    LayoutVideoSettings->setObjectName(QStringLiteral("LayoutVideoSettings"));
    // A second grid with its own row count from 0. Its controls are created as children of the
    // container, not of the page.
    PageGrid v(LayoutVideoSettings);
    v.wide(CheckVideoKeepRatio = caption(check(LayoutVideoSettings, "CheckVideoKeepRatio"),
                                         "LngKeepVideoAspectRatio", "Keep video aspect ratio"));
    v.row(logLabel("LngOptVideoMaxSize", "Largest video size"),
          ComboVideoSize = combo(LayoutVideoSettings, "ComboVideoSize"));
    v.row(logLabel("LngOptVideoMaxFps", "Highest frame rate"),
          ComboVideoFps = combo(LayoutVideoSettings, "ComboVideoFps"));
    LabelAvSync = new QLabel(LayoutVideoSettings);
    v.row(LabelAvSync,
          TrackBarAvSync = slider(LayoutVideoSettings, "TrackBarAvSync", kAvSyncMin, kAvSyncMax));
    // The container takes one full-width row of the outer grid. The inner grid gets no end() call;
    // the outer one below collects the spare height for both.
    g.wide(LayoutVideoSettings);
    g.end();
    return p;
}

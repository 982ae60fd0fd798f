/*
 * Shows the program's options on six pages and hands the edited values over to be applied. The
 * pages are built once, at construction or before the first show; each normal show then refills
 * the lists and sets the controls from the current options. Edits stay in the controls until
 * controlValues gathers them for Apply, together with marks_, which records whether the user
 * touched the MIDI, audio or video settings. While a file browser is open the dialog hides with
 * browserOpen_ set, so that coming back keeps the edits.
 */
#include "shell/widgets/form_options.h"

#include "common/notifier.h"
#include "common/options.h"
#include "common/texts.h"
#include "library/browser/browser_purpose.h"
#include "shell/languages/languages.h"
#include "shell/mainwindow/browser_opener.h"
#include "shell/mainwindow/options_dialog_colours.h"
#include "shell/mainwindow/window_commands.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Caption colours of the page buttons: gold for the chosen page, light grey for the others.
constexpr char kGold[] = "#FFD700";
constexpr char kLightGrey[] = "#DCDCDC";

// Refills a list without raising currentIndexChanged, so applyStates does not run on a list that
// is empty or half filled. Nothing is chosen afterwards; the caller has to pick an entry.
void setItems(QComboBox *combo, const QStringList &items)
{
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    // Adding entries to an empty combo box makes Qt choose the first one, so the choice is taken
    // back here.
    combo->setCurrentIndex(-1);
}

// Turns a text array into list entries, leaving out those before from. With from 1, an array of
// four texts gives three entries, the first of them array[1].
template <size_t N> QStringList fromArray(const std::array<QString, N> &array, size_t from = 0)
{
    QStringList list;
    for (size_t i = from; i < N; ++i)
        list << LngDisplayText(array[i]);
    return list;
}

// An index outside the list clears the choice instead of keeping the old one: 4 in a list of three
// entries becomes -1, and so does a stored -1.
void select(QComboBox *combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

QStringList scrollSpeedNames()
{
    return {LngText("LngOptScrollInstant", "Instant"), LngText("LngOptScrollQuick", "Quick"),
            LngText("LngOptScrollMedium", "Medium"), LngText("LngOptScrollSlow", "Slow"),
            LngText("LngOptScrollVerySlow", "VerySlow")};
}

// The four entries are appended to several audio lists, so their positions depend on how many
// fixed entries stand before them.
QStringList arOuts()
{
    QStringList list;
    for (int i = 1; i <= 4; ++i)
        list << LngText("LngOptArOut", "A/R OUT %1").arg(i);
    return list;
}

// A swatch of the colour for the list entry, framed so that light colours
// show on a light list.
QIcon swatch(quint32 argb)
{
    QPixmap pixmap(20, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(pixmap.rect(), QColor::fromRgba(argb));
    painter.setPen(QColor(0x70, 0x70, 0x70));
    // A one pixel pen draws a rectangle one pixel wider and higher than its size. The 20 by 14
    // rectangle is cut to 19 by 13, so the right and bottom edges fall on the last column and row
    // instead of outside the pixmap.
    painter.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    // Painting has to end before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// Reports the click on the press, not on the release, and for the left button only. The base class
// still handles the press first.
void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

// With Pages::Now the controls exist as soon as the constructor returns; otherwise they are made
// by the first show, and nothing may touch them before that.
TForm2::TForm2(OptionsApplyHooks hooks, OptionsDialogEnvironment environment, QWidget *parent, Pages pages)
    : QWidget(parent, Qt::Window), hooks_(std::move(hooks)), env_(std::move(environment))
{
    setObjectName(QStringLiteral("Form2"));
    if (pages == Pages::Now)
        build();
    resize(900, 640);
}

// Runs once per dialog, as setVisible checks built_. The order matters: connectHandlers connects
// controls that buildPages has to make first.
void TForm2::build()
{
    built_ = true;
    buildPages();
    connectHandlers();
    // FormCreate: the fine-tune list is filled once.
    setItems(ComboBoxFineTune, FineTuneEntries());
}

// show() and hide() both pass through here; only showing can trigger the build.
void TForm2::setVisible(bool visible)
{
    // Built before the first show, so the show lays out and reads the options
    // into complete pages.
    if (visible && !built_)
        build();
    QWidget::setVisible(visible);
}

TForm2::~TForm2() = default;

// Makes the button bar, the six pages and the bottom row. Page numbers run from 1 to 6, while the
// arrays and the stack count from 0, so page 3 is entry 2 in each of them.
void TForm2::buildPages()
{
    auto *outer = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    outer->addLayout(body, 1);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PanelPageButtons"));
    bar->setStyleSheet(QStringLiteral("#PanelPageButtons { background: #2B2B2B; border-radius: 4px; }"
                                      "#PanelPageButtons QPushButton { background: #3A3A3A; border: none;"
                                      " padding: 10px 14px; text-align: left; font-weight: bold; }"));
    auto *barLayout = new QVBoxLayout(bar);
    // Each pair is a text key and its English default. Entry i names the page at entry i of
    // contents, so both lists must keep the same order.
    const std::array<std::pair<const char *, const char *>, 6> names{{
        {"LngOptPageGeneral", "General Options"},
        {"LngOptPageAudioMidi", "Audio/Midi General"},
        {"LngOptPageKaraoke", "Chords/Karaoke Options"},
        {"LngOptPageImages", "Images/Songlist"},
        {"LngOptPageRouting", "Audio Outputs Routing"},
        {"LngOptPageVideo", "VIdeo Engine"},
    }};
    pages_ = new QStackedWidget(this);
    const std::array<QWidget *, 6> contents{buildGeneralPage(),  buildAudioMidiPage(), buildKaraokePage(),
                                            buildPicturesPage(), buildOutputsPage(),   buildVideoPage()};
    for (int i = 0; i < 6; ++i) {
        const auto n = static_cast<size_t>(i);
        auto *button = caption(new QPushButton(bar), names[n].first, names[n].second);
        button->setObjectName(QStringLiteral("ButtonOptionsPanel%1").arg(i + 1));
        button->setProperty("Tag", i + 1);
        connect(button, &QPushButton::clicked, this, [this, i] { ButtonOptionsPanelClick(i + 1); });
        barLayout->addWidget(button);
        ButtonOptionsPanel[n] = button;
        // Pages join the stack in loop order, which makes the stack index equal to i. currentPage
        // and ButtonOptionsPanelClick rely on this when they convert by one.
        VertScrollBox[n] = wrapPage(contents[n], i + 1);
        pages_->addWidget(VertScrollBox[n]);
        ScrollAnimation[n] = new QPropertyAnimation(VertScrollBox[n], "pos", this);
        ScrollAnimation[n]->setObjectName(QStringLiteral("ScrollAnimation%1").arg(i + 1));
        ScrollAnimation[n]->setDuration(500);
    }
    barLayout->addStretch(1);
    body->addWidget(bar);
    body->addWidget(pages_, 1);

    auto *bottom = new QHBoxLayout;
    outer->addLayout(bottom);
    auto *info = new QVBoxLayout;
    LabelVersion = new ClickLabel(this);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    connect(LabelVersion, &ClickLabel::clicked, this, &TForm2::LabelVersionClick);
    labelpmsweb = caption(new ClickLabel(this), "LngOptSiteLink", "Vonlira web site");
    labelpmsweb->setObjectName(QStringLiteral("labelpmsweb"));
    labelpmsweb->setStyleSheet(QStringLiteral("color: #3A8DDE; text-decoration: underline;"));
    labelpmsweb->setCursor(Qt::PointingHandCursor);
    connect(labelpmsweb, &ClickLabel::clicked, this, &TForm2::labelpmswebClick);
    info->addWidget(LabelVersion);
    info->addWidget(labelpmsweb);
    bottom->addLayout(info, 1);
    ButtonReset = caption(new QPushButton(this), "LngOptDefaultOptions", "Default Options");
    ButtonReset->setObjectName(QStringLiteral("ButtonReset"));
    ButtonApply = caption(new QPushButton(this), "LngOptCloseApply", "CLOSE AND APPLY OPTIONS");
    ButtonApply->setObjectName(QStringLiteral("ButtonApply"));
    ButtonClose = caption(new QPushButton(this), "LngCloseX", "[X] Close");
    ButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    bottom->addWidget(ButtonReset);
    bottom->addWidget(ButtonApply);
    bottom->addWidget(ButtonClose);
    // Has to come after the loop, because it uses the buttons, the animations and the stack. The
    // window is not visible yet during the build, so page 1 appears without sliding.
    ButtonOptionsPanelClick(1);
}

// Needs complete pages, since it connects their controls directly. Two kinds of signal are used on
// purpose: those that only the user raises set the change marks, and those that also follow
// changes made by code drive the dependent states and labels.
void TForm2::connectHandlers()
{
    connect(ButtonApply, &QPushButton::clicked, this, &TForm2::ButtonApplyClick);
    connect(ButtonClose, &QPushButton::clicked, this, &TForm2::ButtonCloseClick);
    connect(ButtonReset, &QPushButton::clicked, this, &TForm2::ButtonResetClick);
    connect(ButtonOpenBrowser, &QPushButton::clicked, this, &TForm2::ButtonOpenBrowserClick);
    connect(ButtonImageSel, &QPushButton::clicked, this, &TForm2::ButtonImageSelClick);
    // Export and import share one handler and differ only in the purpose given to the browser.
    connect(ButtonExportSongSettings, &QPushButton::clicked, this,
            [this] { ButtonSongSettingsClick(BrowserPurposes::ExportSettingsInto); });
    connect(ButtonImportSongSettings, &QPushButton::clicked, this,
            [this] { ButtonSongSettingsClick(BrowserPurposes::ImportSettingsFrom); });
    connect(ButtonMidiRefresh, &QPushButton::clicked, this, &TForm2::ButtonMidiRefreshClick);

    // The change marks follow the user's clicks only, not the filling.
    auto midiMark = [this] { marks_.midi = true; };
    auto audioMark = [this] { marks_.audio = true; };
    // clicked comes from the user, whereas setChecked from code raises only toggled. Connecting
    // the marks to toggled would mark MIDI as changed each time the dialog is filled.
    for (QCheckBox *box : {CheckBoxUseVor, CheckBoxUseCoreMidi, CheckBoxMfx, CheckMidiFX})
        connect(box, &QCheckBox::clicked, this, midiMark);
    // activated is the combo box counterpart: setCurrentIndex from code does not raise it.
    connect(ComboMidiOut, &QComboBox::activated, this, midiMark);
    for (QComboBox *c : {ComboAudioOut, ComboAudioMode, ComboSecondAudioMode, ComboDrumFxMode, ComboPreCue})
        connect(c, &QComboBox::activated, this, audioMark);
    for (size_t i = 0; i < 4; ++i) {
        connect(ComboOut[i], &QComboBox::activated, this, audioMark);
        connect(ComboOutMode[i], &QComboBox::activated, this, audioMark);
    }
    connect(CheckVideoLegacyMode, &QCheckBox::clicked, this, [this] { marks_.video = true; });

    // Dependent states.
    connect(CheckBoxUseCoreMidi, &QCheckBox::toggled, this, &TForm2::useCoreMidiChanged);
    // toggled is wanted here, so that the other box of the pair follows however this one changes.
    connect(CheckBoxUseVor, &QCheckBox::toggled, this, &TForm2::useSynthChanged);
    for (QComboBox *c :
         {ComboKarDisplay, ComboKarDisplayMon, ComboBackStyle, ComboPicMode, ComboSongListPosition})
        connect(c, &QComboBox::currentIndexChanged, this, &TForm2::applyStates);
    connect(CheckVideoLegacyMode, &QCheckBox::toggled, this, &TForm2::applyStates);

    // The sliders' labels; a double click puts the buffer and the sync back.
    for (QSlider *s : {TrackBarOpacity, TrackBarBuffer, TrackBarAvSync}) {
        // valueChanged also follows setValue, so the labels keep up with the double click reset in
        // eventFilter as well as with dragging.
        connect(s, &QSlider::valueChanged, this, &TForm2::updateSliderLabels);
        s->installEventFilter(this);
    }
}

// Only the buffer and sync sliders react to the double click. The opacity slider is watched too,
// but its events go on to the base class unchanged.
bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == TrackBarBuffer) {
            TrackBarBuffer->setValue(kBufferDoubleClick);
            // Returning true keeps the double click from the slider, which could otherwise treat
            // it as a press and move away from the value just set.
            return true;
        }
        if (watched == TrackBarAvSync) {
            TrackBarAvSync->setValue(kAvSyncDoubleClick);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int TForm2::currentPage() const
{
    return pages_->currentIndex() + 1;
}

// Chooses a page by its number from 1 to 6; other numbers are ignored. Every button is recoloured,
// so exactly one is gold afterwards.
void TForm2::ButtonOptionsPanelClick(int page)
{
    if (page < 1 || page > 6)
        return;
    for (int i = 0; i < 6; ++i) {
        const auto n = static_cast<size_t>(i);
        const bool chosen = i + 1 == page;
        ButtonOptionsPanel[n]->setStyleSheet(
            QStringLiteral("color: %1;").arg(QLatin1String(chosen ? kGold : kLightGrey)));
        // Every slide is stopped, not just the chosen page's, so none goes on moving a page after
        // the switch.
        ScrollAnimation[n]->stop();
    }
    pages_->setCurrentIndex(page - 1);
    // The chosen page slides in from the right; the stack has already
    // hidden the others.
    if (isVisible()) {
        QPropertyAnimation *slide = ScrollAnimation[static_cast<size_t>(page - 1)];
        const QPoint home = VertScrollBox[static_cast<size_t>(page - 1)]->pos();
        // With a stack 700 pixels wide and the page at (0, 0), the slide starts at (700, 0), just
        // past the right edge, and ends at (0, 0).
        slide->setStartValue(QPoint(home.x() + pages_->width(), home.y()));
        slide->setEndValue(home);
        slide->start();
    }
}

// Reads the options afresh on showing, except on the way back from the file browser, where
// refilling would overwrite edits not yet applied.
void TForm2::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (browserOpen_)
        return;
    FormShow();
}

// Brings the dialog to the state of the current options. The order matters: slider range and lists
// first, then the values, because a slider limits a value to its range and select() drops an index
// that the list does not hold.
void TForm2::FormShow()
{
    ButtonClose->show();
    TrackBarBuffer->setRange(kBufferMin, kBufferMax);
    counter_.clear();
    // The marks start clear on each fill, so they speak only of what the user changes from now on.
    marks_.midi = false;
    marks_.audio = false;
    Read_optpageLanguages();
    fill_combos();
    if (env_.mainWindow)
        env_.mainWindow->hide();

    // The routing in use is preferred; the stored AUDIO_OUTPUTS serve when no liveRouting hook is
    // set.
    const std::array<TOutRouting, 4> routing = env_.liveRouting ? env_.liveRouting() : AUDIO_OUTPUTS;
    // The list lengths are read here, so fill_combos must have run already. Without an
    // openMidiPort hook, -1 is passed as the open port.
    OptionsDialogValues values =
        OptionsToControls(routing, ComboAudioOut->count(), static_cast<int>(ComboMidiOut->count()),
                          env_.openMidiPort ? env_.openMidiPort() : -1);
    setControlValues(values);
    Labelpict->setText(IMAGE_PERC);

    // Qt answers "unknown" when it cannot tell the system's version; an empty text is passed on
    // instead of that word.
    QString os = QSysInfo::productVersion();
    if (os.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0)
        os.clear();
    LabelVersion->setText(
        OptionsVersionText(QString::fromLatin1(kProgramVersion), QSysInfo::WordSize, LOG_ON, os));
}

// Hiding the dialog for the file browser sends no close event, so the main window is not brought
// back from here in that case.
void TForm2::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // FormClose: the main window shows again.
    if (env_.mainWindow)
        env_.mainWindow->show();
}

// Runs the calls held in texts_ again on each fill, so texts that changed while the dialog was
// closed appear at the next show.
void TForm2::Read_optpageLanguages()
{
    setWindowTitle(LngText("LngOptCaption", "Vonlira Options"));
    for (const auto &set : texts_)
        set();
}

// Lists the colours with the stored one chosen. The stored colour is also passed to
// ColourListEntries, so the list can depend on it, and for that reason these lists are filled with
// the values and not in fill_combos.
void TForm2::fillColourCombo(QComboBox *combo, quint32 stored)
{
    const QSignalBlocker block(combo);
    combo->clear();
    for (const ColourChoice &c : ColourListEntries(stored))
        combo->addItem(swatch(c.argb), c.name, QVariant::fromValue(c.argb));
    // findData compares the ARGB number kept with each entry, not its name. If no entry has the
    // stored number it gives -1 and nothing is chosen.
    combo->setCurrentIndex(combo->findData(QVariant::fromValue(stored)));
}

// Refills the lists with texts in the current language and with the present ports and devices. The
// position of an entry is the value that controlValues reads back, so inserting or moving an entry
// changes what a stored choice means. Every list ends with nothing chosen until setControlValues
// runs.
void TForm2::fill_combos()
{
    setItems(ComboControlsSize, fromArray(LngControlSizes));
    setItems(ComboWaitSeconds, fromArray(LngWaitTimes));
    QStringList channels;
    // Positions count from 0 and the labels from 1: the entry "4" is at index 3.
    for (int ch = 1; ch <= kMelodyTrackEntries; ++ch)
        channels << QString::number(ch);
    setItems(ComboMelodyTrack, channels);
    // Listing the ports tells the user when there is none only where the
    // port is in use; the refresh button always tells.
    const QStringList ports = env_.listMidiPorts ? env_.listMidiPorts(!USE_VSE) : QStringList();
    setItems(ComboMidiOut, ports);
    setItems(ComboDrumFxMode, {LngText("LngAdvancedFxMode", "Vonlira advanced FX mode"),
                               LngText("LngNormalModeRevCho", "Normal mode REV and CHO")});

    // "NO" takes the place of the first size name. Skipping that name keeps the rest aligned, so
    // index 2 is still LngSongListSizes[2].
    setItems(ComboChordBar, QStringList{LngText("LngNo", "NO")} + fromArray(LngSongListSizes, 1));
    QStringList cells;
    // Six entries: index 0 stands for 3 chords and index 5 for 8, so the count is the index plus
    // 3.
    for (int n = 3; n <= 8; ++n)
        cells << LngText("LngOptChordsCount", "%1 Chords").arg(n);
    setItems(ComboChordCells, cells);
    setItems(ComboChordNotation,
             {LngText("LngLeaveUnchangedFile", "Leave unchanged from the file"),
              LngText("LngConvertItalianNotation", "Convert to Italian notation (DO, RE ..)"),
              LngText("LngConvertEnglishNotation", "Convert to English notation (C, D ..)")});
    setItems(ComboKarDisplay, fromArray(LngKaraokeModes));
    setItems(ComboKarDisplayMon, fromArray(LngKaraokeModes));
    setItems(ComboScrollSpeed, scrollSpeedNames());
    setItems(ComboScrollSpeedMon, scrollSpeedNames());
    setItems(ComboKarSize, fromArray(LngKaraokeSizes));
    setItems(ComboKarSizeExt, fromArray(LngKaraokeSizes));
    setItems(ComboChordsCalc, {LngText("LngNeverCalculate", "Never calculate"),
                               LngText("LngCalculateContained", "Calculate if not contained"),
                               LngText("LngAlwaysShowCalculatedChords", "Always show calculated chords")});
    setItems(ComboBoxBookLyr, SongBookLyricSizes());
    setItems(ComboBoxBookChords, SongBookChordSizes());

    setItems(ComboBackStyle, fromArray(LngBackStyles));
    setItems(ComboPicMode, fromArray(LngPictureModes));
    // Only the first kSongListSizeEntries names are offered here, although the chord bar list
    // above uses the array to its end.
    setItems(ComboSonglistSize, fromArray(LngSongListSizes, 0).mid(0, kSongListSizeEntries));
    setItems(ComboSongListPosition, {LngText("LngSonglistLeft", "Songlist on the left"),
                                     LngText("LngSonglistBelow", "Songlist below")});
    setItems(ComboSongEseguite,
             {LngText("LngDontHighlight", "Don't highlight"), LngText("LngUnderlineTitle", "Underline title"),
              LngText("LngColorCell", "Color the cell"),
              LngText("LngColorUnderline", "Color and underline")});

    const QStringList devices = env_.audioDevices ? env_.audioDevices() : QStringList();
    setItems(ComboAudioOut, devices);
    // Three fixed entries come first, so "A/R OUT 1" is at index 3 and "A/R OUT 4" at index 6.
    setItems(ComboAudioMode,
             QStringList{LngText("LngOptStereoMainOut", "STEREO mode / Main Out"),
                         LngText("LngOptMonoLeftMetroRight", "MAIN MONO Left / Metronome Right"),
                         LngText("LngOptMonoRightMetroLeft", "MAIN MONO Right / Metronome Left")} +
                 arOuts());
    // With two fixed entries the same outputs sit one place lower than in the list above: "A/R OUT
    // 1" is at index 2 and "A/R OUT 4" at index 5.
    setItems(ComboSecondAudioMode,
             QStringList{LngText("LngFollowMainOut", "Follow main out"),
                         LngText("LngSecondaryMetronomeOut", "To Secondary/Metronome out")} +
                 arOuts());
    // The four outputs offer the same devices, in the same order, as the main output, so a device
    // index means the same in all five lists.
    for (size_t i = 0; i < 4; ++i) {
        setItems(ComboOut[i], devices);
        setItems(ComboOutMode[i],
                 {LngText("LngOptStereoMode", "Stereo Mode"), LngText("LngOptMonoLeft", "MONO Left"),
                  LngText("LngOptMonoRight", "MONO Right")});
    }
    // One fixed entry here, so "A/R OUT 1" is at index 1.
    setItems(ComboPreCue, QStringList{LngText("LngOptMainDefault", "MAIN (default)")} + arOuts());

    // "Original" stands in for element 0 of kVideoSizeChoices and the loop starts at 1, so a list
    // index can be used directly as an index into the array. The frame rates below follow the same
    // pattern.
    QStringList sizes{LngText("LngOptVideoOriginal", "Original")};
    for (size_t i = 1; i < kVideoSizeChoices.size(); ++i)
        sizes << QStringLiteral("%1 px").arg(kVideoSizeChoices[i]);
    setItems(ComboVideoSize, sizes);
    QStringList rates{LngText("LngOptVideoOriginal", "Original")};
    for (size_t i = 1; i < kVideoFpsChoices.size(); ++i)
        rates << QStringLiteral("%1 fps").arg(kVideoFpsChoices[i]);
    setItems(ComboVideoFps, rates);
}

// Puts a whole set of values into the controls. It is the counterpart of controlValues: an option
// added to one has to be added to the other, or it is lost between showing and applying. The lists
// must be filled before the call.
void TForm2::setControlValues(const OptionsDialogValues &v)
{
    CheckStop->setChecked(v.stopPlaylist);
    CheckFulScreenMixer->setChecked(v.fullscreenMixer);
    select(ComboControlsSize, v.controlsSize);
    CheckAutoFullScreen->setChecked(v.autoFullscreen);
    CheckShowNextFullscreen->setChecked(v.showNextFullscreen);
    CheckFxAnimation->setChecked(v.fxAnimation);
    CheckTimeInFullscreen->setChecked(v.showTimeFullscreen);
    select(ComboWaitSeconds, v.waitSeconds);
    CheckWaitAlways->setChecked(v.waitAlways);
    CheckDisableAutostart->setChecked(v.disableAutostart);
    CheckProgressMelody->setChecked(v.progressMelody);
    CheckDontHideSongList->setChecked(v.dontHideSongList);

    CheckTurboStart->setChecked(v.turboStart);
    CheckTurboAudio->setChecked(v.turboAudio);
    CheckTr4Mute->setChecked(v.melodyMute);
    select(ComboMelodyTrack, v.melodyTrack);
    CheckBankInfo->setChecked(v.bankInfo);
    CheckBoxOpalRemap->setChecked(v.soundRemap);
    CheckBoxMfx->setChecked(v.autoMfx);
    CheckMidiFX->setChecked(v.midiFx);
    {
        // Both boxes at once, so neither handler sees a half-set pair.
        const QSignalBlocker a(CheckBoxUseVor), b(CheckBoxUseCoreMidi);
        CheckBoxUseVor->setChecked(v.useSynth);
        CheckBoxUseCoreMidi->setChecked(!v.useSynth);
    }
    select(ComboMidiOut, v.midiOut);
    select(ComboBoxFineTune, v.fineTune);
    select(ComboDrumFxMode, v.drumFxMode);

    select(ComboChordBar, v.chordBar);
    select(ComboChordCells, v.chordCells);
    select(ComboChordNotation, v.chordNotation);
    CheckProgressChord->setChecked(v.progressChords);
    select(ComboKarDisplay, v.karDisplay);
    select(ComboScrollSpeed, v.scrollSpeed);
    select(ComboKarDisplayMon, v.karDisplayMonitor);
    select(ComboScrollSpeedMon, v.scrollSpeedMonitor);
    fillColourCombo(ColorComboBoxFore, v.foreColour);
    fillColourCombo(ColorComboBoxBack, v.backColour);
    fillColourCombo(ColorComboBoxInactive, v.inactiveColour);
    CheckBold->setChecked(v.bold);
    CheckKaraokeCentered->setChecked(v.centered);
    CheckKarShodws->setChecked(v.shadows);
    select(ComboKarSize, v.karSize);
    select(ComboKarSizeExt, v.karSizeExt);
    select(ComboChordsCalc, v.chordsCalculation);
    fillColourCombo(ColorComboBoxChords, v.chordsColour);
    fillColourCombo(ColorComboBoxForeChords, v.currentChordColour);
    select(ComboBoxBookLyr, v.bookLyricsSize);
    select(ComboBoxBookChords, v.bookChordsSize);
    CheckMainScreenSongBookMode->setChecked(v.songBookMainScreen);

    select(ComboBackStyle, v.backStyle);
    select(ComboPicMode, v.pictureMode);
    TrackBarOpacity->setValue(v.opacity);
    CheckSonglistMonochromatic->setChecked(v.monochromatic);
    select(ComboSonglistSize, v.songListSize);
    CheckSonglistOrphans->setChecked(v.highlightOrphans);
    select(ComboSongListPosition, v.songListPosition);
    NumberBoxRow->setValue(v.rows);
    NumberBoxCol->setValue(v.columns);
    select(ComboSongEseguite, v.playedSongs);
    CheckSongListDisableDragsort->setChecked(v.disableDragSort);

    select(ComboAudioOut, v.audioOut);
    select(ComboAudioMode, v.audioMode);
    select(ComboSecondAudioMode, v.secondAudioMode);
    TrackBarBuffer->setValue(v.buffer);
    for (size_t i = 0; i < 4; ++i) {
        select(ComboOut[i], v.outDevice[i]);
        select(ComboOutMode[i], v.outMode[i]);
    }
    select(ComboPreCue, v.preCue);

    CheckVideoLegacyMode->setChecked(v.videoLegacy);
    CheckVideoKeepRatio->setChecked(v.videoKeepRatio);
    select(ComboVideoSize, v.videoSize);
    select(ComboVideoFps, v.videoFps);
    TrackBarAvSync->setValue(v.avSync);

    // Some of the calls above already raised applyStates while other controls still held old
    // values. This last call works on the complete set, and it is also needed when nothing changed
    // and no signal came.
    applyStates();
    // A slider set to the value it already has raises no valueChanged, so the labels are written
    // here in any case.
    updateSliderLabels();
}

// Reads the controls as they stand, applied or not. A list with nothing chosen gives -1.
// applyStates calls this too, so it must stay free of side effects.
OptionsDialogValues TForm2::controlValues() const
{
    OptionsDialogValues v;
    v.stopPlaylist = CheckStop->isChecked();
    v.fullscreenMixer = CheckFulScreenMixer->isChecked();
    v.controlsSize = ComboControlsSize->currentIndex();
    v.autoFullscreen = CheckAutoFullScreen->isChecked();
    v.showNextFullscreen = CheckShowNextFullscreen->isChecked();
    v.fxAnimation = CheckFxAnimation->isChecked();
    v.showTimeFullscreen = CheckTimeInFullscreen->isChecked();
    v.waitSeconds = ComboWaitSeconds->currentIndex();
    v.waitAlways = CheckWaitAlways->isChecked();
    v.disableAutostart = CheckDisableAutostart->isChecked();
    v.progressMelody = CheckProgressMelody->isChecked();
    v.dontHideSongList = CheckDontHideSongList->isChecked();

    v.turboStart = CheckTurboStart->isChecked();
    v.turboAudio = CheckTurboAudio->isChecked();
    v.melodyMute = CheckTr4Mute->isChecked();
    v.melodyTrack = ComboMelodyTrack->currentIndex();
    v.bankInfo = CheckBankInfo->isChecked();
    v.soundRemap = CheckBoxOpalRemap->isChecked();
    v.autoMfx = CheckBoxMfx->isChecked();
    v.midiFx = CheckMidiFX->isChecked();
    // One box is enough, as the handlers keep CheckBoxUseCoreMidi at the opposite state.
    v.useSynth = CheckBoxUseVor->isChecked();
    v.midiOut = ComboMidiOut->currentIndex();
    v.fineTune = ComboBoxFineTune->currentIndex();
    v.drumFxMode = ComboDrumFxMode->currentIndex();

    v.chordBar = ComboChordBar->currentIndex();
    v.chordCells = ComboChordCells->currentIndex();
    v.chordNotation = ComboChordNotation->currentIndex();
    v.progressChords = CheckProgressChord->isChecked();
    v.karDisplay = ComboKarDisplay->currentIndex();
    v.scrollSpeed = ComboScrollSpeed->currentIndex();
    v.karDisplayMonitor = ComboKarDisplayMon->currentIndex();
    v.scrollSpeedMonitor = ComboScrollSpeedMon->currentIndex();
    // Colours are read from the entry's data, not its position. With nothing chosen, the colour
    // now in use is returned, so applying leaves it as it is.
    auto colour = [](const QComboBox *c, quint32 fallback) {
        return c->currentIndex() >= 0 ? c->currentData().value<quint32>() : fallback;
    };
    v.foreColour = colour(ColorComboBoxFore, FORESYNCCOLOR);
    v.backColour = colour(ColorComboBoxBack, BACKCOLORACTIVE);
    v.inactiveColour = colour(ColorComboBoxInactive, BACKCOLORUNACTIVE);
    v.bold = CheckBold->isChecked();
    v.centered = CheckKaraokeCentered->isChecked();
    v.shadows = CheckKarShodws->isChecked();
    v.karSize = ComboKarSize->currentIndex();
    v.karSizeExt = ComboKarSizeExt->currentIndex();
    v.chordsCalculation = ComboChordsCalc->currentIndex();
    v.chordsColour = colour(ColorComboBoxChords, CHORD_BAR_FORECOLOR);
    v.currentChordColour = colour(ColorComboBoxForeChords, CHORD_BAR_BACKCOLOR);
    v.bookLyricsSize = ComboBoxBookLyr->currentIndex();
    v.bookChordsSize = ComboBoxBookChords->currentIndex();
    v.songBookMainScreen = CheckMainScreenSongBookMode->isChecked();

    v.backStyle = ComboBackStyle->currentIndex();
    v.pictureMode = ComboPicMode->currentIndex();
    v.opacity = TrackBarOpacity->value();
    v.monochromatic = CheckSonglistMonochromatic->isChecked();
    v.songListSize = ComboSonglistSize->currentIndex();
    v.highlightOrphans = CheckSonglistOrphans->isChecked();
    v.songListPosition = ComboSongListPosition->currentIndex();
    v.rows = NumberBoxRow->value();
    v.columns = NumberBoxCol->value();
    v.playedSongs = ComboSongEseguite->currentIndex();
    v.disableDragSort = CheckSongListDisableDragsort->isChecked();

    v.audioOut = ComboAudioOut->currentIndex();
    v.audioMode = ComboAudioMode->currentIndex();
    v.secondAudioMode = ComboSecondAudioMode->currentIndex();
    v.buffer = TrackBarBuffer->value();
    for (size_t i = 0; i < 4; ++i) {
        v.outDevice[i] = ComboOut[i]->currentIndex();
        v.outMode[i] = ComboOutMode[i]->currentIndex();
    }
    v.preCue = ComboPreCue->currentIndex();

    v.videoLegacy = CheckVideoLegacyMode->isChecked();
    v.videoKeepRatio = CheckVideoKeepRatio->isChecked();
    v.videoSize = ComboVideoSize->currentIndex();
    v.videoFps = ComboVideoFps->currentIndex();
    v.avSync = TrackBarAvSync->value();
    return v;
}

// Works out which controls are usable or visible from the values in the dialog, not from the
// stored options, so the states follow edits before they are applied. Without a soundBankCount
// hook the number of banks counts as 0.
void TForm2::applyStates()
{
    const int banks = env_.soundBankCount ? env_.soundBankCount() : 0;
    const OptionsControlStates s = OptionsStatesFor(controlValues(), banks);
    CheckBoxOpalRemap->setEnabled(s.remapEnabled);
    ComboMidiOut->setEnabled(s.midiPortEnabled);
    LabelMidiOut->setEnabled(s.midiPortEnabled);
    // The scroll speed lists are hidden outright, while the other controls here are only greyed.
    ComboScrollSpeed->setVisible(s.scrollSpeedVisible);
    ComboScrollSpeedMon->setVisible(s.scrollSpeedMonitorVisible);
    ButtonImageSel->setEnabled(s.pictureEnabled);
    ComboPicMode->setEnabled(s.pictureEnabled);
    for (QWidget *w : std::initializer_list<QWidget *>{LabelRows, NumberBoxRow, LabelCols, NumberBoxCol})
        w->setEnabled(s.gridSizeEnabled);
    // Disabling the container greys the controls inside it along with it.
    LayoutVideoSettings->setEnabled(s.videoSettingsEnabled);
}

// Keeps exactly one of the two sound choices ticked: unticking this box ticks CheckBoxUseVor, and
// the other way round.
void TForm2::useCoreMidiChanged(bool checked)
{
    {
        // Without the block, setting the other box would run useSynthChanged, which would set this
        // box in turn and repeat applyStates. The block ends with the braces, before the states
        // are worked out from the finished pair.
        const QSignalBlocker block(CheckBoxUseVor);
        CheckBoxUseVor->setChecked(!checked);
    }
    applyStates();
}

// The mirror image of useCoreMidiChanged, with the same blocking for the same reason.
void TForm2::useSynthChanged(bool checked)
{
    {
        const QSignalBlocker block(CheckBoxUseCoreMidi);
        CheckBoxUseCoreMidi->setChecked(!checked);
    }
    applyStates();
}

// Writes all three labels whichever slider moved, so one slot serves all three sliders.
void TForm2::updateSliderLabels()
{
    LabelBuffer->setText(BufferLabelText(TrackBarBuffer->value()));
    LabelOpacity->setText(OpacityLabelText(TrackBarOpacity->value()));
    LabelAvSync->setText(AvSyncLabelText(TrackBarAvSync->value()));
}

// Gives a copy of the caller's hooks fitted to this window; hooks_ itself stays unchanged. The
// copy holds a plain pointer to the dialog, so it must not be used after the dialog is destroyed.
OptionsApplyHooks TForm2::hooksForThisDialog()
{
    OptionsApplyHooks hooks = hooks_;
    TForm2 *self = this;
    // The caller's closeDialog, if there is one, runs first and the window closes after it. It is
    // captured by value, so wrapping does not make the hook call itself.
    hooks.closeDialog = [self, close = hooks_.closeDialog] {
        if (close)
            close();
        self->close();
    };
    // A showMessage set by the caller is kept; the information message is only the fallback.
    if (!hooks.showMessage)
        hooks.showMessage = [](const QString &text) { ShowInfoMessage(text); };
    return hooks;
}

// Takes the values and marks at the moment of the click. The window is not closed here: that is
// left to the closeDialog hook.
void TForm2::ButtonApplyClick()
{
    ApplyOptionsDialog(controlValues(), marks_, hooksForThisDialog());
}

// Closes without applying. What is left in the controls has no effect, as the next show fills them
// again from the options.
void TForm2::ButtonCloseClick()
{
    close();
}

// Asks before resetting, and does nothing when there is no prompter to ask with.
void TForm2::ButtonResetClick()
{
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    // The answer may come after the dialog is gone. The guarded pointer is then null and the
    // callback ends without touching it.
    QPointer<TForm2> self(this);
    prompter->askYesNo(LngText("LngOptResetQuestion", "Reset options to default values?"), [self](bool yes) {
        if (!yes || !self)
            return;
        // The counter is armed before the click is simulated, so the button and the version label
        // share one path to ResetOptionsToDefaults, decided by versionClick().
        self->counter_.armReset();
        self->LabelVersionClick();
    });
}

// A click resets only when counter_ says so. FormShow clears the counter on each normal show.
void TForm2::LabelVersionClick()
{
    if (counter_.versionClick())
        ResetOptionsToDefaults(hooksForThisDialog());
}

// counter_ decides whether this click has something to say; an empty text means no message is
// shown.
void TForm2::LabelCTZClick()
{
    const QString message = counter_.logLabelClick();
    if (!message.isEmpty())
        ShowInfoMessage(message);
}

void TForm2::ButtonOpenBrowserClick()
{
    // The editor opens with no list chosen.
    if (GlobalWindowCommands().showSongListEditor)
        GlobalWindowCommands().showSongListEditor(-1);
}

// Only back styles 6 and 7 use pictures: 6 opens the browser for one picture, 7 for a folder.
// Either way IMAGE_PERC changes at once, without waiting for Apply.
void TForm2::ButtonImageSelClick()
{
    const int style = ComboBackStyle->currentIndex();
    // For any other style, including -1 for none chosen, the stored path is emptied and the label
    // says that there is no picture.
    if (style != 6 && style != 7) {
        Labelpict->setText(LngText("LngOptNoPictures", "[no picture/s]"));
        IMAGE_PERC.clear();
        return;
    }
    // The dialog steps aside while the browser shows and comes back as it
    // was; the browser stores the picture or folder it picks.
    browserOpen_ = true;
    hide();
    // The callback runs when the browser is done, and the dialog may have been destroyed by then,
    // so it is held by a guarded pointer.
    QPointer<TForm2> self(this);
    OpenFileBrowser(style == 6 ? BrowserPurposes::Picture : BrowserPurposes::PictureFolder, false,
                    [self](const QString &picked) {
                        if (!self)
                            return;
                        // An empty result means nothing was picked; the earlier path stays and the
                        // label shows it again.
                        if (!picked.isEmpty())
                            IMAGE_PERC = picked;
                        self->Labelpict->setText(IMAGE_PERC);
                        self->returnFromBrowser();
                    });
}

// Opens the browser for an export or import of song settings. The picked path is ignored here; the
// callback only brings the dialog back.
void TForm2::ButtonSongSettingsClick(int purpose)
{
    browserOpen_ = true;
    hide();
    QPointer<TForm2> self(this);
    OpenFileBrowser(purpose, false, [self](const QString &) {
        if (self)
            self->returnFromBrowser();
    });
}

// Ends the browser detour begun by the picture and song settings buttons, with the edits in the
// controls still in place.
void TForm2::returnFromBrowser()
{
    show();
    raise();
    activateWindow();
    // The browser brings the main window back as it closes; it stays
    // hidden while the dialog shows.
    if (env_.mainWindow)
        env_.mainWindow->hide();
    // Cleared only after show(), because the show event arrives during that call and tests the
    // flag. Clearing it earlier would let FormShow refill the controls and lose the edits.
    browserOpen_ = false;
}

// Lists the ports again and keeps the choice by position, not by name. With index 1 chosen and
// three ports found, 1 stays; with index 2 and only two ports left, or with nothing chosen before,
// the first port is taken. If no port is found, the list stays empty with nothing chosen.
void TForm2::ButtonMidiRefreshClick()
{
    const int before = ComboMidiOut->currentIndex();
    const QStringList ports = env_.listMidiPorts ? env_.listMidiPorts(true) : QStringList();
    setItems(ComboMidiOut, ports);
    if (!ports.isEmpty())
        ComboMidiOut->setCurrentIndex(before >= 0 && before < ports.size() ? before : 0);
}

// Needs both an address from the window commands and an openUrl hook; if either is missing, the
// click does nothing.
void TForm2::labelpmswebClick()
{
    const QString address =
        GlobalWindowCommands().sitePagesAddress ? GlobalWindowCommands().sitePagesAddress() : QString();
    if (address.isEmpty() || !env_.openUrl)
        return;
    env_.openUrl(QUrl(address));
}

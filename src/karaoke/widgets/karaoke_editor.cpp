// The karaoke editor's window: its controls and texts, loading the song,
// following the song's position, the status line, the preview, the 100 ms
// timer and closing. The commands of keys, menu and buttons are in
// karaoke_editor_commands.cpp.

#include "karaoke/widgets/karaoke_editor.h"

#include "chords/chord_marks.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/widgets/bar_flow_layout.h"
#include "common/widgets/flat_progress_bar.h"
#include "karaoke/editor/editor_status.h"
#include "karaoke/editor/lyrics_save_flow.h"
#include "karaoke/lyric_model.h"
#include "karaoke/waveform/waveform_peaks.h"
#include "karaoke/widgets/karaoke_editor_fonts.h"
#include "karaoke/widgets/karaoke_editor_paint.h"
#include "karaoke/widgets/karaoke_editor_timeline.h"
#include "karaoke/widgets/song_book_widget.h"
#include "karaoke/widgets/sync_text_view.h"
#include "midifile/midi_file.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <span>

namespace {

// Buttons never take the focus and are never default buttons, so the
// window's keys (Enter, Space, arrows) always reach it.
QPushButton *toolButton(QWidget *parent, const char *name, const QString &text,
                        const QString &hint = QString())
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setDefault(false);
    // An empty hint leaves the tooltip unset here; ApplyLanguage gives several of these buttons
    // theirs later.
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

// Makes a label owned by `parent`. The object name lets findChild and style sheets reach it.
QLabel *namedLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Each text the window shows, from the language tables.
QString txt(const char *key, const char *english)
{
    return LngText(key, english);
}

// Asks for one line of text without blocking. `answer` is called later, from the dialog's finished
// signal: true with the text after OK, false with the text as it stood after a cancel. An empty
// `answer` is skipped.
void askTextWithDialog(QWidget *parent, const QString &caption, const QString &prompt, const QString &text,
                       std::function<void(bool, const QString &)> answer)
{
    auto *dialog = new QInputDialog(parent);
    dialog->setWindowTitle(caption);
    dialog->setLabelText(prompt);
    dialog->setTextValue(text);
    // The dialog frees itself once closed. Qt defers that deletion to the event loop, so the
    // finished handler below can still read textValue().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QInputDialog::finished, dialog, [dialog, answer](int result) {
        if (answer)
            answer(result == QDialog::Accepted, dialog->textValue());
    });
    // open() returns at once and makes the dialog modal to its window, so the code after a call to
    // this function runs before the answer is known.
    dialog->open();
}

} // namespace

// Builds the widgets, then the save flow, then the views on the document, and starts the timer
// last. pointer_ is constructed from doc_, so doc_ has to stay declared before it in the class.
// The destructor still calls port_, so the port passed in has to outlive the window.
TFormKaraokeEditor::TFormKaraokeEditor(EditorPlayerPort &port, QWidget *parent)
    : QWidget(parent, Qt::Window), port_(port), pointer_(doc_)
{
    setObjectName(QStringLiteral("FormKaraokeEditor"));
    setWindowTitle(txt("LngKarEdCaption", "Karaoke Editor"));
    // The window itself takes the keys; none of its buttons does.
    setFocusPolicy(Qt::StrongFocus);
    resize(1200, 682);

    // A stored size of zero or less counts as not set and becomes 11 here, 18 for the syncro font
    // below. Either way the result is clamped to the allowed range. An accepted close writes both
    // sizes back to the same options.
    FBlockFontSize =
        std::clamp<int>(KAREDITORFBLOCKSIZE > 0 ? KAREDITORFBLOCKSIZE : 11, kBlockFontMin, kBlockFontMax);
    FSyncroFontSize =
        std::clamp<int>(KAREDITORFSYNCROSIZE > 0 ? KAREDITORFSYNCROSIZE : 18, kSyncroFontMin, kSyncroFontMax);
    // The default way to ask for a text. It goes through a member that takes a callback, so code
    // using askText_ must not expect the answer on return.
    askText_ = [this](const QString &caption, const QString &prompt, const QString &text,
                      std::function<void(bool, const QString &)> answer) {
        askTextWithDialog(this, caption, prompt, text, std::move(answer));
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    // The column shows its parts in the order they are added: tool bar, timeline, player controls,
    // the bottom row, status line. The timeline and the bottom row share the spare height 3 to 2.
    buildToolBar(column);
    LayoutScrollerEditor = new QWidget(this);
    LayoutScrollerEditor->setObjectName(QStringLiteral("LayoutScrollerEditor"));
    column->addWidget(LayoutScrollerEditor, 3);
    buildControls(column);
    auto *bottom = new QHBoxLayout;
    column->addLayout(bottom, 2);
    // Added before the preview, so the text panel stands to its left. Both have stretch 1 and
    // share the width equally while the panel is visible.
    buildInsertText(bottom);
    LayoutPreview = new QWidget(this);
    LayoutPreview->setObjectName(QStringLiteral("LayoutPreview"));
    bottom->addWidget(LayoutPreview, 1);
    LblStatus = namedLabel(this, "LblStatus", QString());
    column->addWidget(LblStatus);

    FSyncView = std::make_unique<TSyncTextView>();
    saveFlow_ = std::make_unique<TLyricsSaveFlow>(port_);
    // The save flow belongs to this window, and its progress goes straight into the status label.
    // Only %1 is replaced and the last percent sign stays, so 40 shows as "... 40%".
    saveFlow_->setProgress([this](int percent) {
        LblStatus->setText(LngText("LngKarEdSavingVmk", "Saving and create VMK ... %1%").arg(percent));
    });
    // A saver has to report through `done`. When start() returns false nothing was begun, so the
    // failure is reported here; otherwise reporting is left to the flow. `done` is passed on as a
    // copy, which keeps it usable for the failure case.
    saver_ = [this](TKaraokeEditorDoc &doc, std::function<void(bool)> done) {
        if (!saveFlow_->start(doc, done) && done)
            done(false);
    };

    // This has to come before the font and zoom calls below: they use FPaintBox and
    // FPreviewSongbook, which are created here.
    CreateTimeline();
    CreatePopupMenu();
    ApplyLanguage();
    ApplySyncroFontSize();
    ApplyBlockFontSize();
    // Replaces the slider value and the "30%" label text that buildToolBar put in as a start.
    SetZoom(kEditorDefaultZoom);

    TimerKaraokeEditor.setInterval(100);
    connect(&TimerKaraokeEditor, &QTimer::timeout, this, &TFormKaraokeEditor::TimerKaraokeEditorTimer);
    TimerKaraokeEditor.start();
    UpdateUndoButtons();
    UpdateStatus();
}

TFormKaraokeEditor::~TFormKaraokeEditor()
{
    // The window can be destroyed without an accepted close event, so the timer and both tempo
    // holds are released here as well as in closeEvent.
    TimerKaraokeEditor.stop();
    port_.setTempoHeld(false, false);
}

// Creates the buttons, lays them out, then connects them. The editing buttons share one pattern:
// the document's method returns whether it did something, and only then does BlocksChanged bring
// the views up to date.
void TFormKaraokeEditor::buildToolBar(QBoxLayout *column)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar"));
    // One row where the window is wide enough, more on a narrow screen.
    auto *row = new BarFlowLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    BtnZoomOut = toolButton(bar, "BtnZoomOut", QStringLiteral(" - "), txt("LngKarEdZoomOut", "Zoom Out"));
    TrackZoom = new QSlider(Qt::Horizontal, bar);
    TrackZoom->setObjectName(QStringLiteral("TrackZoom"));
    TrackZoom->setFocusPolicy(Qt::NoFocus);
    TrackZoom->setRange(1, 100);
    // Set before valueChanged is connected below. If the connection came first, this would call
    // SetZoom while FPaintBox does not exist yet.
    TrackZoom->setValue(30);
    TrackZoom->setFixedWidth(120);
    TrackZoom->setToolTip(txt("LngKarEdZoom", "Zoom"));
    TrackZoom->installEventFilter(this);
    BtnZoomIn = toolButton(bar, "BtnZoomIn", QStringLiteral(" + "), txt("LngKarEdZoomIn", "Zoom In"));
    LblZoom = namedLabel(bar, "LblZoom", QStringLiteral("30%"));
    LblZoom->setMinimumWidth(40);
    BtnInsertSyl = toolButton(bar, "BtnInsertSyl", txt("LngKarEdSyllable", "Syllable"));
    BtnInsertChord = toolButton(bar, "BtnInsertChord", txt("LngKarEdChord", "Chord"));
    BtnInsertNL = toolButton(bar, "BtnInsertNL", txt("LngKarEdLineBreak", "Line break"));
    BtnEdit = toolButton(bar, "BtnEdit", txt("LngEdit", "Edit"));
    BtnDelete =
        toolButton(bar, "BtnDelete", txt("LngKarEdDel", "Del"), txt("LngKarEdDeleteHint", "Delete [Canc]"));
    BtnOptimize = toolButton(bar, "BtnOptimize", txt("LngKarEdOptimize", "Optimize"),
                             txt("LngKarEdOptimizeHint", "Auto optimize"));
    BtnUppercase = toolButton(bar, "BtnUppercase", QStringLiteral("ABC"));
    BtnLowercase = toolButton(bar, "BtnLowercase", QStringLiteral("abc"));
    BtnUndo =
        toolButton(bar, "BtnUndo", txt("LngKarEdUndo", "Undo"), txt("LngKarEdUndoHint", "Undo [Ctrl + Z]"));
    BtnRedo = toolButton(bar, "BtnRedo", txt("LngKarEdRedo", "Redo"));
    BtnLockPosition = toolButton(bar, "BtnLockPosition", txt("LngKarEdLock", "Lock"));
    BtnLockPosition->setCheckable(true);
    BtnBlockFontInc = toolButton(bar, "BtnBlockFontInc", QStringLiteral("A+"),
                                 txt("LngKarEdFontInc", "Increase font (Editor)"));
    BtnBlockFontDec = toolButton(bar, "BtnBlockFontDec", QStringLiteral("A-"),
                                 txt("LngKarEdFontDec", "Decrease font (Editor)"));
    BtnSave = toolButton(bar, "BtnSave", txt("LngKarEdSave", "Save"), txt("LngKarEdSaveHint", "Save song"));
    // The order in this list is the order on screen; the order of creation above does not matter.
    for (QWidget *w : std::initializer_list<QWidget *>{
             BtnZoomOut, TrackZoom, BtnZoomIn, LblZoom, BtnInsertSyl, BtnInsertChord, BtnInsertNL, BtnEdit,
             BtnDelete, BtnOptimize, BtnUppercase, BtnLowercase, BtnUndo, BtnRedo, BtnLockPosition,
             BtnBlockFontInc, BtnBlockFontDec, BtnSave})
        row->addWidget(w);
    column->addWidget(bar);

    connect(BtnZoomOut, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnZoomOutClick);
    connect(BtnZoomIn, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnZoomInClick);
    // Slider steps are 1/200 of a zoom unit: 30 gives 0.15, and the range 1 to 100 covers 0.005 to
    // 0.5. The division is by a double, as an integer division would make each step 0.
    connect(TrackZoom, &QSlider::valueChanged, this, [this](int value) { SetZoom(value / 200.0); });
    connect(BtnInsertSyl, &QPushButton::clicked, this, [this] {
        if (doc_.InsertSyllableAtCursor())
            BlocksChanged();
    });
    // The chord button inserts a chord, as the context menu does.
    connect(BtnInsertChord, &QPushButton::clicked, this, [this] {
        if (doc_.InsertChordAtCursor())
            BlocksChanged();
    });
    connect(BtnInsertNL, &QPushButton::clicked, this, [this] {
        if (doc_.InsertLineBreakAtCursor())
            BlocksChanged();
    });
    // A negative index means that no block is selected; index 0 is a valid block.
    connect(BtnEdit, &QPushButton::clicked, this, [this] {
        if (doc_.SelectedIdx() >= 0)
            EditSelectedText();
    });
    connect(BtnDelete, &QPushButton::clicked, this, [this] { runCommand(TEditorCommand::Delete); });
    connect(BtnOptimize, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnOptimizeClick);
    connect(BtnUppercase, &QPushButton::clicked, this, [this] {
        if (doc_.ConvertCase(true))
            BlocksChanged();
    });
    connect(BtnLowercase, &QPushButton::clicked, this, [this] {
        if (doc_.ConvertCase(false))
            BlocksChanged();
    });
    connect(BtnUndo, &QPushButton::clicked, this, &TFormKaraokeEditor::Undo);
    connect(BtnRedo, &QPushButton::clicked, this, &TFormKaraokeEditor::Redo);
    connect(BtnLockPosition, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnLockPositionClick);
    connect(BtnBlockFontInc, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnBlockFontIncClick);
    connect(BtnBlockFontDec, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnBlockFontDecClick);
    connect(BtnSave, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnSaveClick);
}

// Creates the player's buttons, the time and bar displays, the seek bar and the sync buttons. The
// player buttons act on port_ and leave the document alone, except for Stop, which also sets the
// cursor back.
void TFormKaraokeEditor::buildControls(QBoxLayout *column)
{
    PanelControls = new QWidget(this);
    PanelControls->setObjectName(QStringLiteral("PanelControls"));
    // Wraps like the tool bar on a narrow screen.
    auto *row = new BarFlowLayout(PanelControls);
    row->setContentsMargins(0, 0, 0, 0);
    ButtonPlay = toolButton(PanelControls, "ButtonPlay", QStringLiteral(">"));
    ButtonStop = toolButton(PanelControls, "ButtonStop", QStringLiteral("\u25A0"));
    ButtonRW = toolButton(PanelControls, "ButtonRW", QStringLiteral("<<"));
    ButtonFW = toolButton(PanelControls, "ButtonFW", QStringLiteral(">>"));
    LabelTime = namedLabel(PanelControls, "LabelTime", QStringLiteral("00:00"));
    LabelMet = namedLabel(PanelControls, "LabelMet", QStringLiteral("0:0"));
    ProgressSeek = new FlatProgressBar(PanelControls);
    ProgressSeek->setObjectName(QStringLiteral("ProgressSeek"));
    ProgressSeek->setFocusPolicy(Qt::NoFocus);
    // The seek bar counts in whole percent, matching the value that the timer writes after
    // clamping it to 0 to 100.
    ProgressSeek->setRange(0, 100);
    ProgressSeek->setValue(0);
    ProgressSeek->setTextVisible(false);
    ProgressSeek->setMaximumHeight(14);
    ProgressSeek->setMinimumWidth(160);
    // With this attribute Qt sends hover events to the bar, so the event filter installed below
    // sees the mouse moving over it without a button held.
    ProgressSeek->setAttribute(Qt::WA_Hover);
    ProgressSeek->installEventFilter(this);
    BtnNewSyncroLyrics = toolButton(PanelControls, "BtnNewSyncroLyrics",
                                    txt("LngKarEdNewSyncroLyrics", "New Syncro (Lyrics)"));
    BtnNewSyncroChords = toolButton(PanelControls, "BtnNewSyncroChords",
                                    txt("LngKarEdNewSyncroChords", "New Syncro (Chords)"));
    BtnAddSyncroLyrics =
        toolButton(PanelControls, "BtnAddSyncroLyrics", txt("LngKarEdMergeLyrics", "Merge (Lyrics)"));
    BtnAddSyncroChords =
        toolButton(PanelControls, "BtnAddSyncroChords", txt("LngKarEdMergeChords", "Merge (Chords)"));
    BtnEndSync = toolButton(PanelControls, "BtnEndSync", txt("LngKarEdEndSyncro", "END Syncro"));
    // There is no sync to end yet.
    BtnEndSync->setEnabled(false);
    BtnSyncroFontDec = toolButton(PanelControls, "BtnSyncroFontDec", QStringLiteral("a-"),
                                  txt("LngKarEdSyncroFontDec", "Decrease font (text/preview)"));
    BtnSyncroFontInc = toolButton(PanelControls, "BtnSyncroFontInc", QStringLiteral("a+"),
                                  txt("LngKarEdSyncroFontInc", "Increase font (text/preview)"));
    row->addWidget(ButtonPlay);
    row->addWidget(ButtonStop);
    row->addWidget(ButtonRW);
    row->addWidget(ButtonFW);
    row->addWidget(LabelTime);
    row->addWidget(LabelMet);
    row->addWidget(ProgressSeek);
    for (QWidget *w :
         std::initializer_list<QWidget *>{BtnNewSyncroLyrics, BtnNewSyncroChords, BtnAddSyncroLyrics,
                                          BtnAddSyncroChords, BtnEndSync, BtnSyncroFontDec, BtnSyncroFontInc})
        row->addWidget(w);
    column->addWidget(PanelControls);

    connect(ButtonPlay, &QPushButton::clicked, this, [this] { port_.playPause(false); });
    connect(ButtonStop, &QPushButton::clicked, this, &TFormKaraokeEditor::ButtonStopClick);
    connect(ButtonFW, &QPushButton::clicked, this, [this] { port_.seekRelative(3); });
    connect(ButtonRW, &QPushButton::clicked, this, [this] { port_.seekRelative(-3); });
    connect(BtnSyncroFontInc, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnSyncroFontIncClick);
    connect(BtnSyncroFontDec, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnSyncroFontDecClick);
    connect(BtnNewSyncroLyrics, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnNewSyncroLyricsClick);
    connect(BtnNewSyncroChords, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnNewSyncroChordsClick);
    connect(BtnAddSyncroLyrics, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnAddSyncroLyricsClick);
    connect(BtnAddSyncroChords, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnAddSyncroChordsClick);
    connect(BtnEndSync, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnEndSyncClick);
}

// Builds the left part of the bottom row: a line of recording buttons above an area shared by the
// text input and the holder of the sync view. The whole panel starts hidden.
void TFormKaraokeEditor::buildInsertText(QBoxLayout *row)
{
    LayoutInsertText = new QWidget(this);
    LayoutInsertText->setObjectName(QStringLiteral("LayoutInsertText"));
    auto *column = new QVBoxLayout(LayoutInsertText);
    column->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    BtnOpenTxt = toolButton(LayoutInsertText, "BtnOpenTxt", QStringLiteral("..."));
    BtnRec = toolButton(LayoutInsertText, "BtnRec", txt("LngRec", "Rec"));
    BtnRecUndo = toolButton(LayoutInsertText, "BtnRecUndo", QStringLiteral("\u21B6"),
                            txt("LngKarEdTapUndo", "Undo TAP [Backspace]"));
    LabelInsMode = namedLabel(LayoutInsertText, "LabelInsMode", QString());
    RadioModeLine = new QRadioButton(LayoutInsertText);
    RadioModeWord = new QRadioButton(LayoutInsertText);
    RadioModeSyb = new QRadioButton(LayoutInsertText);
    RadioModeLine->setObjectName(QStringLiteral("RadioModeLine"));
    RadioModeWord->setObjectName(QStringLiteral("RadioModeWord"));
    RadioModeSyb->setObjectName(QStringLiteral("RadioModeSyb"));
    // Checked before the toggled signals are connected, so RadioModeChange does not run during
    // construction. The three buttons exclude each other because they have the same parent.
    RadioModeSyb->setChecked(true);
    for (QRadioButton *radio : {RadioModeLine, RadioModeWord, RadioModeSyb}) {
        radio->setFocusPolicy(Qt::NoFocus);
        radio->setEnabled(false);
        // One change of mode emits toggled twice: going from syllable to word, the first button
        // reports false and the second true. Acting on true alone runs RadioModeChange once per
        // change.
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioModeChange();
        });
    }
    BtnRecUndo->setEnabled(false);
    // Rec and its undo act on the press, as a tap should.
    connect(BtnRec, &QPushButton::pressed, this, &TFormKaraokeEditor::BtnRecMouseDown);
    connect(BtnRecUndo, &QPushButton::pressed, this, &TFormKaraokeEditor::BtnRecUndoMouseDown);
    connect(BtnOpenTxt, &QPushButton::clicked, this, &TFormKaraokeEditor::BtnOpenTxtClick);
    buttons->addWidget(BtnOpenTxt);
    buttons->addWidget(BtnRec);
    buttons->addWidget(BtnRecUndo);
    buttons->addWidget(LabelInsMode);
    buttons->addWidget(RadioModeLine);
    buttons->addWidget(RadioModeWord);
    buttons->addWidget(RadioModeSyb);
    column->addLayout(buttons);
    MemoLyricsInput = new QPlainTextEdit(LayoutInsertText);
    MemoLyricsInput->setObjectName(QStringLiteral("MemoLyricsInput"));
    MemoLyricsInput->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Only the family and style of this font last: ApplySyncroFontSize sets the point size again
    // before the constructor ends.
    MemoLyricsInput->setFont(MakeEditorMemoFont(16));
    column->addWidget(MemoLyricsInput, 1);
    SyncViewHolder = new QWidget(LayoutInsertText);
    SyncViewHolder->setObjectName(QStringLiteral("SyncViewHolder"));
    // A plain child widget does not paint its palette's window colour by itself; without this the
    // dark colour set below would not show.
    SyncViewHolder->setAutoFillBackground(true);
    QPalette dark = SyncViewHolder->palette();
    dark.setColor(QPalette::Window, QColor::fromRgba(editorpaint::kBackgroundColor));
    SyncViewHolder->setPalette(dark);
    auto *holderLayout = new QVBoxLayout(SyncViewHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // A hidden widget takes no room in its layout, so the text input fills the area while the
    // holder is hidden.
    SyncViewHolder->hide();
    column->addWidget(SyncViewHolder, 1);
    row->addWidget(LayoutInsertText, 1);
    // While this panel is hidden the preview has the whole width of the bottom row.
    LayoutInsertText->hide();
}

// Fills the two empty holders made by the constructor: the timeline in its scroll area, and the
// song book as preview. The timeline works directly on doc_ and pointer_ and reports back by
// signals; the window then seeks, opens the menu or the text dialog, or refreshes the other views.
void TFormKaraokeEditor::CreateTimeline()
{
    auto *holder = new QVBoxLayout(LayoutScrollerEditor);
    holder->setContentsMargins(0, 0, 0, 0);
    FScrollBox = new QScrollArea(LayoutScrollerEditor);
    FScrollBox->setObjectName(QStringLiteral("FScrollBox"));
    // A scroll area takes the focus by default and would then use the arrow keys for scrolling
    // instead of leaving them to the window.
    FScrollBox->setFocusPolicy(Qt::NoFocus);
    FScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FScrollBox->horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    FScrollBox->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    // The timeline keeps a size of its own, which may be wider than the view. With true the scroll
    // area would resize it to fit.
    FScrollBox->setWidgetResizable(false);
    FScrollBox->setBackgroundRole(QPalette::Dark);
    holder->addWidget(FScrollBox);
    FPaintBox = new KaraokeEditorTimeline(doc_, pointer_, FScrollBox);
    // The scroll area takes ownership of the timeline and moves it into its viewport.
    FScrollBox->setWidget(FPaintBox);
    // Passed as a function, so the timeline can ask the player for the current state whenever it
    // needs it instead of holding an old copy.
    FPaintBox->setChannelState([this] { return port_.channelState(); });
    // The same filter sits on the timeline, the viewport and the scroll area, because a mouse
    // event goes to the innermost widget under the pointer: beside a timeline smaller than the
    // view, that is the viewport.
    FPaintBox->installEventFilter(this);
    FScrollBox->viewport()->installEventFilter(this);
    FScrollBox->installEventFilter(this);
    // Scrolling by itself repaints only the strip that comes into view. The full update also
    // redraws what is placed relative to the visible part.
    connect(FScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, FPaintBox,
            [this] { FPaintBox->update(); });
    connect(FPaintBox, &KaraokeEditorTimeline::seekRequested, this, [this](quint32 ms) { seekTo(ms); });
    // The menu is prepared before it opens. popup() takes global screen coordinates and returns
    // without waiting for a choice.
    connect(FPaintBox, &KaraokeEditorTimeline::contextMenuRequested, this, [this](const QPoint &at) {
        PopupMenuPopup();
        FPopup->popup(at);
    });
    connect(FPaintBox, &KaraokeEditorTimeline::editTextRequested, this,
            &TFormKaraokeEditor::EditSelectedText);
    // Changes made with the mouse in the timeline take the same refresh path as those from the
    // buttons.
    connect(FPaintBox, &KaraokeEditorTimeline::stateChanged, this, &TFormKaraokeEditor::BlocksChanged);

    auto *previewLayout = new QVBoxLayout(LayoutPreview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    FPreviewSongbook = new SongBookWidget(LayoutPreview);
    FPreviewSongbook->setObjectName(QStringLiteral("FPreviewSongbook"));
    FPreviewSongbook->setFocusPolicy(Qt::NoFocus);
    TSongBook &book = FPreviewSongbook->book();
    book.SetScrollAfterLine(2);
    book.SetScrollingMode(1);
    book.SetClickable(true);
    // The book's light texts on the editor's dark ground, not on the window's.
    book.SetBackgroundColor(editorpaint::kBackgroundColor);
    previewLayout->addWidget(FPreviewSongbook);
    connect(FPreviewSongbook, &SongBookWidget::syllableClicked, this,
            &TFormKaraokeEditor::PreviewSyllableClick);
    connect(FPreviewSongbook, &SongBookWidget::syllableDoubleClicked, this,
            &TFormKaraokeEditor::PreviewSyllableDblClick);
}

// Sets the texts that the builders left empty and the tooltips of buttons made without a hint. It
// needs the widgets of all three builders. Button captions and the window title are set where
// those are created, so calling this again does not change them.
void TFormKaraokeEditor::ApplyLanguage()
{
    LabelInsMode->setText(txt("LngLyricsSyncroMode", "Lyrics syncro mode"));
    RadioModeLine->setText(txt("LngLineByLine", "Line by line"));
    RadioModeWord->setText(txt("LngWordByWords", "Word by words"));
    RadioModeSyb->setText(txt("LngSyllableMode", "Syllable mode"));
    const QString startNew = txt("LngStartNewSyncR", "Start a new sync\r\n(Delete all and sync)");
    const QString addCurrent =
        txt("LngAddCurrentSyncR", "Add to current sync\r\n(Add without deleting existing parts)");
    // The quoted word in front is not translated. It tells apart two buttons that otherwise share
    // one text: the new-sync pair has the first text, the merge pair the second.
    BtnNewSyncroLyrics->setToolTip(QStringLiteral("\"LYRICS\" ") + startNew);
    BtnNewSyncroChords->setToolTip(QStringLiteral("\"CHORDS\" ") + startNew);
    BtnAddSyncroLyrics->setToolTip(QStringLiteral("\"LYRICS\" ") + addCurrent);
    BtnAddSyncroChords->setToolTip(QStringLiteral("\"CHORDS\" ") + addCurrent);
    BtnInsertSyl->setToolTip(txt("LngInsertSyllable", "Insert syllable"));
    BtnInsertChord->setToolTip(txt("LngInsertChord", "Insert chord"));
    BtnInsertNL->setToolTip(txt("LngInsertLineBreak", "Insert line break"));
    BtnEdit->setToolTip(txt("LngEditTextF2", "Edit text (F2)"));
    BtnLockPosition->setToolTip(txt("LngLockMovement", "Lock movement"));
    BtnLowercase->setToolTip(txt("LngConvertLowercase", "Convert to lowercase"));
    BtnUppercase->setToolTip(txt("LngConvertUppercase", "Convert to uppercase"));
}

// One size drives the text input and the preview; at 18 the input and the preview's lyrics get 18
// and the chords 14. The minimum size has to stay above 4, or the chords would get a size of zero
// or less.
void TFormKaraokeEditor::ApplySyncroFontSize()
{
    QFont memo = MemoLyricsInput->font();
    memo.setPointSize(FSyncroFontSize);
    MemoLyricsInput->setFont(memo);
    FPreviewSongbook->book().SetFontSize(FSyncroFontSize);
    FPreviewSongbook->book().SetFontSizeChords(FSyncroFontSize - 4);
    FPreviewSongbook->update();
}

void TFormKaraokeEditor::ApplyBlockFontSize()
{
    FPaintBox->setFonts(MakeEditorFonts(FBlockFontSize));
}

// Replaces the save flow set by the constructor. A new saver has to call its callback with the
// result, since closing after a save waits for it. An empty function turns the save button off.
void TFormKaraokeEditor::setSaver(Saver saver)
{
    saver_ = std::move(saver);
    // Tests the member and not the parameter, which has been moved from.
    BtnSave->setEnabled(static_cast<bool>(saver_));
}

void TFormKaraokeEditor::setLeftButtonHeld(std::function<bool()> held)
{
    FPaintBox->setLeftButtonHeld(std::move(held));
}

// Takes the song anew from the player: marks into the document, then the background, then a forced
// refresh of all views. It runs again after a pitch reset, because the chords in the player's
// model have changed by then.
void TFormKaraokeEditor::LoadData()
{
    const LyricModel &model = port_.lyrics();
    // The spans only point into the player's model; they are used at once, before anything can
    // change it.
    const std::span<const TLyricMark> marks(model.AudioMarks.data(), model.AudioMarks.size());
    // ChordCount tells how many entries of the chord table are in use. Clamping keeps the span
    // inside the table: -1 gives an empty span, and a count above kChordTableSize is cut to it.
    const int chordCount = std::clamp(model.ChordCount, 0, kChordTableSize);
    const std::span<const TLyricMark> chords(model.ChordMarks.begin(), static_cast<size_t>(chordCount));
    doc_.LoadData(marks, chords, SongSeconds);
    // The pointer state refers to doc_, whose blocks were just replaced, so it starts afresh.
    pointer_.Reset();

    std::vector<float> peaks;
    std::vector<TMidiNoteMark> notes;
    constexpr int kBucketMs = 30;
    constexpr int kMelodyChannel = 4;
    // Audio gives peaks, one per 30 ms, so a song of 180 s has about 6000; MIDI gives the notes of
    // one channel. Other media leave both lists empty, and the timeline then gets an empty
    // background in place of the previous song's.
    if (CurrentMedia.tipo == mftAudio)
        ComputeWaveformPeaks(CurrentMedia.filename, kBucketMs, peaks, SongSeconds);
    else if (CurrentMedia.tipo == mftMidi)
        ExtractChannelNoteMarks(CurrentMedia.filename, kMelodyChannel, notes);
    FPaintBox->setBackground(std::move(peaks), kBucketMs, std::move(notes));
    FPaintBox->setViewportLeft(0);
    // The highest 64-bit value serves as "nothing shown yet". It makes BlocksChanged rebuild the
    // preview even if the revision after loading equals the one shown before.
    shownRevision_ = ~quint64(0);
    BlocksChanged();
}

// Moves the cursor in the document first and the views after it, since the timeline and the status
// line read the position from doc_. When the document returns false the views are left as they
// are.
void TFormKaraokeEditor::SetCurrentPos(quint32 APos)
{
    if (!doc_.SetCurrentPos(APos))
        return;
    FPaintBox->followCursor();
    FPreviewSongbook->book().SetCurrentPos(APos);
    UpdateStatus();
}

// The common last step after a change to the blocks. The timeline, status line and undo buttons
// are refreshed on each call, but the preview is rebuilt only for a new document revision, as that
// converts all blocks to marks and loads the book again.
void TFormKaraokeEditor::BlocksChanged()
{
    FPaintBox->refresh();
    if (doc_.Revision() != shownRevision_) {
        shownRevision_ = doc_.Revision();
        RefreshPreview();
    }
    UpdateStatus();
    UpdateUndoButtons();
}

// The document's geometry holds the zoom. Slider and label are filled from it and not from `z`, so
// they show what the geometry made of the value.
void TFormKaraokeEditor::SetZoom(double z)
{
    doc_.SetZoom(z);
    const TEditorGeometry &geo = doc_.Geometry();
    // Without the blocker setValue would emit valueChanged and call SetZoom again with the
    // slider's whole step. A zoom between two steps, such as 0.152, would then be pulled to a
    // multiple of 0.005.
    const QSignalBlocker block(TrackZoom);
    TrackZoom->setValue(geo.ZoomTrackValue());
    LblZoom->setText(geo.ZoomLabel());
    FPaintBox->refresh();
}

void TFormKaraokeEditor::UpdateStatus()
{
    LblStatus->setText(EditorStatusText(doc_));
}

// Returns what the label shows at the moment, which may be a save or close message instead of the
// document's status.
QString TFormKaraokeEditor::statusText() const
{
    return LblStatus->text();
}

void TFormKaraokeEditor::UpdateUndoButtons()
{
    BtnUndo->setEnabled(doc_.CanUndo());
    BtnRedo->setEnabled(doc_.CanRedo());
}

// Converts the document's blocks to lyric and chord marks, the form the song book loads, so the
// preview shows unsaved edits too.
void TFormKaraokeEditor::RefreshPreview()
{
    std::vector<TLyricMark> lyrics, chords;
    doc_.ToMarks(lyrics, chords);
    TSongBook &book = FPreviewSongbook->book();
    // Without lyric marks the book is emptied, even when there are chords.
    if (lyrics.empty())
        book.Clear();
    else
        book.LoadData(lyrics, chords);
    FPreviewSongbook->update();
}

// Polls the player for the button, the times and the seek bar. The cursor is not moved from here;
// its position comes in through SetCurrentPos.
void TFormKaraokeEditor::TimerKaraokeEditorTimer()
{
    if (!isVisible())
        return;
    ButtonPlay->setText(port_.playButtonPlaying() ? QStringLiteral("||") : QStringLiteral(">"));
    LabelTime->setText(port_.timeText());
    LabelMet->setText(port_.barBeatText());
    // While FFocusOnProgress is set the bar is left alone, so the timer does not overwrite it.
    // Otherwise the percentage is clamped and then rounded: 104.2 gives 100, 49.5 gives 50.
    if (!FFocusOnProgress)
        ProgressSeek->setValue(static_cast<int>(std::lround(std::clamp(port_.seekBarPercent(), 0.0, 100.0))));
    FPaintBox->timerTick();
}

// Puts the cursor at the start itself instead of waiting for the player to report a position.
void TFormKaraokeEditor::ButtonStopClick()
{
    port_.stop();
    SetCurrentPos(0);
}

// Tells only the player. The editor's cursor is not touched here and moves when the new position
// arrives in SetCurrentPos.
void TFormKaraokeEditor::seekTo(quint32 ms)
{
    port_.seekToMs(ms);
}

void TFormKaraokeEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus(Qt::ActiveWindowFocusReason);
    // Asks only when the song has chords and is played in a shifted key. The flag is set before
    // the question is queued, so hiding and showing the window again does not repeat it.
    if (port_.lyrics().ChordCount > 0 && KeyShift != 0 && !FPitchWarningShown) {
        FPitchWarningShown = true;
        QPointer<TFormKaraokeEditor> self(this);
        // Waits for the next turn of the event loop, so the question does not open in the middle
        // of the show event.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->showPitchWarning();
        });
    }
}

void TFormKaraokeEditor::showPitchWarning()
{
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    // The answer may come after the window is gone, so the callback holds a guarded pointer and
    // checks it before use.
    QPointer<TFormKaraokeEditor> self(this);
    prompter->askYesNo(
        txt("LngPitchHasBeenChanged",
            "The pitch has been changed: chords may not match after saving. Reset pitch to 0?"),
        [self](bool yes) {
            if (!self || !yes)
                return;
            // The chords back to the song's own key, then the song.
            self->port_.replaceLyrics([](LyricModel &model) { TransposeChordMarks(model, -KeyShift); });
            // Reset only after the transposition above, which reads it: with a shift of 2 the
            // chords move by -2. Set to 0 first, they would move by 0 and stay in the shifted key.
            KeyShift = 0;
            self->port_.setSongKey(0);
            // The document holds the chords from before the transposition, so it is loaded again
            // from the player's model.
            self->LoadData();
        });
}

// A close ends in one of three ways: refused while a save runs, refused for now while the user is
// asked about unsaved changes, or accepted. An answer that allows closing calls close() again, and
// that second event takes the accepted path.
void TFormKaraokeEditor::closeEvent(QCloseEvent *event)
{
    // A save still packing the song's package needs the window's data.
    if (saveRunning_) {
        event->ignore();
        LblStatus->setText(
            txt("LngKarEdSaveRunning", "The song is being saved: wait until the save has ended."));
        return;
    }
    // closeConfirmed_ is set by the answer No. It lets the second close event through although the
    // document still has changes.
    if (doc_.IsDirty() && !closeConfirmed_) {
        event->ignore();
        // Further attempts to close while the question is open are refused without asking twice.
        if (closeQuestionOpen_)
            return;
        Prompter *prompter = CurrentPrompter();
        // With nobody to ask, the window stays open and keeps the changes, as the event has
        // already been ignored.
        if (!prompter)
            return;
        closeQuestionOpen_ = true;
        QPointer<TFormKaraokeEditor> self(this);
        prompter->askYesNoCancel(
            txt("LngKarEdUnsavedChanges",
                "The lyrics and chords have unsaved changes. Save them before closing?\r\n"
                "(Yes: save, No: discard the changes, Cancel: keep editing)"),
            [self](Prompter::Choice choice) {
                if (!self)
                    return;
                // Cleared before the choice is handled, so that after a cancel or a failed save
                // the next attempt to close asks again.
                self->closeQuestionOpen_ = false;
                switch (choice) {
                case Prompter::Choice::Yes:
                    // The result may arrive much later, so the window is checked again. It closes
                    // only if the save succeeded and the document is still unchanged; an edit made
                    // while saving keeps it open.
                    self->runSaver([self](bool saved) {
                        if (!self)
                            return;
                        if (saved && !self->doc_.IsDirty())
                            self->closeAfterAnswer();
                        else
                            self->LblStatus->setText(
                                txt("LngKarEdNotSaved", "Not saved: the changes stay in the editor."));
                    });
                    break;
                case Prompter::Choice::No:
                    self->closeConfirmed_ = true;
                    self->closeAfterAnswer();
                    break;
                case Prompter::Choice::Cancel:
                    break;
                }
            });
        return;
    }
    // Reached only with no save running and with no changes left or their loss confirmed.
    TimerKaraokeEditor.stop();
    port_.setTempoHeld(false, false);
    // The sizes go back to the options only on an accepted close; the next editor window reads
    // them in its constructor.
    KAREDITORFBLOCKSIZE = FBlockFontSize;
    KAREDITORFSYNCROSIZE = FSyncroFontSize;
    event->accept();
}

// Starts a second pass through closeEvent. By then the document has no changes after Yes, or
// closeConfirmed_ is set after No, so the question is not asked again unless an edit after the
// save comes in between.
void TFormKaraokeEditor::closeAfterAnswer()
{
    // The answer may arrive inside the close event that asked: close on the
    // next turn of the event loop.
    QPointer<TFormKaraokeEditor> self(this);
    // Qt ignores close() on a widget that is still handling a close event, so a direct call could
    // have no effect.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->close();
    });
}

#pragma once
// TFormKaraokeEditor: the window in which the user times the lyrics and
// chords of the loaded song. It wires widgets to the editor's plain classes
// (the document with its commands and undo history, the pointer, the key
// table, the status texts; src/karaoke/editor) and reaches the player only
// through an EditorPlayerPort. It holds the timeline (scroll box and paint
// box), the song-book preview, the tool bar, the transport panel and the
// tap-synchronisation panel's controls.
//
// Keys: no button, slider or scroll area takes the focus and no button is a
// default button, so Enter, Space and the arrows reach the window; Esc
// stops the song and never closes it; no shortcut acts while the tap memo
// has the focus, and arming a tap synchronisation takes the focus from it
// so Enter taps and Backspace takes a tap back; auto-repeated releases do
// not end the held tempo keys. Closing with unsaved changes asks Save /
// Discard / Cancel through the Prompter.
//
// Tap synchronisation (karaoke_editor_tapsync.cpp): the four openings with
// their questions, the text memo, cutting into pieces (TTapSyncRecorder),
// the sync view while recording, taps at the engine's position, a tap
// taken back with a seek, END as one undo step. Saving runs TLyricsSaveFlow
// (its questions, the writers, the multitrack packing on a worker); while
// the package is packed the window cannot be closed or saved again.
//
// Thread: UI thread.

#include "karaoke/editor/editor_document.h"
#include "karaoke/editor/editor_keymap.h"
#include "karaoke/editor/editor_player_port.h"
#include "karaoke/editor/editor_pointer.h"
#include "karaoke/editor/tap_sync.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class KaraokeEditorTimeline;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class SongBookWidget;
class TLyricsSaveFlow;
class TSyncTextView;

class TFormKaraokeEditor : public QWidget {
    Q_OBJECT
public:
    // Point-size ranges of the font buttons.
    static constexpr int kBlockFontMin = 10, kBlockFontMax = 18;
    static constexpr int kSyncroFontMin = 12, kSyncroFontMax = 32;

    // `port` must outlive the window.
    explicit TFormKaraokeEditor(EditorPlayerPort &port, QWidget *parent = nullptr);
    ~TFormKaraokeEditor() override;

    // Loads the current song: its lyric marks and chords, its length and
    // the background (peaks of an audio song, notes of a MIDI song's channel
    // 4). Empties the undo history and the dirty flag.
    void LoadData();
    // The song position the timeline's cursor shows (the main timer).
    void SetCurrentPos(quint32 APos);

    void Undo();
    void Redo();

    // ---- the user's questions (tests replace them)
    // An input box: caption, prompt, start text; the answer arrives later
    // (ok false when cancelled).
    using TextAsker = std::function<void(const QString &caption, const QString &prompt, const QString &text,
                                         std::function<void(bool ok, const QString &answer)>)>;
    void setTextAsker(TextAsker asker) { askText_ = std::move(asker); }
    // Writes the edited lyrics into the song file and then calls `done`
    // (true when saved), possibly later. The window starts with its own save
    // flow (TLyricsSaveFlow); tests give another. Without one the save
    // button is disabled and closing can only discard or stay.
    using Saver = std::function<void(TKaraokeEditorDoc &doc, std::function<void(bool saved)> done)>;
    void setSaver(Saver saver);
    // Whether the left mouse button is held (the system's state by default).
    void setLeftButtonHeld(std::function<bool()> held);

    // ---- state for the shell and tests
    TKaraokeEditorDoc &doc() { return doc_; }
    const TKaraokeEditorDoc &doc() const { return doc_; }
    KaraokeEditorTimeline *timeline() const { return FPaintBox; }
    QScrollArea *scrollBox() const { return FScrollBox; }
    SongBookWidget *preview() const { return FPreviewSongbook; }
    QMenu *popup() const { return FPopup; }
    int blockFontSize() const { return FBlockFontSize; }
    int syncroFontSize() const { return FSyncroFontSize; }
    QString statusText() const;
    // One run of the 100 ms timer.
    void TimerKaraokeEditorTimer();
    // The context menu's enabling, as when it opens.
    void PopupMenuPopup();

    // Tool-bar commands.
    void BtnZoomInClick();
    void BtnZoomOutClick();
    void BtnBlockFontIncClick();
    void BtnBlockFontDecClick();
    void BtnSyncroFontIncClick();
    void BtnSyncroFontDecClick();
    void BtnOptimizeClick();
    void BtnLockPositionClick();
    void EditSelectedText();
    void ButtonStopClick();
    void BtnSaveClick();

    // Tap synchronisation.
    void BtnNewSyncroLyricsClick();
    void BtnNewSyncroChordsClick();
    void BtnAddSyncroLyricsClick();
    void BtnAddSyncroChordsClick();
    void BtnOpenTxtClick();
    void RadioModeChange();
    // Prepares and arms, or (armed) records one tap; also Enter while armed.
    void BtnRecMouseDown();
    // Takes back the last tap; also Backspace while armed.
    void BtnRecUndoMouseDown();
    void BtnEndSyncClick();
    const TTapSyncRecorder &syncRecorder() const { return FSync; }
    TSyncTextView &syncView() const { return *FSyncView; }
    TLyricsSaveFlow &saveFlow() const { return *saveFlow_; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolBar(class QBoxLayout *layout);
    void buildControls(class QBoxLayout *layout);
    void buildInsertText(class QBoxLayout *layout);
    void CreateTimeline();
    void CreatePopupMenu();
    void ApplyLanguage();
    void ApplySyncroFontSize();
    void ApplyBlockFontSize();
    // After a command: timeline, preview, status, undo buttons.
    void BlocksChanged();
    void SetZoom(double z);
    void UpdateStatus();
    void UpdateUndoButtons();
    void RefreshPreview();
    void showPitchWarning();
    void runCommand(TEditorCommand command);
    bool runPlayerCommand(TEditorCommand command);
    bool runViewCommand(TEditorCommand command);
    bool runEditCommand(TEditorCommand command);
    void arrow(int direction);
    void seekTo(quint32 ms);
    void PreviewSyllableClick(quint32 APos);
    void PreviewSyllableDblClick(quint32 APos);
    void progressMouse(QMouseEvent *event, bool release);
    bool textInputFocused() const;
    void closeAfterAnswer();
    void runSaver(std::function<void(bool saved)> then);
    void openSync(bool chordMode, bool appendMode);
    void BuildSyncBlocks();
    void ArmSync();
    void EndSync();
    QStringList memoLines() const;

    EditorPlayerPort &port_;
    TKaraokeEditorDoc doc_;
    TEditorPointer pointer_;
    TextAsker askText_;
    Saver saver_;
    QString statusOverride_;

    int FBlockFontSize = 11;
    int FSyncroFontSize = 18;
    bool FFocusOnProgress = false;
    bool FPitchWarningShown = false;
    bool closeConfirmed_ = false;
    bool closeQuestionOpen_ = false;
    bool saveRunning_ = false;
    TTapSyncRecorder FSync;
    std::unique_ptr<TSyncTextView> FSyncView;
    std::unique_ptr<TLyricsSaveFlow> saveFlow_;
    // The block revision the preview shows.
    quint64 shownRevision_ = ~quint64(0);

    // Tool bar.
    QPushButton *BtnZoomOut = nullptr;
    QSlider *TrackZoom = nullptr;
    QPushButton *BtnZoomIn = nullptr;
    QLabel *LblZoom = nullptr;
    QPushButton *BtnInsertSyl = nullptr;
    QPushButton *BtnInsertChord = nullptr;
    QPushButton *BtnInsertNL = nullptr;
    QPushButton *BtnEdit = nullptr;
    QPushButton *BtnDelete = nullptr;
    QPushButton *BtnOptimize = nullptr;
    QPushButton *BtnUppercase = nullptr;
    QPushButton *BtnLowercase = nullptr;
    QPushButton *BtnUndo = nullptr;
    QPushButton *BtnRedo = nullptr;
    QPushButton *BtnLockPosition = nullptr;
    QPushButton *BtnBlockFontInc = nullptr;
    QPushButton *BtnBlockFontDec = nullptr;
    QPushButton *BtnSave = nullptr;
    QLabel *LblStatus = nullptr;
    // Timeline.
    QWidget *LayoutScrollerEditor = nullptr;
    QScrollArea *FScrollBox = nullptr;
    KaraokeEditorTimeline *FPaintBox = nullptr;
    QMenu *FPopup = nullptr;
    // Transport and tap-synchronisation buttons.
    QWidget *PanelControls = nullptr;
    QPushButton *ButtonPlay = nullptr;
    QPushButton *ButtonStop = nullptr;
    QPushButton *ButtonRW = nullptr;
    QPushButton *ButtonFW = nullptr;
    QLabel *LabelTime = nullptr;
    QLabel *LabelMet = nullptr;
    QProgressBar *ProgressSeek = nullptr;
    QPushButton *BtnNewSyncroLyrics = nullptr;
    QPushButton *BtnNewSyncroChords = nullptr;
    QPushButton *BtnAddSyncroLyrics = nullptr;
    QPushButton *BtnAddSyncroChords = nullptr;
    QPushButton *BtnEndSync = nullptr;
    QPushButton *BtnSyncroFontDec = nullptr;
    QPushButton *BtnSyncroFontInc = nullptr;
    // Preview.
    QWidget *LayoutPreview = nullptr;
    SongBookWidget *FPreviewSongbook = nullptr;
    // Tap-synchronisation panel (hidden).
    QWidget *LayoutInsertText = nullptr;
    QPushButton *BtnOpenTxt = nullptr;
    QPushButton *BtnRec = nullptr;
    QRadioButton *RadioModeLine = nullptr;
    QRadioButton *RadioModeWord = nullptr;
    QRadioButton *RadioModeSyb = nullptr;
    QLabel *LabelInsMode = nullptr;
    QPushButton *BtnRecUndo = nullptr;
    QPlainTextEdit *MemoLyricsInput = nullptr;
    // Where the sync view sits while recording: dark, as the timeline, so
    // the view's light piece colours read (the view itself is transparent).
    QWidget *SyncViewHolder = nullptr;

    QTimer TimerKaraokeEditor;
};

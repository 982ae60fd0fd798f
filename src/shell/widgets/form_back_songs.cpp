/*
 * Shows and edits the background song list, and lends the player its two timers. The player behind
 * TheBackSongs() holds the list, the selection and the volume: the button handlers call it inside
 * guarded(), and it reports back through the BackSongsView overrides. The text overrides also keep
 * what they are given, because the player works from the constructor on while the widgets exist
 * only after ensureWidgets(), which setVisible(true) runs. Hiding the window saves the list. The
 * destructor saves it if the window is still open, and detaches the form from the global hooks and
 * the player.
 */
#include "shell/widgets/form_back_songs.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/bar_button.h"
#include "shell/widgets/main_window.h"

#include <QCheckBox>
#include <QColor>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace {

constexpr quint32 kWarningColour = 0xFFFF6347; // tomato
constexpr quint32 kNormalColour = 0xFFF5F5F5;  // white smoke
constexpr int kBaseFontSize = 11;

// Holds the picker in a static local, made on the first call. It stays empty until setFilePicker
// fills it, and AddSongClick takes empty to mean the file dialog.
TFormBackSongs::FilePicker &filePicker()
{
    static TFormBackSongs::FilePicker picker;
    return picker;
}

// The default picker: a file dialog that answers through its signal.
void pickWithDialog(QWidget *parent, std::function<void(const QStringList &)> answer)
{
    auto *dialog = new QFileDialog(parent, LngText("LngBackSongs", "Back Songs"), QString(),
                                   LngText("LngAudioFilesFilter", "Audio files") +
                                       QStringLiteral(" (*.mp3 *.wav *.MP3 *.WAV)"));
    // The form's light label colour is meant for its dark background; the
    // dialog keeps the colours of its own background.
    dialog->setStyleSheet(QStringLiteral("QLabel, QCheckBox { color: palette(window-text); }"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // open() returns at once and nobody keeps the pointer, so the dialog deletes itself when it
    // closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only an accepted dialog emits this. After a cancel the answer is not called at all, so a
    // caller must not wait for it.
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [answer = std::move(answer)](const QStringList &files) { answer(files); });
    dialog->open();
}

// Runs a handler of a widget's signal or timer; nothing escapes it.
template <typename F> void guarded(const char *what, F &&f)
{
    // Qt does not support an exception that leaves a slot. A std::exception ends here, in the log
    // under the handler's name, and the caller's code after guarded() still runs.
    try {
        f();
    } catch (const std::exception &e) {
        LogText(QString::fromLatin1(what), QString::fromLocal8Bit(e.what()));
    }
}

QLabel *barLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

// Size 1 has no case of its own: it shares the default, so 1 and an odd value such as 9 both give
// scale 1.0 and a 12-point grid.
BackSongsScale BackSongsScaleFor(int controlsSize)
{
    switch (controlsSize) {
    case 0:
        return {0.8, 10};
    case 2:
        return {1.125, 14};
    case 3:
        return {1.25, 16};
    case 4:
        return {1.5, 18};
    default:
        return {1.0, 12};
    }
}

// The picker is shared by the whole class, not kept per form; an empty function brings the file
// dialog back.
void TFormBackSongs::setFilePicker(FilePicker picker)
{
    filePicker() = std::move(picker);
}

TFormBackSongs::TFormBackSongs(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormBackSongs"));
    setWindowTitle(LngText("LngBackSongs", "Back Songs"));
    resize(460, 560);

    // One shot: it rests after firing until setStartTimerEnabled(true) starts it again.
    // TimerGraphics below repeats until it is stopped.
    TimerBackGround.setSingleShot(true);
    TimerBackGround.setInterval(200);
    TimerGraphics.setInterval(500);
    connect(&TimerBackGround, &QTimer::timeout, this,
            [] { guarded("TimerBackGround", [] { TheBackSongs().TimerBackGroundTimer(); }); });
    connect(&TimerGraphics, &QTimer::timeout, this,
            [] { guarded("TimerGraphics", [] { TheBackSongs().TimerGraphicsTimer(); }); });

    BackSongsPlayer &player = TheBackSongs();
    // The view is attached before the list and the volume are set, so anything the player reports
    // meanwhile reaches the show methods, which keep it for the widgets made later.
    player.setView(this);
    // wMainW is read at each check and not captured, so the check follows a main window that comes
    // or goes later. Without one the answer is idle.
    player.setIdleCheck([] { return wMainW ? wMainW->idleLogoShown() : true; });
    player.loadList(BackSongsIniFile);
    // Clamped while still unsigned: a stored 250 becomes 100, and a huge value cannot turn
    // negative in the cast.
    player.setVolume(static_cast<int>(std::min<quint32>(BACK_VOLUME, 100)));

    WindowCommands &commands = GlobalWindowCommands();
    commands.stopBackSongs = [] { TheBackSongs().Stop_BackTrack(); };
    // This hook holds the form's own pointer, so the destructor has to clear it; the other two
    // reach the player without the form.
    commands.showBackSongsWindow = [this] { showInFront(); };
    GlobalPlayerHooks().enableBackSongsTimer = [] { TheBackSongs().enableStartTimer(); };
}

// The widgets must exist before the base call, because showing sends showEvent, and that sizes
// topPanel_, statusBar_ and the grid without null checks.
void TFormBackSongs::setVisible(bool visible)
{
    if (visible)
        ensureWidgets();
    QWidget::setVisible(visible);
}

void TFormBackSongs::ensureWidgets()
{
    if (StringGridSongs)
        return;
    setStyleSheet(QStringLiteral("#FormBackSongs { background-color: #202020; }"
                                 " QLabel, QCheckBox { color: #f5f5f5; }"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    topPanel_ = new QWidget(this);
    topPanel_->setObjectName(QStringLiteral("PanelTop"));
    auto *top = new QVBoxLayout(topPanel_);
    top->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    AddSong = barButton(topPanel_, "AddSong", QStringLiteral("+"));
    DelSong = barButton(topPanel_, "DelSong", QStringLiteral("-"));
    ButtonMoveUp = barButton(topPanel_, "ButtonMoveUp", QStringLiteral("u"));
    ButtonMoveDown = barButton(topPanel_, "ButtonMoveDown", QStringLiteral("d"));
    ButtonRemove = barButton(topPanel_, "ButtonRemove", QString());
    ButtonRemove->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    ButtonRemove->setToolTip(LngText("LngClearAllSongs", "Clear all songs"));
    ButtonStop = barButton(topPanel_, "ButtonStop", LngText("LngStopExit", "Stop Exit"));
    ButtonClose = barButton(topPanel_, "ButtonClose", LngText("LngCloseX", "[X] Close"));
    // ButtonStop and ButtonClose are not in this loop: they go behind the stretch, at the right
    // end of the bar.
    for (QPushButton *b : {AddSong, DelSong, ButtonMoveUp, ButtonMoveDown, ButtonRemove})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(ButtonStop);
    buttons->addWidget(ButtonClose);
    top->addLayout(buttons);
    auto *volume = new QHBoxLayout;
    TrackBackVolume = new QSlider(Qt::Horizontal, topPanel_);
    TrackBackVolume->setObjectName(QStringLiteral("TrackBackVolume"));
    TrackBackVolume->setRange(0, 100);
    CheckResume = new QCheckBox(
        LngText("LngStartFromCurrentPoint", "Start from the current point of the song"), topPanel_);
    CheckResume->setObjectName(QStringLiteral("CheckResume"));
    volume->addWidget(barLabel(topPanel_, "LabelVolume", LngText("LngVolume", "Volume")));
    volume->addWidget(TrackBackVolume, 1);
    top->addLayout(volume);
    top->addWidget(CheckResume);
    LabelCurrent = barLabel(topPanel_, "LabelCurrent", LngText("LngNoSong", kNoSongText));
    LabelCurrent->setWordWrap(true);
    top->addWidget(LabelCurrent);
    layout->addWidget(topPanel_);

    StringGridSongs = new QTableWidget(0, 1, this);
    StringGridSongs->setObjectName(QStringLiteral("StringGridSongs"));
    StringGridSongs->horizontalHeader()->hide();
    StringGridSongs->verticalHeader()->hide();
    StringGridSongs->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    StringGridSongs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridSongs->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGridSongs->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridSongs->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridSongs->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridSongs->setContextMenuPolicy(Qt::CustomContextMenu);
    StringGridSongs->setStyleSheet(
        QStringLiteral("QTableWidget { background-color: #2b2b2b; color: #f5f5f5; gridline-color: #3a3a3a; }"
                       " QTableWidget::item:selected { background-color: #1e6fb9; color: white; }"));
    layout->addWidget(StringGridSongs, 1);

    statusBar_ = new QWidget(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar"));
    auto *status = new QHBoxLayout(statusBar_);
    status->setContentsMargins(0, 0, 0, 0);
    LabelElapsed = barLabel(statusBar_, "LabelElapsed", QStringLiteral("00:00"));
    LabelTotal = barLabel(statusBar_, "LabelTotal", QStringLiteral("00:00"));
    LabelNumSongs = barLabel(statusBar_, "LabelNumSongs", QStringLiteral("0"));
    status->addWidget(LabelElapsed);
    status->addWidget(barLabel(statusBar_, "LabelSlash", QStringLiteral("/")));
    status->addWidget(LabelTotal);
    status->addStretch(1);
    status->addWidget(LabelNumSongs);
    layout->addWidget(statusBar_);

    PopupMenu = new QMenu(this);
    QAction *play = PopupMenu->addAction(LngText("LngPlaySong", "Play song"));
    QAction *shuffle = PopupMenu->addAction(LngText("LngShuffleTrackList", "Shuffle the track list"));
    connect(play, &QAction::triggered, this, &TFormBackSongs::PlaySongClick);
    connect(shuffle, &QAction::triggered, this, &TFormBackSongs::RandomizeClick);

    connect(AddSong, &QPushButton::clicked, this, &TFormBackSongs::AddSongClick);
    connect(DelSong, &QPushButton::clicked, this, &TFormBackSongs::DelSongClick);
    connect(ButtonMoveUp, &QPushButton::clicked, this, &TFormBackSongs::ButtonMoveUpClick);
    connect(ButtonMoveDown, &QPushButton::clicked, this, &TFormBackSongs::ButtonMoveDownClick);
    connect(ButtonRemove, &QPushButton::clicked, this, &TFormBackSongs::ButtonRemoveClick);
    connect(ButtonStop, &QPushButton::clicked, this, &TFormBackSongs::ButtonStopClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::hide);
    // The lambda takes only the first of the signal's values, the new row. While fillSongGrid
    // runs, filling_ is true and the change is ignored; otherwise refilling the grid would write a
    // passing row back as the player's selection.
    connect(StringGridSongs, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (!filling_)
            guarded("selectRow", [row] { TheBackSongs().selectRow(row); });
    });
    // The press of the double click has already made its row current, so the player knows the
    // selection before PlaySongClick runs.
    connect(StringGridSongs, &QTableWidget::cellDoubleClicked, this, [this] { PlaySongClick(); });
    connect(StringGridSongs, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(StringGridSongs->viewport()->mapToGlobal(at)); });
    connect(TrackBackVolume, &QSlider::valueChanged, this, [](int value) {
        guarded("TrackBackVolumeChange", [value] { TheBackSongs().setVolume(value); });
    });
    connect(CheckResume, &QCheckBox::toggled, this, [](bool on) { BACKTRACK_RESUME = on; });

    // The connections above are live by now, so setting the controls may send the same values back
    // to the player and to BACKTRACK_RESUME, with the volume held to 100.
    TrackBackVolume->setValue(static_cast<int>(std::min<quint32>(BACK_VOLUME, 100)));
    CheckResume->setChecked(BACKTRACK_RESUME);
    // What the player said before the window was first shown.
    if (current_)
        showCurrent(current_->first, current_->second);
    LabelTotal->setText(total_);
    LabelElapsed->setText(elapsed_);
    // Runs last: it needs the grid and LabelNumSongs, and it brings in the songs loaded before the
    // first show.
    fillSongGrid();
}

TFormBackSongs::~TFormBackSongs()
{
    // The hooks go first, so that no command reaches the form while it is being taken down.
    GlobalPlayerHooks().enableBackSongsTimer = nullptr;
    WindowCommands &commands = GlobalWindowCommands();
    commands.stopBackSongs = nullptr;
    commands.showBackSongsWindow = nullptr;
    // A window still shown at the end has not saved its list yet.
    if (isVisible()) {
        // Saved by hand, because this class's hideEvent no longer takes part once the base
        // destructor runs. A failure is only logged, without a message to the user.
        QString error;
        if (!TheBackSongs().saveList(BackSongsIniFile, &error))
            LogText(QStringLiteral("SaveBackSongs"), error);
    }
    BackSongsPlayer &player = TheBackSongs();
    // The stop comes while the form is still the player's view, so that last reports and timer
    // switches have a target; only then is the pointer taken away.
    player.Stop_BackTrack();
    player.setView(nullptr);
    player.setIdleCheck(nullptr);
}

void TFormBackSongs::showInFront()
{
    show();
    raise();
    activateWindow();
}

// ---- BackSongsView

void TFormBackSongs::showCurrent(const QString &text, bool warning)
{
    // ensureWidgets passes current_->first itself as the text. The new pair copies it before the
    // assignment, so the reference stays good for the lines below.
    current_ = {text, warning};
    if (!LabelCurrent)
        return;
    LabelCurrent->setText(text);
    LabelCurrent->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(warning ? kWarningColour : kNormalColour).name()));
}

void TFormBackSongs::showTotal(const QString &text)
{
    total_ = text;
    if (LabelTotal)
        LabelTotal->setText(text);
}

void TFormBackSongs::showElapsed(const QString &text)
{
    elapsed_ = text;
    if (LabelElapsed)
        LabelElapsed->setText(text);
}

void TFormBackSongs::setStartTimerEnabled(bool on)
{
    // start() on a running timer begins its 200 ms anew, so repeated calls put the start off and
    // do not add a second one.
    if (on)
        TimerBackGround.start();
    else
        TimerBackGround.stop();
}

void TFormBackSongs::setGraphicsTimerEnabled(bool on)
{
    if (on)
        TimerGraphics.start();
    else
        TimerGraphics.stop();
}

void TFormBackSongs::fillSongGrid()
{
    // A window not shown yet fills its grid when it is made.
    if (!StringGridSongs)
        return;
    const BackSongsPlayer &player = TheBackSongs();
    // Must be true before setRowCount, which can already move the current cell when the list has
    // become shorter.
    filling_ = true;
    StringGridSongs->setUpdatesEnabled(false);
    // The scroll position is put back before the selected row is brought into view, so the grid
    // moves further only when that row would be out of sight.
    const int top = StringGridSongs->verticalScrollBar()->value();
    const TABackSongs &songs = player.songs();
    StringGridSongs->setRowCount(static_cast<int>(songs.size()));
    for (int row = 0; row < songs.size(); ++row) {
        // A row left from the last fill has its item and just gets new text; a new row has none
        // yet. The table owns the items and deletes them when the row count falls.
        QTableWidgetItem *item = StringGridSongs->item(row, 0);
        if (!item) {
            item = new QTableWidgetItem;
            StringGridSongs->setItem(row, 0, item);
        }
        item->setText(songs.at(row).filename);
    }
    StringGridSongs->verticalScrollBar()->setValue(top);
    // An index outside the rows, such as -1 or 0 in an empty list, leaves no row highlighted.
    const int selected = player.selected();
    if (selected >= 0 && selected < StringGridSongs->rowCount()) {
        StringGridSongs->setCurrentCell(selected, 0);
        StringGridSongs->scrollToItem(StringGridSongs->item(selected, 0), QAbstractItemView::EnsureVisible);
    } else {
        StringGridSongs->clearSelection();
    }
    StringGridSongs->setUpdatesEnabled(true);
    filling_ = false;
    LabelNumSongs->setText(QString::number(songs.size()));
}

// ---- controls

void TFormBackSongs::AddSongClick()
{
    const FilePicker &picker = filePicker() ? filePicker() : FilePicker(pickWithDialog);
    // The answer may come after this method has returned, so the lambda captures nothing of the
    // form and asks for the player anew. An empty list changes nothing.
    picker(this, [](const QStringList &files) {
        if (!files.isEmpty())
            guarded("AddSongClick", [&files] { TheBackSongs().addSongs(files); });
    });
}

void TFormBackSongs::DelSongClick()
{
    guarded("DelSongClick", [] { TheBackSongs().deleteSelected(); });
}

void TFormBackSongs::ButtonMoveUpClick()
{
    guarded("ButtonMoveUpClick", [] { TheBackSongs().moveUp(); });
}

void TFormBackSongs::ButtonMoveDownClick()
{
    guarded("ButtonMoveDownClick", [] { TheBackSongs().moveDown(); });
}

void TFormBackSongs::ButtonRemoveClick()
{
    // Clearing needs a yes. With no prompter there is nobody to ask, so the list stays as it is.
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    prompter->askYesNo(LngText("LngDeleteAllBackSongs", "Delete all song from this list ? "), [](bool yes) {
        if (yes)
            guarded("ButtonRemoveClick", [] { TheBackSongs().clear(); });
    });
}

void TFormBackSongs::ButtonStopClick()
{
    // A std::exception in the player stops at guarded(), so the window hides in that case too;
    // hide() then saves the list through hideEvent.
    guarded("ButtonStopClick", [] { TheBackSongs().stopAndSwitchOff(); });
    hide();
    repaintBackgroundButton();
}

void TFormBackSongs::PlaySongClick()
{
    guarded("PlaySongClick", [] { TheBackSongs().StartBackTrackIfIdle(); });
    repaintBackgroundButton();
}

void TFormBackSongs::RandomizeClick()
{
    guarded("RandomizeClick", [] { TheBackSongs().shuffle(); });
}

// ---- showing and hiding

void TFormBackSongs::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Applied on each show, so a CONTROLS_SIZE changed while the window was hidden takes effect
    // now.
    ApplyBackSongsScale();
    repaintBackgroundButton();
}

void TFormBackSongs::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window is still open.
    if (event->spontaneous())
        return;
    repaintBackgroundButton();
    saveList();
}

void TFormBackSongs::saveList()
{
    QString error;
    // The log gets the player's reason, the user only a general message. The file is the one the
    // constructor loads from.
    if (!TheBackSongs().saveList(BackSongsIniFile, &error)) {
        LogText(QStringLiteral("SaveBackSongs"), error);
        ShowInfoMessage(LngText("LngErrorSavingList", "Error while saving list"));
    }
}

void TFormBackSongs::ApplyBackSongsScale()
{
    const BackSongsScale s = BackSongsScaleFor(static_cast<int>(CONTROLS_SIZE));
    // Starts from the form's own font, which this method does not change, so repeated calls do not
    // add up.
    QFont barFont = font();
    barFont.setPointSizeF(kBaseFontSize * s.scale);
    topPanel_->setFont(barFont);
    statusBar_->setFont(barFont);
    // Rounded, not cut: 30 * 1.125 is 33.75 and gives 34 pixels, while scale 0.8 gives 24.
    const int buttonHeight = static_cast<int>(std::lround(30 * s.scale));
    for (QPushButton *b : topPanel_->findChildren<QPushButton *>())
        b->setMinimumHeight(buttonHeight);
    QFont gridFont = StringGridSongs->font();
    gridFont.setPointSize(s.gridFontSize);
    StringGridSongs->setFont(gridFont);
    StringGridSongs->verticalHeader()->setDefaultSectionSize(QFontMetrics(gridFont).height() + 8);
}

void TFormBackSongs::repaintBackgroundButton()
{
    if (!wMainW)
        return;
    // Found by its object name; update() only queues the repaint, in which the button can show the
    // new state. A missing button is passed over.
    if (QWidget *button = wMainW->findChild<QWidget *>(QStringLiteral("ButtonBackGround")))
        button->update();
}

/*
 * Lets the user add, retime, test, delete and save the timed events of the current song. The list
 * itself is the shared SongEvents, and the grid is a copy of it: handlers change the list through
 * library calls, then fillGrid() rebuilds the rows. Row numbers serve as indexes into SongEvents,
 * so both must keep the same order. Showing the window runs FormShow(), which starts a 100 ms
 * timer; hiding stops it. Each tick follows the player's position and refills the grid when the
 * last passed event changes.
 */
#include "shell/widgets/form_events.h"

#include "common/notifier.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "library/browser/browser_purpose.h"
#include "library/song_events_form.h"
#include "library/song_settings_form.h"
#include "shell/mainwindow/browser_opener.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Both tables are indexed by CONTROLS_SIZE in applyScale(), which limits the index by the length
// of this one. They must keep the same length.
constexpr std::array<double, 5> kScales{0.8, 1.0, 1.125, 1.25, 1.5};
constexpr std::array<int, 5> kGridFontSizes{10, 12, 14, 16, 18};
// The slider works in thousandths of the song: step 250 is 25 %.
constexpr int kSeekSteps = 1000;
const QColor kPassedColour(255, 0, 0, 64); // red at 25 %

QPushButton *button(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

// Qt::Window makes this a separate window even with a parent; hideEvent() uses that parent.
TFormEvents::TFormEvents(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormEvents"));
    setWindowTitle(LngText("LngEventsWindow", "Events Window"));
    auto *root = new QVBoxLayout(this);

    auto *editor = new QGridLayout;
    ComboEvType = new QComboBox(this);
    ComboEvType->setObjectName(QStringLiteral("ComboEvType"));
    LabelTypeName = new QLabel(this);
    LabelHint = new QLabel(this);
    LabelHint->setObjectName(QStringLiteral("LabelHint"));
    NumberPar = new QSpinBox(this);
    NumberPar->setObjectName(QStringLiteral("NumberPar"));
    ButtonExtraSel = button(QStringLiteral("ButtonExtraSel"), QStringLiteral("[...]"), this);
    LabelFile = new QLabel(this);
    LabelFile->setObjectName(QStringLiteral("LabelFile"));
    ButtonADD = button(QStringLiteral("ButtonADD"), LngText("LngAddEvent", "Add Event -->>"), this);
    ButtonDevEv = button(QStringLiteral("ButtonDevEv"), LngText("LngDeleteEvent", "Delete Event"), this);
    LabelTime = new QLabel(this);
    LabelTime->setObjectName(QStringLiteral("LabelTime"));
    LabelSong = new QLabel(this);
    LabelSong->setObjectName(QStringLiteral("LabelSong"));
    QFont big = LabelTime->font();
    big.setBold(true);
    LabelTime->setFont(big);
    LabelSong->setFont(big);
    editor->addWidget(ComboEvType, 0, 0);
    editor->addWidget(LabelTypeName, 0, 1);
    editor->addWidget(LabelHint, 0, 2);
    editor->addWidget(NumberPar, 0, 3);
    editor->addWidget(ButtonExtraSel, 0, 4);
    editor->addWidget(ButtonADD, 0, 5);
    editor->addWidget(LabelFile, 1, 0, 1, 5);
    editor->addWidget(ButtonDevEv, 1, 5);
    editor->addWidget(LabelSong, 2, 0, 1, 4);
    editor->addWidget(LabelTime, 2, 4, 1, 2);
    editor->setColumnStretch(1, 1);
    root->addLayout(editor);

    StringGrid1 = new QTableWidget(0, 4, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    // The column order is fixed: fillGrid() makes columns 1 and 3 read-only, and gridEdited()
    // takes column 0 as the time and 2 as the number.
    StringGrid1->setHorizontalHeaderLabels(
        {LngText("LngEventTime", "Time"), LngText("LngEventColumn", "Event"),
         LngText("LngEventParNum", "Par Num"), LngText("LngEventParText", "Par Text")});
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    root->addWidget(StringGrid1, 1);

    EVProgress = new QSlider(Qt::Horizontal, this);
    EVProgress->setObjectName(QStringLiteral("EVProgress"));
    EVProgress->setRange(0, kSeekSteps);
    auto *opacity = new QGraphicsOpacityEffect(EVProgress);
    opacity->setOpacity(0.5);
    EVProgress->setGraphicsEffect(opacity);
    // The filter replaces the slider's own mouse handling, so a click jumps to the pointer instead
    // of moving by a page.
    EVProgress->installEventFilter(this);
    root->addWidget(EVProgress);

    auto *status = new QHBoxLayout;
    ButtonPlay = button(QStringLiteral("ButtonPlay"), LngText("LngEventsPlay", "Play"), this);
    ButtonRestart = button(QStringLiteral("ButtonRestart"), LngText("LngEventsRestart", "Restart"), this);
    ButtonClose = button(QStringLiteral("ButtonClose"), LngText("LngCloseX", "[X] Close"), this);
    ButtonDeleteAll =
        button(QStringLiteral("ButtonDeleteAll"), LngText("LngEventsDeleteAll", "Delete all"), this);
    ButtonSave = button(QStringLiteral("ButtonSave"), LngText("LngSaveEvents", "Save Events"), this);
    ButtonTest = button(QStringLiteral("ButtonTest"), LngText("LngTestEvent", "Test Event"), this);
    LabelEventsFile = new QLabel(this);
    LabelEventsFile->setObjectName(QStringLiteral("LabelEventsFile"));
    for (QPushButton *b : {ButtonPlay, ButtonRestart, ButtonClose, ButtonDeleteAll, ButtonSave, ButtonTest})
        status->addWidget(b);
    status->addWidget(LabelEventsFile, 1);
    root->addLayout(status);

    // The type number is stored as item data, and the handlers read that instead of the item's
    // position. Filling comes before the connect below, because adding the first item already
    // changes the current index.
    for (int t = 0; t < kSongEventTypeCount; ++t)
        ComboEvType->addItem(EventTypeName(t), t);

    connect(ComboEvType, &QComboBox::currentIndexChanged, this, &TFormEvents::ComboEvTypeChange);
    connect(ButtonExtraSel, &QPushButton::clicked, this, &TFormEvents::ButtonExtraSelClick);
    connect(ButtonADD, &QPushButton::clicked, this, &TFormEvents::ButtonADDClick);
    connect(ButtonDevEv, &QPushButton::clicked, this, &TFormEvents::ButtonDevEvClick);
    connect(ButtonDeleteAll, &QPushButton::clicked, this, &TFormEvents::ButtonDeleteAllClick);
    connect(ButtonSave, &QPushButton::clicked, this, &TFormEvents::ButtonSaveClick);
    connect(ButtonTest, &QPushButton::clicked, this, &TFormEvents::ButtonTestClick);
    connect(ButtonRestart, &QPushButton::clicked, this, &TFormEvents::ButtonRestartClick);
    // The player port is fetched at each click, not kept from construction.
    connect(ButtonPlay, &QPushButton::clicked, this, [] { CurrentSongPlayerPort().playButton(); });
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    // itemChanged is also emitted when the program sets an item, which is why fillGrid() raises
    // filling_.
    connect(StringGrid1, &QTableWidget::itemChanged, this, &TFormEvents::gridEdited);
    TimerEvents.setInterval(100);
    connect(&TimerEvents, &QTimer::timeout, this, &TFormEvents::TimerEventsTimer);
    // The selection was made before the signal was connected, so the editor is set up by a direct
    // call.
    ComboEvTypeChange();
    resize(820, 560);
}

// Starts from the application's font at each call, so repeated shows do not multiply the scale. At
// size 3 a 10-point font becomes 12.5 points and the grid gets 16 + 2 = 18 pixels; sizes above 4
// count as 4.
void TFormEvents::applyScale()
{
    const size_t size = std::min<size_t>(CONTROLS_SIZE, kScales.size() - 1);
    QFont f = QApplication::font();
    f.setPointSizeF(f.pointSizeF() * kScales[size]);
    setFont(f);
    QFont g = StringGrid1->font();
    g.setPixelSize(kGridFontSizes[size] + 2);
    StringGrid1->setFont(g);
}

void TFormEvents::FormShow()
{
    VONLIRA_ASSERT_UI_THREAD();
    // Stays true until hideEvent() clears it.
    EventsFormOpen = true;
    CurrentSongPlayerPort().setNextSongStop();
    ComboEvType->setCurrentIndex(0);
    // setCurrentIndex(0) emits nothing when the index is already 0, so the handler is called
    // directly to clear the last file and number.
    ComboEvTypeChange();
    // The path is kept even when no file is loaded, because ButtonSaveClick() writes to it; only
    // the label tells the two cases apart.
    EventsFilePath = CurrentEventsFilePath();
    LabelEventsFile->setText(EventsFileLoaded ? EventsFilePath : LngText("LngNoEventsFile", "NO .vgev file"));
    applyScale();
    fillGrid();
    passedRow_ = -1;
    // One tick by hand fills the labels and the slider now instead of 100 ms later.
    TimerEventsTimer();
    TimerEvents.start();
}

void TFormEvents::ComboEvTypeChange()
{
    // A picked file belongs to the type it was picked for, so changing the type forgets it.
    EventParFile.clear();
    LabelFile->clear();
    const int type = ComboEvType->currentData().toInt();
    LabelTypeName->setText(EventTypeName(type));
    const EventTypeControls c = ControlsForEventType(type);
    LabelHint->setText(c.hint);
    NumberPar->setEnabled(c.numberEnabled);
    // The range must come before the value, since a spin box forces its value into the current
    // range: with an old maximum of 10, a new value of 50 would end as 10.
    NumberPar->setRange(c.minimum, c.maximum);
    NumberPar->setValue(c.value);
    ButtonExtraSel->setEnabled(c.fileEnabled);
}

void TFormEvents::ButtonExtraSelClick()
{
    // The pick may come back after the window is gone; the weak pointer then drops it.
    QPointer<TFormEvents> self(this);
    auto picked = [self](const QString &path) {
        if (self)
            self->ReturnPicked(path);
    };
    // The file browser picks the event's file; its pick never becomes the
    // playing song's side file.
    if (BrowserWindowInstalled()) {
        OpenFileBrowser(BrowserPurposes::SideFile, true, picked);
        return;
    }
    // Without the browser window, a plain open dialog starts in the folder of the current media
    // file.
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    prompter->pickOpenFile(LngText("LngEventChooseFileTitle", "Choose the file of the event"),
                           QFileInfo(CurrentMedia.filename).absolutePath(),
                           LngText("LngEventFileFilter", "Pictures, texts and PDF") +
                               QStringLiteral(" (*.jpg *.jpeg *.bmp *.png *.gif *.txt *.pdf)"),
                           picked);
}

// Both ways of picking end here. An empty path means cancelled and changes nothing; a path becomes
// the event's file only when CheckEventFilePath() returns no objection.
void TFormEvents::ReturnPicked(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString refused = CheckEventFilePath(path);
    if (!refused.isEmpty()) {
        ShowInfoMessage(refused);
        LabelFile->setText(LngText("LngEventFileError", "File Error!"));
        return;
    }
    EventParFile = path;
    LabelFile->setText(EventParFile);
}

// The event gets the player's position at the moment of the click. An empty result means it was
// added; otherwise the text is shown and the grid stays as it is.
void TFormEvents::ButtonADDClick()
{
    const QString refused =
        AddEventAtPosition(ComboEvType->currentData().toInt(), CurrentSongPlayerPort().positionMs(),
                           NumberPar->value(), EventParFile);
    if (!refused.isEmpty()) {
        ShowInfoMessage(refused);
        return;
    }
    fillGrid();
}

void TFormEvents::ButtonDevEvClick()
{
    const int row = StringGrid1->currentRow();
    // currentRow() is -1 when no row is current.
    if (row < 0 || row >= SongEvents.count())
        return;
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    // The time is remembered to recognise the event after the question: if row 2 was at 5000 ms
    // and is at 4000 ms when the answer comes, nothing is deleted.
    const quint32 time = SongEvents.events().at(row).time;
    QPointer<TFormEvents> self(this);
    prompter->askYesNo(
        LngText("LngDeleteEventAt", "Delete event at ") + QString::number(time), [self, row, time](bool yes) {
            // The table may have changed while the question was open.
            if (!yes || !self || row >= SongEvents.count() || SongEvents.events().at(row).time != time)
                return;
            DeleteEvent(row);
            self->fillGrid();
            self->StringGrid1->setFocus();
        });
}

void TFormEvents::ButtonDeleteAllClick()
{
    Prompter *prompter = CurrentPrompter();
    if (!prompter)
        return;
    QPointer<TFormEvents> self(this);
    prompter->askYesNo(LngText("LngDeleteAllEvents", "Delete all events for this song ? "), [self](bool yes) {
        if (!yes || !self)
            return;
        QString error;
        // If the file cannot be deleted, its name stays in the label and the error is shown. The
        // grid is refilled in both cases, so it shows what the list really holds.
        if (!DeleteAllSongEvents(self->EventsFilePath, &error))
            ShowInfoMessage(LngText("LngErrorDeletingFile", "Error when deleting file") +
                            QStringLiteral(": ") + error);
        else
            self->LabelEventsFile->setText(LngText("LngNoEventsFile", "NO .vgev file"));
        self->fillGrid();
    });
}

void TFormEvents::ButtonSaveClick()
{
    QString message;
    // message is shown after success and failure alike; the label changes only when the file was
    // written.
    if (SaveSongEvents(EventsFilePath, message))
        LabelEventsFile->setText(EventsFilePath);
    ShowInfoMessage(message);
}

// Moves the player to the selected event and runs it. The list is indexed from 0 but setReached()
// and runEvent() are given row + 1, so the first row is passed as 1.
void TFormEvents::ButtonTestClick()
{
    const int row = StringGrid1->currentRow();
    if (row < 0 || row >= SongEvents.count())
        return;
    SongPlayerPort &port = CurrentSongPlayerPort();
    port.seekToMs(SongEvents.events().at(row).time);
    // The tested event runs now and counts as run, whatever ran before it.
    SongEvents.setReached(row + 1);
    port.runEvent(row + 1);
}

void TFormEvents::ButtonRestartClick()
{
    CurrentSongPlayerPort().restartWithStoredSettings();
    // Forgetting the passed row before the refill removes its colour; the next tick marks a row
    // again if one has been passed.
    passedRow_ = -1;
    fillGrid();
}

// Rebuilds every cell from SongEvents and colours the row in passedRow_. filling_ must be up
// during the whole loop, or each setItem() would come back through gridEdited() as an edit.
void TFormEvents::fillGrid()
{
    filling_ = true;
    const QList<TVonliraEvent> &events = SongEvents.events();
    StringGrid1->setRowCount(static_cast<int>(events.size()));
    for (int r = 0; r < events.size(); ++r) {
        const EventGridRow row = EventGridRowOf(events.at(r));
        const QString texts[4] = {row.time, row.name, row.number, row.text};
        for (int c = 0; c < 4; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            if (c == 1 || c == 3)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (r == passedRow_)
                item->setBackground(kPassedColour);
            // The table owns its items and deletes the one it replaces, so no pointer to an item
            // may be kept across a refill.
            StringGrid1->setItem(r, c, item);
        }
    }
    // Widths are shares of at least 400 pixels: at 1000 they are 180, 350, 120 and 300. The shares
    // add up to 95 %, and the stretched last column takes the rest.
    const int width = std::max(StringGrid1->viewport()->width(), 400);
    const int percents[4] = {18, 35, 12, 30};
    for (int c = 0; c < 4; ++c)
        StringGrid1->setColumnWidth(c, width * percents[c] / 100);
    filling_ = false;
}

void TFormEvents::gridEdited(QTableWidgetItem *item)
{
    // Changes made by fillGrid() itself are ignored.
    if (filling_ || !item)
        return;
    std::optional<QString> refused;
    if (item->column() == 0)
        refused = EditEventTime(item->row(), item->text(), CurrentSongPlayerPort().lengthMs());
    else if (item->column() == 2)
        refused = EditEventNumber(item->row(), item->text());
    else
        return;
    // Refill after the edit has finished: the item belongs to the grid.
    QPointer<TFormEvents> self(this);
    // The refill also runs after a refused edit, which puts the stored value back in place of the
    // typed one.
    QTimer::singleShot(0, this, [self, refused] {
        if (!self)
            return;
        if (refused)
            ShowInfoMessage(*refused);
        self->fillGrid();
    });
}

void TFormEvents::TimerEventsTimer()
{
    SongPlayerPort &port = CurrentSongPlayerPort();
    const qint64 position = port.positionMs();
    const qint64 length = port.lengthMs();
    // While the pointer is over the slider, the tick leaves it alone, so a drag is not pulled
    // back. A length of 0 would divide by zero. At 45000 ms of 180000 the slider stands at 250.
    if (!FocusOnEVProgress && length > 0)
        EVProgress->setValue(
            static_cast<int>(std::clamp<qint64>(position * kSeekSteps / length, 0, kSeekSteps)));
    LabelTime->setText(QString::number(position + 1) + QStringLiteral(" ms"));
    LabelSong->setText(port.currentSongCaption());
    ButtonPlay->setText(port.playState() == 1 ? LngText("LngEventsPause", "Pause")
                                              : LngText("LngEventsPlay", "Play"));
    // The position is limited to 32 unsigned bits before the cast; a negative one would otherwise
    // wrap to a huge time and count every event as passed.
    const int passed =
        SongEvents.lastPassed(static_cast<quint32>(std::clamp<qint64>(position, 0, 0xFFFFFFFFLL)));
    // Refilling only on a change avoids rebuilding the grid ten times a second.
    if (passed != passedRow_) {
        passedRow_ = passed;
        fillGrid();
    }
}

// Gives the slider absolute positioning: press and move only shift the handle, and release sends
// the seek. A drag thus causes one seek at its end.
bool TFormEvents::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == EVProgress) {
        auto setFromPointer = [this](QMouseEvent *m) {
            // A width of at least 1 avoids a division by zero. On a slider 600 pixels wide, x =
            // 150 gives 250; a drag past either end stays at 0 or 1000.
            const int width = std::max(EVProgress->width(), 1);
            EVProgress->setValue(
                std::clamp(static_cast<int>(m->position().x() * kSeekSteps / width), 0, kSeekSteps));
        };
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
            setFromPointer(static_cast<QMouseEvent *>(event));
            return true;
        case QEvent::MouseButtonRelease:
            setFromPointer(static_cast<QMouseEvent *>(event));
            // Steps become per cent: 250 is sent as 25.0.
            CurrentSongPlayerPort().seekPercent(EVProgress->value() * 100.0 / kSeekSteps);
            return true;
        case QEvent::Enter:
            // Stops the timer from moving the slider until the pointer leaves. The cast relies on
            // the opacity effect set in the constructor.
            FocusOnEVProgress = true;
            static_cast<QGraphicsOpacityEffect *>(EVProgress->graphicsEffect())->setOpacity(1.0);
            break;
        case QEvent::Leave:
            FocusOnEVProgress = false;
            static_cast<QGraphicsOpacityEffect *>(EVProgress->graphicsEffect())->setOpacity(0.5);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The window's state is built anew at each show, so changes made while it was hidden are picked
// up.
void TFormEvents::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFormEvents::hideEvent(QHideEvent *event)
{
    // Without this the tick would go on polling the player behind a hidden window.
    TimerEvents.stop();
    EventsFormOpen = false;
    // A parent window that is hidden is brought back, so closing this one does not leave the user
    // without it.
    if (QWidget *main = parentWidget(); main && !main->isVisible())
        main->show();
    QWidget::hideEvent(event);
}

void TFormEvents::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Closing hides the window, so the timer and EventsFormOpen are dealt with in hideEvent().
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

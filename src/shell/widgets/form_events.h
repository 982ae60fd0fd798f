#pragma once
// The song events window: the user plays the song, stops at the right moment
// and adds an event at the current time, edits times and values in the grid,
// tests, deletes and saves them to the song's events file. The rules live in
// library/song_events_form.h; the player is reached through SongPlayerPort.
//
// Thread: UI thread.

#include <QTimer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;

class TFormEvents : public QWidget {
    Q_OBJECT
public:
    explicit TFormEvents(QWidget *parent = nullptr);

    void ComboEvTypeChange();
    void ButtonExtraSelClick();
    // The file picked for a new "Image/Txt/Pdf" event (empty: nothing picked).
    void ReturnPicked(const QString &path);
    void ButtonADDClick();
    void ButtonDevEvClick();
    void ButtonDeleteAllClick();
    void ButtonSaveClick();
    void ButtonTestClick();
    void ButtonRestartClick();
    void TimerEventsTimer();
    // Fills the grid from the song's events.
    void fillGrid();
    // The row shown in red (the event passed last), -1 none.
    int passedRow() const { return passedRow_; }
    QTableWidget *grid() const { return StringGrid1; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void gridEdited(QTableWidgetItem *item);
    void applyScale();

    QComboBox *ComboEvType = nullptr;
    QLabel *LabelTypeName = nullptr;
    QLabel *LabelHint = nullptr;
    QSpinBox *NumberPar = nullptr;
    QPushButton *ButtonExtraSel = nullptr;
    QLabel *LabelFile = nullptr;
    QPushButton *ButtonADD = nullptr;
    QPushButton *ButtonDevEv = nullptr;
    QLabel *LabelTime = nullptr;
    QLabel *LabelSong = nullptr;
    QTableWidget *StringGrid1 = nullptr;
    QSlider *EVProgress = nullptr;
    QPushButton *ButtonPlay = nullptr;
    QPushButton *ButtonRestart = nullptr;
    QPushButton *ButtonClose = nullptr;
    QPushButton *ButtonDeleteAll = nullptr;
    QPushButton *ButtonSave = nullptr;
    QPushButton *ButtonTest = nullptr;
    QLabel *LabelEventsFile = nullptr;
    QTimer TimerEvents;
    QString EventParFile;
    QString EventsFilePath;
    bool FocusOnEVProgress = false;
    bool filling_ = false;
    int passedRow_ = -1;
};

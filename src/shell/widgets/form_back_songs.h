#pragma once
// TFormBackSongs: the background-songs window ("Back Songs"). It edits the
// list of background songs (add through a file dialog, delete, move, clear,
// shuffle), shows the song that plays with its length and elapsed time, and
// sets the volume and the resume option. BackSongsPlayer (the engine) does
// the work; this window shows it and owns its two timers. Created at
// start-up and kept hidden; the main window's background button shows it
// (right click) and stops the songs; the main timer arms its start timer.
// Its widgets are made when it first shows (the widget pointers below are
// null until then); the player and the timers work from the start.
// The list is saved to "backsong.ini" when the window hides.
//
// Thread: UI thread only.

#include "engine/player/back_songs.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QTableWidget;

// The top bar's scale and the grid's font size by CONTROLS_SIZE (0 to 4;
// another value reads as 1).
struct BackSongsScale {
    double scale = 1.0;
    int gridFontSize = 12;
};
BackSongsScale BackSongsScaleFor(int controlsSize);

class TFormBackSongs : public QWidget, public BackSongsView {
    Q_OBJECT
public:
    explicit TFormBackSongs(QWidget *parent = nullptr);
    ~TFormBackSongs() override;

    // Picks the files to add; the answer may come later. The default is a
    // file dialog that does not block; tests set their own.
    using FilePicker = std::function<void(QWidget *parent, std::function<void(const QStringList &)> answer)>;
    static void setFilePicker(FilePicker picker);

    // Shows the window in front.
    void showInFront();
    void setVisible(bool visible) override;

    // BackSongsView
    void showCurrent(const QString &text, bool warning) override;
    void showTotal(const QString &text) override;
    void showElapsed(const QString &text) override;
    void setStartTimerEnabled(bool on) override;
    void setGraphicsTimerEnabled(bool on) override;
    void fillSongGrid() override;

    QTableWidget *StringGridSongs = nullptr;
    QPushButton *AddSong = nullptr;
    QPushButton *DelSong = nullptr;
    QPushButton *ButtonMoveUp = nullptr;
    QPushButton *ButtonMoveDown = nullptr;
    QPushButton *ButtonRemove = nullptr;
    QPushButton *ButtonStop = nullptr;
    QPushButton *ButtonClose = nullptr;
    QSlider *TrackBackVolume = nullptr;
    QCheckBox *CheckResume = nullptr;
    QLabel *LabelCurrent = nullptr;
    QLabel *LabelTotal = nullptr;
    QLabel *LabelElapsed = nullptr;
    QLabel *LabelNumSongs = nullptr;
    QMenu *PopupMenu = nullptr;
    QTimer TimerBackGround;
    QTimer TimerGraphics;

    void AddSongClick();
    void DelSongClick();
    void ButtonMoveUpClick();
    void ButtonMoveDownClick();
    void ButtonRemoveClick();
    void ButtonStopClick();
    void PlaySongClick();
    void RandomizeClick();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ensureWidgets();
    void ApplyBackSongsScale();
    void repaintBackgroundButton();
    void saveList();

    QWidget *topPanel_ = nullptr;
    QWidget *statusBar_ = nullptr;
    bool filling_ = false;
    bool saved_ = true;
    // The texts last given, for widgets made later.
    std::optional<std::pair<QString, bool>> current_;
    QString total_ = QStringLiteral("00:00");
    QString elapsed_ = QStringLiteral("00:00");
};

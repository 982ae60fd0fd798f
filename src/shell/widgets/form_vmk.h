#pragma once
// TFormVmk, the multitrack tool window: pick a main track in the file
// browser, take the other audio files of its folder as tracks, type the
// titles and the key, tick the tracks left out of transposition, and save
// the package; then play it at once or import it through the file browser.
// The window only wires its widgets to VmkTool; they are made when it first
// shows, or when a main track is picked or a save asked before then. While it
// is shown the main window is hidden; hiding it shows the main window again.
//
// Thread: UI thread.

#include "engine/multitrack/vmk_tool.h"

#include <QWidget>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TwMainW;

class TFormVmk : public QWidget {
public:
    explicit TFormVmk(TwMainW *mainWindow = nullptr, QWidget *parent = nullptr);
    ~TFormVmk() override;

    VmkTool &tool() { return tool_; }

    // The window's handlers.
    void ButtonRemoveExtraClick();
    void ButtonVmkMainTrackClick();
    // Scans the folder of a picked main track and shows the tracks.
    void mainTrackPicked(const QString &path);
    void ButtonSaveClick();
    void ButtonLoadClick();
    void ButtonBrowseClick();
    void ShowTrackList();
    // The texts of the five edits.
    VmkToolTexts texts() const;

    void setVisible(bool visible) override;

    // Null until the window first shows.
    QLabel *LabelFile = nullptr;
    QLabel *LabelFileName = nullptr;
    QLabel *LabelTotTracks = nullptr;
    QWidget *PanelClient = nullptr;
    QLineEdit *EditTitle = nullptr;
    QLineEdit *EditArtist = nullptr;
    QLineEdit *EditAuthor = nullptr;
    QLineEdit *EditGen = nullptr;
    QLineEdit *EditKey = nullptr;
    std::array<QLabel *, kVmkToolMaxTracks> LabelInst{};
    std::array<QCheckBox *, kVmkToolMaxTracks> CheckBox{};
    QWidget *BottomBar1 = nullptr;
    QPushButton *ButtonSave = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QWidget *PanelCreated = nullptr;
    QLabel *Label8 = nullptr;
    QPushButton *ButtonLoad = nullptr;
    QPushButton *ButtonBrowse = nullptr;
    QPushButton *ButtonVmkMainTrack = nullptr;
    QPushButton *ButtonRemoveExtra = nullptr;
    QPushButton *ButtonClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void ensureWidgets();
    // The song's fields and one row per track.
    QWidget *makeTrackPanel();
    // The window as it is before a main track is picked.
    void showNoMainTrack();
    void saveStarted();
    void saveFinished(bool ok);

    TwMainW *mainWindow_ = nullptr;
    VmkTool tool_;
    bool busy_ = false;
};

// Makes the tool window, registers it and fills the window command
// showMultitrackTool: the next song is cleared ("STOP"), the main window
// hidden and the tool shown.
TFormVmk *CreateMultitrackTool(TwMainW *mainWindow);

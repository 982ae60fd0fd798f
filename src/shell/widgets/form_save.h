#pragma once
// The song settings window: shows what will be stored for the playing song
// (identifier, file, key, tempo, volumes, start point, extra file and the
// sixteen mixer channels) and stores it in the song's row or its .vls file,
// or deletes the .vls file. The rules live in library/song_settings_form.h.
// Its widgets are made when it first shows.
//
// Thread: UI thread.

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QScrollArea;
class QFrame;

class TFormSave : public QWidget {
    Q_OBJECT
public:
    explicit TFormSave(QWidget *parent = nullptr);

    // Stores and closes (the save button).
    void ButtonSaveClick();
    void ButtonDeleteClick();
    // The labels as shown (tests; empty before the first show).
    QString labelText(const QString &objectName) const;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ensureWidgets();
    // The song's volume, key, tempo, extra file and start point, and the buttons.
    QFrame *makeStatusBar();
    void FormShow();
    void applyScale();

    QFrame *TopPanel = nullptr;
    QLabel *LabelFile = nullptr;
    QLabel *LabelFileName = nullptr;
    QLabel *LabelID = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QFrame *StatusBar = nullptr;
    QLabel *LabelFileVLS = nullptr;
    QLabel *LabelVolume = nullptr;
    QLabel *LabelKey = nullptr;
    QLabel *LabelTempo = nullptr;
    QLabel *LabelExtra = nullptr;
    QLabel *LabelStartCaption = nullptr;
    QLabel *LabelStart = nullptr;
    QLabel *LabelSecondVolume = nullptr;
    QPushButton *ButtonSave = nullptr;
    QPushButton *ButtonDelete = nullptr;
    QList<QLabel *> effectHeaders_;
};

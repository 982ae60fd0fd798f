#pragma once
// TFormMetronome: the small metronome window ("Metronome"). Its buttons set
// the tempo ("-" and "+"), start and stop the click; TMetronomeLogic does
// the work. Created at start-up and kept hidden, its widgets made when it
// first shows; Shift+Ctrl+M and the word "metronome" in the main window's
// search box show it (the window command showMetronome). Closing it stops
// the metronome.
//
// Thread: UI thread only.

#include "engine/player/metronome_window_logic.h"

#include <QWidget>

class QLabel;
class QPushButton;

class TFormMetronome : public QWidget {
    Q_OBJECT
public:
    explicit TFormMetronome(QWidget *parent = nullptr);
    ~TFormMetronome() override;

    TMetronomeLogic &logic() { return logic_; }

    // Null until the window first shows.
    QLabel *LabelTempo = nullptr;
    QPushButton *Button1 = nullptr; // "-"
    QPushButton *Button2 = nullptr; // "+"
    QPushButton *ButtonStart = nullptr;
    QPushButton *ButtonStop = nullptr;

    // Shows the window in front.
    void showInFront();

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ensureWidgets();
    void Button1Click();
    void Button2Click();
    void ButtonStartClick();
    void ButtonStopClick();
    void showTempo();

    TMetronomeLogic logic_;
};

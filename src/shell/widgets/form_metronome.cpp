/*
 * Shows the tempo and passes button clicks on to logic_, which holds the tempo and does the
 * metronome's work. The constructor only sets the title and registers the show command; setVisible
 * makes the widgets before the first show. The minus and plus buttons change logic_ and then call
 * showTempo, because the label does not follow logic_ by itself.
 */
#include "shell/widgets/form_metronome.h"

#include "common/texts.h"
#include "shell/mainwindow/window_commands.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormMetronome::TFormMetronome(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormMetronome"));
    setWindowTitle(LngText("LngMetronome", "Metronome"));
    GlobalWindowCommands().showMetronome = [this] { showInFront(); };
}

TFormMetronome::~TFormMetronome()
{
    // The command captured this window, so it must be emptied before the window goes, or a later
    // call would reach a destroyed object.
    GlobalWindowCommands().showMetronome = nullptr;
}

// show() goes through this virtual method, so the widgets exist before the base class lays out and
// shows the window. Hiding builds nothing.
void TFormMetronome::setVisible(bool visible)
{
    if (visible)
        ensureWidgets();
    QWidget::setVisible(visible);
}

void TFormMetronome::ensureWidgets()
{
    // LabelTempo doubles as the mark that the widgets exist; building again would add a second set
    // to the window.
    if (LabelTempo)
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 12);
    layout->setSpacing(10);

    auto *title = new QLabel(LngText("LngMetronomeTitle", "METRONOME"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *tempoRow = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("-"), this);
    Button2 = new QPushButton(QStringLiteral("+"), this);
    LabelTempo = new QLabel(this);
    LabelTempo->setObjectName(QStringLiteral("LabelTempo"));
    LabelTempo->setAlignment(Qt::AlignCenter);
    LabelTempo->setMinimumWidth(150);
    QFont tempoFont = LabelTempo->font();
    tempoFont.setBold(true);
    tempoFont.setPointSizeF(tempoFont.pointSizeF() * 1.6);
    LabelTempo->setFont(tempoFont);
    for (QPushButton *b : {Button1, Button2}) {
        b->setFixedSize(44, 44);
        QFont f = b->font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 1.6);
        b->setFont(f);
    }
    tempoRow->addWidget(Button1);
    tempoRow->addWidget(LabelTempo, 1);
    tempoRow->addWidget(Button2);
    layout->addLayout(tempoRow);

    auto *runRow = new QHBoxLayout;
    ButtonStart = new QPushButton(LngText("LngMetronomeStart", "START"), this);
    ButtonStop = new QPushButton(LngText("LngMetronomeStop", "STOP"), this);
    for (QPushButton *b : {ButtonStart, ButtonStop})
        b->setMinimumHeight(36);
    runRow->addWidget(ButtonStart);
    runRow->addWidget(ButtonStop);
    layout->addLayout(runRow);

    auto *credit = new QLabel(QStringLiteral("Vonlira Gold"), this);
    credit->setAlignment(Qt::AlignRight);
    credit->setEnabled(false);
    layout->addWidget(credit);

    connect(Button1, &QPushButton::clicked, this, &TFormMetronome::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormMetronome::Button2Click);
    connect(ButtonStart, &QPushButton::clicked, this, &TFormMetronome::ButtonStartClick);
    connect(ButtonStop, &QPushButton::clicked, this, &TFormMetronome::ButtonStopClick);

    // The tempo text goes in before the size is taken, so sizeHint() counts it. The width is at
    // least 320: a hint of 280 by 200 gives 320 by 200, with the height left as hinted.
    showTempo();
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

void TFormMetronome::showInFront()
{
    show();
    raise();
    activateWindow();
}

void TFormMetronome::closeEvent(QCloseEvent *event)
{
    logic_.close();
    QWidget::closeEvent(event);
}

void TFormMetronome::Button1Click()
{
    logic_.slower();
    showTempo();
}

void TFormMetronome::Button2Click()
{
    logic_.faster();
    showTempo();
}

void TFormMetronome::ButtonStartClick()
{
    logic_.start();
}

void TFormMetronome::ButtonStopClick()
{
    logic_.stop();
}

void TFormMetronome::showTempo()
{
    LabelTempo->setText(LngText("LngMetronomeTempo", "TEMPO : ") + QString::number(logic_.bpm()));
}

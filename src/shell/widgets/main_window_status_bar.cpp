/*
 * Builds the two-row bar under the main window and refreshes it from the values each tick hands
 * over. The constructor creates the bar widget and both row layouts first, because the two row
 * builders parent their widgets to the bar and append them to those rows. On a tick, label texts
 * go through helpers that skip unchanged texts or keep a label's width while a song runs. An
 * online video's own time and position are written last, over what the tick wrote.
 */
#include "shell/widgets/main_window_status_bar.h"

#include "common/player_state.h"
#include "common/texts.h"
#include "common/widgets/flat_progress_bar.h"
#include "common/widgets/progress_value.h"
#include "common/widgets/steady_label.h"
#include "karaoke/monitor/karaoke_monitor_logic.h"
#include "shell/mainwindow/main_timer.h"
#include "shell/mainwindow/window_commands.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The parent owns the label. The object name is what style sheets and child lookups match, so it
// has to be Latin-1 text.
QLabel *statusLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

void SetLabelText(QLabel *label, const QString &text)
{
    if (label->text() == text)
        return;
    if (IsSteadyLabel(*label))
        SetSteadyLabelText(*label, text); // grows to fit when wider
    else
        label->setText(text);
}

MainWindowStatusBar::MainWindowStatusBar(QWidget *central)
{
    StatusBar1 = new QWidget(central);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // The background rule matches the bar by its object name, so the two must stay equal. The
    // QLabel rule reaches the labels inside the bar, but not Label9 and Label10, which are
    // children of the central widget.
    StatusBar1->setStyleSheet(
        QStringLiteral("#StatusBar1 { background-color: #202020; } QLabel { color: white; }"));
    auto *status = new QVBoxLayout(StatusBar1);
    status->setContentsMargins(4, 2, 4, 2);
    // The rows start without a parent; addLayout below hands them to the bar's layout. Both must
    // exist before the builders run.
    row1 = new QHBoxLayout;
    row2 = new QHBoxLayout;
    status->addLayout(row1);
    status->addLayout(row2);
    buildFirstRow();
    buildSecondRow();
    Label9 = statusLabel(central, "Label9");
    Label10 = statusLabel(central, "Label10");
    Label9->hide();
    Label10->hide();
}

void MainWindowStatusBar::buildFirstRow()
{
    LabelCurrent = statusLabel(StatusBar1, "LabelCurrent", QString::fromLatin1(kNoSongText));
    LabelTimeTitle = statusLabel(StatusBar1, "LabelTimeTitle", QStringLiteral("Current"));
    LabelTime = statusLabel(StatusBar1, "LabelTime", QStringLiteral("00:00"));
    LabelDuration = statusLabel(StatusBar1, "LabelDuration", QStringLiteral("00:00"));
    LabelTempo = statusLabel(StatusBar1, "LabelTempo", QStringLiteral("T:"));
    LabelTone = statusLabel(StatusBar1, "LabelTone", QStringLiteral("Key 0"));
    LabelTimeSig = statusLabel(StatusBar1, "LabelTimeSig", QStringLiteral("-"));
    LabelMet = statusLabel(StatusBar1, "LabelMet", QStringLiteral("-"));
    ProgressSeek = new FlatProgressBar(StatusBar1);
    ProgressSeek->setObjectName(QStringLiteral("ProgressSeek"));
    // The bar counts tenths of a percent: 42.5 % is the value 425.
    ProgressSeek->setRange(0, 1000);
    ProgressSeek->setTextVisible(false);
    ProgressSeek->setMaximumHeight(10);
    // Spare width is shared 3 to 2 between the song's title and the seek bar; the labels added
    // without a stretch factor get none of it while these two can grow.
    row1->addWidget(LabelCurrent, 3);
    row1->addWidget(LabelTimeTitle);
    row1->addWidget(LabelTime);
    row1->addWidget(statusLabel(StatusBar1, "LabelSlash", QStringLiteral("/")));
    row1->addWidget(LabelDuration);
    row1->addWidget(ProgressSeek, 2);
    row1->addWidget(LabelTempo);
    row1->addWidget(LabelTone);
    row1->addWidget(LabelTimeSig);
    row1->addWidget(LabelMet);
}

void MainWindowStatusBar::buildSecondRow()
{
    LabelNext = statusLabel(StatusBar1, "LabelNext", QString::fromLatin1(kStopText));
    LabelNextFullScreen = statusLabel(StatusBar1, "LabelNextFullScreen");
    // This label is in neither row, so without the hide it would appear with the bar, at its
    // corner, over the laid-out widgets.
    LabelNextFullScreen->hide();
    LabelToneNext = statusLabel(StatusBar1, "LabelToneNext", QStringLiteral("Key -"));
    LabelTempoNext = statusLabel(StatusBar1, "LabelTempoNext", QStringLiteral("T: -"));
    LabelSonglistName = statusLabel(StatusBar1, "LabelSonglistName");
    EditSearch = new QLineEdit(StatusBar1);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setPlaceholderText(LngText("LngTypeTitleArtistSearch", "Type title or artist to search"));
    row2->addWidget(statusLabel(StatusBar1, "LabelNextTitle", QStringLiteral(">>")));
    row2->addWidget(LabelNext, 3);
    row2->addWidget(LabelToneNext);
    row2->addWidget(LabelTempoNext);
    // The list's name and count take their whole text; the next song's
    // title gives up room first.
    row2->addWidget(LabelSonglistName);
    row2->addWidget(EditSearch, 1);
}

void MainWindowStatusBar::applyTick(const TimerViewState &v, bool seekBarHover)
{
    // While a song plays or is paused the labels that follow it keep their
    // widths, so their new texts repaint them without laying out the window;
    // a stopped song gives them back their texts' own widths.
    QLabel *const following[] = {LabelTime, LabelTempo, LabelTimeSig, LabelMet};
    const auto follow = [&](QLabel *label, const QString &text) {
        if (v.positionRead)
            SetSteadyLabelText(*label, text);
        else
            SetLabelText(label, text);
    };
    // The widths are released before the new texts are written. When the tick shows no time, the
    // labels stay as they are.
    if (v.timeShown && !v.positionRead)
        for (QLabel *label : following)
            ReleaseSteadyLabel(*label);
    follow(LabelTempo, v.tempo);
    SetLabelText(LabelTone, v.tone);
    follow(LabelTimeSig, v.timeSig);
    follow(LabelMet, v.met);
    SetLabelText(LabelToneNext, v.toneNext);
    SetLabelText(LabelTempoNext, v.tempoNext);
    if (v.timeShown) {
        SetLabelText(LabelTimeTitle, v.timeTitle);
        follow(LabelTime, v.timeText);
        SetLabelText(LabelDuration, v.lengthText);
    }
    // No value leaves the bar where it is. The cast drops what is finer than a tenth: 42.57 %
    // becomes 425.
    if (v.seekPercent)
        ShowProgressValue(*ProgressSeek, static_cast<int>(*v.seekPercent * 10.0));
    // The online values have to come after the tick's, since they overwrite the same label and
    // bar.
    if (!CurrentSongIsOnlineVideo())
        return;
    const WindowCommands &cmd = GlobalWindowCommands();
    // A missing command counts as an empty text, which keeps the time written above.
    const QString onlineTime = cmd.onlineVideoTimeText ? cmd.onlineVideoTimeText() : QString();
    if (!onlineTime.isEmpty())
        SetLabelText(LabelTime, onlineTime);
    // Negative means that no position is known, so -1 stands in for a missing command and the bar
    // is left alone.
    const double onlinePercent = cmd.onlineVideoSeekPercent ? cmd.onlineVideoSeekPercent() : -1.0;
    if (onlinePercent >= 0 && !seekBarHover)
        ShowProgressValue(*ProgressSeek, static_cast<int>(onlinePercent * 10.0));
}

/*
 * Builds the chord row, the two thin progress bars and the floating widgets of the karaoke panel,
 * then keeps them current from the main tick. The constructor creates the widgets as children of
 * the panel, so the raw pointers kept here do not own them. The bars are driven through their
 * SteppedProgress sweeps: applyTick moves both sweeps and then starts new runs from the view
 * state. Chord texts pass through showChords, while sizes, colours and the number of chords come
 * from the options through applyChordBarLayout.
 */
#include "shell/widgets/main_window_overlays.h"

#include "chords/chord_marks.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/widgets/flat_progress_bar.h"
#include "common/widgets/stepped_progress.h"
#include "engine/cdg/cdg_graphics.h"
#include "engine/player/playing_song.h"
#include "karaoke/widgets/karaoke_monitor.h"
#include "shell/mainwindow/main_timer.h"
#include "shell/mainwindow/main_window_helpers.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window_status_bar.h"

#include <QColor>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSizePolicy>
#include <QVBoxLayout>

namespace {

QLabel *overlayLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

} // namespace

// The build order is the order of rows in the layout: chord list, beat bar, chord bar. The
// overlays go to the panel itself and take no row.
MainWindowOverlays::MainWindowOverlays(KaraokePanel *panel, QVBoxLayout *layout, QObject *owner)
{
    buildChordList(panel, layout);
    buildProgressBars(panel, layout, owner);
    buildOverlays(panel);
}

void MainWindowOverlays::buildChordList(KaraokePanel *panel, QVBoxLayout *layout)
{
    ListChords = new QWidget(panel);
    ListChords->setObjectName(QStringLiteral("ListChords"));
    auto *chords = new QHBoxLayout(ListChords);
    chords->setContentsMargins(8, 4, 8, 0);
    // Slot 1 gets the larger gold look of the current chord, and applyChordBarLayout relies on the
    // same index. These styles hold until that method replaces them with the ones from the
    // options.
    for (int i = 0; i < 9; ++i) {
        auto *l = new QLabel(ListChords);
        l->setObjectName(QStringLiteral("LabelChord%1").arg(i));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(i == 1 ? QStringLiteral("color: #ffd700; font-size: 22px; font-weight: bold;")
                                : QStringLiteral("color: #c0c0c0; font-size: 18px;"));
        chords->addWidget(l);
        chordLabels_[static_cast<size_t>(i)] = l;
    }
    ListChords->setFixedHeight(40);
    ListChords->hide();
    layout->addWidget(ListChords);
}

void MainWindowOverlays::buildProgressBars(KaraokePanel *panel, QVBoxLayout *layout, QObject *owner)
{
    ProgressMelody = new FlatProgressBar(panel);
    ProgressMelody->setObjectName(QStringLiteral("ProgressMelody"));
    ProgressMelody->setRange(0, 100);
    ProgressMelody->setTextVisible(false);
    ProgressMelody->setMaximumHeight(6);
    ProgressMelody->hide();
    layout->addWidget(ProgressMelody);
    Progresschord = new FlatProgressBar(panel);
    Progresschord->setObjectName(QStringLiteral("Progresschord"));
    Progresschord->setRange(0, 100);
    Progresschord->setTextVisible(false);
    Progresschord->setMaximumHeight(4);
    Progresschord->hide();
    layout->addWidget(Progresschord);
    // The beat bar empties towards the next syllable, the chord bar fills
    // towards the next chord.
    // Both bars keep their rows while hidden: the beat bar comes and goes
    // with every syllable, and each time the lyrics screen beneath would be
    // moved, laid out and painted whole again.
    for (QWidget *bar : {static_cast<QWidget *>(ProgressMelody), static_cast<QWidget *>(Progresschord)}) {
        // sizePolicy() returns a copy, so the changed flag has no effect until the policy is set
        // back on the bar.
        QSizePolicy keep = bar->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        bar->setSizePolicy(keep);
    }
    // The beat sweep runs from 100 down to 0 and its finished signal hides the bar. The chord
    // sweep runs from 0 up to 100 and has no such connection.
    melodySweep_ = new SteppedProgress(ProgressMelody, 100, 0, owner);
    QObject::connect(melodySweep_, &SteppedProgress::finished, ProgressMelody, &QWidget::hide);
    chordSweep_ = new SteppedProgress(Progresschord, 0, 100, owner);
}

void MainWindowOverlays::buildOverlays(KaraokePanel *panel)
{
    ImageLogo = overlayLabel(panel, "ImageLogo", QStringLiteral("Vonlira Gold"));
    ImageLogo->setStyleSheet(
        QStringLiteral("color: rgba(255,215,0,150); font-size: 48px; font-weight: bold;"));
    panel->addOverlay(ImageLogo, KaraokePanel::Place::Centre);
    // Clicks on the logo go through to the widget beneath it.
    ImageLogo->setAttribute(Qt::WA_TransparentForMouseEvents);
    ImageCDG = overlayLabel(panel, "ImageCDG");
    ImageCDG->setAlignment(Qt::AlignCenter);
    // drawCdg hands over a pixmap already scaled with its proportions kept; scaling by the label
    // would stretch it to the label's shape.
    ImageCDG->setScaledContents(false);
    ImageCDG->hide();
    panel->addOverlay(ImageCDG, KaraokePanel::Place::Fill);
    Memo1 = new QPlainTextEdit(panel);
    Memo1->setObjectName(QStringLiteral("PanelTEXT"));
    Memo1->setReadOnly(true);
    Memo1->hide();
    panel->addOverlay(Memo1, KaraokePanel::Place::Fill);
    PanelWait = overlayLabel(panel, "PanelWait");
    PanelWait->setAlignment(Qt::AlignCenter);
    PanelWait->setStyleSheet(
        QStringLiteral("background-color: rgba(0,0,0,200); color: white; font-size: 28px; padding: 16px;"));
    PanelWait->hide();
    panel->addOverlay(PanelWait, KaraokePanel::Place::Centre);
}

// The running sweeps step first, so a run started by this tick's values is not advanced in the
// same tick. An unset progress value leaves its sweep alone, while a set value of 0 is passed on
// and hides the bar.
void MainWindowOverlays::applyTick(const TimerViewState &v)
{
    // The bars move with the tick, in its paint.
    melodySweep_->tick();
    chordSweep_->tick();
    if (v.melodyProgress)
        setProgressMelody(*v.melodyProgress);
    if (v.chordProgress)
        setProgressChord(*v.chordProgress);
    if (v.chordsChanged) {
        ListChords->show();
        showChords(v.chords);
    }
}

void MainWindowOverlays::setProgressMelody(quint32 ms)
{
    melodySweep_->showFor(ms);
}

void MainWindowOverlays::setProgressChord(quint32 ms)
{
    chordSweep_->showFor(ms);
}

// A text is converted when the option and the song's notation have opposite signs: option -1 with
// a song in notation 1 gives letters, option 1 with a song in notation -1 gives solfege. In other
// cases, such as option 0, the chord is shown as written.
void MainWindowOverlays::showChords(const std::array<QString, 9> &chords)
{
    for (size_t i = 0; i < chords.size(); ++i) {
        QString text = chords[i];
        const int notation = SongOnStage().lyrics().ChordNotationMode;
        if (CHANGE_CHORD_NOTATION == -1 && notation == 1)
            text = ChordToLetters(text);
        else if (CHANGE_CHORD_NOTATION == 1 && notation == -1)
            text = ChordToSolfege(text);
        SetLabelText(chordLabels_[i], text);
    }
}

// When the layout says the bar is not visible, the row is hidden and the labels keep their
// previous styles. Otherwise the labels are restyled, but a hidden row is not shown from here.
void MainWindowOverlays::applyChordBarLayout()
{
    const ChordBarLayout l =
        ChordBarLayoutFor(CHORD_BAR_SIZE, CHORD_BAR_CHORDNUM, static_cast<int>(chordLabels_.size()));
    if (!l.visible) {
        ListChords->hide();
        return;
    }
    ListChords->setFixedHeight(l.height);
    // Both colours are text colours: CHORD_BAR_BACKCOLOR is for the chords other than the current
    // one, not for a background. HexArgb keeps the transparency, so 0x80FF0000 becomes #80ff0000.
    const QString back = QColor::fromRgba(CHORD_BAR_BACKCOLOR).name(QColor::HexArgb);
    const QString fore = QColor::fromRgba(CHORD_BAR_FORECOLOR).name(QColor::HexArgb);
    for (int i = 0; i < static_cast<int>(chordLabels_.size()); ++i) {
        QLabel *item = chordLabels_[static_cast<size_t>(i)];
        const bool current = i == 1;
        // A style sheet takes whole pixels only: a fractional size would be
        // dropped for the default font, smaller than the other chords.
        const int pixels = current ? qRound(l.currentFontSize) : l.itemFontSize;
        const QString style = QStringLiteral("color: %1; font-size: %2px;%3")
                                  .arg(current ? fore : back)
                                  .arg(pixels)
                                  .arg(current ? QStringLiteral(" font-weight: bold;") : QString());
        // Setting a style sheet makes Qt work out the widget's style again even when the text is
        // the same, so an unchanged one is skipped.
        if (item->styleSheet() != style)
            item->setStyleSheet(style);
        item->setFixedHeight(l.height);
        // With itemsShown at 3, slots 0 to 2 are visible and slots 3 to 8 are hidden.
        item->setVisible(i < l.itemsShown);
    }
}

// The image starts uninitialised and copyShownArgb fills it, with the stride given in pixels: 1200
// bytes a line divided by 4 is 300. Scaling keeps the proportions, so a size of 900 by 600 gives a
// picture of 833 by 600.
void MainWindowOverlays::drawCdg(const QSize &size)
{
    constexpr int kWidth = 300, kHeight = 216;
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    CdgGraphics().copyShownArgb(reinterpret_cast<quint32 *>(image.bits()),
                                static_cast<int>(image.bytesPerLine() / 4));
    ImageCDG->setPixmap(QPixmap::fromImage(image).scaled(size, Qt::KeepAspectRatio));
    ImageCDG->show();
    // The monitor stretches the unscaled picture over its own panel.
    if (KaraokeMonitorVisible && FormKaraokeMonitor)
        FormKaraokeMonitor->setCdgPicture(image);
}

// The text is set before adjustSize so that the label fits the new notice. The raise puts it above
// the panel's other children.
void MainWindowOverlays::showWait(const QString &text)
{
    PanelWait->setText(text);
    PanelWait->adjustSize();
    PanelWait->show();
    PanelWait->raise();
}

void MainWindowOverlays::hideWait()
{
    PanelWait->hide();
}

// isVisible also depends on the parents, so this is false while the window itself is hidden, even
// after showWait.
bool MainWindowOverlays::waitShown() const
{
    return PanelWait->isVisible();
}

QString MainWindowOverlays::waitText() const
{
    return PanelWait->text();
}

/*
 * Builds its widgets once, just before the first show, and refills the labels from a fresh view of
 * the current song at each show event. setVisible makes the widgets before Qt delivers that event,
 * which is why FormShow can use the label pointers without checking them. The channel labels have
 * no members: they are found again by object names built from kRowNames and the channel number.
 * SaveFormOpen is raised by the filling and dropped when the window hides or closes.
 */
#include "shell/widgets/form_save.h"

#include "common/notifier.h"
#include "common/options.h"
#include "common/texts.h"
#include "common/ui_thread.h"
#include "library/song_settings_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace {

// Font factors picked by CONTROLS_SIZE in applyScale; 1.0 keeps the application's own size.
constexpr std::array<double, 5> kScales{0.8, 1.0, 1.125, 1.25, 1.5};
// Object name prefixes in column order, after the channel number. The texts array in FormShow must
// keep the same order, and positions 3 and 4 must stay reverb and chorus, because they are hidden
// by index.
const char *const kRowNames[6] = {"labelTr", "labelvol", "labelpan", "labelrev", "labelcho", "labelout"};

QLabel *namedLabel(const QString &name, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

// The size is taken from the application font and not from the widget, so repeated calls do not
// add up: with a 10 point application font and factor 1.25 the result is 12.5 points every time.
void scaleFont(QWidget *w, double factor)
{
    QFont f = w->font();
    f.setPointSizeF(QApplication::font().pointSizeF() * factor);
    w->setFont(f);
}

} // namespace

// Qt::Window keeps this a separate top-level window even when it has a parent; the parent still
// owns it and gets the focus back in closeEvent.
TFormSave::TFormSave(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FormSave"));
    setWindowTitle(LngText("LngSaveWindow", "Save window"));
    resize(620, 640);
}

void TFormSave::setVisible(bool visible)
{
    // This must come before the base call, which sends the show event and so runs FormShow on
    // these widgets.
    if (visible)
        ensureWidgets();
    QWidget::setVisible(visible);
}

QFrame *TFormSave::makeStatusBar()
{
    StatusBar = new QFrame(this);
    StatusBar->setFrameShape(QFrame::StyledPanel);
    auto *status = new QGridLayout(StatusBar);
    // These captions get no object name, so labelText cannot find them. The start point caption
    // alone is kept in a member, because FormShow hides it together with its value.
    auto caption = [this](const char *key, const char *english) {
        return new QLabel(LngText(key, english), StatusBar);
    };
    LabelFileVLS = namedLabel(QStringLiteral("LabelFileVLS"), StatusBar);
    LabelVolume = namedLabel(QStringLiteral("LabelVolume"), StatusBar);
    LabelKey = namedLabel(QStringLiteral("LabelKey"), StatusBar);
    LabelTempo = namedLabel(QStringLiteral("LabelTempo"), StatusBar);
    LabelExtra = namedLabel(QStringLiteral("LabelExtra"), StatusBar);
    LabelStartCaption = caption("LngSettingsStartPoint", "Start point:");
    LabelStart = namedLabel(QStringLiteral("LabelStart"), StatusBar);
    LabelSecondVolume = namedLabel(QStringLiteral("LabelSecondVolume"), StatusBar);
    status->addWidget(LabelFileVLS, 0, 0, 1, 4);
    status->addWidget(caption("LngSettingsVolume", "Volume:"), 1, 0);
    status->addWidget(LabelVolume, 1, 1);
    status->addWidget(caption("LngSettingsKey", "Key:"), 1, 2);
    status->addWidget(LabelKey, 1, 3);
    status->addWidget(caption("LngSettingsTempo", "Tempo:"), 2, 0);
    status->addWidget(LabelTempo, 2, 1);
    status->addWidget(caption("LngSettingsExtraFile", "Extra file:"), 2, 2);
    status->addWidget(LabelExtra, 2, 3);
    status->addWidget(LabelStartCaption, 3, 0);
    status->addWidget(LabelStart, 3, 1);
    // Spans two columns, since its caption is part of the text that FormShow sets.
    status->addWidget(LabelSecondVolume, 3, 2, 1, 2);
    auto *buttons = new QHBoxLayout;
    ButtonSave = new QPushButton(LngText("LngSaveSong", "Save Song"), StatusBar);
    ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
    ButtonDelete = new QPushButton(LngText("LngDeleteSettings", "Delete"), StatusBar);
    ButtonDelete->setObjectName(QStringLiteral("ButtonDelete"));
    buttons->addStretch(1);
    buttons->addWidget(ButtonDelete);
    buttons->addWidget(ButtonSave);
    status->addLayout(buttons, 4, 0, 1, 4);
    return StatusBar;
}

void TFormSave::ensureWidgets()
{
    // TopPanel doubles as the mark that the widgets exist, so later shows keep the same ones.
    if (TopPanel)
        return;
    auto *root = new QVBoxLayout(this);

    TopPanel = new QFrame(this);
    TopPanel->setFrameShape(QFrame::StyledPanel);
    auto *top = new QVBoxLayout(TopPanel);
    LabelFile = namedLabel(QStringLiteral("LabelFile"), TopPanel);
    QFont bold = LabelFile->font();
    bold.setBold(true);
    LabelFile->setFont(bold);
    LabelFileName = namedLabel(QStringLiteral("LabelFileName"), TopPanel);
    LabelFileName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelID = namedLabel(QStringLiteral("LabelID"), TopPanel);
    top->addWidget(LabelFile);
    top->addWidget(LabelFileName);
    top->addWidget(LabelID);
    root->addWidget(TopPanel);

    ScrollBox = new QScrollArea(this);
    ScrollBox->setWidgetResizable(true);
    auto *rows = new QWidget(ScrollBox);
    auto *grid = new QGridLayout(rows);
    const QStringList headers = {
        LngText("LngSettingsChannel", "Ch."),   LngText("LngSettingsSound", "Sound / track"),
        LngText("LngSettingsLevel", "Level"),   LngText("LngSettingsPan", "Pan"),
        LngText("LngSettingsReverb", "Reverb"), LngText("LngSettingsChorus", "Chorus"),
        LngText("LngSettingsOutput", "Output")};
    for (int c = 0; c < headers.size(); ++c) {
        auto *h = new QLabel(headers.at(c), rows);
        h->setFont(bold);
        grid->addWidget(h, 0, c);
        // Columns 4 and 5 are reverb and chorus; their headers are kept so that FormShow can hide
        // them with the labels below.
        if (c == 4 || c == 5)
            effectHeaders_.append(h);
    }
    // Grid row 0 holds the headers, so channel ch sits in row ch + 1. The number shown counts from
    // 1 but the object names count from 0: ch 9 shows "10" and its level label is "labelvol9".
    for (int ch = 0; ch < 16; ++ch) {
        grid->addWidget(new QLabel(QString::number(ch + 1), rows), ch + 1, 0);
        for (int k = 0; k < 6; ++k)
            grid->addWidget(namedLabel(QLatin1String(kRowNames[k]) + QString::number(ch), rows), ch + 1,
                            k + 1);
    }
    grid->setColumnStretch(1, 1);
    ScrollBox->setWidget(rows);
    root->addWidget(ScrollBox, 1);

    root->addWidget(makeStatusBar());

    connect(ButtonSave, &QPushButton::clicked, this, &TFormSave::ButtonSaveClick);
    connect(ButtonDelete, &QPushButton::clicked, this, &TFormSave::ButtonDeleteClick);
}

QString TFormSave::labelText(const QString &objectName) const
{
    // The search goes through all nested children. An unknown name gives an empty string, as does
    // a call before the widgets are made.
    const auto *l = findChild<QLabel *>(objectName);
    return l ? l->text() : QString();
}

void TFormSave::applyScale()
{
    // Limits the index to the table: a CONTROLS_SIZE of 7 uses entry 4, which is 1.5. It is read
    // at each filling, so a changed size takes effect the next time the window shows.
    const double factor = kScales[std::min<size_t>(CONTROLS_SIZE, kScales.size() - 1)];
    // Only the three containers are set; the labels and buttons inside inherit the font size from
    // them unless they have set their own.
    for (QWidget *w : {static_cast<QWidget *>(TopPanel), static_cast<QWidget *>(ScrollBox),
                       static_cast<QWidget *>(StatusBar)})
        scaleFont(w, factor);
}

// Runs from showEvent and again after a delete, so it must set every visible state both ways and
// not rely on what the last song left.
void TFormSave::FormShow()
{
    VONLIRA_ASSERT_UI_THREAD();
    SaveFormOpen = true;
    applyScale();
    const FormSaveView v = BuildFormSaveView(CurrentSongPlayerPort());
    if (!v.supported) {
        ShowInfoMessage(LngText("LngCannotSaveSettingsFile", "Cannot save settings for this file"));
        // This runs inside the show event, so the close waits for the event loop instead of hiding
        // a window that is still being shown. Having this as the receiver drops the call if the
        // window is destroyed first.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    LabelID->setText(v.labelId);
    LabelFileVLS->setText(v.labelFileVls);
    LabelFileVLS->setVisible(v.fileVlsVisible);
    LabelStartCaption->setVisible(v.startPointVisible);
    LabelStart->setVisible(v.startPointVisible);
    LabelStart->setText(v.startPoint);
    LabelVolume->setText(v.volume);
    LabelKey->setText(v.key);
    LabelFile->setText(v.labelFile);
    LabelFileName->setText(v.labelFileName);
    LabelSecondVolume->setVisible(v.secondVolumeVisible);
    LabelSecondVolume->setText(LngText("LngSettingsSecondVolume", "Second track volume:") + QLatin1Char(' ') +
                               v.secondVolume);
    LabelExtra->setText(v.extraFile);
    LabelTempo->setText(v.tempo);
    for (QLabel *h : effectHeaders_)
        h->setVisible(v.effectsVisible);
    for (int ch = 0; ch < 16; ++ch) {
        const FormSaveChannelRow &r = v.rows[static_cast<size_t>(ch)];
        const QString texts[6] = {r.track, r.level, r.pan, r.reverb, r.chorus, r.output};
        for (int k = 0; k < 6; ++k) {
            if (auto *l = findChild<QLabel *>(QLatin1String(kRowNames[k]) + QString::number(ch))) {
                l->setText(texts[k]);
                // The texts are set even when the effects are hidden; only the visibility of these
                // two columns depends on the song.
                if (k == 3 || k == 4)
                    l->setVisible(v.effectsVisible);
            }
        }
    }
}

void TFormSave::ButtonSaveClick()
{
    // Nothing is read back from the labels: the player is asked again, so what gets stored is its
    // state at the click.
    SaveCurrentSongSettings(CurrentSongPlayerPort(), false);
    close();
}

void TFormSave::ButtonDeleteClick()
{
    // The callback may run after the window is closed or destroyed, so it holds a QPointer and
    // refills only a window still on screen. After a delete the window stays open and shows the
    // settings that now apply.
    QPointer<TFormSave> self(this);
    DeleteCurrentSongSettings([self](bool deleted) {
        if (deleted && self && self->isVisible())
            self->FormShow();
    });
}

// Qt also sends this event when a minimised window is restored, so the labels are refilled then
// too.
void TFormSave::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFormSave::hideEvent(QHideEvent *event)
{
    SaveFormOpen = false;
    QWidget::hideEvent(event);
}

void TFormSave::closeEvent(QCloseEvent *event)
{
    // The main window is activated before this one goes away, so that the focus returns to it and
    // not to another program.
    SaveFormOpen = false;
    if (QWidget *main = parentWidget(); main && main->isVisible())
        main->activateWindow();
    QWidget::closeEvent(event);
}

void TFormSave::keyPressEvent(QKeyEvent *event)
{
    // A plain QWidget, unlike a QDialog, does not close on Escape by itself.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

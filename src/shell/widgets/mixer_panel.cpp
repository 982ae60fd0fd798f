/*
 * Builds the mixer column and keeps it in step with the player: a strip per MIDI channel, volume
 * sliders and meters, and a second column with the settings of one chosen channel. Both parts are
 * built on first need, so setters store what they are told and the builders replay it. User input
 * goes from a widget's signal to a free mixer function, after which the strip and the detail texts
 * are read back from shared channel state. Handlers of the detail act on detailChannel_ and do
 * nothing while it is negative. DetailLoading and signal blockers keep values set by code from
 * being taken for the user's.
 */
#include "shell/widgets/mixer_panel.h"

#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "engine/instruments/instrument_names.h"
#include "engine/mixer/midi_mixer.h"

#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// A strip's name: a left click opens the channel's detail, a right click
// switches the channel on or off.
class StripLabel final : public QLabel {
public:
    // Both callbacks must be set: the mouse handlers call them without a test, and calling an
    // empty std::function throws.
    StripLabel(std::function<void()> left, std::function<void()> right, QWidget *parent)
        : QLabel(parent), left_(std::move(left)), right_(std::move(right))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The right button acts on the press, the left one on the release, so the two gestures
        // never run from the same event.
        if (event->button() == Qt::RightButton)
            right_();
        QLabel::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must still be over the label, so a press can be called off by dragging away
        // before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            left_();
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> left_;
    std::function<void()> right_;
};

// The second-track label is a switch-like label: a click opens the mixer.
class ClickLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // May stay empty: the release handler tests it first, so a label without a handler just
    // ignores clicks.
    std::function<void()> clicked;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && clicked)
            clicked();
        QLabel::mouseReleaseEvent(event);
    }
};

// The number is packed as 0xAARRGGBB and written out with its alpha first, which style sheets
// accept: 0xFFFFD700 becomes "color: #ffffd700;".
QString colourStyle(quint32 argb)
{
    return QStringLiteral("color: %1;").arg(QColor::fromRgba(argb).name(QColor::HexArgb));
}

void setTextIfDiffers(QLabel *label, const QString &text)
{
    if (label->text() != text)
        label->setText(text);
}

// Setting a style sheet makes Qt polish the widget again even when the string is the same.
// Refreshes repeat, so an unchanged style is left alone.
void setStyleIfDiffers(QWidget *w, const QString &style)
{
    if (w->styleSheet() != style)
        w->setStyleSheet(style);
}

// The slider starts at 0. Callers that need another start value set it before they connect
// valueChanged, or the start value would be sent to the mixer as if the user had moved the slider.
QSlider *slider(QWidget *parent, const char *name, int maximum)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, maximum);
    s->setFocusPolicy(Qt::NoFocus);
    return s;
}

QProgressBar *meter(QWidget *parent, const char *name, int maximum, int height)
{
    auto *p = new QProgressBar(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setRange(0, maximum);
    p->setTextVisible(false);
    p->setFixedHeight(height);
    return p;
}

QLabel *label(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QComboBox *combo(QWidget *parent, const char *name)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    // A list takes the keyboard when clicked, unlike the sliders and buttons here, which never do.
    // That is why the handlers of the lists hand the focus back once a choice is made.
    c->setFocusPolicy(Qt::ClickFocus);
    c->setMaxVisibleItems(20);
    // The detail is one strip wide: a long name is cut, not the panel.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With this policy the width hint comes from three characters and not from the longest item.
    c->setMinimumContentsLength(3);
    return c;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A row outside the list is ignored and the old choice stays: in a list of 4 rows, both -1 and 4
// change nothing. Signals are not blocked here, so a caller whose list has a currentIndexChanged
// handler must block them or set DetailLoading.
void setRow(QComboBox *c, int row)
{
    if (row >= 0 && row < c->count() && c->currentIndex() != row)
        c->setCurrentIndex(row);
}

// Clearing and refilling moves the current row to -1 and then to 0, which the blocker hides from
// handlers. The earlier choice is lost, so a caller that wants to keep it must set the row again.
void setItems(QComboBox *c, const QStringList &items)
{
    const QSignalBlocker block(c);
    c->clear();
    c->addItems(items);
}

// Channels count from 0 here, so 9 is MIDI channel 10, the General MIDI drum channel. The extra
// drum channel is read anew on each call because it can change while the panel lives.
bool drumChannel(int ch)
{
    return ch == 9 || ch == ExtraDrumChannel.load();
}

} // namespace

MixerPanel::MixerPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PanelMixer"));
    setAttribute(Qt::WA_StyledBackground, true);
    // The strips' names are light on a dark panel; the scroll areas and
    // their contents paint the panel's colour, not the window's.
    setStyleSheet(QStringLiteral("#PanelMixer, #MixerStrips, #PanelMidiCtls, #PanelSecondTrack "
                                 "{ background-color: #1c1c24; } "
                                 "#PanelDetailInstr { background-color: #262633; } "
                                 "QScrollArea { background-color: transparent; border: none; } "
                                 "QLabel { color: #f5f5f5; }"));
    setFixedWidth(kMixerStripWidth);
    // The slider ends at 100, so a larger stored volume is cut: 120 becomes 100.
    mainVolume_ = static_cast<int>(std::min<quint32>(MAIN_VOLUME, 100));
    // The label the window puts in its status bar is there from the start;
    // the strips are built when the panel first shows (or is first asked
    // for one), the channel detail when a strip first opens it.
    auto *have2nd = new ClickLabel(this);
    have2nd->setObjectName(QStringLiteral("LabelHave2nd"));
    // The hook toggles the mixer, so it is called only while the panel is hidden; otherwise a
    // click on the label would close an open mixer.
    have2nd->clicked = [this] {
        if (isHidden() && hooks_.toggleMixer)
            hooks_.toggleMixer();
    };
    have2nd->hide();
    // Must be set before paintHave2nd, which uses the pointer without a test.
    LabelHave2nd = have2nd;
    paintHave2nd();
    MixerOpeningAnimation = new QVariantAnimation(this);
    MixerOpeningAnimation->setDuration(200);
    // Each step fixes a new width, and the surrounding layout follows. When the panel fills its
    // parent, followParent owns the geometry and the steps are ignored.
    connect(MixerOpeningAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        if (!fillParent_)
            setFixedWidth(v.toInt());
    });
    // Qt emits finished when the animation reaches its end, not when stop() cuts it short, so a
    // closing that is turned into an opening does not hide the detail. By then the state is no
    // longer Running, which lets hideDetail set the final width.
    connect(MixerOpeningAnimation, &QVariantAnimation::finished, this, [this] {
        if (closingDetail_) {
            closingDetail_ = false;
            hideDetail();
        }
    });
    // The panel sits in no position to hear of its parent's resizing by itself; eventFilter picks
    // it up for the fill mode.
    if (parent)
        parent->installEventFilter(this);
    // An explicit hide keeps the panel closed when the parent is shown. It goes through
    // setVisible(false), which builds no strips.
    hide();
}

// show() and hide() both end up here, which makes it the one place to build the strips in time:
// they must exist before the base class shows the panel and its children.
void MixerPanel::setVisible(bool visible)
{
    if (visible)
        ensureStrips();
    QWidget::setVisible(visible);
}

// VertScrollBox1 doubles as the "already built" mark. buildStrips sets it first, so the setters
// called below find the widgets and a nested call returns at once. Each setter stores its value
// before it looks for its slider, which is why the members can be replayed here.
void MixerPanel::ensureStrips()
{
    if (VertScrollBox1)
        return;
    buildStrips();
    // What the panel was told before its strips existed.
    setSongVolumeSliders(songVolume_, secondVolume_);
    setMainVolumeSlider(mainVolume_);
    updateMetronomeButton();
    placeChildren();
    // Under the detail when one was opened first.
    if (VertScrollBoxDetail)
        VertScrollBoxDetail->raise();
}

// The channel must be 0 to 15, as the array is indexed without a check. The label belongs to the
// panel, so the caller must not delete it. The call may build all the strips.
QLabel *MixerPanel::stripLabel(int ch)
{
    ensureStrips();
    return labels_[static_cast<size_t>(ch)];
}

QProgressBar *MixerPanel::stripMeter(int ch)
{
    ensureStrips();
    return meters_[static_cast<size_t>(ch)];
}

QWidget *MixerPanel::midiControls()
{
    ensureStrips();
    return PanelMidiCtls;
}

QLabel *MixerPanel::extraFileLabel()
{
    ensureStrips();
    return LabelExtraFile;
}

// Runs once, from ensureStrips. Every widget gets a parent, so Qt frees it with the panel, and the
// members are plain pointers for later use. Null members are how the other methods tell that this
// has not run yet.
void MixerPanel::buildStrips()
{
    VertScrollBox1 = new QScrollArea(this);
    VertScrollBox1->setObjectName(QStringLiteral("VertScrollBox1"));
    VertScrollBox1->setWidgetResizable(true);
    VertScrollBox1->setFrameShape(QFrame::NoFrame);
    VertScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VertScrollBox1->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(VertScrollBox1);
    content->setObjectName(QStringLiteral("MixerStrips"));
    content->setAttribute(Qt::WA_StyledBackground, true);
    auto *box = new QVBoxLayout(content);
    box->setContentsMargins(4, 4, 4, 4);
    box->setSpacing(2);

    auto *head = new QHBoxLayout;
    auto *close = button(content, "ButtonMixerClose", QStringLiteral("X"));
    close->setFixedWidth(28);
    connect(close, &QPushButton::clicked, this, [this] {
        if (hooks_.toggleMixer)
            hooks_.toggleMixer();
    });
    head->addWidget(label(content, "LabelMixerTitle", LngText("LngMixerTitle", "Mixer")), 1);
    head->addWidget(close);
    box->addLayout(head);
    LabelMixerInstrumentMode = label(content, "LabelMixerInstrumentMode",
                                     LngText("LngMixerInstrumentMode", "KEYS 1..0,Q..Y fo On/Off Channels"));
    LabelMixerInstrumentMode->setWordWrap(true);
    LabelMixerInstrumentMode->setStyleSheet(QStringLiteral("color: #ffd700;"));
    LabelMixerInstrumentMode->hide();
    box->addWidget(LabelMixerInstrumentMode);

    PanelMidiCtls = new QWidget(content);
    PanelMidiCtls->setObjectName(QStringLiteral("PanelMidiCtls"));
    PanelMidiCtls->setAttribute(Qt::WA_StyledBackground, true);
    auto *ctls = new QVBoxLayout(PanelMidiCtls);
    ctls->setContentsMargins(0, 0, 0, 0);
    ctls->setSpacing(2);
    auto *funcs = new QGridLayout;
    funcs->setSpacing(2);
    // The order is tied to ButtonMixFunc, which switches on the index: a new caption in the middle
    // would shift what the later buttons do.
    const std::array<QString, 4> captions{
        LngText("LngMixFuncMelody", "Melody"), LngText("LngMixFuncBassDrums", "B and D"),
        LngText("LngMixFuncDrums", "Drums"), LngText("LngMixFuncAllOn", "ALL ON")};
    for (int i = 0; i < 4; ++i) {
        QPushButton *b = button(PanelMidiCtls, "ButtonMixFunc", captions[static_cast<size_t>(i)]);
        b->setObjectName(QStringLiteral("ButtonMixFunc%1").arg(i + 1));
        connect(b, &QPushButton::clicked, this, [this, i] { ButtonMixFunc(i); });
        // Two buttons a row: index 2 goes to row 1, column 0, and index 3 to row 1, column 1.
        funcs->addWidget(b, i / 2, i % 2);
        funcButtons_[static_cast<size_t>(i)] = b;
    }
    ctls->addLayout(funcs);
    ButtonMetronome = button(PanelMidiCtls, "ButtonMetronome", LngText("LngMixerMetronome", "Metronome"));
    // A checkable button flips itself on a click. ButtonMetronomeClick then sets the check from
    // MetronomeOn, so the player's flag decides what is shown.
    ButtonMetronome->setCheckable(true);
    connect(ButtonMetronome, &QPushButton::clicked, this, &MixerPanel::ButtonMetronomeClick);
    ctls->addWidget(ButtonMetronome);
    auto *strips = new QGridLayout;
    strips->setSpacing(1);
    // Channels are 0 to 15 in code and in the Tag property, but 1 to 16 in object names and on
    // screen: channel 0 is StripRow1 and LabelInst1.
    for (int ch = 0; ch < 16; ++ch) {
        auto *row = new QWidget(PanelMidiCtls);
        row->setObjectName(QStringLiteral("StripRow%1").arg(ch + 1));
        auto *rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(2, 1, 2, 1);
        rowLayout->setSpacing(0);
        auto *name = new StripLabel(
            [this, ch] {
                // LabelInstClick takes the flag by reference and may reset it, so each click
                // passes a fresh one. It is false, so a left click does open the detail.
                bool stop = false;
                LabelInstClick(ch, stop);
            },
            [this, ch] { LabelInstRightClick(ch); }, row);
        name->setObjectName(QStringLiteral("LabelInst%1").arg(ch + 1));
        name->setProperty("Tag", ch);
        name->setStyleSheet(colourStyle(kStripOnColour));
        QProgressBar *m = meter(row, "ProgressInst", kMixerMeterMaximum, 5);
        m->setObjectName(QStringLiteral("ProgressInst%1").arg(ch + 1));
        rowLayout->addWidget(name);
        rowLayout->addWidget(m);
        strips->addWidget(label(PanelMidiCtls, "LabelStripNumber", QString::number(ch + 1)), ch, 0);
        strips->addWidget(row, ch, 1);
        labels_[static_cast<size_t>(ch)] = name;
        meters_[static_cast<size_t>(ch)] = m;
        rows_[static_cast<size_t>(ch)] = row;
    }
    strips->setColumnStretch(1, 1);
    ctls->addLayout(strips);
    box->addWidget(PanelMidiCtls);

    // Volumes and meters of the song and its second track.
    box->addWidget(label(content, "LabelSongVolume", LngText("LngMixerSongVolume", "Song volume")));
    SongVolumeSlider = slider(content, "SongVolume", 100);
    // Set before the connection below, so building the panel does not change the song's volume.
    // The real value follows when ensureStrips replays songVolume_.
    SongVolumeSlider->setValue(100);
    connect(SongVolumeSlider, &QSlider::valueChanged, this, [](int v) { MixerSetSongVolume(v); });
    box->addWidget(SongVolumeSlider);
    ProgressMeterL = meter(content, "ProgressMeterL", 32768, 5);
    ProgressMeterR = meter(content, "ProgressMeterR", 32768, 5);
    box->addWidget(ProgressMeterL);
    box->addWidget(ProgressMeterR);
    PanelSecondTrack = new QWidget(content);
    PanelSecondTrack->setObjectName(QStringLiteral("PanelSecondTrack"));
    auto *second = new QVBoxLayout(PanelSecondTrack);
    second->setContentsMargins(0, 0, 0, 0);
    second->setSpacing(1);
    second->addWidget(
        label(PanelSecondTrack, "LabelSecondTrack", LngText("LngMixerSecondTrack", "2nd track")));
    SecondTrackVolume = slider(PanelSecondTrack, "SecondTrackVolume", 100);
    SecondTrackVolume->setValue(100);
    // The second-track label is repainted at once, so its look keeps up while the slider is
    // dragged.
    connect(SecondTrackVolume, &QSlider::valueChanged, this, [this](int v) {
        MixerSetSecondTrackVolume(v);
        paintHave2nd();
    });
    second->addWidget(SecondTrackVolume);
    ProgressMetrOut2L = meter(PanelSecondTrack, "ProgressMetrOut2L", 32768, 5);
    ProgressMetrOut2R = meter(PanelSecondTrack, "ProgressMetrOut2R", 32768, 5);
    second->addWidget(ProgressMetrOut2L);
    second->addWidget(ProgressMetrOut2R);
    // Stays hidden until a refresh reports that the second-track panel is wanted.
    PanelSecondTrack->hide();
    box->addWidget(PanelSecondTrack);
    box->addWidget(label(content, "LabelMainVolume", LngText("LngMixerMainVolume", "Main volume")));
    TrackMainVolume = slider(content, "TrackMainVolume", 100);
    // ensureStrips sets mainVolume_ over this right after, so a value given through
    // setMainVolumeSlider before the strips existed wins.
    TrackMainVolume->setValue(static_cast<int>(std::min<quint32>(MAIN_VOLUME, 100)));
    connect(TrackMainVolume, &QSlider::valueChanged, this, [](int v) { MixerSetMainVolume(v); });
    box->addWidget(TrackMainVolume);

    // The song's side file.
    auto *extra = new QHBoxLayout;
    LabelExtraFile = label(content, "LabelExtraFile", LngText("LngMixerNoExtraFile", "(none)"));
    LabelExtraFile->setMinimumWidth(60);
    auto *pick = button(content, "ButtonExtraSel", QStringLiteral("[...]"));
    auto *remove = button(content, "ButtonRemoveExtra", QStringLiteral("..."));
    remove->setStyleSheet(QStringLiteral("color: #f08080;"));
    // Neither button touches the label: the new file name appears with the next refresh, which
    // brings it in the view.
    connect(pick, &QPushButton::clicked, this, [] { PickExtraFile(); });
    connect(remove, &QPushButton::clicked, this, [] { AskRemoveExtraFile(); });
    extra->addWidget(LabelExtraFile, 1);
    extra->addWidget(pick);
    extra->addWidget(remove);
    box->addLayout(extra);
    box->addStretch(1);
    VertScrollBox1->setWidget(content);
    // Children added to a widget that is already visible stay hidden until shown, and the strips
    // can be asked for at any time.
    VertScrollBox1->show();
}

// Runs once, from ensureDetail. The scroll area starts hidden; ShowChannelDetail or MixerAnimation
// shows it after the values are filled in. The lists are filled last because that code uses the
// boxes made here.
void MixerPanel::buildDetail()
{
    VertScrollBoxDetail = new QScrollArea(this);
    VertScrollBoxDetail->setObjectName(QStringLiteral("VertScrollBoxDetail"));
    VertScrollBoxDetail->setWidgetResizable(true);
    VertScrollBoxDetail->setFrameShape(QFrame::NoFrame);
    VertScrollBoxDetail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(VertScrollBoxDetail);
    content->setObjectName(QStringLiteral("PanelDetailInstr"));
    VertScrollBoxDetail->viewport()->setAutoFillBackground(false);
    content->setAttribute(Qt::WA_StyledBackground, true);
    auto *box = new QVBoxLayout(content);
    box->setContentsMargins(6, 4, 6, 4);
    box->setSpacing(3);

    auto *head = new QHBoxLayout;
    labeltracknum = label(content, "labeltracknum");
    labeltracknum->setWordWrap(true);
    auto *close = button(content, "ButtonCloseDetail", QStringLiteral("---->"));
    connect(close, &QPushButton::clicked, this, &MixerPanel::ButtonCloseDetailClick);
    head->addWidget(labeltracknum, 1);
    head->addWidget(close);
    box->addLayout(head);

    auto *onSolo = new QHBoxLayout;
    ButtonTrackMuteSw = button(content, "ButtonTrackMuteSw", LngText("LngMixerOn", "ON"));
    ButtonSolo = button(content, "ButtonSolo", LngText("LngMixerSolo", "SOLO"));
    connect(ButtonTrackMuteSw, &QPushButton::clicked, this, &MixerPanel::ButtonTrackMuteSwClick);
    connect(ButtonSolo, &QPushButton::clicked, this, &MixerPanel::ButtonSoloClick);
    onSolo->addWidget(ButtonTrackMuteSw);
    onSolo->addWidget(ButtonSolo);
    box->addLayout(onSolo);

    labelTrMidiVol = label(content, "labelTrMidiVol");
    TrackVol = slider(content, "TrackVol", 200);
    // Runs for a value set by code as well as for a drag, unless the slider's signals are blocked.
    // It passes the new level on, then repaints the strip, whose colour depends on the level being
    // zero or not.
    connect(TrackVol, &QSlider::valueChanged, this, [this](int v) {
        if (detailChannel_ < 0)
            return;
        MixerSetLevel(detailChannel_, v);
        refreshStrip(detailChannel_);
        UpdateChannelDetailTexts(detailChannel_);
    });
    LabelTrMidiPan = label(content, "LabelTrMidiPan");
    TrackPan = slider(content, "TrackPan", 127);
    connect(TrackPan, &QSlider::valueChanged, this, [this](int v) {
        if (detailChannel_ < 0)
            return;
        // DetailLoading tells the mixer whether the value comes from ShowChannelDetail filling the
        // slider or from the user moving it. The reverb and chorus sliders work the same way.
        MixerSetPan(detailChannel_, v, DetailLoading);
        refreshStrip(detailChannel_);
        UpdateChannelDetailTexts(detailChannel_);
    });
    LabelTrMidiRev = label(content, "LabelTrMidiRev");
    TrackRev = slider(content, "TrackRev", 127);
    connect(TrackRev, &QSlider::valueChanged, this, [this](int v) {
        if (detailChannel_ < 0)
            return;
        MixerSetReverb(detailChannel_, v, DetailLoading);
        refreshStrip(detailChannel_);
        UpdateChannelDetailTexts(detailChannel_);
    });
    LabelTrMidiCho = label(content, "LabelTrMidiCho");
    TrackCho = slider(content, "TrackCho", 127);
    connect(TrackCho, &QSlider::valueChanged, this, [this](int v) {
        if (detailChannel_ < 0)
            return;
        MixerSetChorus(detailChannel_, v, DetailLoading);
        refreshStrip(detailChannel_);
        UpdateChannelDetailTexts(detailChannel_);
    });
    // A click on a slider locks its value even when it does not move it.
    TrackPan->installEventFilter(this);
    TrackRev->installEventFilter(this);
    TrackCho->installEventFilter(this);
    for (QWidget *w : {static_cast<QWidget *>(labelTrMidiVol), static_cast<QWidget *>(TrackVol),
                       static_cast<QWidget *>(LabelTrMidiPan), static_cast<QWidget *>(TrackPan),
                       static_cast<QWidget *>(LabelTrMidiRev), static_cast<QWidget *>(TrackRev),
                       static_cast<QWidget *>(LabelTrMidiCho), static_cast<QWidget *>(TrackCho)})
        box->addWidget(w);

    ComboBoxFamily = combo(content, "ComboBoxFamily");
    ComboBoxFamily->addItems(MixerFamilyNames());
    ComboBoxInstr = combo(content, "ComboBoxInstr");
    ComboBoxDrums = combo(content, "ComboBoxDrums");
    // activated comes only from a choice by the user, even of the row already chosen, and not from
    // setCurrentIndex. So filling these lists from code never picks an instrument.
    connect(ComboBoxFamily, &QComboBox::activated, this, &MixerPanel::ComboBoxFamilyClosePopup);
    connect(ComboBoxInstr, &QComboBox::activated, this, &MixerPanel::ComboBoxInstrClosePopup);
    connect(ComboBoxDrums, &QComboBox::activated, this, &MixerPanel::ComboBoxDrumsClosePopup);
    box->addWidget(ComboBoxFamily);
    box->addWidget(ComboBoxInstr);
    box->addWidget(ComboBoxDrums);

    auto *program = new QGridLayout;
    LabelPC = label(content, "LabelPC", QStringLiteral("PC"));
    LabelMsb = label(content, "LabelMsb", QStringLiteral("MSB"));
    LabelLsb = label(content, "LabelLsb", QStringLiteral("LSB"));
    ComboBoxPC = combo(content, "ComboBoxPC");
    ComboBoxMsb = combo(content, "ComboBoxMsb");
    ComboBoxLsb = combo(content, "ComboBoxLsb");
    program->addWidget(LabelPC, 0, 0);
    program->addWidget(LabelMsb, 0, 1);
    program->addWidget(LabelLsb, 0, 2);
    program->addWidget(ComboBoxPC, 1, 0);
    program->addWidget(ComboBoxMsb, 1, 1);
    program->addWidget(ComboBoxLsb, 1, 2);
    box->addLayout(program);
    // Makes one handler for each of the three number lists. The part is captured by value because
    // the handler outlives this call. The row is the number itself: row 5 of the program list is
    // program 5.
    const auto part = [this](MixerProgramPart p) {
        return [this, p](int row) {
            if (detailChannel_ < 0)
                return;
            MixerChooseProgramPart(detailChannel_, p, row);
            refreshStrip(detailChannel_);
            focusBack();
        };
    };
    connect(ComboBoxPC, &QComboBox::activated, this, part(MixerProgramPart::Program));
    connect(ComboBoxMsb, &QComboBox::activated, this, part(MixerProgramPart::BankMsb));
    connect(ComboBoxLsb, &QComboBox::activated, this, part(MixerProgramPart::BankLsb));
    ButtonRefresh =
        button(content, "ButtonRefresh", LngText("LngRefreshChannelSettings", "Refresh channel settings"));
    connect(ButtonRefresh, &QPushButton::clicked, this, &MixerPanel::ButtonRefreshClick);
    box->addWidget(ButtonRefresh);

    auto *out = new QHBoxLayout;
    LabelOut = label(content, "LabelOut", LngText("LngMixerOutput", "Output"));
    ComboOut = combo(content, "ComboOut");
    ComboOut->addItems(
        {QStringLiteral("(Default out)"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // Unlike activated, this signal also comes when code changes the row, so ComboOutChange has to
    // check DetailLoading. It is connected after the items are added, so the first row becoming
    // current goes unheard.
    connect(ComboOut, &QComboBox::currentIndexChanged, this, &MixerPanel::ComboOutChange);
    out->addWidget(LabelOut);
    out->addWidget(ComboOut, 1);
    box->addLayout(out);
    LabelOutDetails = label(content, "LabelOutDetails", QStringLiteral("-"));
    box->addWidget(LabelOutDetails);
    auto *mfx = new QHBoxLayout;
    LabelMfx = label(content, "LabelMfx", QStringLiteral("MFX :"));
    LabelMfxName = label(content, "LabelMfxName");
    mfx->addWidget(LabelMfx);
    mfx->addWidget(LabelMfxName, 1);
    box->addLayout(mfx);
    LabelNoChangeKeyTrack =
        label(content, "LabelNoChangeKeyTrack", LngText("LngMixerTrackNotTransposed", "Key not changed"));
    box->addWidget(LabelNoChangeKeyTrack);
    box->addStretch(1);
    VertScrollBoxDetail->setWidget(content);
    VertScrollBoxDetail->hide();
    fillInstrumentLists();
    // Replays the devices told before the box existed. With none told, the four rows above stay.
    setOutputDevices(outputs_);
    placeChildren();
}

void MixerPanel::ensureDetail()
{
    if (!VertScrollBoxDetail)
        buildDetail();
}

// ---- placement

void MixerPanel::setFillParent(bool fill)
{
    // Set first, because followParent and the resize it causes both read the flag.
    fillParent_ = fill;
    if (fill) {
        // setFixedWidth pinned both the minimum and the maximum, so both must be released before
        // the panel can stretch.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        followParent();
    } else {
        // The wide form is needed only when the detail stands beside the strips. Without animation
        // the detail lies over them and one strip width is enough.
        setFixedWidth(detailShown() && MIXER_ANIMATION ? kMixerWithDetailWidth : kMixerStripWidth);
    }
}

void MixerPanel::followParent()
{
    if (fillParent_ && parentWidget()) {
        setGeometry(parentWidget()->rect());
        raise();
    }
}

// Serves two kinds of watched objects: the parent, for its resizes, and the pan, reverb and chorus
// sliders, for a mouse press. Nothing is swallowed: the base class returns false, so the slider
// still gets its press and can move.
bool MixerPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followParent();
    if (event->type() == QEvent::MouseButtonPress && detailChannel_ >= 0) {
        if (watched == TrackPan)
            MixerLockValue(detailChannel_, MixerLock::Pan);
        else if (watched == TrackRev)
            MixerLockValue(detailChannel_, MixerLock::Reverb);
        else if (watched == TrackCho)
            MixerLockValue(detailChannel_, MixerLock::Chorus);
    }
    return QWidget::eventFilter(watched, event);
}

void MixerPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

// The detail keeps its full width at detailX_: 0 puts it over the strips, one strip width puts it
// beside them. During the opening animation it already stands in its final place and is uncovered
// as the panel widens.
void MixerPanel::placeChildren()
{
    const int stripsWidth = std::min(width(), kMixerStripWidth);
    if (VertScrollBox1)
        VertScrollBox1->setGeometry(0, 0, fillParent_ ? kMixerStripWidth : stripsWidth, height());
    if (VertScrollBoxDetail) {
        VertScrollBoxDetail->setGeometry(detailX_, 0, kMixerStripWidth, height());
        VertScrollBoxDetail->raise();
    }
}

// isHidden asks about the detail itself, not its parents, so this stays true while the whole panel
// is hidden and the detail comes back with it.
bool MixerPanel::detailShown() const
{
    return VertScrollBoxDetail && !VertScrollBoxDetail->isHidden();
}

// Also removes the mark from the chosen strip. detailChannel_ keeps its value, so the code that
// paints the detail asks detailShown as well as comparing the channel.
void MixerPanel::hideDetail()
{
    if (VertScrollBoxDetail)
        VertScrollBoxDetail->hide();
    for (QWidget *row : rows_) {
        if (row)
            setStyleIfDiffers(row, QString());
    }
    // A running animation sets the width itself; fixing it here would fight with its next step.
    if (!fillParent_ && MixerOpeningAnimation->state() != QAbstractAnimation::Running)
        setFixedWidth(kMixerStripWidth);
}

void MixerPanel::ButtonCloseDetailClick()
{
    if (MIXER_ANIMATION)
        MixerAnimation(true);
    else
        hideDetail();
}

// Opening shows the detail first and then widens the panel; closing narrows the panel and hides
// the detail only when the animation ends. A panel that fills its parent has no width of its own
// to animate, so it just shows or hides the detail.
void MixerPanel::MixerAnimation(bool close)
{
    if (!close)
        ensureDetail();
    if (fillParent_) {
        if (close)
            hideDetail();
        else
            VertScrollBoxDetail->show();
        return;
    }
    if (close) {
        // At strip width there is nothing to narrow, for instance when the detail was opened over
        // the strips, so it is hidden at once.
        if (width() > kMixerStripWidth) {
            MixerOpeningAnimation->stop();
            MixerOpeningAnimation->setStartValue(kMixerWithDetailWidth);
            MixerOpeningAnimation->setEndValue(kMixerStripWidth);
            closingDetail_ = true;
            MixerOpeningAnimation->start();
        } else {
            hideDetail();
        }
        return;
    }
    // Calls off a closing still under way. Left true, the flag would make the end of this opening
    // hide the detail.
    closingDetail_ = false;
    detailX_ = kMixerStripWidth;
    placeChildren();
    VertScrollBoxDetail->show();
    if (width() < kMixerWithDetailWidth) {
        MixerOpeningAnimation->stop();
        MixerOpeningAnimation->setStartValue(kMixerStripWidth);
        MixerOpeningAnimation->setEndValue(kMixerWithDetailWidth);
        MixerOpeningAnimation->start();
    }
}

// ---- refresh

void MixerPanel::refresh(bool instrumentMode)
{
    applyRefresh(RefreshMixer(AudioLayerLevels(), instrumentMode));
}

// Paints a finished view and builds the strips first if needed. When the view has no MIDI
// controls, their strips are hidden and keep their last text and colour. The song meters and the
// side file are updated in either case.
void MixerPanel::applyRefresh(const MixerRefreshView &v)
{
    ensureStrips();
    PanelMidiCtls->setVisible(v.midiControls);
    if (v.midiControls) {
        for (QPushButton *b : funcButtons_)
            b->setVisible(v.functionButtons);
        ButtonMetronome->setVisible(v.functionButtons);
        for (int ch = 0; ch < 16; ++ch) {
            const MixerStripView &s = v.strips[static_cast<size_t>(ch)];
            QLabel *l = labels_[static_cast<size_t>(ch)];
            setStyleIfDiffers(l, colourStyle(s.colour));
            setTextIfDiffers(l, s.name);
            QProgressBar *m = meters_[static_cast<size_t>(ch)];
            if (m->value() != s.meter)
                m->setValue(s.meter);
            // The detail's button follows its channel here too, so a channel switched from
            // elsewhere shows the right state.
            if (ch == detailChannel_ && detailShown())
                ButtonTrackMuteSw->setText(s.on ? LngText("LngMixerOn", "ON")
                                                : LngText("LngMixerOff", "OFF"));
        }
    }
    PanelSecondTrack->setVisible(v.secondTrackPanel);
    LabelMixerInstrumentMode->setVisible(v.instrumentModeLabel);
    // QProgressBar ignores a value above its maximum and would stay at the old level. Cut to the
    // maximum, a peak of 40000 shows as a full bar.
    ProgressMetrOut2L->setValue(std::min(v.secondMeterL, 32768));
    ProgressMetrOut2R->setValue(std::min(v.secondMeterR, 32768));
    ProgressMeterL->setValue(std::min(v.songMeterL, 32768));
    ProgressMeterR->setValue(std::min(v.songMeterR, 32768));
    setTextIfDiffers(LabelExtraFile, v.extraFile);
}

// Repaints one strip straight from the channel state, so a handler's change shows without waiting
// for the next full refresh. Level 0 counts as off. The name is rewritten only for MIDI media; for
// other media the label keeps its text.
void MixerPanel::refreshStrip(int ch)
{
    // Strips not built yet take their state from the first refresh.
    if (ch < 0 || ch > 15 || !VertScrollBox1)
        return;
    QLabel *l = labels_[static_cast<size_t>(ch)];
    const bool on = ChannelLevel.get(ch) != 0;
    setStyleIfDiffers(l, colourStyle(on ? kStripOnColour : kStripOffColour));
    if (CurrentMedia.tipo == mftMidi)
        setTextIfDiffers(l, MidiStripName(ch, SHOW_BANK));
    if (ch == detailChannel_ && detailShown())
        ButtonTrackMuteSw->setText(on ? LngText("LngMixerOn", "ON") : LngText("LngMixerOff", "OFF"));
}

void MixerPanel::clearStripLabels()
{
    // The entries are null until the strips are built, so the call does nothing before that.
    for (QLabel *l : labels_) {
        if (l)
            l->clear();
    }
}

// ---- the channel detail

void MixerPanel::ShowChannelDetail(int ch)
{
    if (ch < 0 || ch > 15)
        return;
    ensureStrips();
    ensureDetail();
    // Stays true to the end of the method. The sliders and the output list below are not blocked,
    // so their handlers run during the fill and rely on this flag.
    DetailLoading = true;
    // Must change before the sliders are set: their handlers write to detailChannel_, and the old
    // number would send the new channel's values to the channel shown before.
    detailChannel_ = ch;
    const ChannelDetail d = ChannelDetailFor(ch, labels_[static_cast<size_t>(ch)]->text());
    labeltracknum->setText(d.trackLabel);
    {
        const QSignalBlocker blockFamily(ComboBoxFamily);
        const QSignalBlocker blockInstr(ComboBoxInstr);
        const QSignalBlocker blockDrums(ComboBoxDrums);
        const QSignalBlocker blockPc(ComboBoxPC);
        const QSignalBlocker blockMsb(ComboBoxMsb);
        const QSignalBlocker blockLsb(ComboBoxLsb);
        // The family comes first because the instrument row counts within that family's list. A
        // negative family row leaves the instrument list as it is.
        if (d.familyRow >= 0) {
            setRow(ComboBoxFamily, d.familyRow);
            setItems(ComboBoxInstr, InstrumentListItems(d.familyRow, false));
        }
        setRow(ComboBoxInstr, d.instrumentRow);
        setRow(ComboBoxDrums, d.drumRow);
        setRow(ComboBoxPC, d.programRow);
        setRow(ComboBoxMsb, d.msbRow);
        setRow(ComboBoxLsb, d.lsbRow);
    }
    ComboBoxFamily->setVisible(d.familyList);
    ComboBoxInstr->setVisible(d.instrumentList);
    ComboBoxDrums->setVisible(d.drumList);
    for (QWidget *w : {static_cast<QWidget *>(ComboBoxPC), static_cast<QWidget *>(ComboBoxMsb),
                       static_cast<QWidget *>(ComboBoxLsb), static_cast<QWidget *>(LabelPC),
                       static_cast<QWidget *>(LabelMsb), static_cast<QWidget *>(LabelLsb)})
        w->setVisible(d.programLists);
    for (QWidget *w : {static_cast<QWidget *>(LabelTrMidiRev), static_cast<QWidget *>(TrackRev),
                       static_cast<QWidget *>(LabelTrMidiCho), static_cast<QWidget *>(TrackCho)})
        w->setVisible(d.reverbChorus);
    TrackPan->setVisible(d.pan);
    LabelTrMidiPan->setVisible(d.pan);
    ButtonRefresh->setVisible(d.refreshButton);
    LabelNoChangeKeyTrack->setVisible(d.noChangeKeyLabel);
    ComboOut->setVisible(d.outputs);
    LabelOut->setVisible(d.outputs);
    LabelOutDetails->setVisible(d.outputs);
    TrackVol->setValue(d.volume);
    TrackPan->setValue(d.panValue);
    TrackCho->setValue(d.chorus);
    TrackRev->setValue(d.reverb);
    // This can emit currentIndexChanged; ComboOutChange returns early because DetailLoading is
    // set, so showing a channel does not reroute it.
    setRow(ComboOut, d.outputRow);

    // The chosen strip is marked.
    for (int i = 0; i < 16; ++i)
        setStyleIfDiffers(rows_[static_cast<size_t>(i)],
                          i == ch ? QStringLiteral("#StripRow%1 { border: 1px solid #ffd700; }").arg(i + 1)
                                  : QString());
    // Three layouts: a filling panel wider than two strips puts the detail beside the strips, with
    // animation MixerAnimation places and shows it, and otherwise it covers the strips.
    if (fillParent_ && width() > 2 * kMixerStripWidth) {
        detailX_ = kMixerStripWidth;
        placeChildren();
        VertScrollBoxDetail->show();
    } else if (MIXER_ANIMATION) {
        MixerAnimation(false);
    } else {
        detailX_ = 0;
        placeChildren();
        VertScrollBoxDetail->show();
    }
    // Comes after the detail is shown, because refreshStrip sets the ON/OFF button only when
    // detailShown is true.
    refreshStrip(ch);
    UpdateChannelDetailTexts(ch);
    DetailLoading = false;
}

// Writes only labels, never sliders or lists, so handlers can call it without setting off further
// changes. With no output chosen the row is -1 and its item text is empty.
void MixerPanel::UpdateChannelDetailTexts(int ch)
{
    if (ch < 0 || ch > 15 || !VertScrollBoxDetail)
        return;
    const int outRow = ComboOut->currentIndex();
    const ChannelDetailTexts t = ChannelDetailTextsFor(ch, outRow, ComboOut->itemText(outRow));
    setTextIfDiffers(labelTrMidiVol, t.volume);
    setStyleIfDiffers(labelTrMidiVol, colourStyle(t.volumeColour));
    setTextIfDiffers(LabelTrMidiPan, t.pan);
    setTextIfDiffers(LabelTrMidiRev, t.reverb);
    setTextIfDiffers(LabelTrMidiCho, t.chorus);
    LabelMfx->setVisible(t.showMfx);
    LabelMfxName->setVisible(t.showMfx);
    if (t.showMfx)
        setTextIfDiffers(LabelMfxName, MixerEffectName(ChannelMfx.get(ch)));
    setTextIfDiffers(LabelOutDetails, t.outputDetails);
}

void MixerPanel::fillInstrumentLists()
{
    // Filled when the detail is built.
    if (!VertScrollBoxDetail)
        return;
    // The family list serves the built-in synthesiser; the MIDI port's
    // instruments are one list of the General MIDI names.
    if (!USE_VSE) {
        ComboBoxFamily->hide();
        setItems(ComboBoxInstr, InstrumentListItems(0, false));
    }
    setItems(ComboBoxDrums, InstrumentListItems(-128, false));
    // The three boxes share one list of numbers, and elsewhere their rows are set directly from
    // the program and bank values.
    const QStringList numbers = InstrumentListItems(0, true);
    setItems(ComboBoxPC, numbers);
    setItems(ComboBoxMsb, numbers);
    setItems(ComboBoxLsb, numbers);
}

// An empty list is ignored, so the last known devices stay. The list is kept even before the box
// exists, for buildDetail to use.
void MixerPanel::setOutputDevices(const QStringList &outputs)
{
    if (outputs.isEmpty())
        return;
    outputs_ = outputs;
    if (!ComboOut)
        return;
    const QSignalBlocker block(ComboOut);
    const int row = ComboOut->currentIndex();
    ComboOut->clear();
    ComboOut->addItems(outputs);
    // The chosen row is kept if the new list still has it. With row 2 chosen and only two devices
    // left, setRow refuses 2 and the box stays on row 0, where the refill put it. The blocker
    // above keeps the channel's output from changing.
    setRow(ComboOut, std::max(row, 0));
}

// For a volume changed elsewhere: the signal is blocked so that the slider does not send the same
// value back to the mixer.
void MixerPanel::setMainVolumeSlider(int value)
{
    mainVolume_ = value;
    if (!TrackMainVolume)
        return;
    const QSignalBlocker block(TrackMainVolume);
    TrackMainVolume->setValue(value);
}

void MixerPanel::setSongVolumeSliders(int song, int second)
{
    songVolume_ = song;
    secondVolume_ = second;
    if (!SongVolumeSlider) {
        // The second-track label exists from the constructor on, so it is repainted even when
        // there are no sliders yet.
        paintHave2nd();
        return;
    }
    const QSignalBlocker blockSong(SongVolumeSlider);
    const QSignalBlocker blockSecond(SecondTrackVolume);
    SongVolumeSlider->setValue(song);
    SecondTrackVolume->setValue(second);
    paintHave2nd();
}

void MixerPanel::updateMetronomeButton()
{
    if (!ButtonMetronome)
        return;
    const QString style = MetronomeButtonStyle();
    ButtonMetronome->setProperty("styleLookup", style);
    // setChecked emits toggled but not clicked, so ButtonMetronomeClick is not called again.
    ButtonMetronome->setChecked(MetronomeOn.load());
    setStyleIfDiffers(ButtonMetronome,
                      MetronomeOn ? QStringLiteral("background-color: #2e8b57; color: white;") : QString());
}

void MixerPanel::paintHave2nd()
{
    const Have2ndLook look = Have2ndLookNow();
    setTextIfDiffers(LabelHave2nd, look.text);
    setStyleIfDiffers(LabelHave2nd, QStringLiteral("background-color: %1; color: black; font-size: %2px;")
                                        .arg(QColor::fromRgba(look.colour).name())
                                        .arg(look.fontSize));
}

// ---- handlers

void MixerPanel::focusBack()
{
    if (hooks_.focusBack)
        hooks_.focusBack();
}

// A true flag swallows one click and is then reset, so the next click opens the detail again.
void MixerPanel::LabelInstClick(int ch, bool &stopGesture)
{
    if (!stopGesture)
        ShowChannelDetail(ch);
    stopGesture = false;
}

void MixerPanel::LabelInstRightClick(int ch)
{
    ToggleChannelOnOff(ch);
    refreshStrip(ch);
    // Reloads the channel on display, which need not be the one just clicked, so its sliders and
    // button match the new state.
    if (detailShown() && detailChannel_ >= 0)
        ShowChannelDetail(detailChannel_);
}

// The tag is the button's index from buildStrips. These functions can change several channels, so
// all sixteen strips are repainted; an unknown tag returns before that.
void MixerPanel::ButtonMixFunc(int tag)
{
    switch (tag) {
    case 0:
        ToggleChannelOnOff(TR4_NUMT);
        break;
    case 1:
        BassAndDrumsOnly();
        break;
    case 2:
        DrumsSolo();
        break;
    case 3:
        AllChannelsOn();
        break;
    default:
        return;
    }
    for (int ch = 0; ch < 16; ++ch)
        refreshStrip(ch);
}

void MixerPanel::ButtonMetronomeClick()
{
    ToggleMetronome();
    updateMetronomeButton();
}

void MixerPanel::ButtonTrackMuteSwClick()
{
    if (detailChannel_ < 0)
        return;
    ToggleChannelOnOff(detailChannel_);
    // The level was just read from the channel; without the blocker the slider's handler would
    // write it back. As the handler does not run, the strip and the texts are updated by hand
    // below.
    const QSignalBlocker block(TrackVol);
    TrackVol->setValue(ChannelLevel.get(detailChannel_));
    refreshStrip(detailChannel_);
    UpdateChannelDetailTexts(detailChannel_);
}

void MixerPanel::ButtonSoloClick()
{
    if (detailChannel_ < 0)
        return;
    SoloChannel(detailChannel_);
    const QSignalBlocker block(TrackVol);
    TrackVol->setValue(ChannelLevel.get(detailChannel_));
    // Solo affects the other channels too, so each strip is repainted, not just the chosen one.
    for (int ch = 0; ch < 16; ++ch)
        refreshStrip(ch);
    UpdateChannelDetailTexts(detailChannel_);
}

// Choosing a family only refills the instrument list and opens it; the channel changes when an
// instrument is picked there.
void MixerPanel::ComboBoxFamilyClosePopup(int row)
{
    if (detailChannel_ < 0 || row < 0)
        return;
    setItems(ComboBoxInstr, InstrumentListItems(row, false));
    const int program = ChannelProgram.get(detailChannel_);
    int select = 0;
    // Families hold eight programs each, so program 25 belongs to row 3 (25 / 8). If that family
    // was chosen, the current instrument is preselected; otherwise, or when the search gives a
    // negative index, the first row is.
    if (program < 128 && program / 8 == row)
        select = std::max(
            0, FindInstrumentIndex(row, static_cast<quint8>(program), ChannelBankMsb.get(detailChannel_)));
    setRow(ComboBoxInstr, select);
    if (ComboBoxInstr->isVisible()) {
        ComboBoxInstr->setFocus();
        ComboBoxInstr->showPopup();
    }
}

// Shared by the instrument and drum lists. Once the mixer accepts the choice, the program and bank
// boxes are read back from the channel, so they show what was really set. A refused choice leaves
// them and the focus alone.
void MixerPanel::chooseInstrument(int row)
{
    if (detailChannel_ < 0)
        return;
    // A list with no chosen row changes nothing.
    if (!MixerChooseInstrument(detailChannel_, row, ComboBoxFamily->currentIndex()))
        return;
    {
        const QSignalBlocker blockPc(ComboBoxPC);
        const QSignalBlocker blockMsb(ComboBoxMsb);
        const QSignalBlocker blockLsb(ComboBoxLsb);
        setRow(ComboBoxPC, ChannelProgram.get(detailChannel_));
        setRow(ComboBoxMsb, ChannelBankMsb.get(detailChannel_));
        setRow(ComboBoxLsb, ChannelBankLsb.get(detailChannel_));
    }
    refreshStrip(detailChannel_);
    focusBack();
}

void MixerPanel::ComboBoxInstrClosePopup(int row)
{
    chooseInstrument(row);
}

void MixerPanel::ComboBoxDrumsClosePopup(int row)
{
    // A drum kit is applied only to a drum channel. With no channel chosen the call goes on to
    // chooseInstrument, which returns.
    if (detailChannel_ >= 0 && !drumChannel(detailChannel_))
        return;
    chooseInstrument(row);
}

void MixerPanel::ComboOutChange(int row)
{
    if (DetailLoading || detailChannel_ < 0)
        return;
    MixerSetOutput(detailChannel_, row);
    refreshStrip(detailChannel_);
    UpdateChannelDetailTexts(detailChannel_);
    focusBack();
}

void MixerPanel::ButtonRefreshClick()
{
    if (detailChannel_ < 0)
        return;
    // The rows are handed over as the program and bank numbers. The detail texts are rewritten
    // only when the mixer reports success, while the strip is repainted either way.
    if (MixerRefreshChannel(detailChannel_, ComboBoxPC->currentIndex(), ComboBoxMsb->currentIndex(),
                            ComboBoxLsb->currentIndex()))
        UpdateChannelDetailTexts(detailChannel_);
    refreshStrip(detailChannel_);
}

// The main window's stage and next-song box: the current and next song
// labels and their colours.

#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/mainwindow/song_grid.h"
#include "shell/widgets/karaoke_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_hosts.h"
#include "shell/widgets/song_grid_view.h"

#include "common/helpers.h"
#include "common/paths.h"
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QColor>
#include <QFileInfo>

void TwMainW::buildStageControls() {}

void TwMainW::applyTickStage(const TimerViewState &v)
{
    Q_UNUSED(v);
}

void TwMainW::setNextSongText(const QString &caption)
{
    setLabelText(LabelNext, caption);
    LabelNextFullScreen->setText(caption != QLatin1String(kStopText) ? QStringLiteral(">>NEXT: ") + caption
                                                                     : QString());
}

void TwMainW::setCurrentSongText(const QString &caption)
{
    setLabelText(LabelCurrent, caption);
}

namespace {

quint32 songKindColour(const MEDIA_FILE &m)
{
    switch (m.tipo) {
    case mftMidi:
        return 0xFFFFFFFF;
    case mftAudio: {
        if (m.filename.toUpper().endsWith(QLatin1String("ZIP")))
            return 0xFF1EB9FF;
        const QFileInfo f(m.filename);
        if (!FindFileInFolder(f.absolutePath(), f.completeBaseName() + QStringLiteral(".cdg")).isEmpty())
            return 0xFF1ED0FF;
        return 0xFFFE6A6A;
    }
    case mftPdf:
        return 0xFFFFD700;
    case mftTxt:
        return 0xFFDEB887;
    case mftImg:
        return 0xFFE9967A;
    case mftVideo:
        return 0xFF00FF00;
    case mftYTB:
    case mftYTBS:
    case mftYTBC:
        return 0xFF48D1CC;
    case mftVMK:
        return 0xFFFF4500;
    default:
        return 0xFFA9A9A9;
    }
}

} // namespace

void TwMainW::SetSongLabelColors()
{
    const auto colour = [](QLabel *l, quint32 argb) {
        const QString style = QStringLiteral("color: %1;").arg(QColor::fromRgba(argb).name(QColor::HexArgb));
        if (l->styleSheet() != style)
            l->setStyleSheet(style);
    };
    colour(LabelCurrent, songKindColour(CurrentMedia));
    colour(LabelNext, songKindColour(NextMedia));
}

void TwMainW::RectangleNextClick() {}

void TwMainW::CycleMixTypes(int fixedType)
{
    Q_UNUSED(fixedType);
}

void TwMainW::SetKaraokeFullScreen(bool restore)
{
    controlFlags_.karaokeFullScreen = !restore;
}

void TwMainW::ShowExtendedPanel(bool visible)
{
    PanelExtended->setVisible(visible);
}

void TwMainW::ButtonPreClick() {}

bool TwMainW::cuePanelShown() const
{
    return false;
}

void TwMainW::Warning(const QString &text)
{
    ShowWarning(text);
}

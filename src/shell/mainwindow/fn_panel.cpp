/*
 * Keeps the state of the function-key panel and acts on its clicks, in one of two modes: jumping
 * to markers, or opening and deleting named quick lists. build() fills the eighteen labels for the
 * current mode and click() reads the same layout back, so the two must be changed together. In the
 * list mode the label text also serves as the list's name. Calls to the host reach the player and
 * the window, whereas the quick lists are global data that this code reads and changes directly.
 */
#include "shell/mainwindow/fn_panel.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "common/texts.h"
#include "library/quick_lists.h"
#include "library/songlist_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The order matches labels 0 to 15, so the entry at index i names the key of marker slot i.
const std::array<const char *, 16> kMarkerKeyPrefixes = {
    "1: ", "2: ", "3: ", "4: ", "5: ", "6: ", "7: ", "8: ",
    "9: ", "0: ", "Q: ", "W: ", "E: ", "R: ", "T: ", "Y: "};

namespace {

bool midiSong()
{
    return CurrentMedia.tipo == mftMidi;
}

} // namespace

QString FnPanel::jumpModeText() const
{
    // Waiting for the bar applies to MIDI songs only. With another kind of song the text is
    // INSTANT even when the option is on, just as click() then jumps at once.
    if (midiSong() && host_.markerJumpOnBar())
        return QStringLiteral("SYNC MET.");
    return QStringLiteral("INSTANT");
}

// Call it after setMode(), which changes only the number and leaves the labels of the old mode in
// place.
void FnPanel::build(bool pinned)
{
    // Blinking may have left some labels at 0.4, so all of them start fully opaque again.
    for (FnKeyLabel &l : labels_)
        l.opacity = 1.0;
    autoHide_ = !pinned;
    if (mode_ == 0) {
        const std::array<AUDIO_MARK, 16> marks = host_.markerSlots();
        for (int i = 0; i < 16; ++i) {
            const AUDIO_MARK &m = marks[static_cast<size_t>(i)];
            FnKeyLabel &l = labels_[static_cast<size_t>(i)];
            // A slot counts as used when it has a position or a text; otherwise its label is a
            // dash.
            l.text = (m.pos != 0 || !m.text.isEmpty())
                         ? QString::fromLatin1(kMarkerKeyPrefixes[static_cast<size_t>(i)]) + m.text
                         : QStringLiteral("-");
            l.colour = kFnKeyColour;
            l.enabled = true;
        }
        labels_[16].text = jumpModeText();
        labels_[16].colour = kFnKeyColour;
        labels_[16].enabled = midiSong();
        labels_[17].text = QStringLiteral("x [Ctrl + L]");
        labels_[17].colour = kFnKeyColour;
        labels_[17].enabled = true;
    } else {
        ListF10Files();
        labels_[0].text = QStringLiteral("F10 CURRENT:\r\n") + F10_CURRENTNAME;
        labels_[0].colour = kFnCurrentListColour;
        labels_[0].enabled = true;
        for (int i = 1; i <= 15; ++i) {
            // Label 0 is the current list, so the names are shifted by one: label 1 shows
            // F10ListNames[0] and label 15 shows F10ListNames[14].
            const QString &name = F10ListNames[static_cast<size_t>(i - 1)];
            FnKeyLabel &l = labels_[static_cast<size_t>(i)];
            l.text = name.isEmpty() ? QStringLiteral("-") : name;
            l.enabled = !name.isEmpty();
            l.colour = kFnKeyColour;
        }
        labels_[16] = FnKeyLabel{QStringLiteral("DELETE A LIST"), kFnKeyColour, true, 1.0};
        labels_[17] = FnKeyLabel{QStringLiteral("x"), kFnKeyColour, true, 1.0};
        // Rebuilding the list mode also ends the delete mode.
        blink_ = false;
    }
    host_.labelsChanged();
}

void FnPanel::toggleMarkerJumpMode()
{
    // For a song that is not MIDI the option stays unchanged and only the label is written again.
    if (midiSong())
        host_.setMarkerJumpOnBar(!host_.markerJumpOnBar());
    labels_[16].text = jumpModeText();
    host_.labelsChanged();
}

void FnPanel::showCurrentMarker(int slot)
{
    bool changed = false;
    for (int i = 0; i < 16; ++i) {
        const quint32 colour = i == slot ? kFnCurrentMarkerColour : kFnKeyColour;
        if (labels_[static_cast<size_t>(i)].colour != colour) {
            labels_[static_cast<size_t>(i)].colour = colour;
            changed = true;
        }
    }
    // This runs on each tick, so the host is told only when a colour really changed.
    if (changed)
        host_.labelsChanged();
}

void FnPanel::toggleBlink(bool modeKeyOnly)
{
    const auto flip = [](FnKeyLabel &l) { l.opacity = l.opacity < 1.0 ? 1.0 : 0.4; };
    // The flag selects label 16 alone; otherwise the fifteen list names flip, and label 0, the
    // current list, never does.
    if (modeKeyOnly) {
        flip(labels_[16]);
    } else {
        for (int i = 1; i <= 15; ++i)
            flip(labels_[static_cast<size_t>(i)]);
    }
    host_.labelsChanged();
}

void FnPanel::click(int tag)
{
    // Tags start at 1 and labels at 0, so tag 1 is labels_[0]. Anything outside 1 to 18 is
    // ignored.
    if (tag < 1 || tag > kFnKeyCount)
        return;
    if (mode_ == 0) {
        if (tag <= 16) {
            const AUDIO_MARK slot = host_.markerSlots()[static_cast<size_t>(tag - 1)];
            // Reads the slots afresh from the host rather than trusting the labels; a slot at
            // position 0 does not jump.
            if (slot.pos == 0)
                return;
            if (!host_.markerJumpOnBar() || !midiSong()) {
                host_.seekToMs(slot.pos);
            } else {
                // The host takes the tag as it is, since both count from 1. The colour marks the
                // jump as waiting for the bar.
                host_.setPendingMarkerJump(tag);
                labels_[static_cast<size_t>(tag - 1)].colour = kFnPendingJumpColour;
                host_.labelsChanged();
            }
        } else if (tag == 17) {
            toggleMarkerJumpMode();
        } else {
            host_.hidePanel();
        }
        return;
    }

    // The first key shows the current list again without reading a file.
    if (tag == 1) {
        host_.clearSearchAndGrid();
        CurrentSongList = kQuickList;
        OPEN_SONGLIST(QString(), false);
        return;
    }
    if (tag <= 16) {
        const QString name = labels_[static_cast<size_t>(tag - 1)].text;
        // Empty places show a dash and are disabled, so the dash is not taken for a list name. The
        // name is checked before it becomes part of a path.
        if (!labels_[static_cast<size_t>(tag - 1)].enabled || !IsValidF10ListName(name))
            return;
        const QString file = QDir(StoreFolder).filePath(name + QStringLiteral(".f10"));
        Prompter *prompter = CurrentPrompter();
        if (blink_) {
            if (!QFileInfo::exists(file))
                return;
            // Without a prompter there is no one to confirm, so nothing is deleted.
            if (!prompter)
                return;
            prompter->askYesNo(QFileInfo(file).fileName() + QStringLiteral("\n\r") +
                                   LngText("LngDeleteF10List", "Delete this F10 list?"),
                               [this, file](bool yes) {
                                   // Either answer ends the delete mode, but only a yes removes
                                   // the file and rebuilds the labels. The callback uses `this`,
                                   // so the panel must outlive the question.
                                   blink_ = false;
                                   if (yes) {
                                       QFile::remove(file);
                                       build(false);
                                   }
                               });
            return;
        }
        // Opening another list would discard the unsaved changes of the current one, so the user
        // is asked first; with no prompter the list stays.
        if (F10ListChanged) {
            if (!prompter)
                return;
            prompter->askYesNo(LngText("LngCurrentF10ListModified",
                                       "Current F10 list has been modified, do you "
                                       "want open a new F10 list anyway?"),
                               [this, name, file](bool yes) {
                                   if (yes)
                                       loadNamedList(name, file);
                               });
            return;
        }
        loadNamedList(name, file);
        return;
    }
    if (tag == 17) {
        const bool was = blink_;
        blink_ = !blink_;
        // Leaving the delete mode rebuilds the labels, which also restores their opacity. On
        // entering, toggleBlink() does the visible part.
        if (was)
            build(false);
        return;
    }
    if (host_.songGridVisible())
        host_.setStatusBarVisible(DONT_HIDE_SONGLIST);
    host_.hidePanel();
}

void FnPanel::loadNamedList(const QString &name, const QString &file)
{
    // A list that does not read cleanly changes nothing: the current list,
    // its name and f10v2.ini stay as they are.
    const Tf10ListArray before = F10List;
    const bool changedBefore = F10ListChanged;
    // The reader works on the global F10List itself, which is why the list and its changed flag
    // were copied beforehand.
    if (!ReadF10ListFile(file, false)) {
        F10List = before;
        F10ListChanged = changedBefore;
        ShowWarning(LngText("LngF10ListNotRead", "This F10 list cannot be read:") + QLatin1Char(' ') + name);
        return;
    }
    // Reached only after a clean read, so f10v2.ini now holds the newly opened list. The name is
    // set before OPEN_SONGLIST runs.
    WriteF10ListFile(F10IniFile);
    host_.clearSearchAndGrid();
    CurrentSongList = kQuickList;
    F10_CURRENTNAME = name;
    OPEN_SONGLIST(QString(), false);
}

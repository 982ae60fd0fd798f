#pragma once
// The main window's menus without their widgets: the items built once at
// start-up (karaoke sizes, song-book sizes, audio outputs), what each menu
// shows every time it opens (a pure function of the options and the
// window's state), the open dialog's filter in the form Qt's file dialog
// reads, and what "Locate file on disk" reveals.
//
// Thread: UI thread.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>
#include <vector>

// A built sub-item: its text, the value its click hands on, its check.
struct MenuItemSpec {
    QString text;
    int tag = 0;
    bool checked = false;

    bool operator==(const MenuItemSpec &) const = default;
};

// The tag of a parent item: a click on it does nothing.
inline constexpr int kMenuParentTag = -1;

// The song book's lyric and chord sizes offered by the karaoke panel's menu.
inline constexpr std::array<int, 8> kSongbookLyricSizes{10, 12, 14, 18, 24, 30, 36, 48};
inline constexpr std::array<int, 8> kSongbookChordSizes{8, 10, 12, 16, 20, 24, 30, 36};

// The ten karaoke sizes of the language tables, tags 0 to 9.
std::vector<MenuItemSpec> KaraokeSizeItems();
// One item per size, its text the number and its tag the number.
std::vector<MenuItemSpec> SongbookSizeItems(std::span<const int> sizes);
// One item per output device (entry i is device i, the first the "No
// sound" device), tag the index; the one equal to `deviceId` checked.
std::vector<MenuItemSpec> AudioOutputItems(const QStringList &devices, int deviceId);

// What the karaoke panel's menu reads when it opens.
struct ScreenMenuInput {
    bool embedded = false;
    bool saveEnabled = false; // as the window's save button
    quint32 karaokeSizeMain = 0;
    quint32 karaokeSizeExt = 0;
    int karSizeItemCount = 0;
    int karSizeExtItemCount = 0;
    bool monitorVisible = false;
    bool songbookMode = false;
};

// What the karaoke panel's menu shows once open.
struct ScreenMenuState {
    bool openVisible = true;
    bool saveVisible = true;
    bool saveEnabled = false;
    bool audioOutVisible = false;
    bool monitorVisible = true;
    bool monitorChecked = false;
    // The size item to check, all others unchecked (none when the index
    // names no item); unset: the checks stay as they are (a menu of one
    // item).
    std::optional<int> karSizeChecked;
    std::optional<int> karSizeExtChecked;
    QString karSizeText;
    QString karSizeExtText;
    QString songbookText;
    bool songbookChecked = false;
    bool songbookSizesVisible = false;
    QString songbookLyricSizeText;
    QString songbookChordSizeText;

    bool operator==(const ScreenMenuState &) const = default;
};
ScreenMenuState PopupMenuOnScreenState(const ScreenMenuInput &in);

// The input from the options and the player's flags; the window adds what
// only it knows.
ScreenMenuInput CurrentScreenMenuInput(bool saveEnabled, int karSizeItemCount, int karSizeExtItemCount);

// The "Tools" menu opens: the monitor item's check while the monitor
// window exists; unset before its first use (the check stays).
std::optional<bool> ToolsMenuMonitorCheck(bool monitorExists, bool monitorVisible);

// The open dialog's filter: pairs of a description and its patterns
// separated by bars, patterns by semicolons.
QString OpenFileDialogFilter();
// A bar-separated filter in the form Qt's file dialog reads: one entry per
// pair, "description (patterns)", entries separated by ";;". A description's
// own trailing list of patterns is replaced by the patterns, given in lower
// and upper case (names on Linux are case-sensitive). A pair without
// patterns is left out.
QString QtFileDialogFilter(const QString &barFilter);

// "Locate file on disk": the absolute path of `fileName` when it names an
// existing file; nothing for an empty name, a missing file or a folder.
std::optional<QString> LocateTarget(const QString &fileName);
// The arguments of dbus-send that ask the desktop's file manager to show
// `absolutePath` selected (org.freedesktop.FileManager1.ShowItems).
QStringList FileManagerShowItemsArguments(const QString &absolutePath);

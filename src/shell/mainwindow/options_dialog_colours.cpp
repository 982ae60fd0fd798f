/*
 * Builds the colour list of the options dialog from one fixed table of names and ARGB values.
 * ColourListEntries adds the stored colour when the table lacks it, so ColourEntryIndex finds that
 * colour in the list it returns. Names are translated at each call, so a new list follows the
 * current language.
 */
#include "shell/mainwindow/options_dialog_colours.h"

#include "common/texts.h"

namespace {

// Holds the text key and the English wording, not the finished name, so the table can be constexpr
// and is translated only when a list is built.
struct NamedColour {
    const char *key;
    const char *english;
    quint32 argb;
};

// The list's colours; the options' defaults are Snow (sung text background),
// Gray (inactive text), Red (sung text), WhiteSmoke (current chord) and
// Yellow (chord bar).
constexpr NamedColour kNamedColours[] = {
    {"LngOptColourWhite", "White", 0xFFFFFFFF},
    {"LngOptColourSnow", "Snow", 0xFFFFFAFA},
    {"LngOptColourWhiteSmoke", "White smoke", 0xFFF5F5F5},
    {"LngOptColourLightGray", "Light gray", 0xFFD3D3D3},
    {"LngOptColourSilver", "Silver", 0xFFC0C0C0},
    {"LngOptColourGray", "Gray", 0xFF808080},
    {"LngOptColourDimGray", "Dim gray", 0xFF696969},
    {"LngOptColourBlack", "Black", 0xFF000000},
    {"LngOptColourRed", "Red", 0xFFFF0000},
    {"LngOptColourDarkRed", "Dark red", 0xFF8B0000},
    {"LngOptColourOrange", "Orange", 0xFFFFA500},
    {"LngOptColourGold", "Gold", 0xFFFFD700},
    {"LngOptColourYellow", "Yellow", 0xFFFFFF00},
    {"LngOptColourLime", "Lime", 0xFF00FF00},
    {"LngOptColourGreen", "Green", 0xFF008000},
    {"LngOptColourCyan", "Cyan", 0xFF00FFFF},
    {"LngOptColourDeepSkyBlue", "Deep sky blue", 0xFF00BFFF},
    {"LngOptColourBlue", "Blue", 0xFF0000FF},
    {"LngOptColourNavy", "Navy", 0xFF000080},
    {"LngOptColourMagenta", "Magenta", 0xFFFF00FF},
    {"LngOptColourPurple", "Purple", 0xFF800080},
    {"LngOptColourPink", "Pink", 0xFFFFC0CB},
    {"LngOptColourBrown", "Brown", 0xFFA52A2A},
};

} // namespace

std::vector<ColourChoice> NamedColourChoices()
{
    std::vector<ColourChoice> list;
    list.reserve(std::size(kNamedColours));
    for (const NamedColour &c : kNamedColours)
        list.push_back({LngText(c.key, c.english), c.argb});
    return list;
}

std::vector<ColourChoice> ColourListEntries(quint32 stored)
{
    std::vector<ColourChoice> list = NamedColourChoices();
    // The comparison includes the alpha byte: 0x80FF0000 is not Red (0xFFFF0000) and is added as
    // "Other colour #80FF0000" at index 23, after the 23 named ones.
    if (ColourEntryIndex(list, stored) < 0)
        list.push_back(
            {LngText("LngOptColourOther", "Other colour") + QLatin1Char(' ') + ColourHexText(stored),
             stored});
    return list;
}

int ColourEntryIndex(const std::vector<ColourChoice> &entries, quint32 argb)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].argb == argb)
            return static_cast<int>(i);
    return -1;
}

QString ColourHexText(quint32 argb)
{
    // Eight digits with leading zeros keep the alpha byte visible: 0x0000FF00 reads "#0000FF00".
    // arg() writes small hex letters, hence the toUpper().
    return QStringLiteral("#%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

// The system's MIDI output ports as the player lists and opens them. The
// test machine may have no sequencer at all: then the list is empty, the old
// names go, and nothing opens; with one, the names follow their pattern.

#include "engine/mixer/midi_out_device.h"
#include "engine/mixer/midi_out_ports.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(MidiOutPorts, ListingReplacesTheOldNames)
{
    MidiOutPortNames = QStringList{QStringLiteral("MidiOut 0 : a port that went away")};
    const QStringList names = ListMidiOutPorts();
    EXPECT_EQ(names, MidiOutPortNames);
    if (names.isEmpty()) {
        EXPECT_FALSE(MidiOutListError().isEmpty()) << "the reason is kept for the options dialog";
        return;
    }
    const QRegularExpression pattern(QStringLiteral("^(MidiOut \\d+ : .+|!N/A \\d+)$"));
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(pattern.match(names[i]).hasMatch()) << names[i].toStdString();
        EXPECT_TRUE(names[i].contains(QString::number(i))) << names[i].toStdString();
    }
}

TEST(MidiOutPorts, BadIndexesOpenNothing)
{
    ListMidiOutPorts();
    for (int index : {-1, static_cast<int>(MidiOutPortNames.size()), 1000}) {
        EXPECT_FALSE(OpenMidiOut(index)) << index;
        EXPECT_FALSE(MidiOutIsOpen()) << index;
    }
    // Closing with nothing open, and sending while closed, do nothing.
    CloseMidiOut();
    MidiOutAllNotesOff();
    MidiOutResetControllers();
    EXPECT_FALSE(MidiOutIsOpen());
}

TEST(MidiOutPorts, MalformedSysExTextIsRefusedBeforeThePort)
{
    for (const char *text : {"", "F0 41", "F0 ZZ F7", "F0 90 F7", "hello"})
        EXPECT_FALSE(SendSysExHex(QString::fromLatin1(text))) << text;
    // Well-formed but no port open: not sent either.
    EXPECT_FALSE(SendSysExHex(QStringLiteral("F0 7E 7F 09 01 F7")));
}

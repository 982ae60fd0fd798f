// The system's MIDI output ports as the player lists and opens them. The
// test machine may have no sequencer at all: then the list is empty, the old
// names go, and nothing opens; with one, the names follow their pattern.

#include "common/paths.h"
#include "engine/mixer/midi_out_device.h"
#include "engine/mixer/midi_out_ports.h"
#include "engine/mixer/midi_out_recording.h"

#include <QRegularExpression>
#include <QTemporaryDir>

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

// Which port opens: at start-up the saved name wins over the stored number
// (ports renumber when devices come and go); a choice in the options opens
// the port chosen, whatever was saved before.
TEST(MidiOutPorts, PortChoiceTable)
{
    const QStringList ports{QStringLiteral("Synth A"), QStringLiteral("Piano B"), QStringLiteral("Module C")};
    struct Case {
        const char *what;
        QStringList names;
        const char *saved;
        int index;
        MidiOutChoice how;
        int expected;
    };
    const Case cases[] = {
        {"start-up finds the saved port at its new number", ports, "Module C", 0, MidiOutChoice::StartUp, 2},
        {"start-up without a saved name takes the number", ports, "", 1, MidiOutChoice::StartUp, 1},
        {"start-up whose saved port is gone takes the number", ports, "Gone", 1, MidiOutChoice::StartUp, 1},
        {"start-up with neither opens nothing", ports, "Gone", 7, MidiOutChoice::StartUp, -1},
        {"the user's choice beats the saved name", ports, "Module C", 0, MidiOutChoice::UserChoice, 0},
        {"the user's choice of the saved port", ports, "Piano B", 1, MidiOutChoice::UserChoice, 1},
        {"a choice past the list opens nothing", ports, "Synth A", 3, MidiOutChoice::UserChoice, -1},
        {"a negative choice opens nothing", ports, "Synth A", -1, MidiOutChoice::UserChoice, -1},
        {"no ports", {}, "Synth A", 0, MidiOutChoice::StartUp, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChooseMidiOutPort(c.names, QString::fromLatin1(c.saved), c.index, c.how), c.expected)
            << c.what;
}

// The port through its whole life on a system of fake destinations: a
// choice opens that port and is remembered, the dialog's entry follows the
// open port, and the next start finds it again after the ports renumbered.
class MidiOutPortSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        DataFolder = dir_.path();
        SetMidiOutSystem({[this](std::vector<AlsaMidiDestination> &out, QString *) {
                              out = destinations_;
                              return true;
                          },
                          [this](int client, int port, QString *error) -> std::unique_ptr<MidiOutSink> {
                              opened_.push_back({client, port});
                              if (failing_) {
                                  *error = QStringLiteral("busy");
                                  return nullptr;
                              }
                              return std::make_unique<MidiOutRecordingSink>(record_);
                          }});
    }
    void TearDown() override
    {
        CloseMidiOut();
        SetMidiOutSystem({});
        DataFolder.clear();
    }
    std::pair<int, int> lastOpened() const { return opened_.empty() ? std::pair{-1, -1} : opened_.back(); }

    QTemporaryDir dir_;
    std::vector<AlsaMidiDestination> destinations_{{20, 0, QStringLiteral("Synth A")},
                                                   {24, 0, QStringLiteral("Piano B")},
                                                   {28, 0, QStringLiteral("Module C")}};
    std::vector<std::pair<int, int>> opened_;
    bool failing_ = false;
    std::shared_ptr<MidiOutRecordingSink::Record> record_ = std::make_shared<MidiOutRecordingSink::Record>();
};

TEST_F(MidiOutPortSystem, AChosenPortOpensAndTheNextStartFindsItAgain)
{
    ListMidiOutPorts();
    ASSERT_TRUE(OpenMidiOut(2));
    EXPECT_EQ(lastOpened(), (std::pair{28, 0}));
    EXPECT_EQ(OpenMidiOutIndex(), 2);

    // The user picks another port while the first is still plugged in.
    ASSERT_TRUE(OpenMidiOut(0));
    EXPECT_EQ(lastOpened(), (std::pair{20, 0}));
    EXPECT_EQ(OpenMidiOutIndex(), 0);
    CloseMidiOut();
    EXPECT_EQ(OpenMidiOutIndex(), -1);

    // Next run: a new device came first, so "Synth A" is number 1 now and
    // the stored number 0 names the newcomer.
    destinations_.insert(destinations_.begin(), AlsaMidiDestination{16, 0, QStringLiteral("New D")});
    ListMidiOutPorts();
    EXPECT_EQ(OpenSavedMidiOut(0), 1);
    EXPECT_EQ(lastOpened(), (std::pair{20, 0}));
    EXPECT_EQ(OpenMidiOutIndex(), 1);
}

TEST_F(MidiOutPortSystem, AChoiceThatFailsToOpenIsStillTheOneTheNextStartTries)
{
    ListMidiOutPorts();
    ASSERT_TRUE(OpenMidiOut(0));
    failing_ = true;
    EXPECT_FALSE(OpenMidiOut(1));
    EXPECT_FALSE(MidiOutIsOpen()) << "the old port was closed for the new one";
    EXPECT_EQ(OpenMidiOutIndex(), -1);
    failing_ = false;
    EXPECT_EQ(OpenSavedMidiOut(2), 1);
    EXPECT_EQ(lastOpened(), (std::pair{24, 0}));
}

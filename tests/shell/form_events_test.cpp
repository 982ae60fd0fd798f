// The song events window and the song settings window driven through their
// widgets, with a player port that the test moves by hand.

#include "common/options.h"
#include "common/paths.h"
#include "common/player_state.h"
#include "engine/player/playing_song.h"
#include "library/song_events.h"
#include "library/song_settings_form.h"
#include "shell/widgets/form_events.h"
#include "shell/widgets/form_save.h"
#include "test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class HandPort : public SongPlayerPort {
public:
    SongSettingsValues values;
    qint64 position = 0;
    qint64 length = 60000;
    QList<qint64> seeks;
    QList<int> ran;
    int stops = 0;
    SongSettingsValues currentSettings() const override { return values; }
    QString channelSoundName(int channel) const override
    {
        return channel == 0 ? QStringLiteral("Acoustic Grand Piano") : QString();
    }
    bool hasSecondTrack() const override { return false; }
    bool songLoaded() const override { return true; }
    qint64 positionMs() const override { return position; }
    qint64 lengthMs() const override { return length; }
    void seekToMs(qint64 ms) override { seeks << ms; }
    void seekPercent(double) override {}
    void playButton() override {}
    int playState() const override { return 1; }
    QString currentSongCaption() const override { return QStringLiteral("Twinkle"); }
    void setNextSongStop() override { ++stops; }
    void restartWithStoredSettings() override {}
    void runEvent(int index) override { ran << index; }
};

// Options, player state, streams, events and the current song are global, so each test sets them
// afresh. The song's folder is emptied first, so no event file from an earlier run can be found
// beside it.
class FormEventsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDefaultOptions();
        ResetPlayerState();
        StageStreams() = SongStreams();
        ClearEvents();
        CurrentMedia.filename =
            testenv::emptyHomeFolder(QStringLiteral("form-events")) + QStringLiteral("/song.kar");
        CurrentMedia.tipo = mftMidi;
        SetSongPlayerPort(&port);
        testenv::notifier().clear();
    }
    void TearDown() override
    {
        // The port is a member of the fixture and dies with it, so the global pointer is cleared
        // first.
        SetSongPlayerPort(nullptr);
        ClearEvents();
        // A test that stops at a failed ASSERT never reaches its hide() checks; resetting the
        // flags here keeps the next test from starting with a window marked open.
        EventsFormOpen = false;
        SaveFormOpen = false;
    }
    template <typename T> static T *child(QWidget &w, const char *name)
    {
        T *c = w.findChild<T *>(QString::fromLatin1(name));
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. The failure names the widget that was not found.
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    HandPort port;
};

} // namespace

TEST_F(FormEventsTest, AddsAtThePositionRefusesWithoutFileAndClampsEdits)
{
    TFormEvents form;
    form.show();
    EXPECT_TRUE(EventsFormOpen);
    // Showing the window asks the player once to stop at the next song.
    EXPECT_EQ(port.stops, 1);
    EXPECT_EQ(child<QLabel>(form, "LabelEventsFile")->text(), QStringLiteral("NO .vgev file"));

    port.position = 12345;
    auto *combo = child<QComboBox>(form, "ComboEvType");
    auto *number = child<QSpinBox>(form, "NumberPar");
    ASSERT_EQ(combo->count(), 5);
    EXPECT_EQ(number->minimum(), -12);
    number->setValue(2);
    QTest::mouseClick(child<QPushButton>(form, "ButtonADD"), Qt::LeftButton);
    QTableWidget *grid = form.grid();
    ASSERT_EQ(grid->rowCount(), 1);
    // Event times are one more than the player's position: 12345 gives 12346 here, 19999 gives
    // 20000 below, and the clock label shows 5001 at 5000.
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("12346"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("Key Change"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("2"));

    combo->setCurrentIndex(1); // Image/Txt/Pdf
    EXPECT_FALSE(number->isEnabled());
    // This event type takes a file instead of a number, so adding without one gives a message and
    // leaves the grid at one row.
    QTest::mouseClick(child<QPushButton>(form, "ButtonADD"), Qt::LeftButton);
    EXPECT_EQ(testenv::notifier().infos, QStringList{QStringLiteral("Choose a valid file before!")});
    EXPECT_EQ(grid->rowCount(), 1);

    combo->setCurrentIndex(4); // Song Volume, at 20,000 ms
    EXPECT_EQ(number->value(), 100);
    port.position = 19999;
    QTest::mouseClick(child<QPushButton>(form, "ButtonADD"), Qt::LeftButton);
    ASSERT_EQ(grid->rowCount(), 2);
    grid->item(1, 2)->setText(QStringLiteral("400"));
    // The queue is run before the checks, so a correction that is posted rather than made at once
    // is also in place.
    QApplication::processEvents();
    EXPECT_EQ(SongEvents.events().at(1).par1, 100);
    EXPECT_EQ(grid->item(1, 2)->text(), QStringLiteral("100"));
    grid->item(0, 0)->setText(QStringLiteral("0"));
    QApplication::processEvents();
    // The earliest time an event can have is 1, in line with position 0 being shown as 1.
    EXPECT_EQ(SongEvents.events().at(0).time, 1u);

    // Passing the first event paints its row red.
    port.position = 5000;
    form.TimerEventsTimer();
    // At 5001 ms the event at 1 ms has been passed and the one at 20000 ms has not, so row 0 is
    // the passed row.
    EXPECT_EQ(form.passedRow(), 0);
    EXPECT_EQ(grid->item(0, 0)->background().color().red(), 255);
    EXPECT_EQ(child<QLabel>(form, "LabelTime")->text(), QStringLiteral("5001 ms"));

    // Test seeks to the event and runs it.
    grid->selectRow(1);
    QTest::mouseClick(child<QPushButton>(form, "ButtonTest"), Qt::LeftButton);
    EXPECT_EQ(port.seeks, QList<qint64>{20000});
    // The player's event numbers start at 1 while grid rows start at 0, so row 1 is run as event
    // 2.
    EXPECT_EQ(port.ran, QList<int>{2});

    form.hide();
    EXPECT_FALSE(EventsFormOpen);
}

TEST_F(FormEventsTest, SettingsWindowShowsTheSongOrClosesForAPdf)
{
    // The values are filled in before the window shows, since it reads them from the port at that
    // point. Channel 1 is left untouched to serve as the unset case.
    port.values.channels[0].level = 80;
    port.values.channels[0].programSet = true;
    port.values.channels[2].panSet = true;
    port.values.channels[2].pan = 30;
    TFormSave form;
    // Its widgets are made when it first shows.
    EXPECT_EQ(form.findChild<QLabel *>(QStringLiteral("LabelID")), nullptr);
    form.show();
    EXPECT_TRUE(SaveFormOpen);
    EXPECT_EQ(form.labelText(QStringLiteral("LabelID")), QStringLiteral("SongID: N/A"));
    EXPECT_EQ(form.labelText(QStringLiteral("LabelFile")), QStringLiteral("song.kar"));
    EXPECT_EQ(form.labelText(QStringLiteral("labelvol0")), QStringLiteral("80 %"));
    EXPECT_EQ(form.labelText(QStringLiteral("labelTr0")), QStringLiteral("Acoustic Grand Piano"));
    EXPECT_EQ(form.labelText(QStringLiteral("labelpan2")), QStringLiteral("30"));
    // A channel without panSet shows an empty text, not its stored pan number.
    EXPECT_EQ(form.labelText(QStringLiteral("labelpan1")), QString());
    form.hide();
    EXPECT_FALSE(SaveFormOpen);

    CurrentMedia.tipo = mftPdf;
    form.show();
    // The same window is shown again for a PDF. Running the queue lets it close itself before its
    // visibility and its open flag are checked.
    QApplication::processEvents();
    EXPECT_EQ(testenv::notifier().infos, QStringList{QStringLiteral("Cannot save settings for this file")});
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(SaveFormOpen);
}

// The function-key panel's logic: marker keys, the jump mode, named quick
// lists opened and deleted, and a damaged list that changes nothing.

#include "../library/library_fixture.h"

#include "library/quick_lists.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/fn_panel.h"

#include <QFile>

namespace {

// Stands in for the window: it hands the panel marker slots and the jump mode, and records what
// the panel asks for. Nothing really seeks or hides, so tests read the counters and lists instead.
class FakePanelHost : public FnPanelHost {
public:
    std::array<AUDIO_MARK, 16> markerSlots() override { return marks; }
    bool markerJumpOnBar() override { return onBar; }
    void setMarkerJumpOnBar(bool v) override { onBar = v; }
    void seekToMs(qint64 ms) override { seeks << ms; }
    void setPendingMarkerJump(int slot) override { pending = slot; }
    void clearSearchAndGrid() override { ++cleared; }
    bool songGridVisible() override { return true; }
    void setStatusBarVisible(bool) override {}
    void hidePanel() override { ++hidden; }
    void labelsChanged() override { ++changes; }
    // Slots are numbered from 0, while panel.click counts keys from 1: click(11) reaches
    // marks[10].
    std::array<AUDIO_MARK, 16> marks{};
    bool onBar = true;
    QList<qint64> seeks;
    int pending = 0, cleared = 0, hidden = 0, changes = 0;
};

class FnPanelTest : public LibraryTest {
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        ResetSongListView();
        // The quick list is global and outlives a test, so it is emptied here and again in
        // TearDown.
        F10List.clear();
        F10ListChanged = false;
        LOAD_SONGLISTS(-1);
    }
    void TearDown() override
    {
        ResetSongListView();
        F10List.clear();
        LibraryTest::TearDown();
    }
    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that can't be opened reads as empty, so comparing it with non-empty expected bytes
    // still fails the test.
    static QByteArray readBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The panel is constructed with this host, so the host must be declared first: members are
    // built in declaration order and destroyed in reverse.
    FakePanelHost host;
    FnPanel panel{host};
};

TEST_F(FnPanelTest, MarkerKeysJumpAtOnceOrAtTheNextBar)
{
    host.marks[0] = AUDIO_MARK{4000, "Intro"};
    // A slot with a name but position 0 still gets a label, yet its key does nothing, as the click
    // on 11 shows below.
    host.marks[10] = AUDIO_MARK{0, "Late"};
    CurrentMedia.tipo = mftMidi;
    panel.setMode(0);
    panel.build(false);
    EXPECT_TRUE(panel.autoHide());
    EXPECT_EQ(panel.labels()[0].text, "1: Intro");
    EXPECT_EQ(panel.labels()[10].text, "Q: Late");
    EXPECT_EQ(panel.labels()[1].text, "-");
    EXPECT_EQ(panel.labels()[16].text, "SYNC MET.");
    EXPECT_TRUE(panel.labels()[16].enabled);
    EXPECT_EQ(panel.labels()[17].text, "x [Ctrl + L]");

    // With the jump on the bar, a click only stores the pending slot and colours its label; no
    // seek may happen yet.
    panel.click(1);
    EXPECT_EQ(host.pending, 1);
    EXPECT_EQ(panel.labels()[0].colour, kFnPendingJumpColour);
    EXPECT_TRUE(host.seeks.isEmpty());
    panel.click(11); // position 0: nothing
    EXPECT_EQ(host.pending, 1);
    // Key 17 flips the jump mode through the host and refreshes its own label. From here a marker
    // key seeks straight to its position, 4000 ms for the first slot.
    panel.click(17);
    EXPECT_FALSE(host.onBar);
    EXPECT_EQ(panel.labels()[16].text, "INSTANT");
    panel.click(1);
    EXPECT_EQ(host.seeks, QList<qint64>{4000});
    // Takes the zero-based slot, unlike click, so 0 is the marker behind key 1.
    panel.showCurrentMarker(0);
    EXPECT_EQ(panel.labels()[0].colour, kFnCurrentMarkerColour);
    panel.click(18);
    EXPECT_EQ(host.hidden, 1);

    CurrentMedia.tipo = mftAudio;
    // The bar mode is switched on again on purpose: for an audio song the panel must ignore it,
    // show INSTANT and disable the key.
    host.onBar = true;
    panel.build(true);
    EXPECT_FALSE(panel.autoHide());
    EXPECT_EQ(panel.labels()[16].text, "INSTANT");
    EXPECT_FALSE(panel.labels()[16].enabled);
    panel.click(1); // not MIDI: at once
    // One seek from the MIDI part plus this one; a stored pending jump would have left the count
    // at 1.
    EXPECT_EQ(host.seeks.size(), 2);
}

TEST_F(FnPanelTest, NamedListLoadsAndRewritesTheQuickListFile)
{
    const Tf10ListArray named = {{"/songs/a.kar", 0}, {"/songs/b.mp3", 0}};
    writeBytes(StoreFolder + "/Party.f10", EncodeF10List(named));
    panel.setMode(1);
    panel.build(false);
    // Label 0 stands for the current list, so named lists start at label 1 and key 2 opens the
    // first of them. Its text is the file name without .f10.
    EXPECT_EQ(panel.labels()[0].colour, kFnCurrentListColour);
    EXPECT_EQ(panel.labels()[1].text, "Party");
    EXPECT_TRUE(panel.labels()[1].enabled);
    EXPECT_EQ(panel.labels()[2].text, "-");
    EXPECT_FALSE(panel.labels()[2].enabled);
    EXPECT_EQ(panel.labels()[16].text, "DELETE A LIST");
    panel.click(2);
    EXPECT_EQ(F10List, named);
    EXPECT_EQ(F10_CURRENTNAME, "Party");
    EXPECT_EQ(CurrentSongList, kQuickList);
    // Opening a named list also writes it to the quick-list file, byte for byte in the same
    // encoding, so the list in memory and the one on disk agree.
    EXPECT_EQ(readBytes(F10IniFile), EncodeF10List(named));
    EXPECT_EQ(host.cleared, 1);
}

TEST_F(FnPanelTest, ADamagedNamedListChangesNothingAndSaysSo)
{
    F10List = {{"/songs/keep.kar", 7}};
    // A valid list is stored first, so the test can tell that both the list in memory and the file
    // survive the failed load.
    ASSERT_TRUE(WriteF10ListFile(F10IniFile));
    const QByteArray before = readBytes(F10IniFile);
    F10_CURRENTNAME = "Current";
    QByteArray damaged = EncodeF10List({{"/songs/x.kar", 1}, {"/songs/y.kar", 2}});
    // Dropping the last six bytes cuts the encoded list short, so its start is intact but it can't
    // be read to the end.
    damaged.chop(6);
    writeBytes(StoreFolder + "/Broken.f10", damaged);
    panel.setMode(1);
    panel.build(false);
    // The damaged file is still offered by name; the damage comes to light only when the list is
    // opened.
    ASSERT_EQ(panel.labels()[1].text, "Broken");
    panel.click(2);
    EXPECT_EQ(F10List, (Tf10ListArray{{"/songs/keep.kar", 7}}));
    EXPECT_EQ(F10_CURRENTNAME, "Current");
    EXPECT_EQ(readBytes(F10IniFile), before);
    EXPECT_EQ(host.cleared, 0);
    // Asserted rather than expected, because the next line indexes the first warning.
    ASSERT_EQ(testenv::notifier().warnings.size(), 1);
    EXPECT_TRUE(testenv::notifier().warnings[0].contains("Broken"));
}

TEST_F(FnPanelTest, DeleteModeAsksThenDeletes)
{
    writeBytes(StoreFolder + "/Old.f10", EncodeF10List({{"/songs/a.kar", 0}}));
    panel.setMode(1);
    panel.build(false);
    // In list mode key 17 arms deletion, and the blinking shows that the next list key will delete
    // rather than open.
    panel.click(17);
    EXPECT_TRUE(panel.blink());
    prompter.nextAnswer = false;
    panel.click(2);
    // Answering no also ends delete mode, so key 17 has to be pressed again before the second
    // attempt.
    EXPECT_FALSE(panel.blink());
    EXPECT_TRUE(QFile::exists(StoreFolder + "/Old.f10"));
    panel.click(17);
    prompter.nextAnswer = true;
    panel.click(2);
    ASSERT_EQ(prompter.questions.size(), 2);
    EXPECT_EQ(prompter.questions[1], "Old.f10\n\rDelete this F10 list?");
    EXPECT_FALSE(QFile::exists(StoreFolder + "/Old.f10"));
    // The labels are rebuilt after the deletion without another build call, so the freed key falls
    // back to "-".
    EXPECT_EQ(panel.labels()[1].text, "-");
}

} // namespace

// The karaoke editor's save button (offscreen, fake player port, questions
// from a queue, real files in a data folder of the test's own): the order
// of the questions and what each answer writes, the Windows-1252 question,
// the large-WAV warning, the messages, the player's lyric model rebuilt at
// the press, and the multitrack packing on its worker: the window locked,
// song starts held and the worker in the stop list until it ends, and a
// stop of the program cancelling it.

#include "karaoke_editor_fixture.h"

#include "common/paths.h"
#include "common/worker_stop_list.h"
#include "karaoke/editor/lyrics_save_flow.h"
#include "karaoke/textformats/sync_text_blocks.h"
#include "midifile/midi_file.h"
#include "smf_builder.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>

namespace {

using editortest::EditorWindowTest;
using editortest::QueuePrompter;

const QString kAskSameFile =
    QStringLiteral("ync: Save to the same file? Choose \"No\" to save with a new name.");
const QString kAskUtf8 =
    QStringLiteral("yesno: Some lyrics or chords hold characters that Windows-1252 cannot "
                   "store. Save them as UTF-8?\r\n(No: nothing is saved)");
const QString kAskLargeWav = QStringLiteral(
    "yesno: This format does not support embedded tags: the synchronization will be saved to an "
    "external file next to the original audio file. Confirm save?");

// The marker keeps a file that cannot be opened apart from an empty one when contents are
// compared.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed open ends just this helper, with the failure recorded against the test. The bytes reach
// the disk when f closes on return.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// The lyric texts of a MIDI file, in order, without the chords.
QStringList midiLyrics(const QString &path)
{
    TMidiFile2 m;
    if (!m.ReadFromFile(path))
        return {QStringLiteral("<unreadable>")};
    QStringList out;
    // In a standard MIDI file 0xFF opens a meta event and type 0x05 is a lyric.
    for (const MFile2Events &e : m.events())
        if (e.Event == 0xFF && e.Data1 == 0x05 && !e.Msg.startsWith('%')) // chords start with "%"
            out << QString::fromUtf8(e.Msg);
    return out;
}

// Adds a real MIDI file and a private data folder to the small song. The window still edits the
// lyrics of loadSmallSong, while the file on disk starts with the single lyric "old", so a write
// is easy to tell from no write.
class EditorSave : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        ASSERT_TRUE(root.isValid());
        SetupDataPaths(false, root.path());
        ASSERT_TRUE(CreateDataFolders(false));
        // Emptied and made again because SetUp can run several times on one root; the tests count
        // the files in here.
        QDir(ExportedSongsFolder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(ExportedSongsFolder));
        // The script outlives a hand-made TearDown and SetUp, so questions and unused answers of
        // the previous round have to go.
        script.asked.clear();
        script.yesNo.clear();
        script.choices.clear();
        script.files.clear();
        // Takes the place of the prompter that the base SetUp installed.
        SetPrompter(&script);
        testenv::notifier().clear();
        song = root.filePath("song.mid");
        smf::Track t;
        t.tempo(0, 500000).lyric(0, "old").noteOn(0, 0, 60, 100).noteOff(480, 0, 60).end();
        writeFile(song, smf::file(0, 480, {t}));
        // Set after the base SetUp, which points CurrentMedia at a path that does not exist.
        CurrentMedia.filename = song;
        CurrentMedia.tipo = mftMidi;
        showEditor();
    }
    void TearDown() override
    {
        // The base destroys the window while the test's data paths still hold; they are reset
        // after that. The folder itself stays until the fixture object is destroyed.
        testenv::notifier().clear();
        EditorWindowTest::TearDown();
        ResetDataPaths();
    }
    QPushButton *saveButton() { return editor->findChild<QPushButton *>(QStringLiteral("BtnSave")); }
    // For a MIDI song the questions, the write and the message are over when click() returns, so
    // tests check the results without waiting.
    void press() { saveButton()->click(); }

    QTemporaryDir root;
    QString song;
    QueuePrompter script;
};

// Runs one press per row and compares the questions, messages, files and player model afterwards.
TEST_F(EditorSave, TheAnswersDecideWhatIsWrittenAndWhatIsSaid)
{
    struct Case {
        const char *name;
        bool nonAnsi; // a syllable Windows-1252 cannot hold
        std::vector<Prompter::Choice> choices;
        std::vector<bool> yesNo;
        std::vector<QString> files; // relative to the exported-songs folder
        QStringList asked;          // after the first question
        bool songWritten;
        QString newFile; // the file written under a new name
        QStringList infos;
    };
    // The %1 stays open here and is filled per row with the suggested path, song.mid in the
    // exported-songs folder.
    const QString saveAs = QStringLiteral("save: Save the song as | %1 | *.mid (*.mid)");
    // A refusal or a cancelled pick at any stage must end with nothing written and no message; a
    // completed save says "Saved" exactly once.
    const Case cases[] = {
        {"cancel", false, {Prompter::Choice::Cancel}, {}, {}, {}, false, {}, {}},
        {"same file", false, {Prompter::Choice::Yes}, {}, {}, {}, true, {}, {"Saved"}},
        {"new name cancelled", false, {Prompter::Choice::No}, {}, {QString()}, {saveAs}, false, {}, {}},
        {"new name", false, {Prompter::Choice::No}, {}, {"copy"}, {saveAs}, false, "copy.mid", {"Saved"}},
        {"utf-8 refused", true, {Prompter::Choice::Yes}, {false}, {}, {kAskUtf8}, false, {}, {}},
        {"utf-8 accepted", true, {Prompter::Choice::Yes}, {true}, {}, {kAskUtf8}, true, {}, {"Saved"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each row a fresh window and song file. The first TearDown pairs with the SetUp
        // that the framework ran, and the framework's own TearDown closes the last row.
        TearDown();
        SetUp();
        if (c.nonAnsi) {
            // The Greek capital omega has no Windows-1252 code. LoadData has to run again because
            // SetUp built the document from the old text.
            port.model.AudioMarks[0].text = QStringLiteral("\u03A9");
            editor->LoadData();
        }
        const QByteArray before = readFile(song);
        script.choices.assign(c.choices.begin(), c.choices.end());
        script.yesNo.assign(c.yesNo.begin(), c.yesNo.end());
        // An empty entry must stay empty to mean a cancelled pick; joined to the folder it would
        // become the folder's own path. "copy" comes without an extension and the save is expected
        // to create copy.mid.
        for (const QString &f : c.files)
            script.files.push_back(f.isEmpty() ? f : QDir(ExportedSongsFolder).filePath(f));
        LyricModel &lyrics = port.model;
        // The player's copy is emptied after the window has loaded it, so the marks found there
        // after the press can only come from the editor's document.
        lyrics.AudioMarks.clear();
        lyrics.AudioMarkCount = 0;
        lyrics.LineTexts.clear();

        press();

        QStringList asked{kAskSameFile};
        for (const QString &a : c.asked)
            asked << a.arg(QDir(ExportedSongsFolder).filePath("song.mid"));
        EXPECT_EQ(script.asked, asked);
        EXPECT_EQ(testenv::notifier().infos, c.infos);
        EXPECT_EQ(readFile(song) != before, c.songWritten);
        const QString first = c.nonAnsi ? QStringLiteral("\u03A9") : QStringLiteral("Twin");
        if (c.songWritten) {
            // Two syllables are enough to tell the edited lyrics from the single "old" that the
            // file began with.
            EXPECT_EQ(midiLyrics(song).mid(0, 2), (QStringList{first, "kle "}));
        }
        if (!c.newFile.isEmpty()) {
            EXPECT_EQ(midiLyrics(QDir(ExportedSongsFolder).filePath(c.newFile)).mid(0, 2),
                      (QStringList{first, "kle "}));
        }
        // Counts the whole folder, so a stray temporary or half-written file would also fail the
        // row.
        EXPECT_EQ(QDir(ExportedSongsFolder).entryList(QDir::Files).size(), c.newFile.isEmpty() ? 0 : 1);
        // Nothing was edited since LoadData, so the document is clean even in the rows that save
        // nothing.
        EXPECT_EQ(editor->doc().IsDirty(), false);
        EXPECT_TRUE(saveButton()->isEnabled());
        EXPECT_FALSE(editor->saveFlow().busy());

        // Saved or not, the player's lyric model holds the edited marks,
        // whole, given through the port once.
        EXPECT_EQ(port.lyricsReplaced, 1);
        ASSERT_EQ(lyrics.AudioMarks.size(), 8u);
        EXPECT_EQ(lyrics.AudioMarkCount, 8);
        EXPECT_EQ(lyrics.AudioMarks[0].text, first);
        EXPECT_EQ(lyrics.AudioMarks[4].text, "\n");
        // Built from marks 0 to 3, "Twin", "kle ", "twin" and "kle"; the "\n" at index 4 starts
        // the next line text.
        EXPECT_EQ(lyrics.LineTexts[0], first + "kle twinkle");
        EXPECT_EQ(lyrics.LineTexts[1], "little star");
        EXPECT_EQ(lyrics.ChordMarkCount, 2);
    }
}

TEST_F(EditorSave, AFailedSaveSaysItsCodeAndKeepsTheChanges)
{
    // A target in a folder that does not exist: -1, nothing else changes.
    QTest::keyClick(editor.get(), Qt::Key_A, Qt::ControlModifier);
    // Selecting everything and deleting it through the window's own keys makes a real edit, so the
    // dirty flag has something to lose.
    QTest::keyClick(editor.get(), Qt::Key_Delete);
    ASSERT_TRUE(editor->doc().IsDirty());
    const QByteArray before = readFile(song);
    // "No" leads to the save dialog, whose queued answer lies in a folder that was never made.
    script.choices = {Prompter::Choice::No};
    script.files = {root.filePath("missing/copy.mid")};
    press();
    EXPECT_EQ(testenv::notifier().infos, QStringList{"Errore salvataggio - codice: -1"});
    EXPECT_EQ(readFile(song), before);
    // A failed save must leave the document dirty, or the edits would count as stored.
    EXPECT_TRUE(editor->doc().IsDirty());
    EXPECT_EQ(editor->saveFlow().lastCode(), kSaveFailed);
}

// Presses twice on the same file, first refusing and then accepting the warning.
TEST_F(EditorSave, ALargeWavGetsTheWarningAndOnlyTheSideFile)
{
    const QString wav = root.filePath("big.wav");
    {
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
        // Stretches the four bytes to 150,000,000, a size at which the save asks its large-file
        // question.
        ASSERT_TRUE(f.resize(150000000)); // sparse
    }
    CurrentMedia.filename = wav;
    CurrentMedia.tipo = mftAudio;
    // Uses the program's own naming function, so the test does not depend on how the side file is
    // called.
    const QString side = SyncTextSideFileName(wav);
    ASSERT_FALSE(QFileInfo::exists(side));

    script.yesNo = {false};
    press();
    // The list holds one entry: the usual same-file question is not asked for such a WAV.
    EXPECT_EQ(script.asked, QStringList{kAskLargeWav});
    EXPECT_TRUE(testenv::notifier().infos.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(side));

    script.asked.clear();
    script.yesNo = {true};
    press();
    EXPECT_EQ(script.asked, QStringList{kAskLargeWav});
    EXPECT_EQ(testenv::notifier().infos, QStringList{"Saved"});
    EXPECT_TRUE(QFileInfo::exists(side));
    // The unchanged size and the first four bytes show that the audio file was not rewritten.
    EXPECT_EQ(QFileInfo(wav).size(), 150000000);
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(4), "RIFF");
}

// A packer that reports 40 %, then waits until the test lets it go (or the
// save is cancelled) and writes `bytes` as the archive.
struct PackGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool released = false;
    QStringList files;

    // Waits on the flag and not on the signal alone, so it also returns when the worker got there
    // first.
    void waitStarted()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return started; });
    }
    void release()
    {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
};

// Shares ownership of the gate with the fixture, so the gate lives as long as either needs it. The
// cancel flag is borrowed and must outlive the packer.
class GatedPacker : public TLyricsPackagePort {
public:
    GatedPacker(std::shared_ptr<PackGate> gate, const std::atomic<bool> *cancel)
        : gate_(std::move(gate)), cancel_(cancel)
    {
    }
    bool pack(const QString &archivePath, const QStringList &files, const std::function<void(int)> &progress,
              QString *error) override
    {
        // Reported before the gate is marked started, so a test that has passed waitStarted knows
        // that 40 % was already sent.
        progress(40);
        std::unique_lock lock(gate_->mutex);
        gate_->files = files;
        gate_->started = true;
        gate_->changed.notify_all();
        // Setting the cancel flag does not signal the condition variable, hence the wait in 5 ms
        // slices. Each wait gives up the mutex, which lets release() in.
        while (!gate_->released && !cancel_->load())
            gate_->changed.wait_for(lock, std::chrono::milliseconds(5));
        // Cancel wins even if the gate was released too, and it returns before the archive is
        // opened, so the cancelled packer never touches archivePath.
        if (cancel_->load()) {
            *error = QStringLiteral("cancelled");
            return false;
        }
        QFile f(archivePath);
        return f.open(QIODevice::WriteOnly) && f.write("packed") == 6;
    }

private:
    std::shared_ptr<PackGate> gate_;
    const std::atomic<bool> *cancel_;
};

// Turns the song into a package: a work folder with a header and one track, an old package file,
// and a packer that stops at the gate. This lets a test look at the window while the worker is in
// the middle of a save.
class EditorSaveVmk : public EditorSave {
protected:
    void SetUp() override
    {
        EditorSave::SetUp();
        ASSERT_TRUE(QDir().mkpath(VmkWorkFolder(0)));
        // Starts as zeros, so bytes that differ later were put there by the save.
        writeFile(QDir(VmkWorkFolder(0)).filePath("_vmkheader.h"), QByteArray(6597, '\0'));
        writeFile(QDir(VmkWorkFolder(0)).filePath("track1.wav"), QByteArray(100, 'w'));
        package = root.filePath("song.vmk");
        writeFile(package, "the old package");
        CurrentMedia.filename = package;
        CurrentMedia.tipo = mftVMK;
        gate = std::make_shared<PackGate>();
        // Reads gate when a save asks for a packer, so it uses the gate of the current SetUp.
        port.packer = [this](const std::atomic<bool> *cancel) {
            return std::make_unique<GatedPacker>(gate, cancel);
        };
        // The stop list is global to the process, so tests compare against this starting count and
        // not against zero.
        workersBefore = GlobalWorkerStopList().count();
    }
    void waitForTheSave()
    {
        // qWaitFor keeps the event loop running while it polls, so the window can handle the end
        // of the worker; a plain sleep would block that.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !editor->saveFlow().busy(); }, 60000));
    }

    QString package;
    std::shared_ptr<PackGate> gate;
    int workersBefore = 0;
};

TEST_F(EditorSaveVmk, WhilePackingTheWindowIsLockedAndNoSongStarts)
{
    script.choices = {Prompter::Choice::Yes};
    press();
    gate->waitStarted();
    // From here until release() the worker sits in pack(), with the archive not yet opened.
    ASSERT_TRUE(editor->saveFlow().packing());
    EXPECT_EQ(port.startHolds, 1);
    EXPECT_EQ(GlobalWorkerStopList().count(), workersBefore + 1);
    EXPECT_FALSE(saveButton()->isEnabled());
    // The status text is polled with the event loop running, because waitStarted blocked this
    // thread while the 40 % was being reported.
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return editor->statusText() == "Saving and create VMK ... 40%"; }, 60000));

    // Neither closing nor a second save gets through.
    EXPECT_FALSE(editor->close());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->statusText(), "The song is being saved: wait until the save has ended.");
    // Called directly because click() does nothing on a disabled button; the handler itself must
    // refuse a second save.
    editor->BtnSaveClick();
    // Still the one question of the first press, so the second attempt ended before asking.
    EXPECT_EQ(script.asked, QStringList{kAskSameFile});
    EXPECT_EQ(readFile(package), "the old package");

    gate->release();
    waitForTheSave();
    EXPECT_EQ(testenv::notifier().infos, QStringList{"Saved"});
    EXPECT_EQ(readFile(package), "packed");
    EXPECT_EQ(port.startHolds, 0);
    // One hold and one release, in that order; startHolds at 0 would also fit two pairs.
    EXPECT_EQ(port.holdCalls, (std::vector<bool>{true, false}));
    EXPECT_EQ(GlobalWorkerStopList().count(), workersBefore);
    EXPECT_TRUE(saveButton()->isEnabled());
    // The header's flags and the text member were written before packing.
    const QByteArray header = readFile(QDir(VmkWorkFolder(0)).filePath("_vmkheader.h"));
    ASSERT_EQ(header.size(), 6597);
    // The explicit length 4 compares exactly bytes 6085 to 6088, which were zero before the save.
    EXPECT_EQ(header.mid(6085, 4), QByteArray("\xFF\xFF\xFF\xFF", 4));
    // The header and track1.wav from SetUp, plus the text member that the save added.
    EXPECT_EQ(gate->files.size(), 3);
    EXPECT_TRUE(editor->close());
}

TEST_F(EditorSaveVmk, StoppingTheProgramCancelsThePackingAndKeepsThePackage)
{
    script.choices = {Prompter::Choice::Yes};
    press();
    gate->waitStarted();
    // The gate is never released here, so the packer can leave its loop just by seeing the cancel
    // flag. The result lists workers still running after the time limit.
    const QStringList stillRunning = GlobalWorkerStopList().stopAll(std::chrono::milliseconds(60000));
    EXPECT_TRUE(stillRunning.isEmpty());
    // The worker has ended by now, but the window finishes the save in the event loop, so the
    // message and the released hold need this wait.
    waitForTheSave();
    // A cancelled packing is reported with the same code as a failed save; the packer's own
    // "cancelled" text does not appear.
    EXPECT_EQ(testenv::notifier().infos, QStringList{"Errore salvataggio - codice: -1"});
    EXPECT_EQ(readFile(package), "the old package");
    EXPECT_EQ(port.startHolds, 0);
    EXPECT_EQ(GlobalWorkerStopList().count(), workersBefore);
}

TEST_F(EditorSaveVmk, ClosingTheWindowMidPackWaitsForTheWorkerAndReleasesTheHold)
{
    script.choices = {Prompter::Choice::Yes};
    press();
    gate->waitStarted();
    // The window is destroyed (the program ends): the packing is cancelled
    // and waited for, the song starts are released.
    editor.reset();
    // No event loop runs between the destruction and these checks, so the destructor itself must
    // have ended the worker and released the hold.
    EXPECT_EQ(port.startHolds, 0);
    EXPECT_EQ(GlobalWorkerStopList().count(), workersBefore);
    EXPECT_EQ(readFile(package), "the old package");
}

} // namespace

// The main window's PDF routines on the real window and engine: nothing
// happens before the first document, a PDF song opens the window without
// taking the keyboard, Page Down on the main window and song events page
// it, the remove event and Esc close it, it opens again with its document,
// and a document that cannot be read clears the sheet with a warning.

#include "engine/player/player_view.h"
#include "engine/player/song_event_runner.h"
#include "engine/player/song_start.h"
#include "engine_window_world.h"
#include "karaoke/pdf/ghostscript.h"
#include "karaoke/widgets/form_pdf.h"
#include "library/song_events.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/main_window_pdf.h"
#include "shell/widgets/main_window_stage.h"

#include <QFile>
#include <QTest>

namespace {

class MainWindowPdf : public enginewindow::EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Outside the system's temporary folder, as a user's songs are.
        dir_ = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/pdf-main-XXXXXX"));
        ASSERT_TRUE(dir_->isValid());
        pdf_ = dir_->filePath(QStringLiteral("Lead sheet (C).pdf"));
        ASSERT_TRUE(
            RunGhostscript({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                            "-sOutputFile=" + QFile::encodeName(pdf_), "-c", "showpage showpage showpage"}));
    }
    void TearDown() override
    {
        delete FormPdf.data();
        ClearEvents();
        EngineWindowTest::TearDown();
    }
    QString page() const { return FormPdf ? FormPdf->pageLabel()->text() : QString(); }

    std::unique_ptr<QTemporaryDir> dir_;
    QString pdf_;
};

} // namespace

TEST_F(MainWindowPdf, RoutinesDoNothingBeforeTheFirstDocument)
{
    ASSERT_FALSE(FormPdf);
    PdfNextPage();
    PdfPrevPage();
    GotoPdfPage(2);
    ReopenPdf();
    ClosePdf();
    CloseExtraFile(*window_);
    EXPECT_FALSE(FormPdf);
    const WindowCommands &cmd = GlobalWindowCommands();
    ASSERT_TRUE(cmd.pdfWindowOpen);
    EXPECT_FALSE(cmd.pdfWindowOpen());
}

TEST_F(MainWindowPdf, PdfSongPagedByKeysAndEvents)
{
    START_SONG(0, pdf_, false, false);
    QCoreApplication::processEvents();
    ASSERT_TRUE(FormPdf);
    EXPECT_TRUE(FormPdf->isVisible());
    EXPECT_TRUE(PdfWindowVisible);
    EXPECT_TRUE(GlobalWindowCommands().pdfWindowOpen());
    EXPECT_EQ(page(), QStringLiteral("1/3"));
    EXPECT_FALSE(FormPdf->isActiveWindow());

    // The player's keys page the sheet.
    tap(Qt::Key_PageDown, QString());
    EXPECT_EQ(page(), QStringLiteral("2/3"));
    tap(Qt::Key_PageUp, QString());
    EXPECT_EQ(page(), QStringLiteral("1/3"));

    // Song events count pages from 1.
    ClearEvents();
    AddEvent(2, 1000, 3, 0, 0, 0, QString());
    AddEvent(2, 2000, 9, 0, 0, 0, QString());
    AddEvent(3, 3000, 0, 0, 0, 0, QString());
    RunEvent(1);
    EXPECT_EQ(page(), QStringLiteral("3/3"));
    RunEvent(2);
    EXPECT_EQ(page(), QStringLiteral("3/3")) << "a page past the end changes nothing";
    RunEvent(3);
    EXPECT_FALSE(FormPdf->isVisible());
    EXPECT_FALSE(PdfWindowVisible);

    // The reopen routine shows the same document again.
    ReopenPdf();
    EXPECT_TRUE(FormPdf->isVisible());
    EXPECT_EQ(page(), QStringLiteral("1/3"));

    // The Esc chain of the main window closes the sheet of a PDF song
    // through the window command.
    ASSERT_TRUE(GlobalWindowCommands().closePdf);
    GlobalWindowCommands().closePdf();
    EXPECT_FALSE(FormPdf->isVisible());
    GotoPdfPage(2);
    EXPECT_EQ(page(), QStringLiteral("2/3")) << "a hidden window still follows the events";
}

TEST_F(MainWindowPdf, UnreadableDocumentClearsTheSheetWithAWarning)
{
    CurrentPlayerView().openPdf(pdf_);
    ASSERT_TRUE(FormPdf);
    GotoPdfPage(2);
    ASSERT_EQ(page(), QStringLiteral("2/3"));
    const QString bad = dir_->filePath(QStringLiteral("broken.pdf"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.7\nthis is no document\n");
    }
    CurrentPlayerView().openPdf(bad);
    EXPECT_EQ(page(), QStringLiteral("0/0"));
    EXPECT_TRUE(FormPdf->pageView()->image().isNull());
    EXPECT_TRUE(window_->stage().warningShown());
    EXPECT_TRUE(window_->stage().warningText().contains(QStringLiteral("broken.pdf")));
    PdfNextPage();
    EXPECT_EQ(page(), QStringLiteral("0/0"));
    CloseExtraFile(*window_);
    EXPECT_FALSE(FormPdf->isVisible());
}

// The PDF window on a real document: the page label and the keys, closing
// by Esc, the song time, a document that cannot be read after a good one,
// the bottom bar's scale, keys handed to the main view, and that it never
// takes the focus.

#include "common/options.h"
#include "common/paths.h"
#include "karaoke/pdf/ghostscript.h"
#include "karaoke/widgets/form_pdf.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every test gets a fresh three-page PDF and hooks that record what the window asks of the main
// program, so no player is needed. The tests pass hooks_ to the window and read the counters and
// lists afterwards.
class PdfWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/pdf-window-XXXXXX"));
        ASSERT_TRUE(dir_->isValid());
        pdf_ = dir_->filePath(QStringLiteral("sheet (3).pdf"));
        // The name has a blank and parentheses but no "%", so it can serve as an output name
        // without doubling.
        const QByteArray out = QFile::encodeName(pdf_);
        // Two blank pages and a third painted black, which lets a test recognise the last page by
        // a single pixel.
        ASSERT_TRUE(
            RunGhostscript({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                            "-sOutputFile=" + out, "-c", "showpage showpage 0 0 600 800 rectfill showpage"}));
        // CONTROLS_SIZE and TempFolder are globals shared by all tests in the process; both are
        // saved before a test changes them and put back in TearDown.
        savedSize_ = CONTROLS_SIZE;
        // The page picture goes to the temporary folder: a private one, as
        // other test processes render at the same time.
        savedTempFolder_ = TempFolder;
        TempFolder = dir_->path();
        hooks_.songPositionSec = [this] { return position_; };
        hooks_.activateMainView = [this] { ++handBacks_; };
        // A key click sends a press and a release. Only presses are noted, so each forwarded key
        // appears once in the list.
        hooks_.forwardKey = [this](QKeyEvent *e) {
            if (e->type() == QEvent::KeyPress)
                forwarded_ << e->key();
        };
        hooks_.warning = [this](const QString &t) { warnings_ << t; };
    }
    void TearDown() override
    {
        CONTROLS_SIZE = savedSize_;
        TempFolder = savedTempFolder_;
    }

    std::unique_ptr<QTemporaryDir> dir_;
    QString pdf_;
    quint32 savedSize_ = 1;
    QString savedTempFolder_;
    PdfWindowHooks hooks_;
    double position_ = 0;
    int handBacks_ = 0;
    QList<int> forwarded_;
    QStringList warnings_;
};

} // namespace

TEST_F(PdfWindow, PagesByKeysAndClosesByEscape)
{
    TFormPdf form(nullptr, QString(), hooks_);
    EXPECT_TRUE(form.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // A button that accepted the focus on a click would take the keyboard away from the main view.
    for (QPushButton *b : {form.prevButton(), form.nextButton(), form.closeButton()})
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(PdfWindowVisible);

    form.Show(pdf_);
    EXPECT_TRUE(PdfWindowVisible);
    EXPECT_GE(handBacks_, 1) << "showing gives the focus back at once";
    EXPECT_EQ(form.pageLabel()->text(), QStringLiteral("1/3"));
    EXPECT_FALSE(form.pageView()->image().isNull());

    const struct {
        Qt::Key key;
        const char *label;
    } steps[] = {{Qt::Key_PageUp, "1/3"},
                 {Qt::Key_PageDown, "2/3"},
                 {Qt::Key_PageDown, "3/3"},
                 {Qt::Key_PageDown, "3/3"},
                 {Qt::Key_PageUp, "2/3"}};
    for (const auto &s : steps) {
        QTest::keyClick(&form, s.key);
        EXPECT_EQ(form.pageLabel()->text(), QString::fromLatin1(s.label));
    }
    // The index counts from 0, so this is page 3, the black one.
    form.GotoPage(2);
    // The pixel lies well inside the black rectangle, away from the page's edges.
    EXPECT_LT(
        form.pageView()->image().convertToFormat(QImage::Format_Grayscale8).pixelColor(300, 500).value(), 40);
    // The paging keys are used up by the window itself and must not reach the main view too.
    EXPECT_TRUE(forwarded_.isEmpty());

    // Other keys are the main view's.
    QTest::keyClick(&form, Qt::Key_Space);
    QTest::keyClick(&form, Qt::Key_L);
    EXPECT_EQ(forwarded_, QList<int>({Qt::Key_Space, Qt::Key_L}));

    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(PdfWindowVisible);

    // Shown again, the same document opens at page 1.
    form.Show();
    EXPECT_TRUE(PdfWindowVisible);
    EXPECT_EQ(form.pageLabel()->text(), QStringLiteral("1/3"));
    form.close();
}

TEST_F(PdfWindow, ButtonsPageAndSongTimeTicks)
{
    // This time the document is given to the constructor, so Show needs no path.
    TFormPdf form(nullptr, pdf_, hooks_);
    form.Show();
    QTest::mousePress(form.nextButton(), Qt::LeftButton);
    QTest::mouseRelease(form.nextButton(), Qt::LeftButton);
    EXPECT_EQ(form.pageLabel()->text(), QStringLiteral("2/3"));
    QTest::mousePress(form.prevButton(), Qt::LeftButton);
    QTest::mouseRelease(form.prevButton(), Qt::LeftButton);
    EXPECT_EQ(form.pageLabel()->text(), QStringLiteral("1/3"));
    // The last press started the count of ticks again, so the focus is not handed back right after
    // a click.
    EXPECT_EQ(form.ticker().Tag, 0);

    // Fractions are cut and not rounded: 75.9 s is one minute and 15 s, and 3599.99 s stays at
    // 59:59. A position before the start shows as zero.
    const struct {
        double position;
        const char *text;
    } times[] = {{0, "00:00"}, {75.9, "01:15"}, {3599.99, "59:59"}, {-2, "00:00"}};
    for (const auto &t : times) {
        position_ = t.position;
        // The timer's handler is called directly, so the label can be checked without waiting for
        // a real tick.
        form.Timer1Timer();
        EXPECT_EQ(form.timeLabel()->text(), QString::fromLatin1(t.text));
    }
    EXPECT_TRUE(form.timer1().isActive());
    form.ButtonCloseClick();
    EXPECT_FALSE(form.isVisible());
    // Closing also stops the timer, so a hidden window neither updates the time nor hands back the
    // focus.
    EXPECT_FALSE(form.timer1().isActive());
}

TEST_F(PdfWindow, UnreadableDocumentAfterAGoodOne)
{
    const QString bad = dir_->filePath(QStringLiteral("bad.pdf"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The first line looks like a PDF, so the failure comes from the content and not from a
        // missing header.
        f.write("%PDF-1.4\nnot a document\n");
    }
    TFormPdf form(nullptr, QString(), hooks_);
    form.Show(pdf_);
    QTest::keyClick(&form, Qt::Key_PageDown);
    ASSERT_EQ(form.pageLabel()->text(), QStringLiteral("2/3"));
    ASSERT_FALSE(form.pageView()->image().isNull());

    // A new document while the window is shown opens at once.
    form.Show(bad);
    EXPECT_TRUE(form.pageView()->image().isNull()) << "the previous sheet is gone";
    EXPECT_EQ(form.pageLabel()->text(), QStringLiteral("0/0"));
    // One failed opening gives one warning, and its text names the file.
    ASSERT_EQ(warnings_.size(), 1);
    EXPECT_TRUE(warnings_[0].contains(QStringLiteral("bad.pdf")));
    QTest::keyClick(&form, Qt::Key_PageDown);
    // The first page's index is refused as well, as there is no page to show.
    form.GotoPage(0);
    EXPECT_EQ(form.pageLabel()->text(), QStringLiteral("0/0"));
    form.close();
}

TEST_F(PdfWindow, BottomBarFollowsControlsSize)
{
    // The heights are 45 pixels times the scale, rounded: 45 x 0.8 = 36, 45 x 1.5 = 67.5 gives 68,
    // and 45 x 1.25 = 56.25 gives 56. Size 9 has no scale and leaves the bar as it was, so its 56
    // comes from the case before it and the order of the cases matters.
    const struct {
        quint32 size;
        int height;
    } cases[] = {{0, 36}, {1, 45}, {4, 68}, {3, 56}, {9, 56}};
    TFormPdf form(nullptr, pdf_, hooks_);
    for (const auto &c : cases) {
        // Set while the window is closed; the new size takes effect with the next Show.
        CONTROLS_SIZE = c.size;
        form.Show();
        EXPECT_EQ(form.bottomPanel()->height(), c.height) << c.size;
        form.close();
    }
}

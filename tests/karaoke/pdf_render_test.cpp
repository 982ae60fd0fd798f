// PDF pages through Ghostscript: the two command lines (escaping, the output
// name's "%", the read permission), the page count from what Ghostscript
// prints, rendering a chosen page, awkward paths, broken documents, a
// missing library, and the PDF window's paging rules.

#include "common/paths.h"
#include "karaoke/pdf/ghostscript.h"
#include "karaoke/pdf/pdf_pager.h"
#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A folder outside the system's temporary folder: Ghostscript's file
// permissions allow the temporary folder on their own, so only a folder
// elsewhere shows that the document is made readable.
std::unique_ptr<QTemporaryDir> workFolder()
{
    // Qt replaces the six X's with random letters, so test processes started in the same directory
    // get separate folders. The folder and everything in it go when the returned object is
    // destroyed.
    auto dir = std::make_unique<QTemporaryDir>(QDir::currentPath() + QStringLiteral("/pdf-test-XXXXXX"));
    // Taken when nothing can be created in the current directory. This second attempt can fail as
    // well, which is why callers assert isValid() before building paths inside the folder.
    if (!dir->isValid())
        dir = std::make_unique<QTemporaryDir>(testenv::privateHome() + QStringLiteral("/pdf-test-XXXXXX"));
    return dir;
}

// A PDF of three pages written by Ghostscript: pages 1 and 2 white with a
// little text, page 3 almost all black.
bool makeThreePagePdf(const QString &path)
{
    QByteArray out = QFile::encodeName(path);
    // Ghostscript reads "%d" in an output name as a page number format; a doubled "%" stands for
    // one literal percent sign.
    out.replace('%', "%%");
    // The third page sets no colour and paints with PostScript's initial black. Its rectangle of
    // 612 x 792 points covers the whole Letter page, so brightness alone tells it from the other
    // two.
    const QByteArray ps = "/Helvetica findfont 36 scalefont setfont "
                          "72 700 moveto (Page one) show showpage "
                          "72 700 moveto (Page two) show showpage "
                          "0 0 612 792 rectfill showpage";
    // The page size is fixed to the one the black rectangle is drawn for. "-c" comes last because
    // the argument after it is run as PostScript. Success also needs a file with content, since a
    // run could end well and leave nothing usable.
    return RunGhostscript({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite",
                           "-dDEVICEWIDTHPOINTS=612", "-dDEVICEHEIGHTPOINTS=792", "-dFIXEDMEDIA",
                           "-sOutputFile=" + out, "-c", ps}) &&
           QFileInfo(path).size() > 0;
}

// Averages the brightness of all pixels, from 0 for black to 255 for white. A null image gives -1,
// a value no real picture can have.
double meanGrey(const QImage &image)
{
    // One byte per pixel after the conversion, so a scan line can be summed as plain bytes
    // whatever format the JPEG was decoded to.
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < g.height(); ++y) {
        // Rows are fetched one by one because QImage pads each scan line to a multiple of four
        // bytes; running through the pixels as a single block would count the padding.
        const uchar *line = g.constScanLine(y);
        for (int x = 0; x < g.width(); ++x)
            sum += line[x];
    }
    // The null test comes before the division, as a null image has zero width and height. The
    // product is formed in double, so it cannot overflow an int.
    return g.isNull() ? -1 : sum / (double(g.width()) * g.height());
}

// The format is named outright because the pictures end in ".vjpg", a suffix Qt does not map to
// JPEG. A failed load returns a null image.
QImage loadJpeg(const QString &path)
{
    QImage image;
    image.load(path, "JPG");
    return image;
}

} // namespace

// One path takes different forms in different arguments: escaped inside a PostScript string, with
// a wildcard in the permission, with "%" doubled as an output name, and untouched as an input. The
// cases hold one special character each to keep these rules apart.
TEST(PdfCommandLines, PathsReachGhostscriptAsTheyAre)
{
    struct Case {
        QString pdf;
        QByteArray psBody;    // inside the PostScript string of the count
        QByteArray permitted; // the read permission
    };
    // In a PostScript string, parentheses and backslashes need a backslash before them, so two
    // backslashes in the path become four. The permission takes no such escapes, but a colon
    // separates entries in its list, so "d:e" is written "d*e", where the wildcard matches the
    // colon. Names outside ASCII are expected as UTF-8 bytes.
    const Case cases[] = {
        {QStringLiteral("/a/plain.pdf"), "/a/plain.pdf", "/a/plain.pdf"},
        {QStringLiteral("/a/b c (1).pdf"), "/a/b c \\(1\\).pdf", "/a/b c (1).pdf"},
        {QStringLiteral("/a/back\\\\slash.pdf"), "/a/back\\\\\\\\slash.pdf", "/a/back\\\\slash.pdf"},
        {QStringLiteral("/a/50%.pdf"), "/a/50%.pdf", "/a/50%.pdf"},
        {QStringLiteral("/a/d:e/x.pdf"), "/a/d:e/x.pdf", "/a/d*e/x.pdf"},
        {QStringLiteral("/a/caf\u00e9 \u266b.pdf"), "/a/caf\xc3\xa9 \xe2\x99\xab.pdf",
         "/a/caf\xc3\xa9 \xe2\x99\xab.pdf"},
    };
    for (const Case &c : cases) {
        const QList<QByteArray> count = PdfPageCountArgs(c.pdf);
        EXPECT_TRUE(count.contains("-dNODISPLAY")) << c.pdf.toStdString();
        EXPECT_TRUE(count.contains("--permit-file-read=" + c.permitted)) << c.pdf.toStdString();
        // The program opens the file for reading, starts the PDF interpreter on it and prints the
        // page count with "=", which adds a line end. The final quit stops Ghostscript from
        // waiting for input.
        EXPECT_EQ(count.last(), "(" + c.psBody + ") (r) file runpdfbegin pdfpagecount = quit")
            << c.pdf.toStdString();

        const QList<QByteArray> render = RenderPdfPageArgs(c.pdf, c.pdf + QStringLiteral(".jpg"), 3);
        // The checks below address arguments by position, so the size is asserted first; a changed
        // list then ends the test here instead of indexing past the end.
        ASSERT_EQ(render.size(), 12);
        // "-f" ends any PostScript given on the command line, and what follows it is taken as a
        // file name.
        EXPECT_EQ(render[10], "-f");
        EXPECT_EQ(render[11], QFile::encodeName(c.pdf)) << "the input path is not escaped";
        QByteArray out = QFile::encodeName(c.pdf + QStringLiteral(".jpg"));
        // Only the output name gets this treatment: "/a/50%.pdf.jpg" is passed as
        // "/a/50%%.pdf.jpg", while the input stays "/a/50%.pdf".
        out.replace('%', "%%");
        EXPECT_EQ(render[6], "-sOutputFile=" + out);
        // First and last page are the same number, so a run renders a single page.
        EXPECT_EQ(render[7], "-dFirstPage=3");
        EXPECT_EQ(render[8], "-dLastPage=3");
    }
}

// Ghostscript may print warnings before the count, so the last line that is wholly an integer
// wins. Blanks and a carriage return around the number are ignored, but "3 pages" is no integer
// line. Output without such a line gives -1.
TEST(PdfCommandLines, CountIsTheLastIntegerLine)
{
    const struct {
        const char *output;
        int count;
    } cases[] = {
        {"3\n", 3},
        {"  12 \r\n", 12},
        {"**** Warning: xref repaired\n7\n", 7},
        {"1\n2\n", 2},
        {"Error: /undefinedfilename in --file--\n", -1},
        {"", -1},
        {"3 pages\n", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LastIntegerLine(QString::fromLatin1(c.output)), c.count) << c.output;
}

TEST(Ghostscript, OutputOfARunIsCollectedWhole)
{
    // "=" prints a value and a line end, so the three numbers arrive as three lines of different
    // lengths, and a piece lost or repeated while collecting would show.
    ASSERT_TRUE(RunGhostscript({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-c", "1 = 22 = 333 = quit"}));
    EXPECT_EQ(GsOutput().split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList({QStringLiteral("1"), QStringLiteral("22"), QStringLiteral("333")}));
    // The next run starts empty.
    ASSERT_TRUE(RunGhostscript({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-c", "quit"}));
    EXPECT_TRUE(GsOutput().isEmpty());
    // An unknown name raises a PostScript error, which has to come back as a failed run.
    EXPECT_FALSE(RunGhostscript({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-c", "nosuchoperator"}));
}

TEST(Ghostscript, CorpusDocumentCountsOneAndRenders)
{
    SKIP_WITHOUT_CORPUS();
    const QString pdf = testenv::corpusFile(QStringLiteral("pypdf_crazyones.pdf"));
    auto dir = workFolder();
    ASSERT_TRUE(dir->isValid());
    EXPECT_EQ(GetPdfPageCount(pdf), 1);
    const QString jpeg = dir->filePath(QStringLiteral("page.vjpg"));
    ASSERT_TRUE(RenderPdfPage(pdf, jpeg, 1));
    const QImage page = loadJpeg(jpeg);
    ASSERT_FALSE(page.isNull());
    // US Letter at 150 dpi.
    EXPECT_NEAR(page.width(), 1275, 2);
    // 8.5 x 11 inches at 150 dpi is 1275 x 1650 pixels; two pixels either way are allowed for
    // rounding.
    EXPECT_NEAR(page.height(), 1650, 2);
    // There is no second page: nothing is written.
    EXPECT_FALSE(RenderPdfPage(pdf, jpeg, 2));
    EXPECT_FALSE(QFile::exists(jpeg));
}

TEST(Ghostscript, ThreePagesCountAndRenderTheChosenPage)
{
    auto dir = workFolder();
    ASSERT_TRUE(dir->isValid());
    const QString pdf = dir->filePath(QStringLiteral("three.pdf"));
    ASSERT_TRUE(makeThreePagePdf(pdf)) << GsOutput().toStdString();
    EXPECT_EQ(GetPdfPageCount(pdf), 3);
    const QString jpeg = dir->filePath(QStringLiteral("page.vjpg"));
    // All renders share one file name. The black page comes first and the white one second, so the
    // second brightness check fails if the old picture is not replaced.
    ASSERT_TRUE(RenderPdfPage(pdf, jpeg, 3));
    EXPECT_LT(meanGrey(loadJpeg(jpeg)), 40) << "page 3 is the black one";
    ASSERT_TRUE(RenderPdfPage(pdf, jpeg, 1));
    EXPECT_GT(meanGrey(loadJpeg(jpeg)), 200);
    // Pages are numbered from 1 here, so both neighbours of the range 1 to 3 are refused.
    EXPECT_FALSE(RenderPdfPage(pdf, jpeg, 4));
    EXPECT_FALSE(RenderPdfPage(pdf, jpeg, 0));
}

TEST(Ghostscript, AwkwardPathsWork)
{
    auto dir = workFolder();
    ASSERT_TRUE(dir->isValid());
    // Each name has its own subfolder, which the file count at the end of the loop relies on. The
    // special characters stand in folder names as well as in file names.
    const QString names[] = {
        QStringLiteral("with spaces/my song.pdf"),
        QStringLiteral("paren (live)/a (b)) c.pdf"),
        QStringLiteral("Caf\u00e9 \u00dcber/K\u00f6ln \u266b.pdf"),
        QStringLiteral("100%/50% done %d.pdf"),
        QStringLiteral("drive:colon/x:y.pdf"),
        QStringLiteral("back\\slash/a\\\\b.pdf"),
    };
    const QString source = dir->filePath(QStringLiteral("source.pdf"));
    // The document is made once under a plain name and then copied, so a failure in the loop comes
    // from reading or rendering and not from writing the PDF.
    ASSERT_TRUE(makeThreePagePdf(source));
    for (const QString &name : names) {
        const QString pdf = dir->filePath(name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(pdf).path()));
        ASSERT_TRUE(QFile::copy(source, pdf)) << name.toStdString();
        EXPECT_EQ(GetPdfPageCount(pdf), 3) << name.toStdString() << "\n" << GsOutput().toStdString();
        // The picture lands under exactly the name given.
        const QString jpeg = QFileInfo(pdf).path() + QStringLiteral("/pic %d (1)\u00e9.vjpg");
        EXPECT_TRUE(RenderPdfPage(pdf, jpeg, 2)) << name.toStdString();
        EXPECT_TRUE(QFileInfo(jpeg).size() > 0) << name.toStdString();
        // Just the PDF and its picture may be there. Had "%d" in the picture's name been expanded,
        // the picture would lie under another name and the size check above would fail; a stray
        // extra file fails here.
        EXPECT_EQ(QDir(QFileInfo(pdf).path()).entryList(QDir::Files).size(), 2) << name.toStdString();
    }
}

TEST(Ghostscript, BrokenOrMissingDocumentsCountMinusOne)
{
    auto dir = workFolder();
    ASSERT_TRUE(dir->isValid());
    const QString corrupt = dir->filePath(QStringLiteral("corrupt.pdf"));
    {
        // The inner block closes the file, so its bytes are on disk before Ghostscript opens it.
        QFile f(corrupt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The header is that of a PDF, but the catalogue points to an object 9 that does not
        // exist, so no page tree can be found.
        f.write("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 9 0 R >> garbage\n%%EOF\n");
    }
    const QString text = dir->filePath(QStringLiteral("text.pdf"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The line "42" is a bare integer, the very form the count is recognised by; it must not
        // be taken for a page count.
        f.write("just some words\n42\n");
    }
    const QString jpeg = dir->filePath(QStringLiteral("page.vjpg"));
    for (const QString &pdf : {corrupt, text, dir->filePath(QStringLiteral("missing.pdf")), QString()}) {
        EXPECT_EQ(GetPdfPageCount(pdf), -1) << pdf.toStdString() << "\n" << GsOutput().toStdString();
        EXPECT_FALSE(RenderPdfPage(pdf, jpeg, 1)) << pdf.toStdString();
        EXPECT_FALSE(QFile::exists(jpeg));
    }
}

TEST(Ghostscript, WithoutTheLibraryNothingWorks)
{
    auto dir = workFolder();
    ASSERT_TRUE(dir->isValid());
    const QString pdf = dir->filePath(QStringLiteral("three.pdf"));
    // The PDF has to be made before the library name is replaced, because writing it needs
    // Ghostscript too.
    ASSERT_TRUE(makeThreePagePdf(pdf));
    SetGhostscriptLibraryNames({QStringLiteral("libvonlira-no-such-gs.so")});
    EXPECT_EQ(GetPdfPageCount(pdf), -1);
    EXPECT_FALSE(RenderPdfPage(pdf, dir->filePath(QStringLiteral("p.vjpg")), 1));
    EXPECT_FALSE(RunGhostscript({"gs", "-q", "-dNODISPLAY", "-dBATCH", "-c", "quit"}));
    // The names hold for the whole process, so later tests depend on this reset. The empty list
    // brings back the usual names, and the count after it shows that an earlier failure to load is
    // not final.
    SetGhostscriptLibraryNames({});
    EXPECT_EQ(GetPdfPageCount(pdf), 3);
}

namespace {

// Fake back-ends that record the pages rendered.
struct FakeDocument {
    int pages = 3;
    bool renderFails = false;
    QList<int> rendered;

    // The callbacks keep a pointer to this object, so it must stay alive while the pager uses
    // them. In return, a test can change pages or renderFails later without installing again.
    void install(PdfPager &pager)
    {
        pager.setBackends([this](const QString &) { return pages; },
                          [this](const QString &, const QString &, int page) {
                              // Noted before the result is decided, so a failing render is
                              // recorded as well.
                              rendered << page;
                              return !renderFails;
                          });
    }
};

} // namespace

// The steps run on one pager and build on each other, so their order matters. GotoPage counts from
// 0 while labels and rendered pages count from 1: argument 2 shows "3/3" and renders page 3, and
// argument 3 is already past the end. A move outside the document renders nothing and keeps the
// picture.
TEST(PdfPager, PagingStaysInsideTheDocument)
{
    enum Op { Open, Next, Prev, Goto };
    const struct Step {
        Op op;
        int arg;
        const char *label;
        int renderedPage; // 0: nothing rendered
    } steps[] = {
        {Open, 0, "1/3", 1}, {Prev, 0, "1/3", 0}, {Next, 0, "2/3", 2}, {Next, 0, "3/3", 3},
        {Next, 0, "3/3", 0}, {Goto, 5, "3/3", 0}, {Goto, 3, "3/3", 0}, {Goto, -1, "3/3", 0},
        {Goto, 0, "1/3", 1}, {Goto, 2, "3/3", 3}, {Prev, 0, "2/3", 2},
    };
    PdfPager pager;
    FakeDocument doc;
    doc.install(pager);
    pager.PdfFileName = QStringLiteral("/x/doc.pdf");
    for (const Step &s : steps) {
        // Cleared before each step, so the list holds just what this step rendered.
        doc.rendered.clear();
        PdfPager::Outcome o;
        switch (s.op) {
        case Open:
            o = pager.OpenPdfDocument();
            break;
        case Next:
            o = pager.GotoNextPage();
            break;
        case Prev:
            o = pager.GotoPrevPage();
            break;
        case Goto:
            o = pager.GotoPage(s.arg);
            break;
        }
        EXPECT_EQ(pager.pageLabel(), QString::fromLatin1(s.label)) << int(s.op) << " " << s.arg;
        if (s.renderedPage) {
            EXPECT_EQ(doc.rendered, QList<int>({s.renderedPage}));
            EXPECT_EQ(o.picture, PdfPager::Picture::Show);
        } else {
            EXPECT_TRUE(doc.rendered.isEmpty());
            EXPECT_EQ(o.picture, PdfPager::Picture::Keep);
        }
    }
    EXPECT_EQ(QFileInfo(pager.PdfJpegPath).fileName(), QStringLiteral("temp_pdf.vjpg"));
}

TEST(PdfPager, UnreadableDocumentClearsThePreviousSheet)
{
    PdfPager pager;
    FakeDocument doc;
    doc.install(pager);
    pager.PdfFileName = QStringLiteral("/x/good.pdf");
    pager.OpenPdfDocument();
    pager.GotoNextPage();
    ASSERT_EQ(pager.pageLabel(), QStringLiteral("2/3"));

    // The installed callback reads this field at the time of the call, so the next opening finds
    // an unreadable document.
    doc.pages = -1;
    pager.PdfFileName = QStringLiteral("/x/bad.pdf");
    doc.rendered.clear();
    const PdfPager::Outcome o = pager.OpenPdfDocument();
    EXPECT_TRUE(o.unreadable);
    EXPECT_EQ(o.picture, PdfPager::Picture::Clear);
    EXPECT_EQ(pager.PdfPageCount, 0);
    EXPECT_EQ(pager.PdfCurrentPage, 0);
    EXPECT_EQ(pager.pageLabel(), QStringLiteral("0/0"));
    EXPECT_TRUE(doc.rendered.isEmpty());
    // With a page count of 0 neither direction has a page to go to, so the label stays and no
    // rendering is tried.
    for (auto page : {&PdfPager::GotoNextPage, &PdfPager::GotoPrevPage}) {
        EXPECT_EQ((pager.*page)().picture, PdfPager::Picture::Keep);
        EXPECT_EQ(pager.pageLabel(), QStringLiteral("0/0"));
    }
    // Index 0 would be the first page of a readable document; here even that is out of range.
    EXPECT_EQ(pager.GotoPage(0).picture, PdfPager::Picture::Keep);
    EXPECT_TRUE(doc.rendered.isEmpty());
}

TEST(PdfPager, FailedRenderShowsAnEmptyPicture)
{
    PdfPager pager;
    FakeDocument doc;
    doc.renderFails = true;
    doc.install(pager);
    pager.PdfFileName = QStringLiteral("/x/doc.pdf");
    const PdfPager::Outcome o = pager.OpenPdfDocument();
    // The page count was read, so the document is not reported as unreadable. Only the picture is
    // cleared, and the pager still stands on page 1 of 3.
    EXPECT_FALSE(o.unreadable);
    EXPECT_EQ(o.picture, PdfPager::Picture::Clear);
    EXPECT_EQ(pager.pageLabel(), QStringLiteral("1/3"));
}

TEST(PdfPager, RealThreePageDocumentPages)
{
    auto dir = workFolder();
    ASSERT_TRUE(dir->isValid());
    const QString pdf = dir->filePath(QStringLiteral("three.pdf"));
    ASSERT_TRUE(makeThreePagePdf(pdf));
    // The page picture goes to a private temporary folder: other test
    // processes render at the same time.
    const QString savedTempFolder = TempFolder;
    // TempFolder is changed only around the pager's construction, so the picture path has to be
    // fixed there. Putting it back at once keeps the change from outlasting a failed assertion
    // below.
    TempFolder = dir->path();
    PdfPager pager;
    TempFolder = savedTempFolder;
    pager.PdfFileName = pdf;
    ASSERT_EQ(pager.OpenPdfDocument().picture, PdfPager::Picture::Show);
    EXPECT_EQ(pager.pageLabel(), QStringLiteral("1/3"));
    ASSERT_EQ(pager.GotoPage(2).picture, PdfPager::Picture::Show);
    // Index 2 is the third page, the black one.
    EXPECT_LT(meanGrey(loadJpeg(pager.PdfJpegPath)), 40);
}

TEST(PdfWindowRules, ControlsScaleAndFocusHandBack)
{
    const struct {
        quint32 size;
        double scale; // 0: left as it is
    } cases[] = {{0, 0.8}, {1, 1.0}, {2, 1.125}, {3, 1.25}, {4, 1.5}, {5, 0}, {99, 0}};
    for (const auto &c : cases) {
        const std::optional<double> s = PdfControlsScale(c.size);
        if (c.scale == 0)
            EXPECT_FALSE(s) << c.size;
        else
            EXPECT_EQ(s.value_or(-1), c.scale) << c.size;
    }

    // Every sixth tick (1.5 s at 250 ms) hands the focus back; a button
    // press starts the count again.
    PdfFocusTicker t;
    QList<int> handBacks;
    // Tick 6 hands back and the count restarts. Ticks 7 and 8 are dropped by postpone() just
    // before tick 9, so six new ticks, 9 to 14, lead to the next one. Without the call it would
    // come at 12.
    for (int i = 1; i <= 14; ++i) {
        if (i == 9)
            t.postpone();
        if (t.tick())
            handBacks << i;
    }
    EXPECT_EQ(handBacks, QList<int>({6, 14}));
}

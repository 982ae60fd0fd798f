#pragma once
// The PDF window's document and paging rules: which document is shown, its
// page count, the page shown and the temporary picture the pages are
// rendered into. The window shows what these calls answer; tests drive
// them without a window. A document whose pages cannot be counted shows no
// picture and "0/0", and paging then does nothing.
//
// Thread: UI thread.

#include <QString>

#include <functional>
#include <optional>

// Set while the PDF window is shown; the main window's keys read it.
extern bool PdfWindowVisible;

class PdfPager {
public:
    using PageCounter = std::function<int(const QString &pdfFile)>;
    using PageRenderer = std::function<bool(const QString &pdfFile, const QString &jpegFile, int page)>;

    // What the picture shows after a call.
    enum class Picture {
        Keep,  // unchanged
        Show,  // load it from PdfJpegPath
        Clear, // an empty picture
    };
    struct Outcome {
        Picture picture = Picture::Keep;
        // The document's pages could not be counted.
        bool unreadable = false;
    };

    // Ghostscript counts and renders unless other back-ends are given.
    PdfPager();
    void setBackends(PageCounter counter, PageRenderer renderer);

    // Opens PdfFileName: counts its pages and shows page 1.
    Outcome OpenPdfDocument();
    // pageIndex from 0; an index outside the document changes nothing.
    Outcome GotoPage(int pageIndex);
    Outcome GotoNextPage();
    Outcome GotoPrevPage();
    // "n/N".
    QString pageLabel() const;

    QString PdfFileName;
    // The temporary picture every page is rendered into.
    QString PdfJpegPath;
    int PdfPageCount = 0;
    // The page shown, from 1 (0 while none).
    int PdfCurrentPage = 0;

private:
    Outcome RenderPageToImage(int page);

    PageCounter counter_;
    PageRenderer renderer_;
};

// The temporary picture's path in TempFolder.
QString PdfTempPicturePath();

// The bottom bar's scale for CONTROLS_SIZE 0..4; none for other values.
std::optional<double> PdfControlsScale(quint32 controlsSize);

// The focus hand-back of the window: every tick counts; the sixth tick
// after the last postponement asks for the hand-back (every 1.5 s at
// 250 ms a tick) and starts counting again.
class PdfFocusTicker {
public:
    bool tick();
    void postpone() { Tag = 0; }
    int Tag = 0;
};

#include "karaoke/pdf/pdf_pager.h"

#include "common/paths.h"
#include "karaoke/pdf/ghostscript.h"

#include <QDir>

bool PdfWindowVisible = false;

PdfPager::PdfPager() : counter_(GetPdfPageCount), renderer_(RenderPdfPage) {}

void PdfPager::setBackends(PageCounter counter, PageRenderer renderer)
{
    counter_ = counter ? std::move(counter) : PageCounter(GetPdfPageCount);
    renderer_ = renderer ? std::move(renderer) : PageRenderer(RenderPdfPage);
}

PdfPager::Outcome PdfPager::OpenPdfDocument()
{
    PdfJpegPath = PdfTempPicturePath();
    PdfPageCount = counter_(PdfFileName);
    if (PdfPageCount > 0) {
        const Outcome shown = RenderPageToImage(1);
        PdfCurrentPage = 1;
        return shown;
    }
    // The sheet of the document before must not stay on screen as if it
    // were this one.
    PdfPageCount = 0;
    PdfCurrentPage = 0;
    Outcome failed;
    failed.picture = Picture::Clear;
    failed.unreadable = true;
    return failed;
}

PdfPager::Outcome PdfPager::GotoPage(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= PdfPageCount)
        return {};
    const Outcome shown = RenderPageToImage(pageIndex + 1);
    PdfCurrentPage = pageIndex + 1;
    return shown;
}

PdfPager::Outcome PdfPager::GotoNextPage()
{
    if (PdfCurrentPage < PdfPageCount)
        return GotoPage(PdfCurrentPage);
    return {};
}

PdfPager::Outcome PdfPager::GotoPrevPage()
{
    if (PdfCurrentPage > 1)
        return GotoPage(PdfCurrentPage - 2);
    return {};
}

QString PdfPager::pageLabel() const
{
    return QString::number(PdfCurrentPage) + QLatin1Char('/') + QString::number(PdfPageCount);
}

PdfPager::Outcome PdfPager::RenderPageToImage(int page)
{
    Outcome out;
    out.picture = renderer_(PdfFileName, PdfJpegPath, page) ? Picture::Show : Picture::Clear;
    return out;
}

QString PdfTempPicturePath()
{
    const QString folder = TempFolder.isEmpty() ? QDir::tempPath() : TempFolder;
    return QDir(folder).filePath(QStringLiteral("temp_pdf.vjpg"));
}

std::optional<double> PdfControlsScale(quint32 controlsSize)
{
    switch (controlsSize) {
    case 0:
        return 0.8;
    case 1:
        return 1.0;
    case 2:
        return 1.125;
    case 3:
        return 1.25;
    case 4:
        return 1.5;
    default:
        return std::nullopt;
    }
}

bool PdfFocusTicker::tick()
{
    Tag += 1;
    if (Tag > 5) {
        Tag = 0;
        return true;
    }
    return false;
}

#pragma once
// The main window's PDF routines: the one PDF window (made on the first
// document and kept), opening and closing it, showing it again, paging it
// from the keys and the song events. Every routine does nothing while no
// PDF window exists, except opening one.
//
// Thread: UI thread.

#include <QPointer>
#include <QString>

class TFormPdf;
class TwMainW;

// The PDF window; null until the first document is opened.
extern QPointer<TFormPdf> FormPdf;

// Makes the window on first use (with the main window's song time, focus
// hand-back, key forwarding and warning) and shows the document.
void OpenPdf(TwMainW &mainWindow, const QString &fileName);
void ClosePdf();
// Shows the window again with the document it showed.
void ReopenPdf();
void PdfNextPage();
void PdfPrevPage();
// page from 1, as song events count.
void GotoPdfPage(int page);
// Closes the PDF window and hides the text panel.
void CloseExtraFile(TwMainW &mainWindow);

// Fills the window commands the main window's keys use (pdfWindowOpen,
// pdfNextPage, pdfPrevPage, closePdf).
void InstallPdfWindowCommands();

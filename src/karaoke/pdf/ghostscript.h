#pragma once
// The binding to Ghostscript's C API library, loaded by name for each run
// ("libgs.so.10", then "libgs.so") and unloaded after it, so no instance
// outlives a call. It counts the pages of a PDF document and renders one page
// to a JPEG picture. Paths go to Ghostscript as file-system bytes
// (QFile::encodeName). Without the library every count is -1 and every
// render false; nothing is shown to the user here.
//
// Thread: any; runs are serialised (Ghostscript keeps global state).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Runs one Ghostscript command line (args[0] is the program name). True when
// the library loaded, an instance was made and the run ended without error
// (a "quit" in the command counts as a normal end). What Ghostscript printed
// on its standard output and error during this run is kept for GsOutput.
bool RunGhostscript(const QList<QByteArray> &args);

// Everything Ghostscript printed during the last run (empty before the
// first, and emptied at the start of each run).
QString GsOutput();

// Renders page `page` (from 1) of `pdfFile` as a JPEG picture at 150 dpi with
// anti-aliased graphics into `jpegFile`, replacing it. False when the page
// could not be rendered (the file is then absent).
bool RenderPdfPage(const QString &pdfFile, const QString &jpegFile, int page);

// The number of pages of `pdfFile`; -1 when it cannot be counted (a document
// without any page included).
int GetPdfPageCount(const QString &pdfFile);

// The two command lines, built from file-system bytes.
QList<QByteArray> PdfPageCountArgs(const QString &pdfFile);
QList<QByteArray> RenderPdfPageArgs(const QString &pdfFile, const QString &jpegFile, int page);

// `bytes` as the inside of a PostScript string: "\", "(" and ")" escaped.
QByteArray PostScriptStringBody(const QByteArray &bytes);

// The last line of `output` that is a whole integer (blanks around it
// allowed); -1 when no line is.
int LastIntegerLine(const QString &output);

// The library names tried in order (tests point them at a missing name);
// an empty list restores the default.
void SetGhostscriptLibraryNames(const QStringList &names);

#pragma once
// The program's one CD+G decoder and the routines the song start, the
// transport and the main timer call. The window that shows the picture reads
// it through CdgGraphics() (copyShownArgb) and turns it into an image itself.
//
// Thread: UI thread only.

#include "engine/cdg/cdg_decoder.h"

#include <QString>

// The decoder behind the routines below.
CdgDecoder &CdgGraphics();

// Gives the decoder a fresh, fully transparent picture (start-up).
void CdgCreateBitmaps();

// Opens a CD+G file and decodes position 0. A file that cannot be read is
// reported with a warning banner and false; the song's sound is not affected.
bool CdgOpen(const QString &fileName);
void CdgClose();
void CdgReset();
void CdgRewind();
void CdgRenderTo(qint64 positionMs);
// Playing time of the open file in milliseconds (0 when none is open).
qint32 CdgDurationMs();

/*
 * Passes each routine on to a single decoder that is made at the first CdgGraphics() call and
 * lives until the program ends; only CdgOpen adds work of its own, reporting a failure.
 */
#include "engine/cdg/cdg_graphics.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/texts.h"

CdgDecoder &CdgGraphics()
{
    static CdgDecoder decoder;
    return decoder;
}

void CdgCreateBitmaps()
{
    CdgGraphics().close();
    CdgGraphics().reset();
}

bool CdgOpen(const QString &fileName)
{
    QString error;
    if (CdgGraphics().open(fileName, &error))
        return true;
    // The log gets the decoder's reason; the banner names just the file.
    LogText(QStringLiteral("CdgOpen"), fileName + QStringLiteral(" : ") + error);
    ShowWarning(LngText("CdgOpenError", "The CD+G graphics file cannot be read: ") + fileName);
    return false;
}

void CdgClose()
{
    CdgGraphics().close();
}

void CdgReset()
{
    CdgGraphics().reset();
}

void CdgRewind()
{
    CdgGraphics().rewind();
}

void CdgRenderTo(qint64 positionMs)
{
    CdgGraphics().renderTo(positionMs);
}

qint32 CdgDurationMs()
{
    return CdgGraphics().durationMs();
}

#pragma once
// Small helpers of the song library: Y/N text flags, the caption of a song
// list, messages from worker threads, and the interface scale factors.

#include <QString>

#include <exception>

// True exactly when the trimmed text is "Y".
bool YNToBool(const QString &text);
QString BoolToYN(bool value);

// What the grid shows for a flag column ("Yes"/"No") and what an edited
// cell stores back ("Y" for "Yes", else "N").
QString YNToYesNo(const QString &flag);
QString YesNoToYN(const QString &text);

// The caption of SONGLISTS row `id`: "Default Order" for rows below 1, else
// "[Shft |Ctrl |Shft+Ctrl ]F<n> - <name> (<count> songs)".
QString SonglistCaption(int id, const QString &name, int count);

// An information box shown on the UI thread; a worker thread waits until
// it was shown. Any thread.
void SyncShowMessage(const QString &text);
void SyncShowException(const std::exception &e);

enum TVLScaleFactor { vsfXS, vsfS, vsfM, vsfL, vsfXL };
// The scale a control takes for the factor (0.8, 1.0, 1.125, 1.25, 1.5).
double ScaleFactorValue(TVLScaleFactor scale);

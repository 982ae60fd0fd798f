#pragma once
// Ends the program when the main window's native window is destroyed from
// outside (another X client destroying it, as `xdotool windowclose` does):
// the window cannot be shown again, so the program ends as on a signal,
// without the question, instead of running on unseen and holding the single
// instance. Windows the program itself destroys or re-creates are left alone.
// Only the X11 platform reports such destructions; elsewhere it never acts.
//
// Thread: UI thread.

#include <QAbstractNativeEventFilter>

class ExternalCloseWatcher : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
};

// Installs one watcher on the application (a second call does nothing).
void InstallExternalCloseWatcher();

#pragma once
// The loading form: shown first, it creates the program's long-lived windows
// in their fixed order with a progress bar and a status text, then shows the
// main window and hides itself. A one-shot timer plays the sequence of
// LoadingActions and hands control back to the event loop at each pump so
// that the form repaints. The windows it creates live as long as the form.
// Thread: UI thread.

#include "shell/startup/loading_sequence.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;

class TFormLoading : public QWidget {
    Q_OBJECT
public:
    // Creates one window; the form owns what it returns.
    using WindowFactory = std::function<QWidget *()>;

    explicit TFormLoading(bool embedded, QWidget *parent = nullptr);
    ~TFormLoading() override;

    // A window without a factory is not part of the program yet: its
    // creation is skipped, the rest of its step runs.
    void setWindowFactory(LoadingWindow window, WindowFactory factory);

    void SetProgress(int perc);
    int progress() const;
    QString statusText() const;
    QString versionText() const;
    QWidget *window(LoadingWindow w) const { return windows_.value(w); }
    bool isDone() const { return done_; }

signals:
    // The main window is shown and this form hidden.
    void finished();
    // A window's creation failed; the user has been told. `status` is the
    // program's exit status.
    void failed(int status);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Timer1Timer();
    void run(const LoadingAction &action);
    void showMainWindow(bool onTop);

    bool embedded_;
    QTimer Timer1;
    QList<LoadingAction> actions_;
    qsizetype next_ = 0;
    bool started_ = false;
    bool done_ = false;
    QHash<LoadingWindow, WindowFactory> factories_;
    QHash<LoadingWindow, QWidget *> windows_;
    QList<QWidget *> created_;
    QProgressBar *RectangleProgress = nullptr;
    QLabel *LabelLoadInfo = nullptr;
    QLabel *LabelVersion = nullptr;
};

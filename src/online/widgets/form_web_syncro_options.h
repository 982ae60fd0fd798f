#pragma once
// TFormWebSyncroOptions ("Web Syncro Options"): the local folder that
// receives the online library (WSYNCROPATH) with its drive's free space,
// the online area's used space (asked in the background, applied only while
// the window exists) and the account management page.
//
// Thread: UI thread.

#include "online/account/web_syncro_options.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class TFormWebSyncroOptions : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        // The used-space question (worker thread); default AskWebUsedSpace.
        std::function<WebUsedSpace()> fetchUsedSpace;
        // Opens a page in the browser; default QDesktopServices.
        std::function<void(const QUrl &)> openUrl;
    };
    TFormWebSyncroOptions(const WebConfig &config, Hooks hooks, QWidget *parent = nullptr);
    ~TFormWebSyncroOptions() override;

    void ButtonPathClick();
    void ButtonResetClick();
    void ButtonAccountManagerClick();
    void ButtonCloseClick();
    // Applies a used-space answer (the background question's result).
    void applyUsedSpace(const WebUsedSpace &space);

    QString pathText() const;
    QString driveText() const;
    QString usedText() const;
    int driveBarValue() const;
    int usedBarValue() const;

private:
    void refreshPath();

    WebConfig config_;
    Hooks hooks_;
    AliveFlag alive_;
    QString accountCode_;
    QLabel *labelPath_ = nullptr;
    QLabel *labelDrive_ = nullptr;
    QProgressBar *barDrive_ = nullptr;
    QLabel *labelUsed_ = nullptr;
    QProgressBar *barUsed_ = nullptr;
    QPushButton *buttonAccount_ = nullptr;
};

// Opens the window modally over `parent`, centred on it.
void ShowWebSyncroOptions(QWidget *parent);

#pragma once
// The exit confirmation: a small borderless dialog that stays on top,
// centred over the main window, asking whether the program should end
// ("YES" ends with kCloseFormYes, "NO" cancels). Opened window-modal without
// blocking its caller; the answer comes through QDialog::finished.
//
// Thread: UI thread.

#include <QDialog>

class QLabel;
class QPushButton;

class TCloseForm : public QDialog {
    Q_OBJECT
public:
    // The result of YES (the platform's "close" result).
    static constexpr int kCloseFormYes = 8;

    explicit TCloseForm(QWidget *mainWindow);

    QPushButton *yesButton() const { return ButtonExitNow; }
    QPushButton *noButton() const { return ButtonExitCancel; }

    // YES: the close will not ask again.
    void ButtonExitNowClick();
    void ButtonExitCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    QLabel *LabelPexit = nullptr;
    QPushButton *ButtonExitNow = nullptr;
    QPushButton *ButtonExitCancel = nullptr;
};

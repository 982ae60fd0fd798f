/*
 * Builds the exit question and turns its two buttons into dialog results. Each showing passes
 * through showEvent, which has FormShow place the dialog and refresh the question before it
 * appears. YES also changes the shared ConfirmExit flag, while NO leaves it alone.
 */
#include "shell/widgets/close_form.h"

#include "common/texts.h"
#include "shell/startup/startup.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TCloseForm::TCloseForm(QWidget *mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CloseForm"));
    setWindowTitle(QStringLiteral("CloseWindow"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(240, 110);
    // The first selector matches the class name, so renaming the class would lose the background
    // and border.
    setStyleSheet(QStringLiteral("TCloseForm { background-color: #202530; border: 1px solid #5a6a80; }"
                                 "QLabel { color: white; }"
                                 "QPushButton { min-width: 80px; min-height: 28px; }"));

    LabelPexit = new QLabel(this);
    LabelPexit->setObjectName(QStringLiteral("LabelPexit"));
    LabelPexit->setAlignment(Qt::AlignCenter);
    LabelPexit->setWordWrap(true);
    QFont font = LabelPexit->font();
    font.setPixelSize(16);
    LabelPexit->setFont(font);

    ButtonExitNow = new QPushButton(LngText("LngYes", "YES"), this);
    ButtonExitNow->setObjectName(QStringLiteral("ButtonExitNow"));
    ButtonExitCancel = new QPushButton(LngText("LngNo", "NO"), this);
    ButtonExitCancel->setObjectName(QStringLiteral("ButtonExitCancel"));
    ButtonExitCancel->setDefault(true);
    connect(ButtonExitNow, &QPushButton::clicked, this, &TCloseForm::ButtonExitNowClick);
    connect(ButtonExitCancel, &QPushButton::clicked, this, &TCloseForm::ButtonExitCancelClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ButtonExitNow);
    buttons->addWidget(ButtonExitCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelPexit, 1);
    layout->addLayout(buttons);
}

void TCloseForm::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

// The fixed size makes the centring right even before the first showing: over a main window at
// left 100 and 800 wide, the 240 wide dialog goes to 100 + 400 - 120 = 380. Without a parent the
// position is left as it is.
void TCloseForm::FormShow()
{
    if (const QWidget *main = parentWidget()) {
        const QRect g = main->frameGeometry();
        move(g.left() + g.width() / 2 - width() / 2, g.top() + g.height() / 2 - height() / 2);
    }
    LabelPexit->setText(LngText("LngConfirmExitApp", "Do you want confirm exit app ?"));
}

void TCloseForm::ButtonExitNowClick()
{
    // Cleared before done, because done emits finished, and a receiver that closes the main window
    // at that point must already find the flag off.
    ConfirmExit = false;
    done(kCloseFormYes);
}

void TCloseForm::ButtonExitCancelClick()
{
    reject();
}

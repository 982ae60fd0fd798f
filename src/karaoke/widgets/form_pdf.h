#pragma once
// TFormPdf, the PDF window: one page of a document as a picture, the page
// buttons, the page number "n/N" and the song's time. It stays on top and
// never takes the keyboard: it is shown without being activated and does not
// accept the focus; keys it still receives go to the main view, and while it
// is the active window it hands the focus back every 1.5 s. The main window
// installs the song time, the hand-back, the key forwarding and the warning.
// Closing hides it; it is kept for the rest of the run.
//
// Thread: UI thread.

#include "karaoke/pdf/pdf_pager.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

struct PdfWindowHooks {
    // The playing song's position in seconds.
    std::function<double()> songPositionSec;
    // Gives the keyboard focus back to the main view.
    std::function<void()> activateMainView;
    // A key pressed or released in this window, for the main view's keys.
    std::function<void(QKeyEvent *event)> forwardKey;
    // A document that cannot be shown.
    std::function<void(const QString &text)> warning;
};

// The page picture, scaled to fit with its proportions kept.
class PdfPageView : public QWidget {
public:
    explicit PdfPageView(QWidget *parent = nullptr);
    void setImage(const QImage &image);
    const QImage &image() const { return image_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage image_;
};

class TFormPdf : public QWidget {
public:
    explicit TFormPdf(QWidget *parent = nullptr, const QString &filename = QString(),
                      PdfWindowHooks hooks = {});
    ~TFormPdf() override;

    void setHooks(PdfWindowHooks hooks) { hooks_ = std::move(hooks); }

    // Shows `filename` (the document shown so far when empty); a document
    // given while the window is shown opens at once.
    void Show(const QString &filename = QString());
    // pageIndex from 0.
    void GotoPage(int pageIndex);
    void GotoNextPage();
    void GotoPrevPage();
    void ButtonCloseClick();
    void RefeshPageIndex();
    // One tick of Timer1 (tests call it).
    void Timer1Timer();

    PdfPager &pager() { return pager_; }
    const PdfPager &pager() const { return pager_; }
    PdfFocusTicker &ticker() { return ticker_; }
    QTimer &timer1() { return Timer1; }
    QLabel *pageLabel() const { return LabelPage; }
    QLabel *timeLabel() const { return LabelTime; }
    QWidget *bottomPanel() const { return PanelBottom; }
    PdfPageView *pageView() const { return ImagePdf; }
    QPushButton *prevButton() const { return ButtonScrollUp; }
    QPushButton *nextButton() const { return ButtonScrollDown; }
    QPushButton *closeButton() const { return ButtonClose; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void OpenPdfDocument();
    void apply(const PdfPager::Outcome &outcome);
    void ApplyControlsScale();
    void activateMainView();

    PdfWindowHooks hooks_;
    PdfPager pager_;
    PdfFocusTicker ticker_;
    QWidget *PanelView = nullptr;
    PdfPageView *ImagePdf = nullptr;
    QWidget *PanelBottom = nullptr;
    QPushButton *ButtonScrollUp = nullptr;
    QPushButton *ButtonScrollDown = nullptr;
    QLabel *LabelPage = nullptr;
    QLabel *LabelTime = nullptr;
    QPushButton *ButtonClose = nullptr;
    QTimer Timer1;
    QFont baseFont_;
};

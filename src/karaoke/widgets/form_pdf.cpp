/*
 * Shows a PDF one page at a time in a window that stays on top but leaves the keyboard to the main
 * view. The pager decides which page picture applies, and every page change or opening ends in
 * apply(), which updates the view and the page label. Showing the window opens the document, which
 * starts the timer behind the clock and the focus hand-back. Hooks link it to the player and are
 * checked before each call, so an unset one is skipped.
 */
#include "karaoke/widgets/form_pdf.h"

#include "common/helpers.h"
#include "common/log.h"
#include "common/options.h"
#include "common/texts.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kBottomHeight = 45;

} // namespace

PdfPageView::PdfPageView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImagePdf"));
    setAutoFillBackground(true);
}

void PdfPageView::setImage(const QImage &image)
{
    image_ = image;
    update();
}

void PdfPageView::paintEvent(QPaintEvent *)
{
    // A null image is how the view is cleared: nothing is drawn and the auto-filled background
    // remains.
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales to fit and centres the page. A 600 x 800 picture in a 500 x 500 view becomes 375 x
    // 500, drawn at x = 62, y = 0.
    const QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    p.drawImage(target, image_);
}

// The flags here, WA_ShowWithoutActivating and the NoFocus policies work together so that showing
// the window or pressing its buttons does not take the keyboard focus.
TFormPdf::TFormPdf(QWidget *parent, const QString &filename, PdfWindowHooks hooks)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("FormPdf"));
    setWindowTitle(QStringLiteral("Vonlira PDF"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(601, 752);
    if (!filename.isEmpty())
        pager_.PdfFileName = filename;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Disabled until a document opens.
    PanelView = new QWidget(this);
    PanelView->setObjectName(QStringLiteral("PanelView"));
    PanelView->setEnabled(false);
    auto *viewLayout = new QVBoxLayout(PanelView);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    ImagePdf = new PdfPageView(PanelView);
    viewLayout->addWidget(ImagePdf);
    layout->addWidget(PanelView, 1);

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    PanelBottom->setFixedHeight(kBottomHeight);
    auto *bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(4, 2, 4, 2);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, PanelBottom);
        b->setObjectName(QString::fromLatin1(name));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    ButtonScrollUp = button("ButtonScrollUp", LngText("LngPdfPagePrev", "< Page Prev"));
    ButtonScrollDown = button("ButtonScrollDown", LngText("LngPdfPageNext", "Page Next >"));
    ButtonClose = button("ButtonClose", LngText("LngPdfClose", "[X] Close"));
    LabelPage = new QLabel(PanelBottom);
    LabelPage->setObjectName(QStringLiteral("LabelPage"));
    LabelTime = new QLabel(QStringLiteral("00:00"), PanelBottom);
    LabelTime->setObjectName(QStringLiteral("LabelTime"));
    LabelTime->setAlignment(Qt::AlignCenter);
    bottom->addWidget(ButtonScrollUp);
    bottom->addWidget(ButtonScrollDown);
    bottom->addWidget(LabelPage);
    bottom->addWidget(LabelTime, 1);
    bottom->addWidget(ButtonClose);
    layout->addWidget(PanelBottom);
    // Kept unscaled as the basis for ApplyControlsScale, so that scaling at each showing does not
    // build on the previous result.
    baseFont_ = font();

    // Each button postpones the hand-back of the focus.
    connect(ButtonScrollUp, &QPushButton::pressed, this, [this] {
        ticker_.postpone();
        GotoPrevPage();
    });
    connect(ButtonScrollDown, &QPushButton::pressed, this, [this] {
        ticker_.postpone();
        GotoNextPage();
    });
    connect(ButtonClose, &QPushButton::clicked, this, [this] {
        ticker_.postpone();
        ButtonCloseClick();
    });

    // Only the interval is set here; OpenPdfDocument starts the timer and closeEvent stops it.
    Timer1.setInterval(250);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

TFormPdf::~TFormPdf()
{
    // A hide during the base class destructor no longer reaches this class's hideEvent, so the
    // flag is cleared here.
    PdfWindowVisible = false;
}

void TFormPdf::Show(const QString &filename)
{
    // Must be worked out before the pager's file name is overwritten, or the two names would
    // always match. An empty name means the current document again.
    const bool another = !filename.isEmpty() && filename != pager_.PdfFileName;
    if (!filename.isEmpty())
        pager_.PdfFileName = filename;
    if (isVisible()) {
        // Shown already: no show event follows, so a new document opens here.
        if (another)
            OpenPdfDocument();
        raise();
        return;
    }
    // For a hidden window the show event opens the document, so it is not opened here as well.
    show();
    raise();
}

void TFormPdf::GotoPage(int pageIndex)
{
    apply(pager_.GotoPage(pageIndex));
}

void TFormPdf::GotoNextPage()
{
    apply(pager_.GotoNextPage());
}

void TFormPdf::GotoPrevPage()
{
    apply(pager_.GotoPrevPage());
}

void TFormPdf::ButtonCloseClick()
{
    close();
}

void TFormPdf::RefeshPageIndex()
{
    LabelPage->setText(pager_.pageLabel());
}

void TFormPdf::Timer1Timer()
{
    if (pager_.PdfPageCount > 0)
        RefeshPageIndex();
    // Without a hook the clock stays at zero. Negative positions are raised to 0 and fractions cut
    // off, so 75.9 seconds count as 75.
    const double pos = hooks_.songPositionSec ? hooks_.songPositionSec() : 0.0;
    LabelTime->setText(FormatMinSec(static_cast<qint64>(std::trunc(std::max(0.0, pos)))));
    // tick() stands first so that it runs at every timeout, even while another window is active.
    if (ticker_.tick() && isActiveWindow())
        activateMainView();
}

void TFormPdf::OpenPdfDocument()
{
    const PdfPager::Outcome outcome = pager_.OpenPdfDocument();
    // The outcome is applied before the warning, so the view and label already match the new state
    // when the hook runs.
    apply(outcome);
    if (outcome.unreadable) {
        LogText(QStringLiteral("pdf not readable"), pager_.PdfFileName);
        if (hooks_.warning)
            hooks_.warning(LngText("LngPdfCannotOpen", "This PDF document cannot be shown: %1")
                               .arg(QFileInfo(pager_.PdfFileName).fileName()));
    }
    // Also reached for an unreadable document: the clock and the focus hand-back run as long as
    // the window is open.
    Timer1.start();
    PanelView->setEnabled(true);
}

void TFormPdf::apply(const PdfPager::Outcome &outcome)
{
    switch (outcome.picture) {
    case PdfPager::Picture::Keep:
        break;
    case PdfPager::Picture::Show: {
        // The picture's name does not tell its format.
        QImage page;
        // The format is named explicitly. If loading fails, page stays null and the view goes
        // blank instead of keeping the previous page.
        if (!page.load(pager_.PdfJpegPath, "JPG"))
            LogText(QStringLiteral("pdf page not loaded"), pager_.PdfJpegPath);
        ImagePdf->setImage(page);
        break;
    }
    case PdfPager::Picture::Clear:
        ImagePdf->setImage(QImage());
        break;
    }
    RefeshPageIndex();
}

void TFormPdf::ApplyControlsScale()
{
    const std::optional<double> scale = PdfControlsScale(CONTROLS_SIZE);
    if (!scale)
        return;
    // Starts from the constant, not the current height: a scale of 1.5 gives 67.5, rounded to 68.
    PanelBottom->setFixedHeight(static_cast<int>(std::lround(kBottomHeight * *scale)));
    QFont f = baseFont_;
    // A font sized in pixels reports a point size of -1, so whichever unit the base font uses is
    // the one scaled.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * *scale);
    else if (f.pixelSize() > 0)
        f.setPixelSize(static_cast<int>(std::lround(f.pixelSize() * *scale)));
    PanelBottom->setFont(f);
}

void TFormPdf::activateMainView()
{
    if (hooks_.activateMainView)
        hooks_.activateMainView();
}

void TFormPdf::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window.
    // They must not reload the document, which would lose the page being read.
    if (event->spontaneous())
        return;
    ApplyControlsScale();
    OpenPdfDocument();
    PdfWindowVisible = true;
    activateMainView();
}

void TFormPdf::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    PdfWindowVisible = false;
}

void TFormPdf::closeEvent(QCloseEvent *event)
{
    // Hidden, never freed: the window is kept for the next document.
    LogLine(QStringLiteral("pdfclose"));
    Timer1.stop();
    event->accept();
}

void TFormPdf::keyPressEvent(QKeyEvent *event)
{
    // Escape and the page keys act on this window; the others go to the player. The event is
    // accepted in either case, so it does not travel on to a parent widget as well.
    switch (event->key()) {
    case Qt::Key_Escape:
        ButtonCloseClick();
        break;
    case Qt::Key_PageUp:
        GotoPrevPage();
        break;
    case Qt::Key_PageDown:
        GotoNextPage();
        break;
    default:
        // The player's keys keep working while the sheet is shown.
        if (hooks_.forwardKey)
            hooks_.forwardKey(event);
        break;
    }
    event->accept();
    activateMainView();
}

void TFormPdf::keyReleaseEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The release of the three keys handled here is kept back, because their press was not
    // forwarded either.
    if (key != Qt::Key_Escape && key != Qt::Key_PageUp && key != Qt::Key_PageDown && hooks_.forwardKey)
        hooks_.forwardKey(event);
    event->accept();
}

void TFormPdf::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    activateMainView();
}

void TFormPdf::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The event arrives on losing activation too; the second test limits the hand-back to the
    // moment this window becomes active.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        activateMainView();
}

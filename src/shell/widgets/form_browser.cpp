/*
 * Runs the file browser window for one caller at a time. openFor() stores the request, opens
 * model_ for its purpose and shows the window. model_ holds the rows, the marks and the current
 * row, and refreshFromModel() copies its state to the widgets when it signals a change. Clicks and
 * keys go to model_, and runAction() carries out the BrowserRowAction it returns. An action that
 * picks something sets pick_ and closes the window; closing hands pick_ to the caller's done
 * callback, empty when nothing was picked. The widgets are made by ensureWidgets(), so it has to
 * run before they are used.
 */
#include "shell/widgets/form_browser.h"

#include "common/log.h"
#include "common/notifier.h"
#include "common/options.h"
#include "common/texts.h"
#include "library/db_window_hooks.h"
#include "library/song_settings.h"
#include "library/songlist_view.h"
#include "shell/mainwindow/player_hooks.h"
#include "shell/widgets/browser_import_panel.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/main_window_helpers.h"
#include "shell/widgets/main_window_stage.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>

namespace {

enum Roles { RowPointer = Qt::UserRole + 1 };

QColor argb(quint32 c)
{
    return QColor::fromRgba(c);
}

// The pictures of the rows: the style's folder, and a labelled card per kind.
QPixmap kindPicture(TimageBrowser kind, int size)
{
    if (kind == TimageBrowser::ibFolder)
        return QApplication::style()->standardIcon(QStyle::SP_DirIcon).pixmap(size, size);
    struct Look {
        const char *text;
        quint32 colour;
    };
    // A kind without a case below keeps this look, a note sign on grey-blue.
    Look look{"\u266A", 0xFF5B6770};
    switch (kind) {
    case TimageBrowser::ibFilePlayable:
        look = {"\u25B6", 0xFF8B0000};
        break;
    case TimageBrowser::ibImg:
        look = {"IMG", 0xFF2E7D32};
        break;
    case TimageBrowser::ibPdf:
        look = {"PDF", 0xFFC62828};
        break;
    case TimageBrowser::ibTxt:
        look = {"TXT", 0xFF1565C0};
        break;
    case TimageBrowser::ibYtb:
        look = {"YTB", 0xFFD32F2F};
        break;
    case TimageBrowser::ibVideo:
        look = {"VID", 0xFF6A1B9A};
        break;
    case TimageBrowser::ibZip:
        look = {"ZIP", 0xFF795548};
        break;
    case TimageBrowser::ibCdgLrc:
        look = {"CDG", 0xFFEF6C00};
        break;
    default:
        break;
    }
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(argb(look.colour));
    // The card is laid out in fractions of the size: at 40 pixels it starts at 4.8, 1.6, measures
    // 30.4 by 36.8 and carries a 10-pixel font. Below 24 pixels the font stops shrinking at 6.
    const QRectF card(size * 0.12, size * 0.04, size * 0.76, size * 0.92);
    p.drawRoundedRect(card, size * 0.1, size * 0.1);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(std::max(6, size / 4));
    p.setFont(f);
    p.drawText(card, Qt::AlignCenter, QString::fromUtf8(look.text));
    return pm;
}

// Draws one row as the purpose wants it.
class BrowserRowDelegate : public QStyledItemDelegate {
public:
    explicit BrowserRowDelegate(const BrowserModel &model, QObject *parent)
        : QStyledItemDelegate(parent), model_(model)
    {
    }

    // The height is the same for each row, as the list's uniform item sizes require. It follows
    // CONTROLS_SIZE, so a change there needs a new layout, which ApplyScale asks for.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(option.rect.width(), BrowserRowHeight(CONTROLS_SIZE));
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // While a folder is being listed its rows are not painted. A running search is let
        // through, so the rows stay visible during it.
        if (model_.scanning() && !model_.searchRunning())
            return;
        const int row = index.row();
        // The view may still ask for a row of its old layout after the model's rows have changed,
        // so the row is checked against the live count before it is used as an index.
        if (row < 0 || row >= model_.rowCount())
            return;
        const TbrowserElement &e = model_.rows()[static_cast<std::size_t>(row)];
        // Held to 10, which bounds the offsets below. With cs 1 a file's picture is 24 pixels
        // square and 20 in from the left, and its text starts at 52; a folder's text starts at 34,
        // so files stand indented against folders.
        const int cs = static_cast<int>(std::min<quint32>(CONTROLS_SIZE, 10));
        const QRect cell = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const BrowserRowLook look = BrowserRowLookFor(model_.purpose(), e.title, e.isFolder);
        QRect picture;
        int textLeft;
        if (e.isFolder) {
            picture = QRect(cell.left(), cell.top(), cs * 4 + 22, cell.height());
            textLeft = cell.left() + 30 + cs * 4;
        } else {
            const int side = cs * 4 + 20;
            picture = QRect(cell.left() + 20, cell.top() + cs * 2, side, side);
            textLeft = cell.left() + 48 + cs * 4;
        }
        const QRect text(textLeft, cell.top(), cell.right() - textLeft, cell.height());
        // A marked row gets a red wash and the current row a grey one; a row that is both gets
        // both, one over the other.
        if (e.isSelected) {
            QColor c = argb(0xFFFF0000);
            c.setAlphaF(0.25f);
            QPainterPath path;
            path.addRoundedRect(QRectF(text).adjusted(-4, 2, 0, -2), 6, 6);
            p->fillPath(path, c);
        }
        if (row == model_.currentRow()) {
            QColor c = argb(0xFF808080);
            c.setAlphaF(0.2f);
            p->fillRect(text, c);
        }
        // The picture is square, so the shorter side of its area decides and the space left over
        // is split evenly. A folder area of 26 by 40 gives a 26-pixel picture, 7 pixels down from
        // the top.
        const int side = std::min(picture.width(), picture.height());
        const QPixmap pm = kindPicture(look.picture, side);
        p->drawPixmap(QRect(picture.left() + (picture.width() - side) / 2,
                            picture.top() + (picture.height() - side) / 2, side, side),
                      pm);
        QFont f = option.font;
        f.setPixelSize(BrowserFontSize(CONTROLS_SIZE));
        f.setBold(false);
        f.setItalic(false);
        p->setFont(f);
        p->setPen(argb(look.textColour));
        // Cut in the middle, so that the start of a long title and its ending both stay readable.
        const QString elided = QFontMetrics(f).elidedText(e.title, Qt::ElideMiddle, text.width() - 4);
        p->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, elided);
        p->restore();
    }

private:
    const BrowserModel &model_;
};

// The buttons take no keyboard focus, so a click on one leaves the focus in the list or the search
// field and the keys go on working there.
QPushButton *toolButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

constexpr int kLongTapMs = 700;

} // namespace

// ---- rows model

BrowserRowsModel::BrowserRowsModel(const BrowserModel &model, QObject *parent)
    : QAbstractListModel(parent), model_(model)
{
}

// A flat list has no children, so a valid parent reports 0 rows. The count is read live from the
// window's model and not kept here.
int BrowserRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : model_.rowCount();
}

QVariant BrowserRowsModel::data(const QModelIndex &index, int role) const
{
    // An index made before the rows shrank can point past the end; it gets an empty value instead
    // of a read outside the rows.
    if (!index.isValid() || index.row() >= model_.rowCount())
        return QVariant();
    const TbrowserElement &e = model_.rows()[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return e.title;
    if (role == Qt::ToolTipRole)
        return e.filename;
    return QVariant();
}

// There is nothing to load, since data() reads model_ directly: the reset only makes the view ask
// again. It also drops the view's current index, which refreshFromModel sets afterwards.
void BrowserRowsModel::reload()
{
    beginResetModel();
    endResetModel();
}

// ---- window

TFormBrowserIos::TFormBrowserIos(TwMainW *mainWindow, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), mainWindow_(mainWindow)
{
    setObjectName(QStringLiteral("FormBrowserIos"));
    // Closing only hides the window, so the widgets, the model and the window's position last for
    // the next opening.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The widgets are made at the first opening: most evenings never open
    // the browser, and the start does not wait for them.
    connect(&model_, &BrowserModel::changed, this, &TFormBrowserIos::refreshFromModel);
    // Polls the state of the search for the info line and the search controls. showEvent starts it
    // and finishClose stops it.
    TimerDrawInterface.setInterval(100);
    connect(&TimerDrawInterface, &QTimer::timeout, this, &TFormBrowserIos::TimerDrawInterfaceTimer);
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(kLongTapMs);
    // Runs out when the left button stayed down for 700 ms without a move. holdFired_ then makes
    // the click handler drop the click that the release brings, which would otherwise act on the
    // row a second time. Purposes without a selection mode leave the flag alone, so a long press
    // stays a plain click there.
    connect(&holdTimer_, &QTimer::timeout, this, [this] {
        if (!BrowserPurposeFor(model_.purpose()).selectionMode)
            return;
        holdFired_ = true;
        model_.longTap();
    });
    resize(720, 640);
}

TFormBrowserIos::~TFormBrowserIos()
{
    // A caller still waiting gets an empty path, so it is answered even when the window goes
    // before it was closed. The flag is cleared ahead of the call, so the request cannot be
    // answered twice.
    if (requestOpen_) {
        requestOpen_ = false;
        auto done = std::move(request_.done);
        if (done)
            done(QString());
    }
}

void TFormBrowserIos::ensureWidgets()
{
    // The grid pointer stands for the whole set of widgets. The texts come second because they are
    // written into the widgets just built.
    if (StringGrid1)
        return;
    buildWidgets();
    ApplyLanguageTexts();
}

void TFormBrowserIos::setVisible(bool visible)
{
    // Also covers a plain show() that does not come through openFor.
    if (visible)
        ensureWidgets();
    QWidget::setVisible(visible);
}

void TFormBrowserIos::buildWidgets()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setStyleSheet(QStringLiteral("QWidget#PanelTop { background: #2b2b2b; }"
                                           "QPushButton { padding: 4px 8px; }"));
    auto *top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(4, 4, 4, 4);
    ButtonParent = toolButton(PanelTop, "ButtonParent", QStringLiteral("\u2191 .."));
    ButtonRoot = toolButton(PanelTop, "ButtonRoot", QString());
    ButtonMusicFolder = toolButton(PanelTop, "ButtonMusicFolder", QString());
    ButtonDocuments = toolButton(PanelTop, "ButtonDocuments", QString());
    ButtonDestkop = toolButton(PanelTop, "ButtonDestkop", QString());
    ButtonDownload = toolButton(PanelTop, "ButtonDownload", QString());
    ButtonSelection = toolButton(PanelTop, "ButtonSelection", QString());
    // ButtonSelection is not in this loop: it goes behind the stretch, at the right end of the
    // bar.
    for (QPushButton *b :
         {ButtonParent, ButtonRoot, ButtonMusicFolder, ButtonDocuments, ButtonDestkop, ButtonDownload})
        top->addWidget(b);
    top->addStretch(1);
    top->addWidget(ButtonSelection);
    outer->addWidget(PanelTop);

    PanelTopSub = new QWidget(this);
    PanelTopSub->setObjectName(QStringLiteral("PanelTopSub"));
    PanelTopSub->setStyleSheet(
        QStringLiteral("QWidget#PanelTopSub { background: #3a3a3a; } QLabel { color: white; }"));
    auto *sub = new QVBoxLayout(PanelTopSub);
    sub->setContentsMargins(6, 4, 6, 4);
    LabelPath = new QLabel(PanelTopSub);
    LabelPath->setObjectName(QStringLiteral("LabelPath"));
    LabelPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sub->addWidget(LabelPath);
    SearchBar = new QWidget(PanelTopSub);
    auto *search = new QHBoxLayout(SearchBar);
    search->setContentsMargins(0, 0, 0, 0);
    EditSearch = new QLineEdit(SearchBar);
    EditSearch->setObjectName(QStringLiteral("EditSearch"));
    EditSearch->setClearButtonEnabled(true);
    // From here on eventFilter can be called although StringGrid1 does not exist yet, which is why
    // it tests that pointer before anything else.
    EditSearch->installEventFilter(this);
    ButtonSearch = toolButton(SearchBar, "ButtonSearch", QString());
    ButtonSearchAbort = toolButton(SearchBar, "ButtonSearchAbort", QString());
    ButtonSearchAbort->setEnabled(false);
    search->addWidget(EditSearch, 1);
    search->addWidget(ButtonSearch);
    search->addWidget(ButtonSearchAbort);
    sub->addWidget(SearchBar);
    outer->addWidget(PanelTopSub);

    rows_ = new BrowserRowsModel(model_, this);
    StringGrid1 = new QListView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(rows_);
    StringGrid1->setItemDelegate(new BrowserRowDelegate(model_, StringGrid1));
    // The delegate paints the marks and the current row from model_, so the view keeps no
    // selection of its own.
    StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid1->setUniformItemSizes(true);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    StringGrid1->setStyleSheet(QStringLiteral("QListView { background: #f4f4f4; border: none; }"));
    // The list itself receives the keys and the focus, its viewport the mouse, so the filter has
    // to sit on both.
    StringGrid1->installEventFilter(this);
    StringGrid1->viewport()->installEventFilter(this);
    // Arrow keys and Page keys move the view's current row: the model follows.
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && current.row() != model_.currentRow()) {
                    // The comparison above breaks the circle: refreshFromModel sets the view's
                    // current index to the model's row, and that change must not be sent back.
                    model_.setCurrentRow(current.row());
                    StringGrid1->viewport()->update();
                }
            });
    outer->addWidget(StringGrid1, 1);

    importPanel_ = new BrowserImportPanel(this);
    importPanel_->setObjectName(QStringLiteral("BrowserImportPanel"));
    // The panel calls this when it wants its source, so it gets copies of the marks and files of
    // that moment. Folders are left out of allFiles.
    importPanel_->setSourceProvider([this] {
        BrowserImportSource s;
        s.purpose = model_.purpose();
        s.selectionMode = model_.selectionMode();
        s.markedFiles = model_.markedFiles();
        for (const TbrowserElement &e : model_.rows())
            if (!e.isFolder)
                s.allFiles << e.filename;
        return s;
    });
    connect(importPanel_, &BrowserImportPanel::clearMarksRequested, this, [this] {
        model_.clearMarks(-1);
        refreshFromModel();
    });
    outer->addWidget(importPanel_);

    BottomBar = new QWidget(this);
    BottomBar->setObjectName(QStringLiteral("BottomBar"));
    BottomBar->setStyleSheet(QStringLiteral("QWidget#BottomBar { background: #2b2b2b; }"));
    auto *bottom = new QHBoxLayout(BottomBar);
    bottom->setContentsMargins(6, 4, 6, 4);
    LabelInfo = new QLabel(BottomBar);
    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    AniIndicator1 = new QProgressBar(BottomBar);
    AniIndicator1->setObjectName(QStringLiteral("AniIndicator1"));
    // A range from 0 to 0 turns the bar into Qt's busy indicator, which shows activity without a
    // percentage.
    AniIndicator1->setRange(0, 0);
    AniIndicator1->setMaximumWidth(80);
    AniIndicator1->setTextVisible(false);
    AniIndicator1->hide();
    ButtonAddF10 = toolButton(BottomBar, "ButtonAddF10", QString());
    ButtonSelect = toolButton(BottomBar, "ButtonSelect", QString());
    ButtonClose = toolButton(BottomBar, "ButtonClose", QString());
    bottom->addWidget(LabelInfo, 1);
    bottom->addWidget(AniIndicator1);
    bottom->addWidget(ButtonAddF10);
    bottom->addWidget(ButtonSelect);
    bottom->addWidget(ButtonClose);
    outer->addWidget(BottomBar);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuItem4_Book = PopupMenu1->addAction(QString());
    MenuItem5_Select = PopupMenu1->addAction(QString());
    PopupMenu1->addSeparator();
    MenuItem1_SelAll = PopupMenu1->addAction(QString());
    MenuItem2_SelNone = PopupMenu1->addAction(QString());
    PopupMenu1->addSeparator();
    MenuItem3_Refresh = PopupMenu1->addAction(QString());
    PopupDrives = new QMenu(this);
    PopupDrives->setObjectName(QStringLiteral("PopupDrives"));

    connect(ButtonParent, &QPushButton::clicked, this, [this] { model_.goParent(); });
    connect(ButtonRoot, &QPushButton::clicked, this, &TFormBrowserIos::ButtonRootClick);
    connect(ButtonMusicFolder, &QPushButton::clicked, this, [this] { goTo(BrowserMusicFolder()); });
    connect(ButtonDocuments, &QPushButton::clicked, this, [this] { goTo(BrowserDocumentsFolder()); });
    connect(ButtonDestkop, &QPushButton::clicked, this, [this] { goTo(BrowserDesktopFolder()); });
    connect(ButtonDownload, &QPushButton::clicked, this, [this] { goTo(BrowserDownloadsFolder()); });
    connect(ButtonSelection, &QPushButton::clicked, this, [this] {
        model_.toggleSelectionMode();
        StringGrid1->setFocus();
    });
    connect(ButtonSearch, &QPushButton::clicked, this, &TFormBrowserIos::ButtonSearchClick);
    connect(EditSearch, &QLineEdit::returnPressed, this, &TFormBrowserIos::ButtonSearchClick);
    connect(ButtonSearchAbort, &QPushButton::clicked, this, &TFormBrowserIos::ButtonSearchAbortClick);
    connect(ButtonSelect, &QPushButton::clicked, this, &TFormBrowserIos::ButtonSelectClick);
    connect(ButtonAddF10, &QPushButton::clicked, this,
            [this] { model_.addMarkedToF10([this](int) { StringGrid1->setFocus(); }); });
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    connect(StringGrid1, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (holdFired_) {
            holdFired_ = false;
            return;
        }
        // clicked() carries only the index, so Ctrl and Shift are read here, at the moment of the
        // click.
        const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
        model_.cellClick(index.row(), mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
    });
    // The first click of the pair has already gone through cellClick; the action comes from the
    // double click alone.
    connect(StringGrid1, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { runAction(model_.cellDoubleClick(index.row())); });
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QModelIndex index = StringGrid1->indexAt(pos);
        // A right click on a row makes it current first, so the menu entries apply to the row
        // under the mouse. On empty space the current row stays.
        if (index.isValid()) {
            model_.setCurrentRow(index.row());
            refreshFromModel();
        }
        PopupMenu1Popup();
        PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(pos));
    });
    connect(MenuItem4_Book, &QAction::triggered, this, &TFormBrowserIos::BookSelectedSong);
    connect(MenuItem5_Select, &QAction::triggered, this,
            [this] { runAction(model_.clickRow(model_.currentRow())); });
    connect(MenuItem1_SelAll, &QAction::triggered, this, [this] { model_.selectAll(); });
    connect(MenuItem2_SelNone, &QAction::triggered, this, [this] { model_.selectNone(); });
    connect(MenuItem3_Refresh, &QAction::triggered, this, [this] { model_.refresh(); });
}

// openFor runs this each time, so a language changed in between shows at the next opening.
// ButtonMusicFolder, ButtonSelect and ButtonSelection get their texts from updateCaptions, as
// those depend on the purpose or on the model's state.
void TFormBrowserIos::ApplyLanguageTexts()
{
    setWindowTitle(BrowserWindowCaption());
    ButtonRoot->setText(LngText("LngDiskDrive", "Disk drive:"));
    ButtonDocuments->setText(LngText("LngBrowserDocs", "Docs"));
    ButtonDestkop->setText(LngText("LngBrowserDesktop", "Desktop"));
    ButtonDownload->setText(LngText("LngDownloadFolder", "Download Folder"));
    ButtonSearch->setText(LngText("LngScanSubfolders", "Scan subfolders"));
    ButtonSearchAbort->setText(LngText("LngBrowserStop", "STOP"));
    ButtonAddF10->setText(LngText("LngBrowserAddToF10", "Add to F10"));
    ButtonClose->setText(LngText("LngBrowserClose", "Close"));
    MenuItem4_Book->setText(LngText("LngBook", "BOOK"));
    MenuItem5_Select->setText(LngText("LngBrowserSelectPlay", "Select / Play"));
    MenuItem1_SelAll->setText(LngText("LngSelectAll", "Select ALL"));
    MenuItem2_SelNone->setText(LngText("LngSelectNone", "Select NONE"));
    MenuItem3_Refresh->setText(LngText("LngBrowserRefresh", "Refresh"));
    importPanel_->applyLanguageTexts();
    updateCaptions();
}

void TFormBrowserIos::ApplyScale()
{
    const double scale = BrowserToolBarScale(CONTROLS_SIZE);
    // A scale of 0 or less leaves the fonts as they are. The size is cut to whole pixels: a scale
    // of 1.25 makes 16.25 and gives 16.
    if (scale > 0) {
        QFont f = font();
        f.setPixelSize(static_cast<int>(13 * scale));
        for (QWidget *w : {PanelTop, PanelTopSub, BottomBar})
            w->setFont(f);
    }
    // The view keeps its row heights until a new layout, so without this call a changed
    // CONTROLS_SIZE would draw larger text in the old rows.
    StringGrid1->doItemsLayout();
}

void TFormBrowserIos::updateCaptions()
{
    // The purpose decides which controls the user sees, such as the search bar and the selection
    // button, so this runs at each refresh and not just once when the widgets are made.
    const int purpose = model_.purpose();
    const BrowserPurposeInfo info = BrowserPurposeFor(purpose);
    ButtonSelect->setText(model_.selectCaption());
    ButtonMusicFolder->setText(BrowserHomeCaption(purpose));
    ButtonSelection->setVisible(info.selectionMode);
    ButtonAddF10->setVisible(model_.addF10Shown());
    SearchBar->setVisible(info.searchBar);
    const bool on = model_.selectionMode();
    ButtonSelection->setText(on ? LngText("LngBrowserSelectionOn", "Selection Mode ON")
                                : LngText("LngBrowserSelection", "Selection Mode"));
    ButtonSelection->setStyleSheet(on ? QStringLiteral("QPushButton { color: #F0F8FF; background: #8B0000; "
                                                       "font-size: 10pt; margin: 2px; }")
                                      : QStringLiteral("QPushButton { color: #F0F8FF; background: #242424; "
                                                       "font-size: 10pt; margin: 2px; }"));
}

void TFormBrowserIos::refreshFromModel()
{
    // Before the first opening there is nothing to show; the opening
    // shows the model as it is then.
    if (!StringGrid1)
        return;
    // Rebuilding the view only for a new listing keeps a click sequence
    // (a double click) on the same row alive across mark changes.
    if (shownListing_ != model_.listingSerial() || rows_->rowCount() != model_.rowCount()) {
        // Remembered so that further changes within the same listing take the other branch and
        // only repaint.
        shownListing_ = model_.listingSerial();
        rows_->reload();
    } else {
        StringGrid1->viewport()->update();
    }
    LabelPath->setText(model_.path());
    LabelInfo->setText(model_.infoText());
    LabelInfo->setStyleSheet(
        QStringLiteral("color: %1;").arg(argb(model_.infoColour()).name(QColor::HexArgb)));
    AniIndicator1->setVisible(model_.scanning());
    updateCaptions();
    const int current = model_.currentRow();
    if (current >= 0 && current < model_.rowCount()) {
        // A reload has dropped the view's current index, so it is set again from the model.
        // NoUpdate moves the index without touching a selection, and the currentChanged handler
        // sees the row it already has.
        const QModelIndex index = rows_->index(current);
        StringGrid1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        // If the current row is also the model's top row it goes to the upper edge; otherwise the
        // view scrolls just far enough to show it.
        if (model_.topRow() == current)
            StringGrid1->scrollTo(index, QAbstractItemView::PositionAtTop);
        else
            StringGrid1->scrollTo(index);
    } else if (model_.rowCount() > 0) {
        StringGrid1->scrollToTop();
    }
}

void TFormBrowserIos::goTo(const QString &folder)
{
    // When the model cannot list the folder, the drive menu opens and gives the user another place
    // to go. Its entries come back to this method.
    if (!model_.list(folder))
        ButtonRootClick();
    StringGrid1->setFocus();
}

void TFormBrowserIos::ButtonRootClick()
{
    // Built anew on each call, since drives come and go. Each entry captures its own copy of the
    // path, because d ends with its turn of the loop.
    PopupDrives->clear();
    for (const BrowserDrive &d : BrowserDrives()) {
        const QString path = d.path;
        PopupDrives->addAction(d.label, this, [this, path] { goTo(path); });
    }
    // A failed goTo on a hidden window must not open a menu at the mouse, so there the menu is
    // only filled.
    if (isVisible())
        PopupDrives->popup(QCursor::pos());
}

void TFormBrowserIos::ButtonSearchClick()
{
    // The button and Return in the field both end here; a search under way is not started over.
    if (model_.searchRunning())
        return;
    model_.startSearch(EditSearch->text());
    // Called by hand so that the controls switch at once and not at the next 100 ms tick.
    TimerDrawInterfaceTimer();
}

void TFormBrowserIos::ButtonSearchAbortClick()
{
    model_.stopSearchAndRefresh();
    TimerDrawInterfaceTimer();
}

void TFormBrowserIos::TimerDrawInterfaceTimer()
{
    const bool running = model_.searchRunning();
    // The folder being scanned takes over the info line while the search runs. Afterwards the line
    // is left alone, and refreshFromModel writes the model's own text there.
    if (running)
        LabelInfo->setText(LngText("LngBrowserScanning", "Scanning: ") + model_.scanningFolder());
    EditSearch->setEnabled(!running);
    ButtonSearch->setEnabled(!running);
    ButtonSearchAbort->setEnabled(running);
}

void TFormBrowserIos::PopupMenu1Popup()
{
    // Asked each time the menu is about to open, so the entries match the model's present state.
    // Refresh is not set here and stays enabled.
    const BrowserMenuState m = model_.menuState();
    MenuItem4_Book->setEnabled(m.book);
    MenuItem5_Select->setEnabled(m.select);
    MenuItem1_SelAll->setEnabled(m.selectAll);
    MenuItem2_SelNone->setEnabled(m.selectNone);
}

void TFormBrowserIos::ButtonSelectClick()
{
    const BrowserRowAction action = model_.selectButton();
    // Opens the panel and returns, without the refresh that ends runAction.
    if (action.kind == BrowserRowAction::Import) {
        importPanel_->showAssign();
        return;
    }
    runAction(action);
}

void TFormBrowserIos::runAction(const BrowserRowAction &action)
{
    // Branches that end the browsing set pick_ before they call close(): closeEvent runs
    // finishClose within that call, and the caller has been given pick_ by the time close()
    // returns.
    MainWindowPlayerHooks &player = GlobalPlayerHooks();
    switch (action.kind) {
    case BrowserRowAction::None:
    case BrowserRowAction::FolderMissing:
        break;
    case BrowserRowAction::Import:
        importPanel_->showAssign();
        break;
    case BrowserRowAction::Play: {
        // A file that cannot start leaves the song on stage playing.
        const QFileInfo info(action.path);
        if (!info.isFile() || !info.isReadable()) {
            ShowInfoMessage(LngText("LngBrowserFileError", "File Error!"));
            break;
        }
        // A hook that is not set is skipped. The new song starts last, once the interface is reset
        // and the old song has been told to stop.
        if (player.resetInterface)
            player.resetInterface(false);
        if (player.stopSong)
            player.stopSong();
        if (player.startSongByPath)
            player.startSongByPath(0, action.path);
        break;
    }
    case BrowserRowAction::Picture: {
        const QFileInfo info(action.path);
        if (!info.isFile() || !info.isReadable()) {
            ShowInfoMessage(LngText("LngBrowserFileError", "File Error!"));
            break;
        }
        // Both options are set before close(), so a caller that reads them in its done callback
        // sees the new picture. They are saved after the caller was answered.
        IMAGE_PERC = action.path;
        BACK_STYLE = 6;
        pick_ = action.path;
        close();
        SAVE_SONGLISTS();
        break;
    }
    case BrowserRowAction::Pick:
        pick_ = action.path;
        close();
        break;
    case BrowserRowAction::Folder:
        pick_ = action.path;
        close();
        // The caller already has its answer here. The purpose is read after close(), so this
        // depends on model_ keeping it through its own close().
        switch (model_.purpose()) {
        case BrowserPurposes::PictureFolder:
            IMAGE_PERC = action.path;
            BACK_STYLE = 7;
            SAVE_SONGLISTS();
            break;
        case BrowserPurposes::ExportSettingsInto:
            // The flag gives the direction: false here writes the settings into the folder, true
            // in the next case reads them from it.
            IMPORT_EXPORT_VlS(action.path, false);
            break;
        case BrowserPurposes::ImportSettingsFrom:
            IMPORT_EXPORT_VlS(action.path, true);
            break;
        default:
            break;
        }
        break;
    }
    // A branch that closed the window leaves nothing on screen to refresh.
    if (isVisible())
        refreshFromModel();
}

void TFormBrowserIos::BookSelectedSong()
{
    const QString path = model_.bookablePath();
    // An empty path means there is nothing to book, and the window stays open.
    if (path.isEmpty())
        return;
    MainWindowPlayerHooks &player = GlobalPlayerHooks();
    if (player.setNextSongPath) {
        // The hook books the song and returns the caption for it, which the stage shows as the
        // next song.
        const QString caption = player.setNextSongPath(path);
        if (mainWindow_)
            mainWindow_->stage().setNextSongText(caption);
    }
    // With PlayFile the window stays open, so more songs can be booked. Otherwise it closes
    // without setting pick_, and the caller gets an empty path.
    if (model_.purpose() != BrowserPurposes::PlayFile)
        close();
}

bool TFormBrowserIos::gridKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    // Returning true tells eventFilter that the key is used up; false lets the list go on with it,
    // which keeps the view's own handling of keys such as the arrows.
    const BrowserKey action = BrowserKeyFor(key, static_cast<int>(modifiers.toInt()), text);
    MainWindowPlayerHooks &player = GlobalPlayerHooks();
    switch (action) {
    case BrowserKey::None:
        return false;
    case BrowserKey::Consumed:
        return true;
    case BrowserKey::LetterJump:
        // at(0) needs at least one character, so BrowserKeyFor may return LetterJump only for a
        // key that has a text.
        model_.letterJump(text.at(0));
        return true;
    case BrowserKey::Book:
        BookSelectedSong();
        return true;
    case BrowserKey::FocusSearch:
        // The search bar is hidden for some purposes and the field is disabled during a search.
        // The key is used up all the same and does not reach the list.
        if (SearchBar->isVisible() && EditSearch->isEnabled() && !EditSearch->hasFocus())
            EditSearch->setFocus();
        return true;
    case BrowserKey::OpenCurrent:
        runAction(model_.clickRow(model_.currentRow()));
        return true;
    case BrowserKey::StopSong:
        // Here the song stops first and the interface is reset with true. The Play action resets
        // with false before its stop, as another song follows at once.
        if (player.stopSong)
            player.stopSong();
        if (player.resetInterface)
            player.resetInterface(true);
        return true;
    case BrowserKey::ClearNext:
        if (mainWindow_)
            mainWindow_->RectangleNextClick();
        return true;
    case BrowserKey::Parent:
        model_.goParent();
        return true;
    case BrowserKey::StartSelected:
        if (player.startSelectedSong)
            player.startSelectedSong();
        return true;
    case BrowserKey::SelectAll:
        model_.selectAll();
        return true;
    case BrowserKey::SelectNone:
        model_.selectNone();
        return true;
    case BrowserKey::MixCycle:
        if (mainWindow_)
            mainWindow_->stage().CycleMixTypes(-1);
        return true;
    case BrowserKey::MixFadeNext:
        if (mainWindow_)
            mainWindow_->stage().CycleMixTypes(1);
        if (player.nextSongWithFade)
            player.nextSongWithFade();
        return true;
    case BrowserKey::MixCrossNext:
        // In modes 2, 3 and 4 the mix type is left as it is; in another mode, 1 for example,
        // CycleMixTypes(2) is called first. The fade to the next song follows in both cases.
        if (mainWindow_ && PLAYNEXT_MODE != 2 && PLAYNEXT_MODE != 3 && PLAYNEXT_MODE != 4)
            mainWindow_->stage().CycleMixTypes(2);
        if (player.nextSongWithFade)
            player.nextSongWithFade();
        return true;
    }
    return false;
}

bool TFormBrowserIos::eventFilter(QObject *watched, QEvent *event)
{
    if (!StringGrid1)
        return QWidget::eventFilter(watched, event);
    // Esc in the search field gives the grid the focus.
    if (watched == EditSearch && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // The key is used up here, so Esc in the field goes no further than moving the focus.
        StringGrid1->setFocus();
        return true;
    }
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (gridKey(key->key(), key->modifiers(), key->text()))
            return true;
    }
    if (watched == StringGrid1 && event->type() == QEvent::FocusIn && StringGrid1->currentIndex().isValid())
        model_.setCurrentRow(StringGrid1->currentIndex().row());
    if (watched == StringGrid1->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Clears what a long tap may have left behind if its click never came, for instance
            // because the button was let go off the row. Otherwise this new click would be dropped
            // in its place.
            holdFired_ = false;
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                // The current row moves on the press and not on the click, so it is already the
                // pressed row when the hold timer calls longTap().
                const QModelIndex index = StringGrid1->indexAt(static_cast<QMouseEvent *>(event)->pos());
                if (index.isValid())
                    model_.setCurrentRow(index.row());
                holdTimer_.start();
            }
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            // Letting go early or dragging means that no long tap was intended.
            holdTimer_.stop();
            break;
        default:
            break;
        }
    }
    // Mouse events are only watched here: they go on to the list, which makes its clicked and
    // doubleClicked signals from them.
    return QWidget::eventFilter(watched, event);
}

void TFormBrowserIos::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The row width follows the view, so the rows are laid out again. Before the first opening
    // there is no grid to lay out.
    if (StringGrid1)
        StringGrid1->doItemsLayout();
}

void TFormBrowserIos::openFor(BrowserOpenRequest request)
{
    ensureWidgets();
    // An earlier caller still waiting is answered before its request is overwritten below;
    // otherwise its done would never be called.
    if (requestOpen_)
        answerCaller();
    if (isVisible()) {
        // Hides the window without finishClose, so the main window does not come forward in
        // between, and closes the model by hand. The hide also matters for the modality set below,
        // since Qt applies a change of it only when the window is shown again.
        closing_ = true;
        hide();
        closing_ = false;
        model_.close();
    }
    // With -1 no song list is current; index 0 is taken before the import panel fills its list of
    // song lists below.
    if (CurrentSongList == -1)
        CurrentSongList = 0;
    request_ = std::move(request);
    requestOpen_ = true;
    // A window closed without a choice has to answer with an empty path and not with an earlier
    // pick.
    pick_.clear();
    setWindowModality(request_.modal ? Qt::ApplicationModal : Qt::NonModal);
    ApplyLanguageTexts();
    importPanel_->setVisible(BrowserPurposeFor(request_.purpose).select == BrowserSelectAction::Import);
    importPanel_->hidePanels();
    importPanel_->fillSongListCombo();
    // The model opens before the preselection, so the file is looked for in the new purpose's
    // state and opening cannot undo the choice.
    model_.open(request_.purpose);
    if (!request_.preselect.isEmpty())
        model_.selFilename(request_.preselect);
    ApplyScale();
    refreshFromModel();
    TimerDrawInterfaceTimer();
    if (!placed_ && mainWindow_ && mainWindow_->isVisible()) {
        // The first opening sits over the middle of the main window.
        placed_ = true;
        const QRect main = mainWindow_->frameGeometry();
        // With the main window's centre at 960, 540 and this window at 720 by 640, the corner goes
        // to 600, 220. Later openings leave the window where it was; if the main window is hidden
        // now, the placing waits for a later opening.
        move(main.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
    // Keys are meant for the list from the start, so the grid gets the focus and not the search
    // field.
    StringGrid1->setFocus();
}

void TFormBrowserIos::SelFilename(const QString &path)
{
    model_.selFilename(path);
}

void TFormBrowserIos::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    TimerDrawInterface.start();
}

void TFormBrowserIos::answerCaller()
{
    if (!requestOpen_)
        return;
    // The request is moved out and cleared before done runs. The callback may call into this
    // window again, and a second answerCaller() then finds nothing left to answer.
    requestOpen_ = false;
    auto done = std::move(request_.done);
    request_.done = nullptr;
    const QString pick = pick_;
    pick_.clear();
    if (done)
        done(pick);
}

void TFormBrowserIos::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // True only while openFor hides the window to take a new request; it does the needed part of
    // the clean-up itself.
    if (closing_)
        return;
    finishClose();
}

void TFormBrowserIos::finishClose()
{
    TimerDrawInterface.stop();
    holdTimer_.stop();
    // Noted before the model closes, so the test below does not depend on what close() leaves
    // behind.
    const int purpose = model_.purpose();
    model_.close();
    // The main window comes back unless a database window is in front, or
    // the pick belongs to another tool window.
    const bool toolPick =
        purpose == BrowserPurposes::SideFile || purpose == BrowserPurposes::MultitrackMainTrack;
    if (!toolPick && !DbWindowOpen && mainWindow_ && !mainWindow_->isVisible())
        mainWindow_->show();
    // The answer comes last, with the timers stopped, the model closed and the main window back
    // where that applies, so the callback finds the browsing finished.
    answerCaller();
}

namespace {
// The window that serves OpenFileBrowser now (compared, never used).
const QObject *g_installedBrowser = nullptr;
} // namespace

TFormBrowserIos *CreateFileBrowserWindow(TwMainW *mainWindow)
{
    // Made without a parent, so no Qt parent deletes it, and the QPointer held by the opener does
    // not own it either.
    auto *window = new TFormBrowserIos(mainWindow);
    g_installedBrowser = window;
    RegisterForm(AppForm::FileBrowser, window);
    QPointer<TFormBrowserIos> w(window);
    SetBrowserWindowOpener([w](BrowserOpenRequest request) {
        // The QPointer turns null by itself when the window is deleted. A request that arrives
        // after that is answered at once with an empty path, so its caller is not left waiting.
        if (w) {
            w->openFor(std::move(request));
        } else if (request.done) {
            request.done(QString());
        }
    });
    // destroyed is sent from QObject's destructor, when the browser part of the object is already
    // gone, so the pointer is fit only for comparing. If a newer window has taken over, the two
    // differ and its opener stays in place.
    QObject::connect(window, &QObject::destroyed, [](QObject *gone) {
        // Only the window that serves the opener removes it.
        if (gone == g_installedBrowser) {
            g_installedBrowser = nullptr;
            SetBrowserWindowOpener({});
        }
    });
    // Installed last, when the opener is ready to serve the calls.
    InstallBrowserCallPoints();
    return window;
}

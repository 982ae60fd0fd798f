#pragma once
// TFormBrowserIos, the file browser window: one folder at a time in a
// one-column grid (folders first, then the files of the purpose), the
// navigation buttons, the search bar, selection mode, the popup menu, the
// select button and, for the import purposes, the import panel. Its rules
// live in BrowserModel (library/browser); this window wires widgets to it
// and carries out what the model asks (play, book, pick, close).
//
// It is created once at start-up and reused for every opening; its widgets
// are made when it first shows (the accessors below answer null before).
// Callers open it through OpenFileBrowser (shell/mainwindow/browser_opener.h),
// which this window serves once InstallFileBrowserWindow has run. Each
// opening answers its caller once, when the window closes, with the pick
// of that opening only.
//
// Thread: UI thread.

#include "library/browser/browser_model.h"
#include "shell/mainwindow/browser_opener.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class BrowserImportPanel;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class TwMainW;

// The listing as a list model for the grid: one row per TbrowserElement.
class BrowserRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit BrowserRowsModel(const BrowserModel &model, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void reload();

private:
    const BrowserModel &model_;
};

class TFormBrowserIos : public QWidget {
    Q_OBJECT
public:
    explicit TFormBrowserIos(TwMainW *mainWindow = nullptr, QWidget *parent = nullptr);
    ~TFormBrowserIos() override;

    // Shows the window for a request; a request still open is answered
    // first (with what it picked, usually nothing).
    void openFor(BrowserOpenRequest request);
    // SetPath: the next listing starts there.
    void SetPath(const QString &path) { model_.setPath(path); }
    // The multitrack tool's pre-selection after showing the window.
    void SelFilename(const QString &path);

    BrowserModel &model() { return model_; }
    QListView *grid() const { return StringGrid1; }
    QPushButton *selectButton() const { return ButtonSelect; }
    QPushButton *homeButton() const { return ButtonMusicFolder; }
    QPushButton *selectionButton() const { return ButtonSelection; }
    QPushButton *addF10Button() const { return ButtonAddF10; }
    QLineEdit *searchEdit() const { return EditSearch; }
    QLabel *infoLabel() const { return LabelInfo; }
    QMenu *popupMenu() const { return PopupMenu1; }
    BrowserImportPanel *importPanel() const { return importPanel_; }
    // Runs the key table as the grid's key press would; true when taken.
    bool gridKey(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    // The popup menu's items enabled as for a popup now.
    void PopupMenu1Popup();
    // The select button and the search buttons.
    void ButtonSelectClick();
    void ButtonSearchClick();
    void ButtonSearchAbortClick();
    void ButtonRootClick();

    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ensureWidgets();
    void buildWidgets();
    void ApplyLanguageTexts();
    void ApplyScale();
    void refreshFromModel();
    void updateCaptions();
    void TimerDrawInterfaceTimer();
    void runAction(const BrowserRowAction &action);
    void BookSelectedSong();
    void goTo(const QString &folder);
    void answerCaller();
    void finishClose();

    BrowserModel model_;
    BrowserRowsModel *rows_ = nullptr;
    quint64 shownListing_ = ~0ULL;
    QPointer<TwMainW> mainWindow_;
    BrowserOpenRequest request_;
    bool requestOpen_ = false;
    QString pick_;
    bool closing_ = false;
    QTimer TimerDrawInterface;
    QTimer holdTimer_;
    bool holdFired_ = false;
    bool placed_ = false;

    QWidget *PanelTop = nullptr;
    QWidget *PanelTopSub = nullptr;
    QWidget *BottomBar = nullptr;
    QPushButton *ButtonParent = nullptr;
    QPushButton *ButtonRoot = nullptr;
    QPushButton *ButtonMusicFolder = nullptr;
    QPushButton *ButtonDocuments = nullptr;
    QPushButton *ButtonDestkop = nullptr;
    QPushButton *ButtonDownload = nullptr;
    QPushButton *ButtonSelection = nullptr;
    QLabel *LabelPath = nullptr;
    QWidget *SearchBar = nullptr;
    QLineEdit *EditSearch = nullptr;
    QPushButton *ButtonSearch = nullptr;
    QPushButton *ButtonSearchAbort = nullptr;
    QListView *StringGrid1 = nullptr;
    QLabel *LabelInfo = nullptr;
    QProgressBar *AniIndicator1 = nullptr;
    QPushButton *ButtonSelect = nullptr;
    QPushButton *ButtonAddF10 = nullptr;
    QPushButton *ButtonClose = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QMenu *PopupDrives = nullptr;
    QAction *MenuItem1_SelAll = nullptr;
    QAction *MenuItem2_SelNone = nullptr;
    QAction *MenuItem3_Refresh = nullptr;
    QAction *MenuItem4_Book = nullptr;
    QAction *MenuItem5_Select = nullptr;
    BrowserImportPanel *importPanel_ = nullptr;
};

// Creates the browser window, registers it (AppForm::FileBrowser), makes
// it the opener of OpenFileBrowser and fills the callers' entries.
TFormBrowserIos *CreateFileBrowserWindow(TwMainW *mainWindow);

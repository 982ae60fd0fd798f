#pragma once
// The import panels of the file browser (opened for importing, purposes 0
// and 1): the assign row (the song-list combo of the 40 lists, Yes,
// Cancel), the name row (the list's name, its four play flags, "don't
// import duplicates", the import button and "X") and the progress row
// (two labels, a progress bar, STOP). The import itself is
// BrowserImportRun (library/browser_import_run.h); this widget wires it.
//
// The browser embeds one panel, calls showAssign() from its select button
// when the listing has files, and tells the panel, through the source
// provider, which files an import takes. After an import ended (or when
// the user declined it) the panel asks the browser to clear its marks.
//
// Thread: UI thread.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class BrowserImportRun;
class BrowserImporter;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// What the browser's listing offers an import at the moment the user asks
// for it.
struct BrowserImportSource {
    int purpose = 0;            // 0: importing; 1: importing while playing files
    bool selectionMode = false; // only the marked rows are imported
    QStringList markedFiles;    // the marked file rows, in grid order
    QStringList allFiles;       // every file row of the listing, in grid order
};

// The import bar's percentage after `done` of `total` files, 0 to 100.
int ImportProgressPercent(int done, int total);

class BrowserImportPanel : public QWidget {
    Q_OBJECT
public:
    explicit BrowserImportPanel(QWidget *parent = nullptr);
    ~BrowserImportPanel() override;

    // The browser's listing; without one an import takes no file.
    void setSourceProvider(std::function<BrowserImportSource()> provider);
    // Replaces the song cache importer (tests).
    void setImporter(std::unique_ptr<BrowserImporter> importer);

    // The select button of purposes 0 and 1: shows the assign row.
    void showAssign();
    // Hides the assign and name rows (the progress row stays while an
    // import runs).
    void hidePanels();
    bool assignShown() const;
    bool nameShown() const;

    // Rebuilds the 40 entries of the song-list combo, keeping the chosen one.
    void fillSongListCombo();
    // The texts of the current interface language.
    void applyLanguageTexts();
    // The list chosen in the combo (0 to 39).
    int chosenList() const;

    // Imports `files` (fixed now) into the chosen list. False, starting
    // nothing, while an import runs, when the chosen list is list 10 (the
    // quick list) or when there is no file.
    bool start(const QStringList &files);
    bool running() const;
    // STOP: the import ends after the current file; batches committed
    // before stay.
    void stop();
    BrowserImportRun &run();

    // The Yes button of the assign row and the import button of the name
    // row (the first press shows the name row, the second saves the name
    // and flags and starts the import).
    void pressImport();

signals:
    // An import started (true) or ended (false).
    void importRunningChanged(bool running);
    // The import ended or was declined: the browser clears its marks.
    void clearMarksRequested();

private:
    void comboChanged(int index);
    void afterImport();
    void queryStartImport();
    // The progress row shows the last file the import went through.
    void showProgress();

    std::function<BrowserImportSource()> provider_;
    std::unique_ptr<BrowserImportRun> run_;
    int purposeOfRun_ = 0;
    bool filling_ = false;

    QWidget *assignRow_ = nullptr;
    QLabel *assignLabel_ = nullptr;
    QComboBox *comboSongList_ = nullptr;
    QLabel *labelSonglist_ = nullptr;
    QPushButton *yesButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;

    QWidget *nameRow_ = nullptr;
    QLineEdit *editSlistName_ = nullptr;
    QCheckBox *stopSong_ = nullptr;
    QCheckBox *randomNext_ = nullptr;
    QCheckBox *melodyOff_ = nullptr;
    QCheckBox *songLoop_ = nullptr;
    QCheckBox *skipDuplicates_ = nullptr;
    QPushButton *importButton_ = nullptr;
    QPushButton *closeNameButton_ = nullptr;

    QWidget *importRow_ = nullptr;
    QLabel *labelFileImport1_ = nullptr;
    QLabel *labelFileImport2_ = nullptr;
    QProgressBar *progressBarImport_ = nullptr;
    int filesDone_ = 0; // files the running import went through
    // The row is redrawn at most once a tick, not for every file.
    QTimer *progressTick_ = nullptr;
    QString progressPath_;
    int progressImported_ = 0;
    int progressTotal_ = 0;
    bool progressPending_ = false;
    QPushButton *stopButton_ = nullptr;
};

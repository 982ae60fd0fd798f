#pragma once
// TFormSonglistEditor ("SongLists Editor"): the list box of the song lists
// (the default order, a separator, the 40 lists), the chosen list's name
// and four play flags, and three sort fields with their orders. The rules
// live in SonglistEditorModel (library/songlist_editor.h); OK saves the
// changed rows and refreshes what the caller asked for. Closing the window
// any other way changes nothing.
//
// Thread: UI thread.

#include "library/library_utils.h"
#include "library/songlist_editor.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class TFormSonglistEditor : public QDialog {
    Q_OBJECT
public:
    // Selects list `listIndex` (0 to 39; -2 the default order). OK with
    // `refreshSonglist` reloads the player's lists; with `refreshDbGrid` it
    // calls `reloadDatabaseWindow` when a name was typed.
    TFormSonglistEditor(QWidget *parent, TVLScaleFactor scale, int listIndex, bool refreshSonglist,
                        bool refreshDbGrid);
    ~TFormSonglistEditor() override;

    std::function<void()> reloadDatabaseWindow;

    SonglistEditorModel &model() { return model_; }
    int shownItem() const { return lastIndex_; }
    QListWidget *listBox() const { return listBox_; }
    QLineEdit *nameEdit() const { return editName_; }
    QComboBox *fieldCombo(int k) const { return fields_[k]; }
    QComboBox *orderCombo(int k) const { return orders_[k]; }
    QCheckBox *flagBox(int k) const { return flags_[k]; } // stop, random, melody, loop
    QPushButton *okButton() const { return okButton_; }

    // OK: false (the window stays open, with a message) when nothing could
    // be saved.
    bool pressOk();

private:
    void itemChanged(int item);
    void showItem(int item);
    void sortEdited(bool fieldChanged);
    void flagsEdited();
    void applyLanguageTexts();

    SonglistEditorModel model_;
    bool refreshSonglist_ = false;
    bool refreshDbGrid_ = false;
    int lastIndex_ = -1;
    bool showing_ = false;

    QListWidget *listBox_ = nullptr;
    QLabel *nameLabel_ = nullptr;
    QLineEdit *editName_ = nullptr;
    std::array<QCheckBox *, 4> flags_{};
    std::array<QLabel *, 3> sortLabels_{};
    std::array<QComboBox *, 3> fields_{};
    std::array<QComboBox *, 3> orders_{};
    QPushButton *okButton_ = nullptr;
};

// Opens the editor. Modal (centred over `parent`) or not; a non-modal
// editor deletes itself when closed.
TFormSonglistEditor *ShowSongListEditor(QWidget *parent, int listIndex, bool refreshSonglist,
                                        bool refreshDbGrid, bool modal);

// Fills the main window's song-list editor command and the custom-order
// routines the main window's drag reorder asks.
void InstallSongListEditor(QWidget *mainWindow);

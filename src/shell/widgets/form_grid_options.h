#pragma once
// TFormGridOptions: each column's background, text colour and visibility
// for the database window's grid. Edits go into the columns' TColumnProp;
// Ok saves and applies them, Close reloads the saved layout, Default
// rebuilds it. Thread: UI thread.

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;
class QColorDialog;
class TFormDB;

class TFormGridOptions : public QDialog {
    Q_OBJECT
public:
    explicit TFormGridOptions(TFormDB *db);

    QListWidget *ListBoxColumns;
    QPushButton *ButtonColorBack;
    QPushButton *ButtonColorFore;
    QCheckBox *CheckBoxVisible;
    QColorDialog *PanelColor;

    void ListBoxColumnsChange();
    void StoreColumnProps();
    void ButtonOkClick();
    void ButtonResetClick();
    void ButtonCloseClick();
    // The colour chooser, opened for the background (true) or text colour.
    void openChooser(bool background);

protected:
    void reject() override;

private:
    void setButtonColor(QPushButton *button, quint32 rgba);
    TFormDB *db_;
    int lastIndex_ = 0;
    bool chooserForBack_ = true;
};

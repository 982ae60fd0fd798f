/*
 * Edits the colours and visibility of the database grid's columns, one column at a time. The
 * buttons and the check box hold the values of the row in lastIndex_; choosing another row or
 * pressing Ok writes them into that column's TColumnProp through db_. The colour chooser changes
 * only a button, so a new colour reaches the column with that later write. Each way out saves,
 * rebuilds or reloads the layout first and then restyles the grid.
 */
#include "shell/widgets/form_grid_options.h"

#include "common/texts.h"
#include "library/db_songs_model.h"
#include "library/settings_config.h"
#include "shell/widgets/form_db.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFormGridOptions::TFormGridOptions(TFormDB *db) : QDialog(db), db_(db)
{
    setWindowTitle(LngText("LngGridOptions", "Grid Options"));
    setModal(true);
    auto *root = new QHBoxLayout(this);
    ListBoxColumns = new QListWidget(this);
    for (int c = 0; c < DbSongsModel::ColumnCount; ++c)
        ListBoxColumns->addItem(QString::fromLatin1(DbSongsModel::columnInfo(c).header));
    root->addWidget(ListBoxColumns, 1);
    auto *editors = new QVBoxLayout;
    ButtonColorBack = new QPushButton(LngText("LngGridBackground", "Background"), this);
    ButtonColorFore = new QPushButton(LngText("LngGridForeground", "Foreground"), this);
    CheckBoxVisible = new QCheckBox(LngText("LngGridVisible", "Visible"), this);
    auto *ok = new QPushButton(LngText("LngGridOk", "Ok"), this);
    ok->setDefault(true);
    auto *reset = new QPushButton(LngText("LngGridDefault", "Default"), this);
    auto *closeButton = new QPushButton(LngText("LngGridClose", "Close"), this);
    for (QWidget *w : {static_cast<QWidget *>(ButtonColorBack), static_cast<QWidget *>(ButtonColorFore),
                       static_cast<QWidget *>(CheckBoxVisible)})
        editors->addWidget(w);
    editors->addStretch(1);
    for (QWidget *w : {ok, reset, closeButton})
        editors->addWidget(w);
    root->addLayout(editors);
    PanelColor = new QColorDialog(this);
    PanelColor->setOption(QColorDialog::ShowAlphaChannel);
    PanelColor->setOption(QColorDialog::NoButtons, false);
    PanelColor->setWindowModality(Qt::WindowModal);
    // colorSelected comes only when the user accepts a colour, so trying colours in the chooser
    // changes nothing here. chooserForBack_ tells which button asked.
    connect(PanelColor, &QColorDialog::colorSelected, this, [this](const QColor &c) {
        setButtonColor(chooserForBack_ ? ButtonColorBack : ButtonColorFore, c.rgba());
    });
    connect(ButtonColorBack, &QPushButton::clicked, this, [this] { openChooser(true); });
    connect(ButtonColorFore, &QPushButton::clicked, this, [this] { openChooser(false); });
    connect(ok, &QPushButton::clicked, this, &TFormGridOptions::ButtonOkClick);
    connect(reset, &QPushButton::clicked, this, &TFormGridOptions::ButtonResetClick);
    connect(closeButton, &QPushButton::clicked, this, &TFormGridOptions::ButtonCloseClick);
    connect(ListBoxColumns, &QListWidget::currentRowChanged, this, &TFormGridOptions::ListBoxColumnsChange);
    // lastIndex_ has to equal the first row chosen: setCurrentRow triggers ListBoxColumnsChange,
    // and a different value would store the still unset buttons, read as colour 0, into a column.
    lastIndex_ = 0;
    ListBoxColumns->setCurrentRow(0);
    ListBoxColumnsChange();
}

// Keeps the colour in the button's rgba property, which StoreColumnProps reads back; the style
// sheet only shows it.
void TFormGridOptions::setButtonColor(QPushButton *button, quint32 rgba)
{
    button->setProperty("rgba", rgba);
    const QColor c = QColor::fromRgba(rgba);
    button->setStyleSheet(QStringLiteral("background-color: rgba(%1,%2,%3,%4);")
                              .arg(c.red())
                              .arg(c.green())
                              .arg(c.blue())
                              .arg(c.alpha()));
}

void TFormGridOptions::StoreColumnProps()
{
    if (lastIndex_ < 0)
        return;
    if (TColumnProp *p = db_->columnPropMutable(lastIndex_)) {
        p->BackColor = ButtonColorBack->property("rgba").toUInt();
        p->ForeColor = ButtonColorFore->property("rgba").toUInt();
        p->Visible = CheckBoxVisible->isChecked();
    }
}

// With lastIndex_ 2 and row 5 chosen, the editors go into column 2, column 5 is loaded and
// lastIndex_ becomes 5. Choosing the same row again stores nothing.
void TFormGridOptions::ListBoxColumnsChange()
{
    const int chosen = ListBoxColumns->currentRow();
    if (chosen < 0)
        return;
    if (chosen != lastIndex_)
        StoreColumnProps();
    if (const TColumnProp *p = db_->columnProp(chosen)) {
        setButtonColor(ButtonColorBack, p->BackColor);
        setButtonColor(ButtonColorFore, p->ForeColor);
        CheckBoxVisible->setChecked(p->Visible);
    }
    lastIndex_ = chosen;
}

void TFormGridOptions::openChooser(bool background)
{
    chooserForBack_ = background;
    PanelColor->setCurrentColor(
        QColor::fromRgba((background ? ButtonColorBack : ButtonColorFore)->property("rgba").toUInt()));
    PanelColor->show();
}

void TFormGridOptions::ButtonOkClick()
{
    StoreColumnProps();
    SaveGridLayout(db_->layoutTarget());
    db_->ApplyGridStyle();
    accept();
}

void TFormGridOptions::ButtonResetClick()
{
    ResetGridLayout(db_->layoutTarget());
    db_->ApplyGridStyle();
    accept();
}

// Columns edited earlier have already been written to, so cancelling means loading the saved
// layout again, not just closing.
void TFormGridOptions::ButtonCloseClick()
{
    LoadGridLayout(db_->layoutTarget());
    db_->ApplyGridStyle();
    // The base class is named because a plain reject() would come back here through the override
    // without end.
    QDialog::reject();
}

void TFormGridOptions::reject()
{
    // Esc while the chooser is open closes only the chooser.
    if (PanelColor->isVisible()) {
        PanelColor->hide();
        return;
    }
    ButtonCloseClick();
}

// The song-list editor on its real widgets: what it shows, that closing it
// without OK writes nothing, the separator, the sort combos' rule, and OK
// writing only the list the user edited.

#include "library/songlist_view.h"
#include "shell/widgets/form_songlist_editor.h"

#include "../../library/songlist_editor_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

namespace {

// Prepares one list whose first sort field the editor cannot show. Three numberings meet in these
// tests: list n sits in row n + 2 and has the database ID n + 1, so ID 4 is list 3 in row 5.
class SonglistEditorWindow : public SonglistEditorFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because an UPDATE changes nothing when the row does not
        // exist yet.
        SonglistEditorFixture::SetUp();
        exec(QStringLiteral("UPDATE SONGLISTS SET SORT_FIELD_1 = 'FILENAME', SORT_ORDER_1 = 'DESC', "
                            "SORT_FIELD_2 = 'TITLE' WHERE ID = 4"));
    }
};

TEST_F(SonglistEditorWindow, OpeningBrowsingAndClosingChangesNothing)
{
    const QStringList before = table();
    // List -2 stands for the default order and lands in row 0; row 1 is the separator, and the
    // lists start at row 2.
    TFormSonglistEditor form(nullptr, vsfM, -2, true, false);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("SongLists Editor"));
    ASSERT_EQ(form.listBox()->count(), 42);
    EXPECT_EQ(form.shownItem(), 0);
    EXPECT_EQ(form.nameEdit()->text(), QStringLiteral("Default Order"));
    EXPECT_FALSE(form.nameEdit()->isEnabled());
    EXPECT_EQ(form.fieldCombo(0)->currentText(), QStringLiteral("Order (custom)"));
    EXPECT_EQ(form.orderCombo(0)->currentText(), QStringLiteral("Asc"));

    // Walks through every row, the separator included, as merely selecting a list must not write
    // it.
    for (int row = 0; row < form.listBox()->count(); ++row)
        form.listBox()->setCurrentRow(row);
    form.listBox()->setCurrentRow(5); // list 4: a field this editor does not offer
    EXPECT_TRUE(form.nameEdit()->isEnabled());
    // FILENAME has no entry, so the combo falls back to 0 and its stored DESC is not shown. The
    // final comparison proves that the row still keeps both.
    EXPECT_EQ(form.fieldCombo(0)->currentIndex(), 0);
    EXPECT_EQ(form.orderCombo(0)->currentIndex(), 0); // no field, no order
    EXPECT_EQ(form.fieldCombo(1)->currentText(), QStringLiteral("Title"));
    form.reject();
    EXPECT_EQ(table(), before);
}

TEST_F(SonglistEditorWindow, SeparatorCannotBeChosen)
{
    TFormSonglistEditor form(nullptr, vsfM, 0, true, false);
    EXPECT_EQ(form.shownItem(), 2);
    EXPECT_EQ(form.listBox()->item(1)->text(), QStringLiteral("--------------------------"));
    // Selecting the separator jumps back to the row shown before, here row 2.
    form.listBox()->setCurrentRow(1);
    EXPECT_EQ(form.shownItem(), 2);
    EXPECT_EQ(form.listBox()->currentRow(), 2);
}

TEST_F(SonglistEditorWindow, OkWritesOnlyTheEditedListAndReopensIt)
{
    const QStringList before = table();
    CurrentSongList = 2;
    TFormSonglistEditor form(nullptr, vsfM, 2, true, false);
    ASSERT_EQ(form.shownItem(), 4);
    QTest::keyClicks(form.nameEdit(), QStringLiteral(" X"));
    form.fieldCombo(1)->setCurrentIndex(3); // Singer, no order yet
    // An order without a field is allowed to stand until some field combo changes.
    form.orderCombo(0)->setCurrentIndex(2); // an order without a field
    EXPECT_EQ(form.orderCombo(0)->currentIndex(), 2);
    form.fieldCombo(2)->setCurrentIndex(4); // any field change clears orders without field
    EXPECT_EQ(form.orderCombo(0)->currentIndex(), 0);
    form.flagBox(3)->click();
    ASSERT_TRUE(form.pressOk());

    const QStringList after = table();
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        // Entry 3 is the edited list, ID 3; every other row must be untouched.
        if (i != 3) {
            EXPECT_EQ(after[i], before[i]) << i;
        }
    }
    // The empty first sort slot is closed up on saving: Singer moves from slot 2 to 1 and Author
    // from 3 to 2, each gaining ASC as no order was chosen. SORT_FIELD_3 ends up empty and adds
    // nothing to the text.
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME || LOOP || SORT_FIELD_1 || SORT_ORDER_1 || SORT_FIELD_2 || "
                                    "SORT_ORDER_2 || SORT_FIELD_3 "
                                    "FROM SONGLISTS WHERE ID = 3"))
                  .toString(),
              QStringLiteral("Songlist 3 XYSINGERASCAUTHORASC"));
    // OK also updates the lists held in memory, where ID 3 has index 2.
    EXPECT_EQ(ListNames.get(2), QStringLiteral("Songlist 3 X"));
    EXPECT_TRUE(ListLoop.get(2));
    EXPECT_EQ(LastOpenedSongList, 2);
}

} // namespace

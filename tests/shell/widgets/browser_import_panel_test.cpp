// The file browser's import panel: list 10 cannot be chosen as the target.

#include "common/player_state.h"
#include "library/songlist_view.h"
#include "shell/widgets/browser_import_panel.h"
#include "test_env.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

TEST(BrowserImportPanel, QuickListCannotBeChosen)
{
    ResetSongListView();
    testenv::notifier().clear();
    // The panel takes its first choice from CurrentSongList, so this is set before the panel is
    // constructed.
    CurrentSongList = 3;
    BrowserImportPanel panel;
    auto *combo = panel.findChild<QComboBox *>();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->count(), 40);
    EXPECT_EQ(panel.chosenList(), 3);

    combo->setCurrentIndex(5);
    EXPECT_EQ(CurrentSongList, 5);
    // Indexes count from 0, so index 9 is list 10. The refusal leaves the earlier choice, 5, in
    // the panel and in CurrentSongList, and tells the user why.
    combo->setCurrentIndex(9);
    EXPECT_EQ(panel.chosenList(), 5);
    EXPECT_EQ(CurrentSongList, 5);
    EXPECT_EQ(testenv::notifier().infos, QStringList{QStringLiteral("Folderlist 10 (CUSTOM) is reserved")});

    EXPECT_FALSE(panel.running());
    EXPECT_FALSE(panel.start(QStringList())); // no files: nothing starts
    ResetSongListView();
}

} // namespace

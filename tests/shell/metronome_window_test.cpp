// The metronome window on the real main window and engine: the word
// "metronome" in the search box shows it (its widgets made then), "-" and "+" change the tempo
// label, START plays in the song slot (the main timer keeps ticking), STOP
// and closing the window end it. With VONLIRA_SCREENSHOT set, the window in
// use is saved beside that path as "-metronome.png".

#include "engine_window_world.h"

#include "engine/player/player_core.h"
#include "shell/mainwindow/window_commands.h"
#include "shell/widgets/form_metronome.h"
#include "shell/widgets/main_window_song_lists.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

class MetronomeWindow : public enginewindow::EngineWindowTest {
protected:
    void SetUp() override
    {
        EngineWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        form_ = std::make_unique<TFormMetronome>();
    }
    void TearDown() override
    {
        form_.reset();
        EngineWindowTest::TearDown();
    }
    std::unique_ptr<TFormMetronome> form_;
};

} // namespace

TEST_F(MetronomeWindow, SearchWordShowsItAndItsButtonsWork)
{
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(form_->windowTitle(), "Metronome");
    // Its widgets are made when it first shows.
    EXPECT_EQ(form_->LabelTempo, nullptr);

    auto *search = window_->findChild<QLineEdit *>(QStringLiteral("EditSearch"));
    ASSERT_NE(search, nullptr);
    search->setText(QStringLiteral("metronome"));
    window_->songLists().RunSearchCommand();
    EXPECT_TRUE(form_->isVisible());
    ASSERT_NE(form_->LabelTempo, nullptr);
    EXPECT_EQ(form_->LabelTempo->text(), "TEMPO : 120");
    EXPECT_GE(form_->width(), 320);

    form_->Button1->click();
    EXPECT_EQ(form_->LabelTempo->text(), "TEMPO : 118");
    for (int i = 0; i < 3; ++i)
        form_->Button2->click();
    EXPECT_EQ(form_->LabelTempo->text(), "TEMPO : 124");

    form_->ButtonStart->click();
    const AudioHandle h = form_->logic().stream();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(ActiveSongStream(), h);
    play(1000);
    EXPECT_EQ(audio::channelIsActive(h), audio::StatePlaying);

    if (const char *shot = std::getenv("VONLIRA_SCREENSHOT")) {
        QCoreApplication::processEvents();
        form_->grab().save(QString::fromLocal8Bit(shot).replace(".png", "-metronome.png"));
    }

    form_->ButtonStop->click();
    EXPECT_EQ(audio::channelIsActive(h), audio::StateStopped);
    EXPECT_EQ(ActiveSongStream(), 0u);

    form_->ButtonStart->click();
    const AudioHandle again = form_->logic().stream();
    ASSERT_NE(again, 0u);
    form_->close();
    EXPECT_FALSE(form_->isVisible());
    EXPECT_EQ(audio::channelIsActive(again), audio::StateStopped);
    EXPECT_EQ(ActiveSongStream(), 0u);

    // The window command goes with the window.
    EXPECT_TRUE(static_cast<bool>(GlobalWindowCommands().showMetronome));
    form_.reset();
    EXPECT_FALSE(static_cast<bool>(GlobalWindowCommands().showMetronome));
}

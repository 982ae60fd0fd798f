// The outputs' underrun totals are written to the log when a song leaves the
// stage, one line a benchmark can read; a view reset with no song on stage
// writes none.

#include "player_fixture.h"

#include "audio/underruns.h"
#include "common/log.h"
#include "common/options.h"
#include "common/player_state.h"
#include "engine/player/player_core.h"
#include "engine/player/song_start.h"

#include <QRegularExpression>

using namespace playertest;

namespace {

QStringList gLogged;

void recordLog(const QString &line)
{
    gLogged << line;
}

class UnderrunLog : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        gLogged.clear();
        LOG_ON = true;
        SetLogSink(recordLog);
    }
    void TearDown() override
    {
        SetLogSink(nullptr);
        LOG_ON = false;
        PlayerTest::TearDown();
    }
    static QStringList underrunLines() { return gLogged.filter(QStringLiteral("underruns ")); }
};

TEST_F(UnderrunLog, ASongThatEndsLogsTheTotalsOnce)
{
    ResetInterface(false); // nothing on stage yet
    EXPECT_TRUE(underrunLines().isEmpty());

    audio::CountDryBlock(); // as a file stream whose read-ahead ran dry
    const QString a = wavSong(QStringLiteral("a.wav"), 0.3);
    NextIsStop = true;
    setList({a}, 0);
    StartSongByPath(0, a);
    ASSERT_EQ(audio::channelIsActive(ActiveSongStream()), audio::StatePlaying);
    play(600);

    ASSERT_TRUE(SongEnded);
    const QStringList lines = underrunLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    const QRegularExpression shape(QStringLiteral("underruns late (\\d+) short (\\d+) dry (\\d+)$"));
    const QRegularExpressionMatch m = shape.match(lines.first());
    ASSERT_TRUE(m.hasMatch()) << lines.first().toStdString();
    const audio::UnderrunTotals now = audio::UnderrunCounts();
    EXPECT_EQ(m.captured(1).toULongLong(), now.late);
    EXPECT_EQ(m.captured(2).toULongLong(), now.shortBlocks);
    EXPECT_EQ(m.captured(3).toULongLong(), now.dry);
    EXPECT_GE(now.dry, 1u);
}

} // namespace

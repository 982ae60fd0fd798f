// The karaoke editor's timeline on the offscreen platform: what it paints
// (blocks by kind and selection, cursor, notes, envelope) and mouse
// sequences (a click on empty space seeks, a drag lands on the 10 ms grid
// and can be undone, a right press opens the menu, a double click edits),
// the cursor following the song, Ctrl + wheel zoom and the preview's clicks.

#include "karaoke_editor_fixture.h"

#include "karaoke/widgets/karaoke_editor_paint.h"
#include "karaoke/widgets/karaoke_editor_timeline.h"
#include "karaoke/widgets/song_book_widget.h"

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

using editortest::EditorWindowTest;

// Shows the editor from the base fixture and keeps its timeline at hand. The tests find a block by
// its text, turn it into a pixel position with the document's own geometry, then either send mouse
// events there or read that pixel from a fresh painting. Positions follow the zoom, which starts
// at 0.15 px per ms.
class TimelineTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        showEditor();
        timeline = editor->timeline();
        timeline->refresh();
    }
    // The timeline painted into an image of its full size.
    QImage paint() const
    {
        // QImage leaves its pixels uninitialised when built from a size, so the colour checks rely
        // on PaintTimeline filling the background as well as drawing the blocks.
        QImage image(timeline->size(), QImage::Format_ARGB32);
        QPainter p(&image);
        editorpaint::PaintTimeline(p, editor->doc(), timeline->scene());
        return image;
    }
    // Centre of block i.
    QPoint centre(int i) const
    {
        // The index must belong to an existing block, because the result of Block() is
        // dereferenced at once. Tests therefore assert a looked-up index first or use texts known
        // to be in the song.
        return TEditorGeometry::BlockRect(*editor->doc().Block(i)).center().toPoint();
    }
    // Returns the first exact match, or -1 if there is none. Case and blanks count: "Twin" and
    // "twin" are different blocks, and "kle " needs its trailing space.
    int indexOf(const QString &text) const
    {
        const TEditorBlocks &blocks = editor->doc().Blocks();
        for (size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i].Text == text)
                return static_cast<int>(i);
        return -1;
    }

    KaraokeEditorTimeline *timeline = nullptr;
};

TEST_F(TimelineTest, PaintsBlocksByKindSelectionAndTheCursor)
{
    const int twin = indexOf(QStringLiteral("Twin"));
    const int chord = indexOf(QStringLiteral("C"));
    ASSERT_GE(twin, 0);
    ASSERT_GE(chord, 0);
    const TSylBlock &b = *editor->doc().Block(twin);
    QImage image = paint();
    // Three pixels inside the block's left edge at half its height. The same point is read again
    // after the click, so the two colours can be compared directly.
    const QPoint edge(static_cast<int>(b.X) + 3, centre(twin).y());
    // Both sides go through rgb(), which drops the alpha, so only red, green and blue are
    // compared.
    EXPECT_EQ(QColor(image.pixel(edge)).rgb(), QColor::fromRgba(editorpaint::kLineColors[0]).rgb());
    const TSylBlock &c = *editor->doc().Block(chord);
    EXPECT_EQ(QColor(image.pixel(static_cast<int>(c.X) + 3, centre(chord).y())).rgb(),
              QColor::fromRgba(editorpaint::kChordColor).rgb());
    // The chord sits in the chord band, the syllable in the first lane.
    EXPECT_EQ(TEditorGeometry::BlockTop(c), kEditorRulerHeight);
    EXPECT_EQ(TEditorGeometry::BlockTop(b), kEditorRulerHeight + kEditorChordLaneH + 3);

    // A press selects the block: it turns red.
    QTest::mouseClick(timeline, Qt::LeftButton, {}, centre(twin));
    EXPECT_EQ(editor->doc().SelectedIdx(), twin);
    image = paint();
    EXPECT_EQ(QColor(image.pixel(edge)).rgb(), QColor::fromRgba(editorpaint::kSelectedColor).rgb());
    EXPECT_TRUE(editor->statusText().startsWith(QStringLiteral("Block ")));

    // The cursor is a red line over the whole height.
    editor->SetCurrentPos(700);
    image = paint();
    // At 0.15 px per ms, 700 ms lies 105 px right of the time origin. The column is then read near
    // the bottom and near the top, to show that the line spans the full height.
    const int cx = static_cast<int>(editor->doc().Geometry().TimeToX(700));
    const QColor cursor = QColor::fromRgba(editorpaint::kCursorColor);
    EXPECT_EQ(QColor(image.pixel(cx, timeline->height() - 2)).rgb(), cursor.rgb());
    EXPECT_EQ(QColor(image.pixel(cx, 2)).rgb(), cursor.rgb());
}

TEST_F(TimelineTest, PaintsMelodyNotesAndThePeakEnvelope)
{
    // No peaks, 30 ms per peak, and one note of pitch 60 that starts at 1,000 ms and lasts 500 ms,
    // so it ends at 1,500 ms.
    timeline->setBackground({}, 30, {TMidiNoteMark{1000, 500, 60}});
    QImage image = paint();
    const TEditorGeometry &geo = editor->doc().Geometry();
    const double base = timeline->height() / 2.0 + 210;
    // The row for pitch 60: 36.5 steps of 2.5 px make 91.25 px, taken from a base 210 px below the
    // middle. That puts the note about 119 px below the middle of the timeline.
    const int y = static_cast<int>(base - (60 - 24 + 0.5) * 2.5);
    const QColor bg = QColor::fromRgba(editorpaint::kBackgroundColor);
    // In a timeline lower than about 238 px this row falls outside the image, and then the note's
    // colour can't be read.
    if (y < timeline->height()) {
        EXPECT_NE(QColor(image.pixel(static_cast<int>(geo.TimeToX(1250)), y)).rgb(), bg.rgb());
    }
    // 2,000 ms is past the note's end, so the background must show. The row is clamped to the last
    // one because a pixel outside the image is not valid to read.
    EXPECT_EQ(
        QColor(image.pixel(static_cast<int>(geo.TimeToX(2000)), std::min(y, timeline->height() - 1))).rgb(),
        bg.rgb());

    std::vector<float> peaks(400, 0.0f);
    peaks[200] = 1.0f; // 6,000 ms
    // The empty note list also takes away the note set before, so a coloured pixel can now come
    // only from the envelope.
    timeline->setBackground(peaks, 30, {});
    image = paint();
    const int centreY = static_cast<int>(timeline->height() / 2.0 + 50);
    // The envelope is centred 50 px below the middle, and a full peak must reach at least 20 px
    // above that line. One peak covers 30 ms, just 4.5 px, so the column is rounded to hit it. The
    // second sample, 7,500 ms, is peak 250, which is zero.
    EXPECT_NE(QColor(image.pixel(static_cast<int>(std::round(geo.TimeToX(6000))), centreY - 20)).rgb(),
              bg.rgb());
    EXPECT_EQ(QColor(image.pixel(static_cast<int>(std::round(geo.TimeToX(7500))), centreY - 20)).rgb(),
              bg.rgb());
}

TEST_F(TimelineTest, ClickOnEmptySpaceMovesTheCursorAndSeeks)
{
    const TEditorGeometry &geo = editor->doc().Geometry();
    const int y = static_cast<int>(kEditorRulerHeight + kEditorChordLaneH + 3 * kEditorLaneHeight);
    const int x = static_cast<int>(geo.TimeToX(20000));
    QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(x, y));
    ASSERT_EQ(port.seeks.size(), 1u);
    // Cutting x to a whole pixel can lose almost one pixel, which is 1 / 0.15 = 6.7 ms. One more
    // millisecond allows for rounding the time itself.
    EXPECT_NEAR(static_cast<double>(port.seeks[0]), 20000.0, 1.0 / geo.Zoom() + 1);
    EXPECT_EQ(editor->doc().CurrentPos(), static_cast<quint32>(port.seeks[0]));
    EXPECT_EQ(editor->doc().SelectedIdx(), -1);
}

TEST_F(TimelineTest, DraggedBlockLandsOnTheGridAndUndoKeepsRedoAfterAClick)
{
    const int kle = indexOf(QStringLiteral("kle "));
    ASSERT_GE(kle, 0);
    const QPoint from = centre(kle);
    leftHeld = true;
    QTest::mousePress(timeline, Qt::LeftButton, {}, from);
    // A plain press records nothing yet.
    EXPECT_FALSE(editor->doc().CanUndo());
    // Two moves, to 20 and then 47 px from the press point. The expected time below uses 47 px
    // alone, so each move must be measured from the press and not added to the one before, which
    // would give 67 px.
    QTest::mouseMove(timeline, from + QPoint(20, 0));
    QTest::mouseMove(timeline, from + QPoint(47, 0));
    QTest::mouseRelease(timeline, Qt::LeftButton, {}, from + QPoint(47, 0));
    leftHeld = false;
    // The index is read again from the selection, as a block moved in time may take another place
    // in the list. The text check then confirms it is still the dragged one.
    const int moved = editor->doc().SelectedIdx();
    ASSERT_GE(moved, 0);
    const TSylBlock &b = *editor->doc().Block(moved);
    EXPECT_EQ(b.Text, "kle ");
    EXPECT_EQ(b.Pos % 10, 0u);
    // 47 px / 0.15 is 313.3 ms, rounded to 313. Added to the start at 1,500 ms this gives 1,813
    // ms, which snaps to 1,810.
    EXPECT_EQ(b.Pos, TEditorGeometry::SnapTime(1500 + static_cast<quint32>(std::lround(47 / 0.15))));
    EXPECT_TRUE(editor->doc().CanUndo());
    EXPECT_TRUE(editor->findChild<QPushButton *>("BtnUndo")->isEnabled());

    editor->Undo();
    EXPECT_EQ(editor->doc().Block(indexOf(QStringLiteral("kle ")))->Pos, 1500u);
    EXPECT_TRUE(editor->doc().CanRedo());
    // A plain click on a block after Undo keeps Redo.
    QTest::mouseClick(timeline, Qt::LeftButton, {}, centre(indexOf(QStringLiteral("Twin"))));
    // Selecting a block is no edit. If the press recorded an undo step, the undone drag could no
    // longer be redone.
    EXPECT_TRUE(editor->doc().CanRedo());
    EXPECT_TRUE(editor->findChild<QPushButton *>("BtnRedo")->isEnabled());
}

TEST_F(TimelineTest, ArrowsMoveTheSelectedBlockByTenMilliseconds)
{
    const int star = indexOf(QStringLiteral("star"));
    QTest::mouseClick(timeline, Qt::LeftButton, {}, centre(star));
    // The keys go to the window and not to the timeline, which never takes the keyboard focus. Two
    // presses move the block from 4,500 to 4,520 ms.
    QTest::keyClick(editor.get(), Qt::Key_Right);
    QTest::keyClick(editor.get(), Qt::Key_Right);
    const TSylBlock *selected = editor->doc().Block(editor->doc().SelectedIdx());
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Text, "star");
    EXPECT_EQ(selected->Pos, 4520u);
    // Locked: nothing moves.
    QTest::mouseClick(editor->findChild<QPushButton *>("BtnLockPosition"), Qt::LeftButton);
    EXPECT_TRUE(editor->doc().LockMoving());
    QTest::keyClick(editor.get(), Qt::Key_Left);
    EXPECT_EQ(editor->doc().Block(editor->doc().SelectedIdx())->Pos, 4520u);
}

TEST_F(TimelineTest, DoubleClickEditsAndRightPressOffersTheMenu)
{
    QStringList asked;
    editor->setTextAsker([&](const QString &, const QString &, const QString &text,
                             std::function<void(bool, const QString &)> answer) {
        // Records the text offered for editing and answers "cancelled" at once, so no dialog opens
        // and the document must stay unchanged.
        asked << text;
        answer(false, QString());
    });
    const int lit = indexOf(QStringLiteral("lit"));
    // Press, release, then the double click Qt makes of a second press.
    QTest::mouseClick(timeline, Qt::LeftButton, {}, centre(lit));
    const QPointF at = centre(lit);
    // Built by hand to send the double click alone, with the left button both as the cause and as
    // held. It needs the local and the global position.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, timeline->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(timeline, &dbl);
    QTest::mouseRelease(timeline, Qt::LeftButton, {}, centre(lit));
    EXPECT_EQ(asked, QStringList{"lit"});
    EXPECT_FALSE(editor->doc().IsDirty()); // cancelled

    bool menuShown = false;
    QObject::connect(editor->popup(), &QMenu::aboutToShow, editor->popup(), [&] {
        menuShown = true;
        editor->popup()->close();
    });
    QTest::mouseClick(timeline, Qt::RightButton, {}, centre(indexOf(QStringLiteral("star"))));
    EXPECT_TRUE(menuShown);
    // "lit" was selected by the earlier clicks, so the right press itself must have moved the
    // selection to "star" for the menu to act on it.
    EXPECT_EQ(editor->doc().Block(editor->doc().SelectedIdx())->Text, "star");
}

TEST_F(TimelineTest, CursorFollowsTheSongPageByPage)
{
    // The paint box reaches down to 50 px above the scroll box's bottom.
    EXPECT_GE(timeline->height(), editor->scrollBox()->height() - 50);
    editor->resize(1200, 900);
    QCoreApplication::processEvents();
    EXPECT_GE(timeline->height(), editor->scrollBox()->height() - 50);
    QScrollBar *bar = editor->scrollBox()->horizontalScrollBar();
    const double width = editor->scrollBox()->viewport()->width();
    ASSERT_GT(width, 100);
    EXPECT_EQ(bar->value(), 0);
    // Past 80 % of the width the view jumps so the cursor stands at 10 %.
    const double zoom = editor->doc().Geometry().Zoom();
    // TimeToX turned round: take off the left margin and divide by the zoom. Cutting to whole
    // milliseconds shifts the cursor by less than 0.15 px, well within the tolerance of one pixel.
    const auto ms = static_cast<quint32>((0.85 * width - kEditorMarginLeft) / zoom);
    editor->SetCurrentPos(ms);
    const double cx = editor->doc().Geometry().TimeToX(ms);
    // The cursor is at about 85 % of the width, so bringing it to 10 % scrolls the view by about
    // 75 %.
    EXPECT_NEAR(bar->value(), cx - 0.1 * width, 1.0);
    // Repeating the position changes nothing.
    bar->setValue(0);
    editor->SetCurrentPos(ms);
    // The view stays where it was scrolled by hand as long as the song's position does not change.
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(TimelineTest, CtrlWheelZoomsAndPlainWheelDoesNot)
{
    auto wheel = [&](Qt::KeyboardModifiers mods) {
        const QPointF at(100, 100);
        // An angle delta of 120 is one notch of a common mouse wheel. The pixel delta is left
        // empty.
        QWheelEvent e(at, timeline->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(timeline, &e);
    };
    wheel(Qt::ControlModifier);
    EXPECT_NEAR(editor->doc().Geometry().Zoom(), 0.15 * 1.15, 1e-9);
    // The label gives the zoom as a share of the largest one, 0.5: 0.1725 / 0.5 is 34.5 %, shown
    // as 35%.
    EXPECT_EQ(editor->findChild<QLabel *>("LblZoom")->text(), "35%");
    wheel(Qt::NoModifier);
    EXPECT_NEAR(editor->doc().Geometry().Zoom(), 0.15 * 1.15, 1e-9);
    // The zoom buttons clamp at 0.5 ("100%").
    for (int i = 0; i < 20; ++i)
        QTest::mouseClick(editor->findChild<QPushButton *>("BtnZoomIn"), Qt::LeftButton);
    EXPECT_EQ(editor->findChild<QLabel *>("LblZoom")->text(), "100%");
    EXPECT_DOUBLE_EQ(editor->doc().Geometry().Zoom(), 0.5);
}

TEST_F(TimelineTest, PreviewClickSelectsAndSeeksDoubleClickEdits)
{
    QStringList asked;
    editor->setTextAsker([&](const QString &, const QString &, const QString &text,
                             std::function<void(bool, const QString &)> answer) {
        asked << text;
        answer(false, QString());
    });
    emit editor->preview()->syllableClicked(2010);
    const TSylBlock *selected = editor->doc().Block(editor->doc().SelectedIdx());
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Text, "twin");
    // The click at 2,010 ms seeks to 2,000, the start of the syllable it falls in, and not to the
    // clicked time.
    EXPECT_EQ(port.seeks, (std::vector<qint64>{2000}));
    EXPECT_EQ(editor->doc().CurrentPos(), 2000u);

    emit editor->preview()->syllableDoubleClicked(3400);
    EXPECT_EQ(asked, QStringList{"lit"});
    EXPECT_EQ(port.seeks.size(), 1u); // a double click does not seek
}

} // namespace

// Loading pictures through the picture button, and dragging both views together.
#include <QCursor>
#include <QPushButton>
#include <algorithm>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "ui/controls.h"
#include "ui_test_support.h"

namespace {

using PictureCommands = FormTest;

bool AllWhite(const Picture& picture) {
    // An empty picture also counts as white, because all_of is true for an empty range. A test
    // that expects white therefore has to check the size as well.
    return std::all_of(picture.Rgb.begin(), picture.Rgb.end(), [](std::uint8_t v) { return v == 255; });
}

TEST_F(PictureCommands, LoadingShowsThePictureAndItsCodedCopy) {
    // The byte counts are width · height · 3 with no padding of rows: 451·300·3 = 405900 for
    // chelsea.jpg, where rows padded to four bytes would give 406800.
    const struct {
        const char* File;
        int Width;
        int Height;
        const char* Original;
    } cases[] = {
        {"astronaut.bmp", 512, 512, "786432 Bytes"},
        {"astronaut.jpg", 512, 512, "786432 Bytes"},
        {"chelsea.jpg", 451, 300, "405900 Bytes"},
        {"coffee-small.JPEG", 300, 200, "180000 Bytes"},  // a JPEG ending in capitals
        {"tiny-10x10.bmp", 10, 10, "300 Bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // Overwrites the text left by the previous case, so the ending checked below must come
        // from this load.
        form->LabelChybaNW->SetCaption("Chyba");
        LoadPicture(SharedPicture(c.File));
        // The message is streamed only when the check fails, which is when the list has a first
        // element to show.
        ASSERT_TRUE(errors.empty()) << errors.front();
        EXPECT_EQ(dialogsAsked.back(), "OpenDialogSource");
        const QSize size(c.Width, c.Height);
        // The widget's size and the bitmap's size are separate values, so both are checked for
        // both pictures.
        EXPECT_EQ(form->ImageSource->size(), size);
        EXPECT_EQ(form->ImageDestination->size(), size);
        EXPECT_EQ(QSize(form->ImageSource->Bitmap.Width, form->ImageSource->Bitmap.Height), size);
        EXPECT_EQ(QSize(form->ImageDestination->Bitmap.Width, form->ImageDestination->Bitmap.Height), size);
        EXPECT_EQ(form->LabelOriginal->text().toStdString(), c.Original);
        // The compression pass painted the destination and reported its error.
        EXPECT_FALSE(AllWhite(form->ImageDestination->Bitmap));
        EXPECT_TRUE(form->LabelChybaNW->text().endsWith(" % chyba"));
        EXPECT_TRUE(form->LabelNeuron->text().contains(" %")) << form->LabelNeuron->text().toStdString();
        EXPECT_TRUE(form->Shape->isHidden());
    }
}

TEST_F(PictureCommands, CancellingTheDialogChangesNothing) {
    // A picture is loaded first, so that the cancelled dialog has something it could lose.
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    const WindowSnapshot before = Snapshot();
    CancelNext();
    Click(form->ButtonSource);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(errors.empty());
}

// A file that cannot be loaded shows the error and leaves pictures, labels and networks.
TEST_F(PictureCommands, AFileThatCannotBeLoadedChangesNothing) {
    LoadPicture(SharedPicture("coffee-128.bmp"));
    ASSERT_TRUE(errors.empty());
    // BMP contents under a JPEG name, and below the reverse. Both are refused although the
    // contents are valid pictures, so the ending has to match what is inside.
    const std::string bitmapNamedJpeg = TempPath("coffee.jpg");
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(SharedPicture("tiny-10x10.bmp")), QString::fromStdString(bitmapNamedJpeg)));
    const std::string jpegNamedBmp = TempPath("astronaut.bmp");
    ASSERT_TRUE(
        QFile::copy(QString::fromStdString(SharedPicture("astronaut.jpg")), QString::fromStdString(jpegNamedBmp)));
    // Two files with the wrong ending, one that does not exist and a path without a file name.
    for (const std::string& name : {bitmapNamedJpeg, jpegNamedBmp, TempPath("missing.jpg"), TempPath("")}) {
        SCOPED_TRACE(name);
        // Cleared on each turn, because exactly one error is expected per file.
        errors.clear();
        const WindowSnapshot before = Snapshot();
        LoadPicture(name);
        ASSERT_EQ(errors.size(), 1u);
        // The message must hold both the Czech for "cannot be loaded" and the path, so the user
        // learns which file failed.
        EXPECT_NE(errors[0].find("nelze načíst"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(name), std::string::npos) << errors[0];
        EXPECT_EQ(Snapshot(), before);
    }
}

TEST_F(PictureCommands, ASmallerPictureAfterALargerOneResizesBothAndStartsWhite) {
    LoadPicture(SharedPicture("astronaut.bmp"));
    // Only a picture larger than its box can be scrolled. The position is moved off zero here so
    // that the clamping checked below has something to correct.
    form->ScrollBoxSource->horizontalScrollBar()->setValue(60);
    LoadPicture(SharedPicture("coffee-small.JPEG"));
    ASSERT_TRUE(errors.empty());
    for (const TImage* image : {form->ImageSource, form->ImageDestination}) {
        SCOPED_TRACE(image->objectName().toStdString());
        EXPECT_EQ(image->size(), QSize(300, 200));
        EXPECT_EQ(QSize(image->Bitmap.Width, image->Bitmap.Height), QSize(300, 200));
    }
    // The picture fits its box now: the box clamped its position.
    EXPECT_EQ(form->ScrollBoxSource->horizontalScrollBar()->value(), 0);

    // Before the pass paints it, the destination is white at the source's size.
    ResetDestination(*form);
    // The size is checked along with the colour, since a destination left without pixels would
    // pass as white too.
    EXPECT_EQ(form->ImageDestination->Bitmap.Width, 300);
    EXPECT_EQ(form->ImageDestination->Bitmap.Height, 200);
    EXPECT_TRUE(AllWhite(form->ImageDestination->Bitmap));
}

// Dragging, through the drag steps with the cursor's screen position.
class Dragging_ : public FormTest {
protected:
    // The picture is larger than its box both ways, leaving roughly 512 - 418 = 94 to scroll
    // across and 512 - 354 = 158 down. A fatal failure here keeps the test body from running, so
    // the drags never start without a picture.
    void SetUp() override {
        FormTest::SetUp();
        LoadPicture(SharedPicture("astronaut.bmp"));  // 512 x 512 in boxes of 418 x 354
        ASSERT_TRUE(errors.empty());
    }
    QScrollBar* SourceX() { return form->ScrollBoxSource->horizontalScrollBar(); }
    QScrollBar* SourceY() { return form->ScrollBoxSource->verticalScrollBar(); }
    QScrollBar* DestinationX() { return form->ScrollBoxDestination->horizontalScrollBar(); }
    QScrollBar* DestinationY() { return form->ScrollBoxDestination->verticalScrollBar(); }
    // Both scroll positions as one point, x across and y down, so that a single comparison covers
    // both axes.
    QPoint Positions(QScrollArea* box) {
        return {box->horizontalScrollBar()->value(), box->verticalScrollBar()->value()};
    }
};

TEST_F(Dragging_, MovingTheCursorScrollsBothBoxesAndStopsAtTheEnds) {
    // The ends are read from the scroll bars because they depend on the layout. More than 50 each
    // way keeps the first two steps, which reach 20 at most, clear of them.
    const int maxX = SourceX()->maximum();
    const int maxY = SourceY()->maximum();
    ASSERT_GT(maxX, 50);
    ASSERT_GT(maxY, 50);
    // Each step scrolls by the cursor's move since the step before, with the sign reversed. From
    // the press at 500, 500 to 490, 480 gives 10, 20; then 485, 481 adds 5 and takes away 1,
    // giving 15, 19. Measured from the press instead, the fourth step would still lie far past the
    // end and would not come back by 10 and 3.
    const struct {
        QPoint Cursor;
        QPoint Expected;
    } steps[] = {
        {{490, 480}, {10, 20}},  // left and up by 10 and 20: the picture follows the hand
        {{485, 481}, {15, 19}},
        {{-5000, -5000}, {maxX, maxY}},           // past the end: stops there
        {{-4990, -4997}, {maxX - 10, maxY - 3}},  // the excess is not kept: back at once
        {{5000, 5000}, {0, 0}},
    };
    form->DragBegin({500, 500});
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Cursor.x());
        form->DragMove(s.Cursor);
        EXPECT_EQ(Positions(form->ScrollBoxSource), s.Expected);
        EXPECT_EQ(Positions(form->ScrollBoxDestination), s.Expected);
    }
}

TEST_F(Dragging_, NothingMovesWithoutAPressAndAfterTheRelease) {
    // Without a press these two moves must be ignored; counted as a drag, they would scroll by 50.
    form->DragMove({100, 100});
    form->DragMove({50, 50});
    EXPECT_EQ(Positions(form->ScrollBoxSource), QPoint(0, 0));
    form->DragBegin({100, 100});
    form->DragMove({90, 90});
    form->DragEnd();
    // After the release the same holds: going on from 90 to 0 would scroll further than the 10
    // reached by the drag.
    form->DragMove({0, 0});
    EXPECT_EQ(Positions(form->ScrollBoxSource), QPoint(10, 10));
    EXPECT_EQ(Positions(form->ScrollBoxDestination), QPoint(10, 10));
}

TEST_F(Dragging_, TheFirstStepBringsAScrolledDestinationBackToTheSource) {
    SourceX()->setValue(30);
    DestinationX()->setValue(90);
    DestinationY()->setValue(70);
    form->DragBegin({200, 200});
    // One pixel to the left takes the source from 30 to 31. The destination gets the source's
    // position on both axes; moved by its own step it would stand at 91, 70.
    form->DragMove({199, 200});
    EXPECT_EQ(Positions(form->ScrollBoxSource), QPoint(31, 0));
    EXPECT_EQ(Positions(form->ScrollBoxDestination), QPoint(31, 0));
}

// The mouse handlers of both pictures, with the real mouse events and cursor.
TEST_F(Dragging_, EitherPictureDragsBothWithAnyButton) {
    const struct {
        const char* Name;
        // A plain function pointer is enough, because lambdas that capture nothing convert to it;
        // the form is passed in for each case.
        TImage* (*Picture)(TFormBase&);
        Qt::MouseButton Button;
    } cases[] = {
        {"source, left", [](TFormBase& f) { return f.ImageSource; }, Qt::LeftButton},
        {"destination, left", [](TFormBase& f) { return f.ImageDestination; }, Qt::LeftButton},
        {"destination, right", [](TFormBase& f) { return f.ImageDestination; }, Qt::RightButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The previous case left both boxes at 25, 40. Resetting the source is enough, since the
        // first drag step puts the destination where the source is.
        SourceX()->setValue(0);
        SourceY()->setValue(0);
        TImage* picture = c.Picture(*form);
        QCursor::setPos(picture->mapToGlobal(QPoint(200, 200)));
        // Some platforms ignore a request to move the cursor. Reading it back tells, and the test
        // is then skipped, since the drag depends on the real position.
        if (QCursor::pos() != picture->mapToGlobal(QPoint(200, 200)))
            GTEST_SKIP() << "the platform cannot place the cursor";
        QTest::mousePress(picture, c.Button, {}, QPoint(200, 200));
        EXPECT_TRUE(Dragging);
        // The cursor moves before the event is sent, so that both agree: 25 left and 40 up from
        // 200, 200 is 175, 160 in the picture. The boxes then scroll by the same 25 and 40.
        QCursor::setPos(QCursor::pos() - QPoint(25, 40));
        QTest::mouseMove(picture, QPoint(175, 160));
        QTest::mouseRelease(picture, c.Button, {}, QPoint(175, 160));
        EXPECT_FALSE(Dragging);
        EXPECT_EQ(Positions(form->ScrollBoxSource), QPoint(25, 40));
        EXPECT_EQ(Positions(form->ScrollBoxDestination), QPoint(25, 40));
    }
}

TEST_F(Dragging_, APictureThatFitsItsBoxDoesNotScroll) {
    LoadPicture(SharedPicture("tiny-10x10.bmp"));
    form->DragBegin({100, 100});
    // A move of 100 each way would scroll if there were room, but the small picture leaves a range
    // of zero.
    form->DragMove({0, 0});
    EXPECT_EQ(Positions(form->ScrollBoxSource), QPoint(0, 0));
    EXPECT_EQ(Positions(form->ScrollBoxDestination), QPoint(0, 0));
}

}  // namespace

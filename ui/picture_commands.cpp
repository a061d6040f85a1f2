// Loading the source picture, preparing the destination picture, and dragging both views.
#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>

#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "ui/form_base.h"
#include "ui/source_picture.h"

// Cancelling the dialog leaves the picture, its name and both views as they were.
void TFormBase::ButtonSourceClick(QObject* Sender) {
    if (!OpenDialogSource->Execute()) return;
    LoadSourceFile(OpenDialogSource->FileName, Sender);
}

// Everything after the local load replaces the window's state, so a throw from LoadSourcePicture
// must come before the first assignment. The Sender is only passed on to ButtonVypocetClick.
void TFormBase::LoadSourceFile(const std::string& fileName, QObject* Sender) {
    // Decoded whole into a local first: a file that cannot be read changes nothing.
    Picture loaded = LoadSourcePicture(fileName);
    ImageSource->Bitmap = std::move(loaded);
    SourceFileName = fileName;
    OpenDialogSource->FileName = fileName;
    ImageSource->resize(ImageSource->Bitmap.Width, ImageSource->Bitmap.Height);
    ImageSource->update();
    // Needs the new bitmap already in ImageSource, because the destination takes its size from
    // there.
    ResetDestination(*this);
    emit SourceLoaded(QString::fromStdString(fileName));
    // Runs last, when the picture, the file name and the cleared destination already agree.
    ButtonVypocetClick(Sender);
}

void ResetDestination(TFormBase& form) {
    const Picture& source = form.ImageSource->Bitmap;
    form.ImageDestination->resize(source.Width, source.Height);
    form.ImageDestination->Bitmap.Reset(source.Width, source.Height, 255);
    form.ImageDestination->update();
}

// The cursor is in screen coordinates. Positions relative to the image would shift as the image
// scrolls under the mouse.
void TFormBase::DragBegin(QPoint cursor) {
    Dragging = true;
    LastCursorX = cursor.x();
    LastCursorY = cursor.y();
}

// Works on the step since the last event: with LastCursorX 300, a cursor at 290 and the bar at 50,
// the bar goes to 50 - (290 - 300) = 60, so the picture follows the hand.
void TFormBase::DragMove(QPoint cursor) {
    if (!Dragging) return;
    // The source box moves first (each box clamps to its range); the destination copies it.
    QScrollBar* sourceX = ScrollBoxSource->horizontalScrollBar();
    QScrollBar* sourceY = ScrollBoxSource->verticalScrollBar();
    sourceX->setValue(sourceX->value() - (cursor.x() - LastCursorX));
    sourceY->setValue(sourceY->value() - (cursor.y() - LastCursorY));
    // Reads the value back from the source bar, after clamping, so both views show the same part
    // even at an edge.
    ScrollBoxDestination->horizontalScrollBar()->setValue(sourceX->value());
    ScrollBoxDestination->verticalScrollBar()->setValue(sourceY->value());
    LastCursorX = cursor.x();
    LastCursorY = cursor.y();
}

void TFormBase::DragEnd() { Dragging = false; }

void TFormBase::ImageSourceMouseDown(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    DragBegin(QCursor::pos());
}

void TFormBase::ImageSourceMouseMove(QObject*, Qt::KeyboardModifiers, QPoint) { DragMove(QCursor::pos()); }

void TFormBase::ImageSourceMouseUp(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) { DragEnd(); }

// The destination's three handlers forward to the source's, so a drag begun on either picture
// scrolls both.
void TFormBase::ImageDestinationMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                          QPoint Position) {
    ImageSourceMouseDown(Sender, Button, Shift, Position);
}

void TFormBase::ImageDestinationMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, QPoint Position) {
    ImageSourceMouseMove(Sender, Shift, Position);
}

void TFormBase::ImageDestinationMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                        QPoint Position) {
    ImageSourceMouseUp(Sender, Button, Shift, Position);
}

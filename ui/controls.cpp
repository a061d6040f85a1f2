/*
 * Small widgets and text helpers shared by the form's handlers. TImage paints straight from its
 * public Bitmap and forwards the mouse to whichever callbacks are set, so code that changes the
 * bitmap must ask for the repaint itself. TLabel and TShape cover looks only, while SetEditText
 * lets an error from a change handler reach the code that set the text.
 */
#include "ui/controls.h"

#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include "ui/handler_guard.h"

TLabel::TLabel(const QString& name, QWidget* parent) : QLabel(parent) {
    setObjectName(name);
    setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const std::string& text) {
    setText(QString::fromStdString(text));
    resize(sizeHint());
    // Moves after the resize, since width() must be the new one: with the edge at 200, a caption
    // 50 wide starts at 150. A negative edge means the label stays anchored at its left.
    if (rightEdge_ >= 0) move(rightEdge_ - width(), y());
}

std::string TLabel::Caption() const { return text().toStdString(); }

void TLabel::KeepRightEdgeAt(int right) {
    rightEdge_ = right;
    move(rightEdge_ - width(), y());
}

TImage::TImage(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    // Without tracking, Qt reports moves only while a button is held.
    setMouseTracking(true);
}

void TImage::paintEvent(QPaintEvent* event) {
    if (Bitmap.Width <= 0 || Bitmap.Height <= 0 || !Bitmap.IsValid()) return;
    // A view of the bitmap's own bytes: nothing is copied.
    const QImage view(Bitmap.Rgb.data(), Bitmap.Width, Bitmap.Height, Bitmap.Width * 3, QImage::Format_RGB888);
    // Limits the drawing to the exposed part that the bitmap covers.
    const QRect area = event->rect() & view.rect();
    if (area.isEmpty()) return;
    QPainter painter(this);
    painter.drawImage(area.topLeft(), view, area);
}

void TImage::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown) OnMouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(event->modifiers(), event->position().toPoint());
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp) OnMouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

TShape::TShape(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TShape::paintEvent(QPaintEvent*) {
    constexpr int pen = 3;
    QPainter painter(this);
    const QColor red(Qt::red);
    const int w = width();
    const int h = height();
    // Filled bars lie wholly inside the widget, where a wide pen stroke along its edge would be
    // cut.
    painter.fillRect(0, 0, w, pen, red);
    painter.fillRect(0, h - pen, w, pen, red);
    painter.fillRect(0, 0, pen, h, red);
    painter.fillRect(w - pen, 0, pen, h, red);
}

TLengthValidator::TLengthValidator(int length, QObject* parent) : QValidator(parent), length_(length) {}

QValidator::State TLengthValidator::validate(QString& input, int&) const {
    return input.size() <= length_ ? Acceptable : Invalid;
}

std::string TextOf(const QLineEdit* edit) { return edit->text().toStdString(); }

void SetEditText(QLineEdit* edit, const std::string& text) {
    const QString value = QString::fromStdString(text);
    // An equal text is left alone, which keeps the cursor and selection and raises no handler.
    if (edit->text() == value) return;
    edit->setText(value);
    // The handler has already run inside setText, so its error can continue from here.
    RethrowNestedError();
}

char DecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    // A single ASCII character such as "," is used as it is.
    if (point.size() == 1 && point[0].unicode() < 128) return static_cast<char>(point[0].unicode());
    return '.';
}

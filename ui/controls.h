// The window's own kinds of controls and the small text helpers its handlers use.
#pragma once

#include <QLabel>
#include <QValidator>
#include <QWidget>
#include <functional>
#include <string>

#include "coder/picture.h"

class QLineEdit;

// A label that sizes itself to its text. Its text is plain text, never markup.
class TLabel : public QLabel {
    Q_OBJECT

public:
    TLabel(const QString& name, QWidget* parent);

    void SetCaption(const std::string& text);
    std::string Caption() const;

    // Makes the label grow to the left: its right edge stays at `right`.
    void KeepRightEdgeAt(int right);

private:
    int rightEdge_ = -1;
};

// An image control: shows its bitmap unscaled from its top-left corner and reports
// the mouse.
class TImage : public QWidget {
    Q_OBJECT

public:
    TImage(const QString& name, QWidget* parent);

    Picture Bitmap;

    using ButtonEvent = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, QPoint)>;
    using MoveEvent = std::function<void(Qt::KeyboardModifiers, QPoint)>;
    ButtonEvent OnMouseDown;
    MoveEvent OnMouseMove;
    ButtonEvent OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// A rectangle outline: a red frame 3 pixels wide, no fill. The mouse passes through it.
class TShape : public QWidget {
    Q_OBJECT

public:
    TShape(const QString& name, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Limits what the user types to `length` characters; a text the program sets is shown whole.
class TLengthValidator : public QValidator {
public:
    TLengthValidator(int length, QObject* parent);
    State validate(QString& input, int& position) const override;

private:
    int length_;
};

std::string TextOf(const QLineEdit* edit);

// Sets an edit's text when it differs from the text shown; that raises the edit's change
// handler, and an error of that handler continues here.
void SetEditText(QLineEdit* edit, const std::string& text);

// The decimal separator of the user's regional settings ("." when it is not one byte).
char DecimalSeparator();

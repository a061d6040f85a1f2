// The window's controls, their settings, the tab order and the event bindings.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QTimer>

#include "ui/app_icon.h"
#include "ui/controls.h"
#include "ui/error_display.h"
#include "ui/file_dialog.h"
#include "ui/form_base.h"
#include "ui/handler_guard.h"

namespace {

// A description and its patterns, as TFileDialog::QtFilters splits them; the dialog shows "Soubory
// INI (*.ini *.INI)".
constexpr const char* IniFilter = "Soubory INI (*.ini)|*.ini";
constexpr const char* PictureFilter = "Obrázky JPG a BMP (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp";

// Changes a copy, so the family and pixel size stay those of the widget passed in. The form's own
// font must therefore be set before the first bold control is made.
QFont BoldOf(const QWidget* widget) {
    QFont font = widget->font();
    font.setBold(true);
    return font;
}

// Returns the control in its own type, so that a control can be created, placed and assigned to
// its member in one expression.
template <class Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(left, top, width, height);
    return control;
}

// Takes a position but no size. The caption comes last, after the font and the place are set.
TLabel* MakeLabel(QWidget* form, const char* name, int left, int top, const char* text, bool bold = false) {
    auto* label = new TLabel(QString::fromLatin1(name), form);
    if (bold) label->setFont(BoldOf(form));
    label->move(left, top);
    label->SetCaption(text);
    return label;
}

QLineEdit* MakeEdit(QWidget* form, const char* name, int left, int top, int width, const char* text) {
    auto* edit = Place(new QLineEdit(QString::fromUtf8(text), form), name, left, top, width, 21);
    edit->setFont(BoldOf(form));
    return edit;
}

QPushButton* MakeButton(QWidget* form, const char* name, int left, int top, int width, const char* text) {
    return Place(new QPushButton(QString::fromUtf8(text), form), name, left, top, width, 21);
}

QPushButton* MakePictureButton(QWidget* form, const char* name, int left, int top, const char* hint,
                               QStyle::StandardPixmap picture, int pictureSize) {
    auto* button = Place(new QPushButton(form), name, left, top, 41, 21);
    button->setIcon(form->style()->standardIcon(picture));
    button->setIconSize(QSize(pictureSize, pictureSize));
    button->setToolTip(QString::fromUtf8(hint));
    button->hide();  // the design keeps both hidden, and nothing shows them
    return button;
}

QCheckBox* MakeCheckBox(QWidget* form, const char* name, int left, int top, int width, const char* text) {
    return Place(new QCheckBox(QString::fromUtf8(text), form), name, left, top, width, 17);
}

// Sets the caller's picture member through the reference and returns the box, so one call creates
// both controls.
QScrollArea* MakeScrollBox(QWidget* form, const char* name, int left, TImage*& image, const char* imageName) {
    auto* box = Place(new QScrollArea(form), name, left, 152, 337, 353);
    box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    box->setFocusPolicy(Qt::NoFocus);
    // The picture keeps its own size instead of being stretched to the box, which is what makes
    // scroll bars appear for a larger picture.
    box->setWidgetResizable(false);
    // Created without a parent, because setWidget below makes the scroll area its owner.
    image = new TImage(QString::fromLatin1(imageName), nullptr);
    image->resize(105, 105);
    box->setWidget(image);
    return box;
}

// Connects a control's signal to a handler of the window, which receives the control
// as its sender and runs guarded.
template <class Control, class Signal>
void Bind(TFormBase* form, Control* control, Signal signal, void (TFormBase::*handler)(QObject*)) {
    // The form is the connection's context, so the connection ends when either the form or the
    // control is destroyed. The lambda takes no parameters and Qt drops the signal's arguments: a
    // handler has to read the new text or value from the control.
    QObject::connect(control, signal, form,
                     [form, control, handler] { RunHandler([&] { (form->*handler)(control); }); });
}

using ButtonHandler = void (TFormBase::*)(QObject*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint);
using MoveHandler = void (TFormBase::*)(QObject*, Qt::KeyboardModifiers, QPoint);

// Connects a picture's mouse press, move and release to handlers of the window.
void BindMouse(TFormBase* form, TImage* image, ButtonHandler down, MoveHandler move, ButtonHandler up) {
    // Pointers are captured by value, since the function is stored in the picture and outlives
    // this call. The form pointer stays usable because the picture is a descendant of the form.
    // Assigning replaces a function set earlier; these are not signals with several receivers.
    image->OnMouseDown = [=](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position) {
        RunHandler([&] { (form->*down)(image, button, shift, position); });
    };
    image->OnMouseMove = [=](Qt::KeyboardModifiers shift, QPoint position) {
        RunHandler([&] { (form->*move)(image, shift, position); });
    };
    image->OnMouseUp = [=](Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint position) {
        RunHandler([&] { (form->*up)(image, button, shift, position); });
    };
}

}  // namespace

// Must run before SetTabOrder and BindEvents, which use the member pointers set here. The controls
// are children of the form, directly or through a scroll box, and are deleted with it. Since no
// event is bound yet, the starting texts and values below raise no handler.
void TFormBase::CreateControls() {
    setObjectName(QStringLiteral("FormBase"));
    setWindowTitle(QString::fromUtf8(ApplicationTitle));
    setWindowIcon(ApplicationIcon());
    // An 8-point sans serif 11 pixels high, the size every control is laid out for.
    QFont designFont;
    // Qt uses the first of these families that is installed. The size is given in pixels, so that
    // it does not grow with the screen's resolution while the coordinates below stay fixed.
    designFont.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    designFont.setPixelSize(11);
    setFont(designFont);
    // FormCreate later takes this size as the window's minimum. The height belongs with the tops
    // of the bottom labels: 536 - 512 = 24 is the distance FollowBottomAnchors keeps, so change
    // them together with its constant.
    resize(886, 536);

    Label1 =
        MakeLabel(this, "Label1", 8, 8, "Tvar neuronové sítě (např.: x*y*color-15-n, x*y*color vstupů a n výstupů)");
    ImageIkona = Place(new QLabel(this), "ImageIkona", 720, 24, 33, 33);
    ImageIkona->setPixmap(ApplicationPicture());
    ImageIkona->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ImageIkona->setToolTip(QStringLiteral("Kavo"));
    LabelSynapse = MakeLabel(this, "LabelSynapse", 566, 8, "Synapse 0");
    LabelSynapse->KeepRightEdgeAt(616);
    Label3 = MakeLabel(this, "Label3", 520, 67, "Celkem vzorů");
    LabelCelkem = MakeLabel(this, "LabelCelkem", 600, 67, "0");
    Label4 = MakeLabel(this, "Label4", 8, 48, "Blok v ose X a Y");
    Label9 = MakeLabel(this, "Label9", 416, 86, "Provést cyklů");
    LabelChybaNW = MakeLabel(this, "LabelChybaNW", 624, 128, "Chyba");
    Label2 = MakeLabel(this, "Label2", 74, 68, "x");
    LabelNetOut = MakeLabel(this, "LabelNetOut", 176, 108, "0", true);
    Label6 = MakeLabel(this, "Label6", 8, 512, "Original");
    Label7 = MakeLabel(this, "Label7", 376, 512, "Neuron");
    LabelOriginal = MakeLabel(this, "LabelOriginal", 48, 512, "0");
    LabelNeuron = MakeLabel(this, "LabelNeuron", 416, 512, "0");
    Label8 = MakeLabel(this, "Label8", 8, 88, "Kvantování výstupu v bits");
    Label5 = MakeLabel(this, "Label5", 176, 48, "Kódovací neuronová síť");
    LabelNetIn = MakeLabel(this, "LabelNetIn", 176, 68, "0", true);
    Label10 = MakeLabel(this, "Label10", 176, 88, "Dekódovací neuronová síť");

    // Created before ButtonBuild, so the button lies above it and only the rim shows: 2 pixels on
    // the left, top and bottom, 4 on the right (622 + 93 = 717 against 624 + 89 = 713).
    Shape = Place(new TShape(QStringLiteral("Shape"), this), "Shape", 622, 22, 93, 25);
    Shape->hide();

    // Left empty here; FormCreate writes the shape from the block size in EditX and EditY, so both
    // need a number by then.
    EditNet = MakeEdit(this, "EditNet", 8, 24, 609, "");
    ButtonBuild = MakeButton(this, "ButtonBuild", 624, 24, 89, "Vytvořit síť");
    BitBtnSave = MakePictureButton(this, "BitBtnSave", 672, 56, "Uložit", QStyle::SP_DialogSaveButton, 14);
    CheckBoxStart = MakeCheckBox(this, "CheckBoxStart", 416, 66, 45, "Start");
    BitBtnLoad = MakePictureButton(this, "BitBtnLoad", 624, 56, "Načíst", QStyle::SP_DialogOpenButton, 16);
    EditX = MakeEdit(this, "EditX", 8, 64, 57, "2");
    // The edit is the validator's parent and deletes it. A validator judges what is typed, while
    // text set from code is not checked by it.
    EditX->setValidator(new TLengthValidator(1, EditX));
    ButtonNaucit = MakeButton(this, "ButtonNaucit", 519, 102, 90, "Naučit");
    EditPocet = MakeEdit(this, "EditPocet", 416, 102, 89, "10");
    ProgressBar = Place(new QProgressBar(this), "ProgressBar", 416, 122, 89, 6);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setFocusPolicy(Qt::NoFocus);
    ButtonVypocet = MakeButton(this, "ButtonVypocet", 624, 102, 89, "Výpočet");
    CheckBoxAuto = MakeCheckBox(this, "CheckBoxAuto", 520, 126, 49, "Auto");
    EditY = MakeEdit(this, "EditY", 96, 64, 57, "2");
    EditY->setValidator(new TLengthValidator(1, EditY));
    ScrollBoxSource = MakeScrollBox(this, "ScrollBoxSource", 8, ImageSource, "ImageSource");
    ScrollBoxDestination = MakeScrollBox(this, "ScrollBoxDestination", 376, ImageDestination, "ImageDestination");
    ButtonSource = MakeButton(this, "ButtonSource", 8, 128, 145, "Načíst obrázek...");

    TrackBarBits = Place(new QSlider(Qt::Horizontal, this), "TrackBarBits", 48, 104, 105, 25);
    // A new slider stands at 0, outside this range, so this call already moves it to 1 and emits
    // valueChanged; that reaches no handler here.
    TrackBarBits->setRange(1, 8);
    TrackBarBits->setValue(4);
    // Qt's default page step is 10, which would jump from one end of this range to the other.
    TrackBarBits->setPageStep(1);
    TrackBarBits->setSingleStep(1);
    TrackBarBits->setTickPosition(QSlider::TicksBelow);
    TrackBarBits->setTickInterval(1);

    EditBits = MakeEdit(this, "EditBits", 8, 104, 33, "0");
    EditBits->setReadOnly(true);
    // The background takes the colour of a button, so the box does not look editable. The palette
    // is a copy and has no effect until it is set back.
    QPalette face = EditBits->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    EditBits->setPalette(face);

    // Ten ticks a second once started; the constructor starts it after the events are bound.
    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(100);

    // The dialogs' starting folders stay empty here; FormCreate sets them to the program's folder.
    OpenDialog = new TFileDialog(TFileDialog::Kind::Open, QStringLiteral("OpenDialog"), this);
    OpenDialog->Filter = IniFilter;
    SaveDialog = new TFileDialog(TFileDialog::Kind::Save, QStringLiteral("SaveDialog"), this);
    SaveDialog->Filter = IniFilter;
    OpenDialogSource = new TFileDialog(TFileDialog::Kind::Open, QStringLiteral("OpenDialogSource"), this);
    OpenDialogSource->Filter = PictureFilter;
}

void TFormBase::SetTabOrder() {
    // This order differs from the order of creation, which Qt would otherwise follow. The progress
    // bar and the scroll boxes take no focus and the two picture buttons are hidden, so Tab passes
    // over them.
    const QWidget* order[] = {EditNet,      ButtonBuild,  BitBtnSave,      BitBtnLoad,           CheckBoxStart,
                              EditX,        ButtonNaucit, EditPocet,       ProgressBar,          ButtonVypocet,
                              CheckBoxAuto, EditY,        ScrollBoxSource, ScrollBoxDestination, ButtonSource,
                              TrackBarBits, EditBits};
    // Links each control to its successor, 16 calls for 17 controls. The calls have to run from
    // front to back, since each one moves the second control to just behind the first.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
}

void TFormBase::BindEvents() {
    // textChanged is emitted for setText from code too, unlike textEdited, so a handler that
    // writes one of these edits can start another handler inside itself. Setting the same text
    // again emits nothing.
    Bind(this, EditNet, &QLineEdit::textChanged, &TFormBase::EditNetChange);
    Bind(this, EditX, &QLineEdit::textChanged, &TFormBase::EditXChange);
    Bind(this, EditY, &QLineEdit::textChanged, &TFormBase::EditYChange);
    Bind(this, ButtonBuild, &QPushButton::clicked, &TFormBase::ButtonBuildClick);
    Bind(this, ButtonVypocet, &QPushButton::clicked, &TFormBase::ButtonVypocetClick);
    // Also emitted when code moves the slider, but only if the value really changes.
    Bind(this, TrackBarBits, &QSlider::valueChanged, &TFormBase::TrackBarBitsChange);
    Bind(this, ButtonNaucit, &QPushButton::clicked, &TFormBase::ButtonNaucitClick);
    Bind(this, Timer, &QTimer::timeout, &TFormBase::TimerTimer);
    // Both buttons are hidden, yet calling click() on an enabled hidden button still emits this
    // signal.
    Bind(this, BitBtnSave, &QPushButton::clicked, &TFormBase::BitBtnSaveClick);
    Bind(this, BitBtnLoad, &QPushButton::clicked, &TFormBase::BitBtnLoadClick);
    Bind(this, ButtonSource, &QPushButton::clicked, &TFormBase::ButtonSourceClick);

    // The three handlers of a picture belong together as the start, steps and end of one drag, so
    // bind them as a set.
    BindMouse(this, ImageSource, &TFormBase::ImageSourceMouseDown, &TFormBase::ImageSourceMouseMove,
              &TFormBase::ImageSourceMouseUp);
    BindMouse(this, ImageDestination, &TFormBase::ImageDestinationMouseDown, &TFormBase::ImageDestinationMouseMove,
              &TFormBase::ImageDestinationMouseUp);
}

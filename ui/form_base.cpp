/*
 * Builds the main window, defines the state its handlers share and lays the window out again on
 * each resize. The constructor creates the controls, binds their events and then runs FormCreate,
 * which fixes the minimum size, sets the dialogs' folders, writes the first shape text and runs
 * the build handler. On a resize the bottom labels get their height first, then FormResize divides
 * the width between the two pictures.
 */
#include "ui/form_base.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QLineEdit>

#include "text/numbers.h"
#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "ui/handler_guard.h"
#include "ui/workers/pass_worker.h"

KAVO_NETWORK EncodingNetwork;
KAVO_NETWORK DecodingNetwork;
std::string NetworkName;
std::string AppDir;
int InitialWidth = 0;
int InitialHeight = 0;
bool Dragging = false;
int LastCursorX = 0;
int LastCursorY = 0;

namespace {
// The bottom labels keep this distance between their tops and the client area's bottom.
constexpr int BottomLabelDistance = 536 - 512;
}  // namespace

TFormBase::TFormBase(QWidget* owner)
    : QWidget(owner), passWorker_(std::make_unique<TPassWorker>([this](int done, int total) { ShowProgress(done, total); })) {
    CreateControls();
    SetTabOrder();
    // Bound only now: setting up the controls raises no handler.
    BindEvents();
    // Ticks are delivered by the event loop, so none arrives before the constructor returns unless
    // a handler runs a loop of its own.
    Timer->start();
    RunHandler([this] { FormCreate(this); });
}

// Defined here because unique_ptr needs the complete TPassWorker, which the header only declares.
TFormBase::~TFormBase() = default;

void TFormBase::FormCreate(QObject* Sender) {
    // The window cannot be made smaller than it is now; each direction is limited on its own.
    InitialWidth = width();
    InitialHeight = height();
    setMinimumSize(InitialWidth, InitialHeight);
    SeedRandomFromClock();
    AppDir = QCoreApplication::applicationDirPath().toStdString();
    OpenDialog->InitialDir = AppDir;
    SaveDialog->InitialDir = AppDir;
    OpenDialogSource->InitialDir = AppDir;
    const long long x = LeadingInt(TextOf(EditX));
    const long long y = LeadingInt(TextOf(EditY));
    // Three values per pixel: a 2 x 2 block gives 2 * 2 * 3 = 12 and the text "12-8".
    SetEditText(EditNet, std::to_string(x * y * 3) + "-8");
    EditNetChange(Sender);
    ButtonBuildClick(Sender);
}

void TFormBase::FollowBottomAnchors() {
    for (TLabel* label : {Label6, Label7, LabelOriginal, LabelNeuron})
        label->move(label->x(), height() - BottomLabelDistance);
}

void TFormBase::FormResize(QObject*) {
    const auto W = [this] { return width(); };
    const auto H = [this] { return height(); };
    // At a width of 886 each box is (886 - 50) / 2 = 418 wide; with the source at 8, the
    // destination starts at 8 + 418 + 36 = 462 and ends at 880.
    ScrollBoxSource->resize((W() - 50) / 2, ScrollBoxSource->height());
    ScrollBoxSource->resize(ScrollBoxSource->width(), H() - ScrollBoxSource->y() - 30);
    ScrollBoxDestination->move(ScrollBoxSource->x() + ScrollBoxSource->width() + 36, ScrollBoxDestination->y());
    ScrollBoxDestination->resize((W() - 50) / 2, ScrollBoxDestination->height());
    ScrollBoxDestination->resize(ScrollBoxDestination->width(), H() - ScrollBoxDestination->y() - 30);
    Label7->move(ScrollBoxDestination->x(), Label7->y());
    LabelNeuron->move(ScrollBoxDestination->x() + Label7->width() + 8, LabelNeuron->y());
}

void TFormBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FollowBottomAnchors();
    RunHandler([this] { FormResize(this); });
}

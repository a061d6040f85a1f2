/*
 * Builds the window around the form: menus whose actions call the form's handlers, a status bar
 * that shows its pass figures, and then the parts added by other files. Actions that must rest
 * during a pass are collected as rules in passRules_, and UpdateActions applies them when a pass
 * starts or ends and when a picture is loaded. The form has to exist first, because the menus read
 * its controls and connect to its signals. Closing during a pass stops the pass and is tried again
 * after it.
 */
#include "ui/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "ui/app_icon.h"
#include "ui/coding_choices_dialog.h"
#include "ui/compressed_commands.h"
#include "ui/controls.h"
#include "ui/error_display.h"
#include "ui/file_dialog.h"
#include "ui/handler_guard.h"
#include "ui/install_measures.h"
#include "ui/learning_settings.h"
#include "ui/levels_choice.h"
#include "ui/quality_curve_dialog.h"
#include "ui/search_settings_dialog.h"

namespace {

// The parts that other files add to the window, installed in this order after the
// standard menus and the status bar. A new part adds one line here.
std::vector<WindowPart> AddedWindowParts() {
    // The order shows in the window: AddMenu inserts just before "Nápověda", so a later part's
    // menu stands to the right of an earlier one's, and entries appended to a shared menu follow
    // one another in the same way.
    return {InstallMeasures,      InstallCompressedFile, InstallLevelsChoice, InstallLearningSettings,
            InstallCodingChoices, InstallQualityCurve,   InstallSearchSettings};
}

}  // namespace

TMainWindow::TMainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QString::fromUtf8(ApplicationTitle));
    setWindowIcon(ApplicationIcon());
    setAcceptDrops(true);

    // The form runs FormCreate while it is made, at its designed size, which becomes its
    // minimum; the frame around it then starts at the size that shows it whole.
    Form = new TFormBase(this);
    setCentralWidget(Form);

    CreateFileMenu();
    CreateNetworkMenu();
    CreateHelpMenu();
    CreateStatusBar();
    // The parts run after the menus are made, since they append to MenuNetwork and AddMenu needs
    // MenuHelp as its anchor.
    for (WindowPart part : AddedWindowParts())
        part(*this);

    connect(Form, &TFormBase::SourceLoaded, this, [this](const QString& fileName) {
        AddRecentPicture(fileName);
        UpdateActions();
    });
    connect(Form, &TFormBase::PassRunningChanged, this, [this] { UpdateActions(); });
    resize(minimumSizeHint());
    RestoreSettings();
    // DisableDuringPass only records its rules, so this call gives those of the menus and of the
    // added parts their first effect.
    UpdateActions();
}

TMainWindow::~TMainWindow() = default;

// Makes a menu entry whose command runs inside RunHandler, as the form's own handlers do. Empty
// keys leave the entry without a shortcut.
QAction* TMainWindow::AddAction(QMenu* menu, const QString& text, const char* name, const QKeySequence& keys,
                                const std::function<void()>& command) {
    auto* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) action->setShortcut(keys);
    // The command is captured by copy: the parameter usually refers to a temporary that is gone
    // when AddAction returns, long before the first click.
    connect(action, &QAction::triggered, this, [command] { RunHandler(command); });
    return action;
}

void TMainWindow::CreateFileMenu() {
    MenuFile = menuBar()->addMenu(QStringLiteral("&Soubor"));
    MenuFile->setObjectName(QStringLiteral("MenuFile"));
    // The lambda captures the window, not the action, so ActionLoadPicture is read at the click,
    // when this assignment has been made. The other entries that pass themselves as the sender
    // rely on the same.
    ActionLoadPicture = AddAction(MenuFile, QStringLiteral("&Načíst obrázek…"), "ActionLoadPicture", QKeySequence::Open,
                                  [this] { Form->ButtonSourceClick(ActionLoadPicture); });
    ActionLoadNetwork = AddAction(MenuFile, QStringLiteral("Načíst &síť…"), "ActionLoadNetwork", {},
                                  [this] { Form->BitBtnLoadClick(ActionLoadNetwork); });
    ActionSaveNetwork = AddAction(MenuFile, QStringLiteral("&Uložit síť…"), "ActionSaveNetwork", QKeySequence::Save,
                                  [this] { Form->BitBtnSaveClick(ActionSaveNetwork); });
    ActionExportPicture = AddAction(MenuFile, QStringLiteral("Uložit &obnovený obrázek…"), "ActionExportPicture",
                                    QKeySequence(Qt::CTRL | Qt::Key_E), [this] { ExportPictureClick(); });
    MenuFile->addSeparator();
    ActionOpenWork = AddAction(MenuFile, QStringLiteral("Otevřít &práci…"), "ActionOpenWork",
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] { OpenWorkClick(); });
    ActionSaveWork = AddAction(MenuFile, QStringLiteral("Uložit p&ráci…"), "ActionSaveWork",
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { SaveWorkClick(); });
    MenuFile->addSeparator();
    MenuRecent = MenuFile->addMenu(QStringLiteral("Naposledy &otevřené"));
    MenuRecent->setObjectName(QStringLiteral("MenuRecentPictures"));
    MenuFile->addSeparator();
    // Goes through closeEvent, so quitting saves the settings and waits for a running pass. That
    // is why this action needs no rule below.
    ActionQuit = AddAction(MenuFile, QStringLiteral("&Konec"), "ActionQuit", QKeySequence::Quit, [this] { close(); });

    SaveDialogPicture = new TFileDialog(TFileDialog::Kind::Save, QStringLiteral("SaveDialogPicture"), this);
    SaveDialogPicture->Filter =
        "Obrázek PNG (*.png)|*.png|Obrázek BMP (*.bmp)|*.bmp|Obrázek JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg";

    constexpr const char* WorkFilter = "Práce KavoBitmap (*.kavo)|*.kavo";
    OpenDialogWork = new TFileDialog(TFileDialog::Kind::Open, QStringLiteral("OpenDialogWork"), this);
    OpenDialogWork->Filter = WorkFilter;
    SaveDialogWork = new TFileDialog(TFileDialog::Kind::Save, QStringLiteral("SaveDialogWork"), this);
    SaveDialogWork->Filter = WorkFilter;

    DisableDuringPass(ActionLoadPicture);
    DisableDuringPass(ActionOpenWork);
    DisableDuringPass(ActionSaveWork);
    DisableDuringPass(ActionLoadNetwork);
    DisableDuringPass(ActionSaveNetwork);
    DisableDuringPass(ActionExportPicture, [this] { return Form->ImageDestination->Bitmap.Width > 0; });
    // One rule on the submenu's own action keeps the whole list from being opened during a pass or
    // while it is empty.
    DisableDuringPass(MenuRecent->menuAction(), [this] { return !recentPictures_.isEmpty(); });
}

void TMainWindow::CreateNetworkMenu() {
    MenuNetwork = menuBar()->addMenu(QStringLiteral("Sí&ť"));
    MenuNetwork->setObjectName(QStringLiteral("MenuNetwork"));
    ActionBuild = AddAction(MenuNetwork, QStringLiteral("&Vytvořit síť"), "ActionBuild",
                            QKeySequence(Qt::CTRL | Qt::Key_B), [this] { Form->ButtonBuildClick(ActionBuild); });
    // During a pass the training command stops it, as its button does.
    ActionTrain = AddAction(MenuNetwork, QStringLiteral("&Naučit"), "ActionTrain", QKeySequence(Qt::CTRL | Qt::Key_T),
                            [this] { Form->ButtonNaucitClick(ActionTrain); });
    ActionStop = AddAction(MenuNetwork, QStringLiteral("&Zastavit učení"), "ActionStop", QKeySequence(Qt::Key_Escape),
                           [this] { Form->StopPass(); });
    ActionCompute = AddAction(MenuNetwork, QStringLiteral("&Výpočet"), "ActionCompute",
                              QKeySequence(Qt::CTRL | Qt::Key_R), [this] { Form->ButtonVypocetClick(ActionCompute); });
    MenuNetwork->addSeparator();
    // Made without AddAction because it has no command to run: its state goes to the check box,
    // which TimerTimer reads.
    ActionAuto = MenuNetwork->addAction(QStringLiteral("&Automaticky učit"));
    ActionAuto->setObjectName(QStringLiteral("ActionAuto"));
    ActionAuto->setCheckable(true);
    // Takes over the state the form was made with, before the connections below exist.
    ActionAuto->setChecked(Form->CheckBoxAuto->isChecked());
    // The action and the check box show one setting: each follows the other.
    connect(ActionAuto, &QAction::toggled, Form->CheckBoxAuto, &QCheckBox::setChecked);
    // The two connections do not chase each other, since toggled is emitted only on a real change:
    // checking the action checks the box, the box checks the action again, and that call finds
    // nothing to change. Loading a network unchecks the box and so the action too.
    connect(Form->CheckBoxAuto, &QCheckBox::toggled, ActionAuto, &QAction::setChecked);

    // ActionTrain gets no rule here: disabled, it could not stop the pass.
    DisableDuringPass(ActionBuild);
    DisableDuringPass(ActionCompute);
    // The reverse of the pass rules, enabled only while a pass runs, so it follows the signal
    // directly and stays out of passRules_.
    connect(Form, &TFormBase::PassRunningChanged, ActionStop, &QAction::setEnabled);
    ActionStop->setEnabled(false);
}

void TMainWindow::CreateHelpMenu() {
    MenuHelp = menuBar()->addMenu(QStringLiteral("&Nápověda"));
    MenuHelp->setObjectName(QStringLiteral("MenuHelp"));
    ActionAbout = AddAction(MenuHelp, QStringLiteral("&O programu"), "ActionAbout", {}, [this] { ShowAbout(); });
}

void TMainWindow::CreateStatusBar() {
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    // The figures of a running training pass: cycle, speed and time left.
    auto* passStatus = new QLabel(this);
    passStatus->setObjectName(QStringLiteral("LabelPassStatus"));
    statusBar()->addPermanentWidget(passStatus);
    // The form sends an empty text when a pass ends, which clears the label.
    connect(Form, &TFormBase::PassStatusChanged, passStatus, &QLabel::setText);
}

// Inserts before "Nápověda", so CreateHelpMenu must have run. The window owns the new menu.
QMenu* TMainWindow::AddMenu(const QString& title, const QString& objectName) {
    auto* menu = new QMenu(title, this);
    menu->setObjectName(objectName);
    menuBar()->insertMenu(MenuHelp->menuAction(), menu);
    return menu;
}

// Records the rule without applying it; the action changes at the next UpdateActions. The pointer
// is kept, so the action must live as long as the window uses its rules.
void TMainWindow::DisableDuringPass(QAction* action, std::function<bool()> allowed) {
    passRules_.push_back({action, std::move(allowed)});
}

// While a pass runs each listed action is disabled and its condition is not asked. Otherwise an
// action without a condition is enabled, and one with a condition follows it: with a rebuilt
// picture of width 0, ActionExportPicture stays disabled. Conditions are asked here only, not when
// a menu opens.
void TMainWindow::UpdateActions() {
    const bool running = Form->PassRunning();
    for (const PassRule& rule : passRules_)
        rule.Action->setEnabled(!running && (!rule.Allowed || rule.Allowed()));
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    if (Form->PassRunning()) {
        // The pass stops at its next block, finishes as after a normal end, and the window
        // closes once its handler has returned.
        event->ignore();
        Form->StopPass();
        // A single shot is enough: a pass inside another emits nothing, so the next change after
        // this point is the end of the outermost pass.
        connect(
            Form, &TFormBase::PassRunningChanged, this,
            [this](bool running) {
                // The signal is emitted from inside the form's handler, and ButtonVypocetClick
                // still updates labels after it. The zero timer puts the close off until control
                // is back in the event loop.
                if (!running) QTimer::singleShot(0, this, &QWidget::close);
            },
            Qt::SingleShotConnection);
        return;
    }
    // Reached only with no pass running; a close that was put off comes through here on its second
    // try.
    SaveSettings();
    event->accept();
}

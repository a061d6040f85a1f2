// The application's top-level window: the designed form as its central widget, with a menu
// bar above it and a status bar below it. The form itself stays as designed; everything
// here only reaches its handlers.
//
// Other parts of the window add their own menus, actions, status-bar widgets and docks in
// their own files: a function that takes the window and installs them, listed once in
// WindowParts (main_window.cpp). AddMenu keeps "Nápověda" the last menu, and actions that
// must not run while a pass is under way are handed to DisableDuringPass.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <vector>

#include "ui/form_base.h"

class QAction;
class QLabel;
class QMenu;
class TFileDialog;

class TMainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;

    TFormBase* Form = nullptr;

    QMenu* MenuFile = nullptr;     // Soubor
    QMenu* MenuRecent = nullptr;   // Soubor → Naposledy otevřené
    QMenu* MenuNetwork = nullptr;  // Síť
    QMenu* MenuHelp = nullptr;     // Nápověda

    QAction* ActionLoadPicture = nullptr;
    QAction* ActionLoadNetwork = nullptr;
    QAction* ActionSaveNetwork = nullptr;
    QAction* ActionExportPicture = nullptr;
    QAction* ActionOpenWork = nullptr;
    QAction* ActionSaveWork = nullptr;
    QAction* ActionQuit = nullptr;
    QAction* ActionBuild = nullptr;
    QAction* ActionTrain = nullptr;
    QAction* ActionStop = nullptr;
    QAction* ActionCompute = nullptr;
    QAction* ActionAuto = nullptr;
    QAction* ActionAbout = nullptr;

    // The dialogs of the window's own commands.
    TFileDialog* SaveDialogPicture = nullptr;
    TFileDialog* OpenDialogWork = nullptr;
    TFileDialog* SaveDialogWork = nullptr;

    // A new menu before "Nápověda".
    QMenu* AddMenu(const QString& title, const QString& objectName);

    // The action is disabled while a pass runs; when no pass runs it is enabled where
    // `allowed` (if given) says so. UpdateActions applies these rules again.
    void DisableDuringPass(QAction* action, std::function<bool()> allowed = {});
    void UpdateActions();

    // The pictures of Soubor → Naposledy otevřené, the latest first.
    QStringList RecentPictures() const { return recentPictures_; }
    static constexpr int MaxRecentPictures = 8;

    // Window commands; each runs guarded like a handler of the form.
    void ExportPictureClick();
    void SaveWorkClick();
    void OpenWorkClick();
    void ShowAbout();
    // Loads a file dropped on the window: a picture as the picture button, a network file
    // as the network button, a work file as Otevřít práci; other files are refused.
    void DropFile(const QString& fileName);
    // Opens the file named on the command line as a dropped one (one at the most).
    void OpenFromCommandLine(const QStringList& files);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreateFileMenu();
    void CreateNetworkMenu();
    void CreateHelpMenu();
    void CreateStatusBar();
    void AddRecentPicture(const QString& fileName);
    void FillRecentMenu();
    void RestoreSettings();
    void SaveSettings() const;
    QAction* AddAction(QMenu* menu, const QString& text, const char* name, const QKeySequence& keys,
                       const std::function<void()>& command);

    struct PassRule {
        QAction* Action;
        std::function<bool()> Allowed;
    };
    std::vector<PassRule> passRules_;
    QStringList recentPictures_;
    std::vector<QAction*> recentActions_;
};

// Installs one part of the window (menus, actions, status-bar widgets, docks).
using WindowPart = void (*)(TMainWindow& window);

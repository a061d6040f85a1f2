// The window's own commands: exporting the rebuilt picture, the about box, dropped files.
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <stdexcept>

#include "pictureio/picture_writer.h"
#include "ui/about_box.h"
#include "ui/controls.h"
#include <QPushButton>
#include "ui/error_display.h"
#include "ui/file_dialog.h"
#include "ui/file_names.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"

namespace {

// The local files of a drag, in the order given.
QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    // A missing drag or one without URLs gives an empty list, which dragEnterEvent and dropEvent
    // take as nothing to open.
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

}  // namespace

void TMainWindow::ExportPictureClick() {
    if (Form->ImageDestination->Bitmap.Width <= 0) return;
    if (!SaveDialogPicture->Execute()) return;
    // The adjusted name goes back into the dialog, so that the dialog holds the name actually
    // written.
    SaveDialogPicture->FileName = ExportFileName(SaveDialogPicture->FileName);
    SavePictureFile(SaveDialogPicture->FileName, Form->ImageDestination->Bitmap);
}

void TMainWindow::SaveWorkClick() {
    if (!SaveDialogWork->Execute()) return;
    // Another extension is kept and the new one added after it: "a.txt" becomes "a.txt.kavo".
    if (LowerExtension(SaveDialogWork->FileName) != ".kavo") SaveDialogWork->FileName += ".kavo";
    Form->SaveWorkFile(SaveDialogWork->FileName);
    // Reached only when saving did not throw, so the open dialog names a work that was really
    // saved.
    OpenDialogWork->FileName = SaveDialogWork->FileName;
}

void TMainWindow::OpenWorkClick() {
    if (!OpenDialogWork->Execute()) return;
    SaveDialogWork->FileName = OpenDialogWork->FileName;
    Form->OpenWorkFile(OpenDialogWork->FileName, ActionOpenWork);
}

void TMainWindow::ShowAbout() {
    // Not waited for: the window goes on while the box is open.
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("O programu"),
                                QString::fromStdString(AboutText()), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("AboutBox"));
    box->setIconPixmap(windowIcon().pixmap(32, 32));
    // open() returns at once, so the box frees itself on closing; otherwise each one shown would
    // stay a child of the window until the window goes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void TMainWindow::DropFile(const QString& fileName) {
    // Checked here as well as in dragEnterEvent, since a pass may begin between the drag and the
    // drop, and OpenFromCommandLine comes here without a drag.
    if (Form->PassRunning()) return;
    RunHandler([&] {
        const std::string name = fileName.toStdString();
        switch (KindOfDroppedFile(name)) {
            case DroppedFileKind::Picture:
                Form->LoadSourceFile(name, Form->ButtonSource);
                break;
            case DroppedFileKind::Network:
                Form->LoadNetworkFile(name);
                break;
            case DroppedFileKind::Work:
                // Both dialogs get the name, as in OpenWorkClick, so that a later save or open
                // refers to this work.
                OpenDialogWork->FileName = name;
                SaveDialogWork->FileName = name;
                Form->OpenWorkFile(name, ActionOpenWork);
                break;
            default:
                // Thrown inside RunHandler, so an unknown kind takes the same way out as a
                // loader's failure.
                throw std::runtime_error(
                    "Soubor „" + name +
                    "“ nelze otevřít: přetáhnout lze obrázek (BMP, JPEG, KVB), síť (INI) nebo práci (KAVO).");
        }
    });
    UpdateActions();
}

void TMainWindow::OpenFromCommandLine(const QStringList& files) {
    if (files.isEmpty()) return;
    // Several files open none of them, rather than the first.
    if (files.size() > 1) {
        ShowError("Na příkazové řádce zadejte jen jeden soubor.");
        return;
    }
    DropFile(files.first());
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Nothing is taken while a pass runs; otherwise any one file is taken, and DropFile
    // says why when it is not one the window opens.
    if (!Form->PassRunning() && !LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void TMainWindow::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty()) return;
    // Accepted before the count is checked: a drop of several files is taken, then answered with
    // the message alone.
    event->acceptProposedAction();
    if (files.size() > 1) {
        ShowError("Přetáhněte jen jeden soubor.");
        return;
    }
    DropFile(files.first());
}

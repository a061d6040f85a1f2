/*
 * Connects the compressed file to the window. InstallCompressedFile adds the menu entry, the
 * status bar label and the signal connections; the entry codes the picture in memory, writes the
 * file and shows its size beside the estimate. The label stands until a new pass or new networks
 * clear it. CanCodePicture decides both whether the entry is offered and whether a click goes on.
 */
#include "ui/compressed_commands.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <cmath>
#include <vector>

#include "atomicfile/atomic_file.h"
#include "codec/choice_encoding.h"
#include "codec/compressed_file.h"
#include "text/numbers.h"
#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "ui/file_names.h"
#include "ui/form_base.h"
#include "ui/handler_guard.h"
#include "ui/main_window.h"
#include "ui/picture_measures.h"

namespace {

constexpr const char* CompressedFilter = "Komprimovaný obrázek KavoBitmap (*.kvb)|*.kvb";
// The picture dialog of the window lists the compressed files beside the pictures.
constexpr const char* SourceFilter =
    "Obrázky JPG, BMP a KVB (*.jpg;*.jpeg;*.bmp;*.kvb)|*.jpg;*.jpeg;*.bmp;*.kvb|"
    "Obrázky JPG a BMP (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|"
    "Komprimované obrázky KavoBitmap (*.kvb)|*.kvb";

std::string SizeAndBpp(double bytes, int width, int height, bool whole) {
    // The cast makes the product a double, so a large picture can't overflow an int.
    const double bpp = bytes * 8 / (static_cast<double>(width) * height);
    return (whole ? std::to_string(static_cast<std::int64_t>(bytes)) : FixedText(bytes, 1)) + " B, " +
           FixedText(bpp, 3) + " bpp";
}

// Soubor → Uložit komprimovaný…: the picture coded by the networks with the window's
// settings, saved whole or not at all; the label then shows the file's size.
void SaveCompressedClick(TFormBase& form, TFileDialog& dialog, QLabel& label) {
    // The check comes first, so no dialog opens when there is nothing to code.
    if (!CanCodePicture(form) || !dialog.Execute()) return;
    if (!IsCompressedFileName(dialog.FileName)) dialog.FileName += ".kvb";
    const Picture& source = form.ImageSource->Bitmap;
    // The whole file is coded in memory first, so an error while coding comes before the target is
    // touched.
    const std::vector<std::uint8_t> bytes =
        EncodeWithChoices(EncodingNetwork, DecodingNetwork, source, form.ReadPassSettings(), form.Coding).File;
    SaveFileAtomically(dialog.FileName, bytes);
    label.setText(QString::fromStdString(
        CompressedSizeText(static_cast<std::int64_t>(bytes.size()), form.ShownEstimate, source.Width, source.Height)));
}

}  // namespace

std::string CompressedSizeText(std::int64_t fileBytes, double estimateBytes, int width, int height) {
    // The estimate counts fractional bits per code value, so it is shown with a decimal.
    return "Komprimovaný soubor " + SizeAndBpp(static_cast<double>(fileBytes), width, height, true) + " (odhad " +
           SizeAndBpp(estimateBytes, width, height, std::floor(estimateBytes) == estimateBytes) + ")";
}

// Tests the sizes and layer counts only, so it is cheap enough to run whenever the actions are
// updated.
bool CanCodePicture(const TFormBase& form) {
    return form.ImageSource->Bitmap.Width > 0 && form.ImageSource->Bitmap.Height > 0 &&
           EncodingNetwork.LayerCount >= 2 && DecodingNetwork.LayerCount >= 1;
}

void InstallCompressedFile(TMainWindow& frame) {
    TFormBase& form = *frame.Form;
    auto* dialog = new TFileDialog(TFileDialog::Kind::Save, QStringLiteral("SaveDialogCompressed"), &frame);
    dialog->Filter = CompressedFilter;
    // Replaces the filter of the form's own open dialog, so that compressed files can be chosen as
    // a source.
    form.OpenDialogSource->Filter = SourceFilter;

    auto* label = new QLabel(&frame);
    label->setObjectName(QStringLiteral("LabelCompressedFile"));
    frame.statusBar()->addPermanentWidget(label);

    auto* action = new QAction(QStringLiteral("Uložit &komprimovaný…"), &frame);
    action->setObjectName(QStringLiteral("ActionSaveCompressed"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
    // Beside the export of the rebuilt picture.
    const QList<QAction*> fileActions = frame.MenuFile->actions();
    const qsizetype exportAt = fileActions.indexOf(frame.ActionExportPicture);
    // insertAction puts the entry before the given action, so it is given the one after the
    // export; with the export last, nullptr appends. If the export is not in the menu, indexOf
    // gives -1 and the entry goes first.
    frame.MenuFile->insertAction(exportAt + 1 < fileActions.size() ? fileActions[exportAt + 1] : nullptr, action);
    QObject::connect(action, &QAction::triggered, &frame,
                     [&form, dialog, label] { RunHandler([&] { SaveCompressedClick(form, *dialog, *label); }); });
    frame.DisableDuringPass(action, [&form] { return CanCodePicture(form); });

    // The size shown is of the file as saved: any new pass or new networks make it stale.
    const auto stale = [label, &frame] {
        // The actions are updated as well, because new networks can change the answer of
        // CanCodePicture.
        label->clear();
        frame.UpdateActions();
    };
    // With the label as context, the connection ends when the label is destroyed.
    QObject::connect(&form, &TFormBase::CompressionPassDone, label, stale);
    QObject::connect(&form, &TFormBase::NetworksBuilt, label, stale);
    // Any other source clears the message, so it can't outlive the picture it describes.
    QObject::connect(&form, &TFormBase::SourceLoaded, &frame, [&frame](const QString& fileName) {
        if (IsCompressedFileName(fileName.toStdString()))
            frame.statusBar()->showMessage(
                QStringLiteral("Obrázek dekódován z komprimovaného souboru %1").arg(QFileInfo(fileName).fileName()));
        else
            frame.statusBar()->clearMessage();
    });
}

// The coder's commands: shapes and size labels, build, compression pass, training pass.
// Each reads its settings from the controls, calls the coder and writes the labels.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>

#include "coder/passes.h"
#include "coder/shapes.h"
#include "coder/size_estimate.h"
#include "text/numbers.h"
#include "ui/base.h"
#include "ui/coder_texts.h"
#include "ui/controls.h"
#include "ui/error_display.h"

namespace {

PassSettings ReadPassSettings(const TFormBase& form) {
    PassSettings settings;
    settings.BlockX = LeadingInt(TextOf(form.EditX));
    settings.BlockY = LeadingInt(TextOf(form.EditY));
    settings.Bits = form.TrackBarBits->value();
    return settings;
}

}  // namespace

void TFormBase::EditNetChange(QObject*) {
    Shapes = DeriveShapes(TextOf(EditX), TextOf(EditY), TextOf(EditNet));
    // Writing the corrected shape runs this handler once more, on the corrected text.
    if (Shapes.NetChanged) SetEditText(EditNet, Shapes.Net);
    LabelNetIn->SetCaption(Shapes.Coding);
    LabelNetOut->SetCaption(Shapes.Decoding);

    const int bits = TrackBarBits->value();
    SetEditText(EditBits, std::to_string(bits));
    const std::int64_t sourceBytes = SourceBytes(ImageSource->Bitmap.Width, ImageSource->Bitmap.Height);
    LabelOriginal->SetCaption(SourceSizeText(sourceBytes));

    EstimateInput estimate;
    estimate.PictureWidth = ImageDestination->Bitmap.Width;
    estimate.PictureHeight = ImageDestination->Bitmap.Height;
    estimate.BlockX = LeadingInt(TextOf(EditX));
    estimate.BlockY = LeadingInt(TextOf(EditY));
    estimate.CodeSize = Shapes.CodeSize;
    estimate.Bits = bits;
    estimate.SynapseCount = EncodingNetwork.SynapseCount;
    LabelNeuron->SetCaption(EstimateText(EstimateBytes(estimate), sourceBytes, DecimalSeparator()));
    Shape->show();
}

void TFormBase::EditXChange(QObject* Sender) { EditNetChange(Sender); }

void TFormBase::EditYChange(QObject* Sender) { EditNetChange(Sender); }

void TFormBase::ButtonBuildClick(QObject* Sender) {
    // Both networks are built aside and taken over together, so a shape too large to
    // build leaves the networks as they were.
    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    encoding.Build(Shapes.Coding);
    decoding.Build(Shapes.Decoding);
    EncodingNetwork.Swap(encoding);
    DecodingNetwork.Swap(decoding);

    CheckBoxStart->setChecked(true);
    LabelSynapse->SetCaption("Synapse " + std::to_string(EncodingNetwork.SynapseCount));
    LabelCelkem->SetCaption("0");
    ButtonVypocetClick(Sender);
    Shape->hide();
}

void TFormBase::ButtonVypocetClick(QObject* Sender) {
    const CompressResult result = CompressPass(EncodingNetwork, DecodingNetwork, ImageSource->Bitmap,
                                               ImageDestination->Bitmap, ReadPassSettings(*this));
    if (!result.Ran) return;
    ImageDestination->update();
    // With nothing coded (no blocks, an empty picture) the error label keeps its text.
    if (result.ValueCount > 0) LabelChybaNW->SetCaption(ErrorText(result));

    // Refreshing the labels raises the rebuild marker; a pass leaves it as it was.
    const bool shapeHidden = Shape->isHidden();
    EditNetChange(Sender);
    if (shapeHidden) Shape->hide();
}

void TFormBase::TrackBarBitsChange(QObject* Sender) { ButtonVypocetClick(Sender); }

void TFormBase::ButtonNaucitClick(QObject* Sender) {
    const int cycles = LeadingInt(TextOf(EditPocet));
    bool startRequest = CheckBoxStart->isChecked();
    const auto showProgress = [this](int done, int total) {
        if (total < 0) return;
        if (done == 0) {
            ProgressBar->setValue(0);
            // Qt shows an empty range as a moving busy bar; no cycles show as an empty bar.
            ProgressBar->setMaximum(total > 0 ? total : 1);
            return;
        }
        ProgressBar->setValue(done);
        // The window gets no control back during a pass: the bar is painted right now.
        ProgressBar->repaint();
    };

    TrainResult result;
    try {
        result = TrainPass(EncodingNetwork, DecodingNetwork, ImageSource->Bitmap, ReadPassSettings(*this), cycles,
                           startRequest, showProgress);
    } catch (...) {
        CheckBoxStart->setChecked(startRequest);
        throw;
    }
    CheckBoxStart->setChecked(startRequest);
    if (!result.Ran) return;
    LabelCelkem->SetCaption(PatternText(result.PatternCount, DecimalSeparator()));
    ButtonVypocetClick(Sender);
}

void TFormBase::TimerTimer(QObject* Sender) {
    // No pass starts while a message box or a file dialog waits for the user.
    if (ModalWindowOpen()) return;
    if (CheckBoxAuto->isChecked()) ButtonNaucitClick(Sender);
}

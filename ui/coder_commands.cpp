// The coder's commands: shapes and size labels, build. The passes are in pass_commands.cpp.
// Each reads its settings from the controls, calls the coder and writes the labels.
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QSlider>

#include "coder/passes.h"
#include "coder/shapes.h"
#include "coder/size_estimate.h"
#include "text/numbers.h"
#include "ui/coder_texts.h"
#include "ui/controls.h"
#include "ui/error_display.h"
#include "ui/form_base.h"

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

    ShownEstimate = EstimateBytes(EstimateInputOf(ImageDestination->Bitmap.Width, ImageDestination->Bitmap.Height,
                                                  ReadPassSettings(), Shapes.CodeSize, EncodingNetwork.SynapseCount));
    LabelNeuron->SetCaption(EstimateText(ShownEstimate, sourceBytes, DecimalSeparator()));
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
    emit NetworksBuilt();
    ButtonVypocetClick(Sender);
    Shape->hide();
}

void TFormBase::TrackBarBitsChange(QObject* Sender) { ButtonVypocetClick(Sender); }

// Saving and opening the whole work: both networks, the coder's settings and the picture.
#include <QCheckBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <stdexcept>

#include "netfile/work_file.h"
#include "ui/coder_texts.h"
#include "ui/controls.h"
#include "ui/form_base.h"
#include "ui/source_picture.h"

void TFormBase::SaveWorkFile(const std::string& fileName) {
    WorkSettings settings;
    settings.BlockX = TextOf(EditX);
    settings.BlockY = TextOf(EditY);
    settings.Bits = TrackBarBits->value();
    settings.Shape = TextOf(EditNet);
    settings.Cycles = TextOf(EditPocet);
    settings.StartRequest = CheckBoxStart->isChecked();
    settings.PictureFile = SourceFileName;
    settings.Learning = Learning;
    settings.Coding = Coding;
    SaveWork(fileName, settings, EncodingNetwork, DecodingNetwork);
}

void TFormBase::OpenWorkFile(const std::string& fileName, QObject* Sender) {
    // The file is read whole before anything changes: a file that cannot be read changes nothing.
    WorkSettings settings;
    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    LoadWork(fileName, settings, encoding, decoding);
    Picture picture;
    std::string pictureError;
    if (!settings.PictureFile.empty()) {
        try {
            picture = LoadSourcePicture(settings.PictureFile);
        } catch (const std::exception& error) {
            pictureError = error.what();
        }
    }

    EncodingNetwork.Swap(encoding);
    DecodingNetwork.Swap(decoding);
    SetEditText(EditX, settings.BlockX);
    SetEditText(EditY, settings.BlockY);
    SetEditText(EditNet, settings.Shape);
    SetEditText(EditPocet, settings.Cycles);
    {
        // One compression pass follows below; the track bar's own one is not wanted here.
        const QSignalBlocker quiet(TrackBarBits);
        TrackBarBits->setValue(settings.Bits);
    }
    CheckBoxStart->setChecked(settings.StartRequest);
    Learning = settings.Learning;
    Coding = settings.Coding;
    LabelSynapse->SetCaption("Synapse " + std::to_string(EncodingNetwork.SynapseCount));
    LabelCelkem->SetCaption(PatternText(EncodingNetwork.PatternCount, DecimalSeparator()));
    if (pictureError.empty() && !settings.PictureFile.empty()) {
        ImageSource->Bitmap = std::move(picture);
        SourceFileName = settings.PictureFile;
        ImageSource->resize(ImageSource->Bitmap.Width, ImageSource->Bitmap.Height);
        ImageSource->update();
        ResetDestination(*this);
        emit SourceLoaded(QString::fromStdString(settings.PictureFile));
    }
    ButtonVypocetClick(Sender);
    // The networks are those the texts describe: no rebuild is asked for.
    Shape->setVisible(EncodingNetwork.ShapeText != Shapes.Coding || DecodingNetwork.ShapeText != Shapes.Decoding);

    if (!pictureError.empty()) throw std::runtime_error("Práce je načtena bez obrázku. " + pictureError);
}

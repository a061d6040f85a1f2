// Saving and loading the coding network with the block size.
#include <QCheckBox>
#include <QLineEdit>

#include "netfile/network_file.h"
#include "text/fields.h"
#include "ui/controls.h"
#include "ui/file_dialog.h"
#include "ui/file_names.h"
#include "ui/form_base.h"

namespace {
constexpr char RecordSeparator = ';';
constexpr char RecordQuote = '"';
constexpr const char* RecordTitle = "KavoFce - test environment";
}  // namespace

void TFormBase::BitBtnSaveClick(QObject*) {
    if (!SaveDialog->Execute()) return;
    SaveDialog->FileName = ChangeFileExt(SaveDialog->FileName, ".ini");

    // The name record: a title, then the block width and height as the edits hold them.
    std::string record;
    SetField(record, RecordSeparator, RecordTitle, 0, RecordQuote);
    SetField(record, RecordSeparator, TextOf(EditX), 1, RecordQuote);
    SetField(record, RecordSeparator, TextOf(EditY), 2, RecordQuote);
    SaveToIni(EncodingNetwork, SaveDialog->FileName, record, "");
    OpenDialog->FileName = SaveDialog->FileName;
}

void TFormBase::BitBtnLoadClick(QObject*) {
    if (!OpenDialog->Execute()) return;
    LoadNetworkFile(OpenDialog->FileName);
}

void TFormBase::LoadNetworkFile(const std::string& fileName) {
    // Read aside first: a file that cannot be loaded leaves the network and the window as they were.
    KAVO_NETWORK loaded;
    std::string name;
    std::string type;
    std::string shape;
    LoadFromIni(loaded, fileName, name, type, shape);
    EncodingNetwork.Swap(loaded);
    NetworkName = name;

    std::string field;
    GetField(NetworkName, RecordSeparator, field, 1, RecordQuote);
    SetEditText(EditX, field);
    GetField(NetworkName, RecordSeparator, field, 2, RecordQuote);
    SetEditText(EditY, field);
    OpenDialog->FileName = fileName;
    SaveDialog->FileName = fileName;
    SetEditText(EditNet, shape);
    LabelSynapse->SetCaption("Synapse " + std::to_string(EncodingNetwork.SynapseCount));
    LabelCelkem->SetCaption("?");
    CheckBoxStart->setChecked(false);
    CheckBoxAuto->setChecked(false);
}

// The window's module: the state shared by all handlers and the designed main window
// TFormBase.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "codec/coding_choices.h"
#include "coder/shapes.h"
#include "coder/passes.h"
#include "engine/kavo_network.h"
#include "ui/pass_report.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QTimer;
class TFileDialog;
class TImage;
class TLabel;
class TPassWorker;
class TShape;

// Module state: built before the window, destroyed after it, in reverse order.
extern KAVO_NETWORK EncodingNetwork;  // the coding network (autoencoder)
extern KAVO_NETWORK DecodingNetwork;  // the decoding network
extern std::string NetworkName;       // "Name" of the network file loaded last
extern std::string AppDir;            // folder of the running program
extern int InitialWidth;              // the window's size when it was created: its minimum
extern int InitialHeight;
extern bool Dragging;    // a drag of the pictures is under way
extern int LastCursorX;  // the cursor's screen position at the last drag step
extern int LastCursorY;

// The main window. Every control carries its name as objectName. The designed names are
// kind then role, some roles in Czech:
//
//   EditNet          the shape text, e.g. 12-15-8 (caption Label1)
//   EditX, EditY     block width and height (caption Label4; Label2 is the "x" between them)
//   TrackBarBits     quantization bits of the code, 1..8; EditBits shows them (caption Label8)
//   LabelNetIn       the coding network's shape (caption Label5, "coding neural network")
//   LabelNetOut      the decoding network's shape (caption Label10, "decoding neural network")
//   ButtonBuild      "Vytvořit síť": builds both networks; Shape is the red frame round it
//                    that asks for a rebuild
//   LabelSynapse     the coding network's weight count
//   ButtonNaucit     "Naučit" (train): one training pass; "Zastavit" (stop) while it runs
//   EditPocet        training cycles of a pass (caption Label9, "cycles to run")
//   ProgressBar      progress of the training pass
//   CheckBoxStart    "Start": the next pass starts from new random weights
//   CheckBoxAuto     "Auto": train on every tick of Timer
//   LabelCelkem      patterns learnt in total (caption Label3, "patterns in total")
//   ButtonVypocet    "Výpočet" (compute): codes the picture again
//   LabelChybaNW     mean error of the rebuilt picture in percent ("Chyba", error)
//   ButtonSource     "Načíst obrázek..." (load picture), with OpenDialogSource
//   ScrollBoxSource, ImageSource            the source picture
//   ScrollBoxDestination, ImageDestination  the rebuilt picture
//   LabelOriginal    size of the source in bytes (caption Label6, "Original")
//   LabelNeuron      size estimate of the coded picture and its ratio (caption Label7)
//   BitBtnSave, BitBtnLoad  save and load the network file (hidden; the menu reaches them),
//                    with SaveDialog and OpenDialog
//   ImageIkona       the application's icon
class TFormBase : public QWidget {
    Q_OBJECT

public:
    explicit TFormBase(QWidget* owner = nullptr);
    ~TFormBase() override;

    QLineEdit* EditNet = nullptr;
    TLabel* Label1 = nullptr;
    QPushButton* ButtonBuild = nullptr;
    QTimer* Timer = nullptr;
    QLabel* ImageIkona = nullptr;
    TLabel* LabelSynapse = nullptr;
    QPushButton* BitBtnSave = nullptr;
    QPushButton* BitBtnLoad = nullptr;
    TFileDialog* OpenDialog = nullptr;
    TFileDialog* SaveDialog = nullptr;
    QCheckBox* CheckBoxStart = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* LabelCelkem = nullptr;
    QLineEdit* EditX = nullptr;
    TLabel* Label4 = nullptr;
    QPushButton* ButtonNaucit = nullptr;
    TLabel* Label9 = nullptr;
    QLineEdit* EditPocet = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* ButtonVypocet = nullptr;
    QCheckBox* CheckBoxAuto = nullptr;
    TLabel* LabelChybaNW = nullptr;
    QLineEdit* EditY = nullptr;
    TLabel* Label2 = nullptr;
    QScrollArea* ScrollBoxSource = nullptr;
    QScrollArea* ScrollBoxDestination = nullptr;
    TImage* ImageSource = nullptr;
    TImage* ImageDestination = nullptr;
    TFileDialog* OpenDialogSource = nullptr;
    QPushButton* ButtonSource = nullptr;
    TLabel* LabelNetOut = nullptr;
    TLabel* Label6 = nullptr;
    TLabel* Label7 = nullptr;
    TLabel* LabelOriginal = nullptr;
    TLabel* LabelNeuron = nullptr;
    QSlider* TrackBarBits = nullptr;
    QLineEdit* EditBits = nullptr;
    TLabel* Label8 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* LabelNetIn = nullptr;
    TLabel* Label10 = nullptr;
    TShape* Shape = nullptr;

    // The coding and decoding shapes derived from the block size and EditNet when they last
    // changed: what LabelNetIn and LabelNetOut show and ButtonBuild builds.
    CoderShapes Shapes;
    // The size estimate LabelNeuron shows, in bytes.
    double ShownEstimate = 0;
    // The levels the compression pass codes on (Síť → Kódovat na úrovních učení).
    CodeLevels Levels = CodeLevels::Coding;
    // How the compressed file and the quality curve code (Síť → Nastavení kódování…).
    CodingChoices Coding;
    // How the training passes learn (Síť → Nastavení učení…).
    LearningOptions Learning;
    // The passes' settings as the controls show them: block size, bits, levels.
    PassSettings ReadPassSettings() const;

    // Event handlers. Each takes the control that raised the event and passes it on.
    void FormCreate(QObject* Sender);
    void ButtonBuildClick(QObject* Sender);
    void BitBtnSaveClick(QObject* Sender);
    void BitBtnLoadClick(QObject* Sender);
    void TimerTimer(QObject* Sender);
    void ButtonNaucitClick(QObject* Sender);
    void ButtonVypocetClick(QObject* Sender);
    void ButtonSourceClick(QObject* Sender);
    void FormResize(QObject* Sender);
    void ImageSourceMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint Position);
    void ImageSourceMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, QPoint Position);
    void ImageSourceMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint Position);
    void ImageDestinationMouseDown(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                                   QPoint Position);
    void ImageDestinationMouseMove(QObject* Sender, Qt::KeyboardModifiers Shift, QPoint Position);
    void ImageDestinationMouseUp(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, QPoint Position);
    void EditNetChange(QObject* Sender);
    void EditXChange(QObject* Sender);
    void EditYChange(QObject* Sender);
    void TrackBarBitsChange(QObject* Sender);

    // What ButtonSourceClick and BitBtnLoadClick do with the file their dialog gave: the
    // menu, the recent pictures and dropped files reach the same steps this way.
    void LoadSourceFile(const std::string& fileName, QObject* Sender);
    void LoadNetworkFile(const std::string& fileName);

    // True while a pass runs on worker threads and the window's event loop keeps running:
    // the controls that would change the networks, the picture or the settings under it
    // are disabled meanwhile.
    bool PassRunning() const { return passRunning_; }
    // Asks the running training pass to stop at its next block (from any thread).
    void StopPass();

    // Called on the worker thread after each progress step of a training pass, with the
    // cycles done and the cycles of the pass; tests stop a pass here at an exact cycle.
    std::function<void(int done, int total)> WorkerProgress;

    // The whole work in a work file: both networks, the coder's settings and the picture's
    // file. Opening restores all of it without a rebuild, loads the picture again when it
    // is still there (when not, the rest is restored and the error then shown) and runs a
    // compression pass.
    void SaveWorkFile(const std::string& fileName);
    void OpenWorkFile(const std::string& fileName, QObject* Sender);

    // The file the source picture was loaded from (empty before the first load).
    std::string SourceFileName;

    // The drag steps of the picture mouse handlers, with the cursor's screen position.
    void DragBegin(QPoint cursor);
    void DragMove(QPoint cursor);
    void DragEnd();

    // Shows the progress of a training pass on the bar.
    void ShowProgress(int done, int total);

signals:
    // After every compression pass that ran, once the labels show its result.
    void CompressionPassDone(const PassReport& report);
    // After both networks were built anew.
    void NetworksBuilt();
    // A source picture was loaded from the file.
    void SourceLoaded(const QString& fileName);
    // A pass began or ended (PassRunning).
    void PassRunningChanged(bool running);
    // The figures of a running training pass for the status bar; empty when it has ended.
    void PassStatusChanged(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateControls();
    void SetTabOrder();
    void BindEvents();
    void FollowBottomAnchors();
    class PassScope;
    void SetPassRunning(bool running, bool training);

    bool passRunning_ = false;
    // Runs the passes that take long; its stop flag is the training pass's.
    std::unique_ptr<TPassWorker> passWorker_;
};

// Makes the destination picture white at the source picture's size.
void ResetDestination(TFormBase& form);

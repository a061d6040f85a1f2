// The compression pass and the training pass, run so that the window stays alive: the work
// goes to worker threads while the window's thread keeps handling events, and the handler
// returns only when the pass is over, so everything after it happens in the same order.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "codec/choice_encoding.h"
#include "coder/blocks.h"
#include "coder/passes.h"
#include "text/numbers.h"
#include "ui/coder_texts.h"
#include "ui/controls.h"
#include "ui/error_display.h"
#include "ui/form_base.h"
#include "ui/pass_report.h"
#include "ui/workers/pass_worker.h"

namespace {

// A compression pass with less work than this (blocks times the weights of both networks)
// runs right on the window's thread: it ends within a few milliseconds, and a worker would
// only make the controls flicker.
constexpr double DirectPassWork = 4e6;

// The work of a compression pass: blocks times the weights of both networks; the baseline
// adds every block's products of values, and the search decodes each block again for the
// neighbours of every code entry.
double PassWork(const Picture& source, const PassSettings& settings, const CodingChoices& coding) {
    const double blocks = static_cast<double>(BlockGrid(source, settings.BlockX, settings.BlockY).Count());
    double work = blocks * (static_cast<double>(EncodingNetwork.SynapseCount) + DecodingNetwork.SynapseCount);
    const double blockValues = 3.0 * settings.BlockX * settings.BlockY;
    if (coding.Coder == CoderKind::Pca) work += blocks * blockValues * blockValues;
    if (coding.Search) work *= 1 + 2 * LayerSize(DecodingNetwork, 0);
    return work;
}

// How often the status bar's figures are refreshed during a training pass.
constexpr int StatusInterval = 250;

}  // namespace

// Marks the form as running a pass for its lifetime; a pass inside another (the compression
// pass that ends a training pass) changes nothing.
class TFormBase::PassScope {
public:
    PassScope(TFormBase& form, bool training) : form_(form), outer_(!form.passRunning_) {
        if (outer_) form_.SetPassRunning(true, training);
    }
    ~PassScope() {
        if (outer_) form_.SetPassRunning(false, false);
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    TFormBase& form_;
    bool outer_;
};

PassSettings TFormBase::ReadPassSettings() const {
    PassSettings settings;
    settings.BlockX = LeadingInt(TextOf(EditX));
    settings.BlockY = LeadingInt(TextOf(EditY));
    settings.Bits = TrackBarBits->value();
    settings.Levels = Levels;
    settings.Learning = Learning;
    return settings;
}

void TFormBase::SetPassRunning(bool running, bool training) {
    passRunning_ = running;
    // Everything that would change the networks, the picture or the settings the pass reads.
    // The views, Auto (which lets the pass end and starts no more) and the training button
    // (which stops the pass) stay usable.
    for (QWidget* control :
         std::initializer_list<QWidget*>{EditNet, EditX, EditY, EditPocet, ButtonBuild, BitBtnSave, BitBtnLoad,
                                         CheckBoxStart, ButtonVypocet, ButtonSource, TrackBarBits})
        control->setEnabled(!running);
    ButtonNaucit->setText(QString::fromUtf8(running && training ? "Zastavit" : "Naučit"));
    if (!running) emit PassStatusChanged(QString());
    emit PassRunningChanged(running);
}

void TFormBase::StopPass() { passWorker_->Stop(); }

void TFormBase::ButtonVypocetClick(QObject* Sender) {
    // Nothing starts under a pass that runs on a worker.
    if (passWorker_->Running()) return;
    const PassSettings settings = ReadPassSettings();
    // The picture shown is the one the compressed file saved now decodes to.
    const CodingChoices coding = Coding;
    auto levels = std::make_shared<std::vector<std::uint8_t>>();
    CompressResult result;
    if (PassWork(ImageSource->Bitmap, settings, coding) < DirectPassWork) {
        result = CompressWithChoices(EncodingNetwork, DecodingNetwork, ImageSource->Bitmap, ImageDestination->Bitmap,
                                     settings, coding, levels.get());
    } else {
        // The worker rebuilds a copy, which replaces the picture shown once it is complete.
        const bool userInput = passRunning_;  // inside a training pass the window stays usable
        PassScope scope(*this, false);
        Picture rebuilt;
        passWorker_->Run(
            [&] {
                rebuilt = ImageDestination->Bitmap;
                result = CompressWithChoices(EncodingNetwork, DecodingNetwork, ImageSource->Bitmap, rebuilt, settings,
                                             coding, levels.get());
            },
            userInput);
        ImageDestination->Bitmap = std::move(rebuilt);
    }
    if (!result.Ran) return;
    ImageDestination->update();
    // With nothing coded (no blocks, an empty picture) the error label keeps its text.
    if (result.ValueCount > 0) LabelChybaNW->SetCaption(ErrorText(result));

    // Refreshing the labels raises the rebuild marker; a pass leaves it as it was.
    const bool shapeHidden = Shape->isHidden();
    EditNetChange(Sender);
    if (shapeHidden) Shape->hide();
    emit CompressionPassDone(PassReport{result, settings, ShownEstimate, EncodingNetwork.PatternCount, coding,
                                        std::move(levels)});
}

void TFormBase::ShowProgress(int done, int total) {
    if (total < 0) return;
    if (done == 0) ProgressBar->setValue(0);
    // Qt shows an empty range as a moving busy bar; no cycles show as an empty bar.
    ProgressBar->setMaximum(total > 0 ? total : 1);
    ProgressBar->setValue(done);
}

void TFormBase::ButtonNaucitClick(QObject* Sender) {
    // During a pass the button reads "Zastavit" and stops it.
    if (passRunning_) {
        StopPass();
        return;
    }
    const int cycles = LeadingInt(TextOf(EditPocet));
    bool startRequest = CheckBoxStart->isChecked();
    const PassSettings settings = ReadPassSettings();
    PassScope scope(*this, true);

    const auto progress = [this](int done, int total) {
        passWorker_->Report(done, total);
        if (WorkerProgress) WorkerProgress(done, total);
    };
    // The status bar's figures, from the worker's block count as the window looks at it.
    std::atomic<std::int64_t> blocksDone{0};
    const std::int64_t blocksPerCycle = BlockGrid(ImageSource->Bitmap, settings.BlockX, settings.BlockY).Count();
    QElapsedTimer elapsed;
    elapsed.start();
    qint64 statusShown = 0;
    const auto tick = [&] {
        if (cycles <= 0 || elapsed.elapsed() - statusShown < StatusInterval) return;
        statusShown = elapsed.elapsed();
        const double seconds = static_cast<double>(elapsed.nsecsElapsed()) * 1e-9;
        emit PassStatusChanged(
            QString::fromStdString(PassStatusText(cycles, blocksPerCycle, blocksDone.load(), seconds)));
    };

    TrainResult result;
    try {
        passWorker_->Run(
            [&] {
                result = TrainPass(EncodingNetwork, DecodingNetwork, ImageSource->Bitmap, settings, cycles,
                                   startRequest, progress, TrainControl{passWorker_->StopFlag(), &blocksDone});
            },
            true, tick);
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
    // No pass starts while a message box or a file dialog waits for the user, nor while
    // a pass runs.
    if (ModalWindowOpen() || passRunning_) return;
    if (CheckBoxAuto->isChecked()) ButtonNaucitClick(Sender);
}

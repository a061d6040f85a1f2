// kavo_bench_window: how long the window's event loop stalls while the real window, driven
// offscreen as the user drives it, trains on a 12-megapixel picture (4000 x 3000, a smooth
// generated picture with noise) with the designed settings (2 x 2 blocks, 12-8, 4 bits).
//
// A 1 ms timer marks every turn of the event loop; a stall is the gap between two marks.
// Prints one figure per line as `NAME VALUE UNIT`:
//   ui.train.stall.max           longest stall during one training click of one cycle,
//                                its closing compression pass included, ms
//   ui.train.learning.stall.max  longest stall while the learning of that click runs, ms
//   ui.compute.stall.max         longest stall during a compression pass that a move of
//                                the track bar starts, ms
//   ui.train.click               seconds of the whole training click
// The machine's other load shows in the figures: run it on a quiet machine.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <iostream>

#include "bench/bench_common.h"
#include "bench/picture.h"
#include "pictureio/picture_writer.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/main_window.h"

namespace {

// Runs `action` from the event loop and returns the longest gap between two turns of the
// loop from its start to its end, in milliseconds; `learning` narrows a second figure to
// the gaps that lie wholly within the time it reads true.
struct Stalls {
    double All = 0;
    double Learning = 0;
    double Seconds = 0;
};

Stalls MeasureStalls(QApplication& application, const std::function<void()>& action,
                     const std::atomic<bool>& learning) {
    Stalls stalls;
    QElapsedTimer clock;
    qint64 last = 0;
    bool lastLearning = false;
    bool active = false;
    const auto mark = [&] {
        const qint64 now = clock.nsecsElapsed();
        const bool nowLearning = learning.load();
        if (active) {
            const double gap = static_cast<double>(now - last) * 1e-6;
            stalls.All = std::max(stalls.All, gap);
            if (lastLearning && nowLearning) stalls.Learning = std::max(stalls.Learning, gap);
        }
        last = now;
        lastLearning = nowLearning;
    };
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, mark);
    QTimer::singleShot(0, [&] {
        clock.start();
        probe.start();
        active = true;
        mark();
        action();
        mark();
        active = false;
        stalls.Seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        application.quit();
    });
    application.exec();
    return stalls;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    // The user's remembered settings are neither read nor changed.
    QStandardPaths::setTestModeEnabled(true);
    application.setOrganizationName(QStringLiteral("KavoBitmapBench"));

    QTemporaryDir folder;
    const std::string pictureFile = folder.filePath(QStringLiteral("12mp.bmp")).toStdString();
    {
        const BenchPicture generated = GeneratedPicture(4000, 3000);
        Picture picture;
        picture.Width = generated.Width;
        picture.Height = generated.Height;
        picture.Rgb = generated.Rgb;
        SavePictureFile(pictureFile, picture);
    }

    TMainWindow window;
    window.show();
    TFormBase& form = *window.Form;
    form.LoadSourceFile(pictureFile, nullptr);
    SetEditText(form.EditPocet, "1");

    std::atomic<bool> learning{false};
    form.WorkerProgress = [&](int done, int total) { learning.store(done < total); };
    const Stalls train = MeasureStalls(
        application, [&] { form.ButtonNaucit->click(); }, learning);
    form.WorkerProgress = nullptr;
    const Stalls compute = MeasureStalls(
        application, [&] { form.TrackBarBits->setValue(5); }, learning);

    PrintFigure("ui.train.stall.max", train.All, "ms");
    PrintFigure("ui.train.learning.stall.max", train.Learning, "ms");
    PrintFigure("ui.compute.stall.max", compute.All, "ms");
    PrintFigure("ui.train.click", train.Seconds, "s", 2);
    return 0;
}

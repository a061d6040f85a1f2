// Soak run of the window: automatic training (CheckBoxAuto, one cycle a pass) on a picture
// for many passes through the real timer, then rounds of typing the shape, build, save and
// load. Prints the resident memory after the first passes, after all passes and after all
// rounds, and the time taken; fails when memory grew by more than the allowed share or an
// error was shown.
//   kavo_soak [--passes N] [--rounds N] [--picture FILE] [--growth PERCENT]
#include <QCheckBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/error_display.h"
#include "ui/file_dialog.h"
#include "ui/form_base.h"

namespace {

struct Options {
    int Passes = 1000;
    int Rounds = 100;
    int EarlyPasses = 10;
    double Growth = 5;  // percent of the memory after the early passes
    std::string Picture = std::string(KAVO_PICTURES_DIR) + "/astronaut.bmp";
};

bool ReadOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        try {
            if (name == "--passes")
                options.Passes = std::stoi(value);
            else if (name == "--rounds")
                options.Rounds = std::stoi(value);
            else if (name == "--picture")
                options.Picture = value;
            else if (name == "--growth")
                options.Growth = std::stod(value);
            else
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    return argc % 2 == 1 && options.Passes > options.EarlyPasses && options.Rounds >= 0;
}

// Resident memory of this process in kilobytes, from /proc.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

double Megabytes(long kilobytes) { return static_cast<double>(kilobytes) / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: kavo_soak [--passes N>10] [--rounds N] [--picture FILE] [--growth PERCENT]\n");
        return 2;
    }
    TApplication application(argc, argv);
    const auto start = std::chrono::steady_clock::now();

    std::vector<std::string> errors;
    SetErrorSink([&](const std::string& message) { errors.push_back(message); });
    QTemporaryDir folder;
    const std::string networkFile = folder.filePath(QStringLiteral("soak.ini")).toStdString();
    std::string nextFile;
    TFileDialog::SetAnswer([&](TFileDialog& dialog) {
        dialog.FileName = nextFile;
        return true;
    });

    TFormBase window;
    window.show();
    nextFile = options.Picture;
    window.ButtonSource->click();
    if (!errors.empty()) {
        std::fprintf(stderr, "kavo_soak: %s\n", errors.front().c_str());
        return 1;
    }
    window.EditPocet->setText(QStringLiteral("1"));

    // Every pass sets the progress bar to 1 at the end of its one cycle; memory is read once
    // the pass has also drawn its result and the window is idle again.
    long afterEarly = 0;
    long afterPasses = 0;
    int passes = 0;
    QObject::connect(window.ProgressBar, &QProgressBar::valueChanged, [&](int value) {
        if (value != 1) return;
        ++passes;
        if (passes == options.EarlyPasses) QTimer::singleShot(0, [&] { afterEarly = ResidentKilobytes(); });
        if (passes == options.Passes) {
            window.CheckBoxAuto->setChecked(false);
            QTimer::singleShot(0, [&] {
                afterPasses = ResidentKilobytes();
                application.quit();
            });
        }
    });
    window.CheckBoxAuto->setChecked(true);
    application.exec();
    const auto trained = std::chrono::steady_clock::now();
    const std::string learnt = window.LabelCelkem->text().toStdString();

    // A load puts the coding network's own shape into EditNet (12-8-12 for 12-8), which a
    // build would mirror again; every round starts from the shape the user typed.
    const QString shape = window.EditNet->text();
    for (int round = 0; round < options.Rounds; ++round) {
        window.EditNet->setText(shape);
        window.ButtonBuild->click();
        nextFile = networkFile;
        window.BitBtnSave->click();
        window.BitBtnLoad->click();
        QCoreApplication::processEvents();
    }
    const long afterRounds = ResidentKilobytes();
    const auto end = std::chrono::steady_clock::now();

    const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
    const double growth = 100.0 * (std::max(afterPasses, afterRounds) - afterEarly) / afterEarly;
    std::printf("picture                     %s (%d x %d)\n", options.Picture.c_str(), window.ImageSource->Bitmap.Width,
                window.ImageSource->Bitmap.Height);
    std::printf("passes of 1 cycle           %d (patterns learnt: %s)\n", passes, learnt.c_str());
    std::printf("memory after %4d passes    %.1f MB\n", options.EarlyPasses, Megabytes(afterEarly));
    std::printf("memory after %4d passes    %.1f MB\n", passes, Megabytes(afterPasses));
    std::printf("memory after %4d rounds of build, save and load   %.1f MB\n", options.Rounds, Megabytes(afterRounds));
    std::printf("largest growth              %.2f %% (allowed %.2f %%)\n", growth, options.Growth);
    std::printf("time                        %.1f s training, %.1f s rounds, %.1f s in all\n", seconds(start, trained),
                seconds(trained, end), seconds(start, end));
    for (const std::string& error : errors)
        std::printf("error shown: %s\n", error.c_str());

    const bool ok = errors.empty() && passes == options.Passes && growth <= options.Growth;
    std::printf("%s\n", ok ? "soak passed" : "soak FAILED");
    return ok ? 0 : 1;
}

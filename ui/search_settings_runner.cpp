/*
 * Runs one settings search on a background thread and gathers what it finds for the window. Start
 * empties the earlier results and launches Work, which posts the trials, then the search's result,
 * then a curve for each codec; Received stores each message and signals it. Work reads the setup
 * and the picture without a lock, so neither may change during a run.
 */
#include "ui/search_settings_runner.h"

#include <algorithm>

#include "compare/rate_front.h"

TSearchSettingsRunner::TSearchSettingsRunner(Picture source, int jobs, QObject* parent)
    : QObject(parent), source_(std::move(source)), workers_([this](SearchNews& news) { Received(news); }) {
    setup_.Jobs = std::max(jobs, 1);
    workers_.OnEnd = [this](const std::string& error) { Ended(error); };
}

TSearchSettingsRunner::~TSearchSettingsRunner() = default;

void TSearchSettingsRunner::Start(double budgetSeconds, std::uint64_t seed) {
    if (Running()) return;
    trials_.clear();
    front_.clear();
    for (std::vector<RatePoint>& curve : baselines_)
        curve.clear();
    error_.clear();
    cancelled_ = false;
    setup_.BudgetSeconds = budgetSeconds;
    setup_.Seed = seed;
    workers_.Start(1, [this](int) { Work(); });
}

// Without the check, closing a dialog whose search is complete would mark that search as
// cancelled.
void TSearchSettingsRunner::Cancel() {
    if (!Running()) return;
    cancelled_ = true;
    workers_.Stop();
}

const std::vector<RatePoint>& TSearchSettingsRunner::Baseline(ReferenceCodec codec) const {
    return baselines_[static_cast<std::size_t>(codec)];
}

// The search trains its trials on threads of its own; this thread waits for it and then
// measures the codecs, one coding at a time, looking at the stop flag between codings.
void TSearchSettingsRunner::Work() {
    SearchControl control;
    control.Cancel = workers_.StopFlag();
    control.TrialDone = [this](const SearchTrial& trial, int) {
        SearchNews news;
        news.Trial = trial;
        workers_.Post(std::move(news));
    };
    SearchNews end;
    // Posted after a cancel as well, so the trials measured by then stay available.
    end.Result = RunSearch(setup_, source_, control);
    workers_.Post(std::move(end));
    for (const ReferenceCodec codec : AllReferenceCodecs) {
        SearchNews news;
        news.Codec = codec;
        for (const int quality : BaselineQualities) {
            // Leaves a half-measured curve unposted: a codec's curve arrives whole or not at all.
            if (control.Cancel->load()) return;
            news.Curve.push_back(MeasureReferenceAtQuality(codec, source_, quality));
        }
        workers_.Post(std::move(news));
    }
}

void TSearchSettingsRunner::Received(SearchNews& news) {
    if (news.Trial) {
        trials_.push_back(std::move(*news.Trial));
        // The front of what has come so far; the search's own replaces it at the end.
        std::vector<RdPoint> points;
        for (const SearchTrial& trial : trials_)
            points.push_back({trial.Point.Bpp, trial.Point.Psnr});
        front_ = FrontIndices(points);
        emit TrialAdded();
    } else if (news.Result) {
        // The front's indices count in the search's own order, which may differ from the order of
        // arrival. List and front must therefore be replaced together, before the signal lets the
        // dialog read them.
        trials_ = std::move(news.Result->Trials);
        front_ = std::move(news.Result->Front);
        emit TrialAdded();
    } else if (news.Codec) {
        baselines_[static_cast<std::size_t>(*news.Codec)] = std::move(news.Curve);
        emit BaselineAdded();
    }
}

void TSearchSettingsRunner::Ended(const std::string& error) {
    error_ = QString::fromStdString(error);
    emit Finished();
}

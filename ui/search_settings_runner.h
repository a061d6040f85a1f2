// The settings search of the window's picture on worker threads (TWorkerThreads): compare/'s
// RunSearch on a copy of the picture, its trials reaching the window as they are measured,
// then each reference codec's curve on the same picture for the chart and the BD figures.
#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

#include "compare/search.h"
#include "ui/workers/worker_threads.h"

// What the search's thread posts to the window.
struct SearchNews {
    std::optional<SearchTrial> Trial;    // one trial measured
    std::optional<SearchResult> Result;  // the search's end: every trial, in its order, and the front
    std::optional<ReferenceCodec> Codec;  // one codec's curve, in Curve
    std::vector<RatePoint> Curve;
};

class TSearchSettingsRunner : public QObject {
    Q_OBJECT

public:
    // The codecs' curves are measured at these qualities.
    static constexpr int BaselineQualities[] = {5, 15, 25, 35, 45, 55, 65, 75, 85, 95};

    // Takes a copy of the picture. Up to `jobs` trials train at once (at least 1).
    TSearchSettingsRunner(Picture source, int jobs, QObject* parent = nullptr);
    // Cancels and waits for the search's end.
    ~TSearchSettingsRunner() override;

    // Starts a search of `budgetSeconds` with `seed`, forgetting an earlier one. Not while one runs.
    void Start(double budgetSeconds, std::uint64_t seed = 1);
    // Ends the search as its time running out would (the trials under way are left out) and
    // skips the codecs' curves not yet measured.
    void Cancel();

    bool Running() const { return workers_.Running(); }
    bool Cancelled() const { return cancelled_; }
    const QString& Error() const { return error_; }
    int TrialsDone() const { return static_cast<int>(trials_.size()); }
    // The trials taken over so far; after the end, the search's own list.
    const std::vector<SearchTrial>& Trials() const { return trials_; }
    // Indices of Trials on the front of file bpp against PSNR, rate ascending.
    const std::vector<std::size_t>& Front() const { return front_; }
    // A codec's points, qualities ascending; empty until measured.
    const std::vector<RatePoint>& Baseline(ReferenceCodec codec) const;
    const SearchSetup& Setup() const { return setup_; }

signals:
    void TrialAdded();
    void BaselineAdded();
    void Finished();

private:
    void Work();
    void Received(SearchNews& news);
    void Ended(const std::string& error);

    Picture source_;
    SearchSetup setup_;
    bool cancelled_ = false;
    QString error_;
    std::vector<SearchTrial> trials_;
    std::vector<std::size_t> front_;
    std::vector<RatePoint> baselines_[std::size(AllReferenceCodecs)];
    TWorkerThreads<SearchNews> workers_;  // last: its thread ends before what it reads goes
};

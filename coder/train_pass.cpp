// The training pass on one or two threads. On two, the coding network learns block i + 1 on
// the calling thread while a second thread has the decoding network learn block i from the
// code the coding network gave for it (the coding network never reads the decoding
// network); the middle layer's outputs travel through a CodeRing, and the second thread
// rounds them to the code.
#include "coder/pass_threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "coder/blocks.h"
#include "coder/code_ring.h"
#include "coder/network_start.h"
#include "coder/second_thread.h"
#include "engine/kavo_network.h"
#include "engine/kavo_trainer.h"

namespace {

// The designed rule's learner, with the calls of the choices' learner that it has no use
// for: its passes run the designed steps to their bits.
class DesignedLearner : public KAVO_LEARNER {
public:
    DesignedLearner(KAVO_NETWORK& network, const LearningOptions&, std::int64_t) : KAVO_LEARNER(network) {}
    void Step(std::int64_t) {}
    void Finish() {}
};

// The learning choices' learner: the rate of each block follows the schedule over the
// pass's `steps` blocks.
class ChoiceLearner : public KAVO_TRAINER {
public:
    ChoiceLearner(KAVO_NETWORK& network, const LearningOptions& options, std::int64_t steps)
        : KAVO_TRAINER(network, options), Options(options), Steps(steps) {}
    void Step(std::int64_t step) {
        if (Options.Schedule != LearningSchedule::None) SetRate(ScheduledRate(Options, step, Steps));
    }

private:
    LearningOptions Options;
    std::int64_t Steps;
};

// The code the decoding network learns from: the designed rounding to multiples of the
// step, or the compression pass's levels.
struct TrainingCode {
    double Step;
    std::optional<CodeQuantizer> Levels;

    double operator()(double output) const { return Levels ? Levels->Value(output) : RoundedCode(output, Step); }
};

// The training code of the middle layer as the coding network's last step left it:
// entries without a neuron behind them read 0.
template <typename Learner>
void RoundedCodeOf(const Learner& learner, int mid, int midCount, const TrainingCode& round, double* code,
                   int codeSize) {
    for (int q = 0; q < codeSize; ++q)
        code[q] = q < midCount ? round(learner.Output(mid, q)) : 0.0;
}

// The bits whose training levels are multiples of `step`.
int TrainingBits(double step) {
    return std::clamp(static_cast<int>(std::lround(std::log2(1 / step + 1))), 1, 8);
}

void Report(const TrainProgress& progress, int done, int total) {
    if (progress) progress(done, total);
}

// The caller's stop request and block counter as the learning loops use them: one relaxed
// load per block, and the counter written every CountEvery blocks and at the end of each
// cycle and of the pass.
class PassControl {
public:
    explicit PassControl(const TrainControl& control)
        : Stop(control.Stop != nullptr ? control.Stop : &Never), Done(control.BlocksDone) {
        Count(0);
    }

    bool StopAsked() const { return Stop->load(std::memory_order_relaxed); }

    void Count(std::int64_t done) const {
        if (Done != nullptr) Done->store(done, std::memory_order_relaxed);
    }

    void CountNowAndThen(std::int64_t done) const {
        if (done % CountEvery == 0) Count(done);
    }

private:
    static constexpr std::int64_t CountEvery = 4096;
    static inline const std::atomic<bool> Never{false};
    const std::atomic<bool>* Stop;
    std::atomic<std::int64_t>* Done;
};

// What every way of learning the blocks is given.
struct Lesson {
    std::int64_t Count;
    const BlockFill& Fill;
    TrainingCode CodeStep;
    int Cycles;
    const TrainProgress& Progress;
    const PassControl& Control;
    const LearningOptions& Learning;

    std::int64_t Steps() const { return Count * Cycles; }
};

// Runs learn(b, step) for every block b of every cycle on the calling thread (step counting
// the blocks of the pass from 0), with the stop
// checks and the count, and the progress call after each cycle. True when a stop request
// left blocks unlearnt (as for each of the learning loops below).
template <typename Learn>
bool EveryBlock(const Lesson& lesson, Learn&& learn) {
    std::int64_t done = 0;
    for (int cycle = 0; cycle < lesson.Cycles; ++cycle) {
        for (std::int64_t b = 0; b < lesson.Count; ++b) {
            if (lesson.Control.StopAsked()) {
                lesson.Control.Count(done);
                return true;
            }
            learn(b, done);
            lesson.Control.CountNowAndThen(++done);
        }
        lesson.Control.Count(done);
        Report(lesson.Progress, cycle + 1, lesson.Cycles);
    }
    return false;
}

template <typename Learner>
bool LearnAlone(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Lesson& lesson, bool& startRequest) {
    const int mid = MiddleLayer(encoding);
    const int midCount = LayerSize(encoding, mid);
    // One vector serves as the coding input and both targets: all three hold the block.
    KAVO_DATA block(LayerSize(encoding, 0));
    KAVO_DATA code(LayerSize(decoding, 0));
    Learner coder(encoding, lesson.Learning, lesson.Steps());
    Learner decoder(decoding, lesson.Learning, lesson.Steps());
    const bool stopped = EveryBlock(lesson, [&](std::int64_t b, std::int64_t step) {
        // Each network's step in the plain order; the decoding network's forward
        // computation and the coding network's changes do not depend on each other,
        // so the processor overlaps them.
        lesson.Fill(b, block);
        coder.Step(step);
        decoder.Step(step);
        coder.Forward(block, startRequest ? 0 : 1);
        RoundedCodeOf(coder, mid, midCount, lesson.CodeStep, code.Values, code.Count);
        decoder.Forward(code, startRequest ? 0 : 1);
        coder.Backward(block);
        decoder.Backward(block);
        startRequest = false;
    });
    coder.Finish();
    decoder.Finish();
    return stopped;
}

// The pass with one network given as both the coding and the decoding network.
template <typename Learner>
bool LearnOneNetwork(KAVO_NETWORK& network, const Lesson& lesson, bool& startRequest) {
    const int mid = MiddleLayer(network);
    KAVO_DATA block(LayerSize(network, 0));
    KAVO_DATA code(LayerSize(network, 0));
    const TrainingCode& step = lesson.CodeStep;
    Learner learner(network, lesson.Learning, lesson.Steps());
    const bool stopped = EveryBlock(lesson, [&](std::int64_t b, std::int64_t blockStep) {
        lesson.Fill(b, block);
        learner.Step(blockStep);
        learner.Learn(block, block, startRequest ? 0 : 1);
        FillCode(network.Layers[mid], code, [&step](double output) { return step(output); });
        learner.Learn(code, block, startRequest ? 0 : 1);
        startRequest = false;
    });
    learner.Finish();
    return stopped;
}

// Closes the ring on every way out of the writing side, so that the reader ends.
class CloseOnExit {
public:
    explicit CloseOnExit(CodeRing& ring) : Ring(ring) {}
    ~CloseOnExit() { Ring.Close(); }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    CodeRing& Ring;
};

template <typename Learner>
bool LearnInPipeline(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Lesson& lesson, bool& startRequest) {
    const PassControl& control = lesson.Control;
    const int mid = MiddleLayer(encoding);
    const int midCount = LayerSize(encoding, mid);
    // The first block's stop check comes before the restart, so that a stop before any
    // block leaves the networks and the request as they are.
    if (control.StopAsked()) return true;
    // The restart of the first block, taken before the threads part: the coding network
    // draws its new weights first, then the decoding network, as in the plain order.
    if (startRequest) {
        RestartNetwork(encoding, lesson.Learning);
        RestartNetwork(decoding, lesson.Learning);
        startRequest = false;
    }
    const int codeSize = LayerSize(decoding, 0);
    CodeRing ring(codeSize, CodeRing::EntriesFor(codeSize));
    Learner coder(encoding, lesson.Learning, lesson.Steps());
    // The second thread: the decoding network learns block after block, each from the code
    // the coding network gave for it and the block filled anew. It works from copies of
    // what it needs, made before its loop: the writer's stack and the objects made beside
    // it are written with every block, and a line read from there would travel between the
    // cores each time.
    Helper helper([&ring, &decoding, &control, fill = lesson.Fill, count = lesson.Count, blockSize = LayerSize(encoding, 0),
                   codeSize, midCount, step = lesson.CodeStep, learning = lesson.Learning,
                   steps = lesson.Steps()](const Helper&) {
        struct GiveUpOnExit {
            CodeRing& Ring;
            ~GiveUpOnExit() { Ring.GiveUp(); }
        } giveUp{ring};
        CodeRing& codes = ring;
        const PassControl& counter = control;
        Learner decoder(decoding, learning, steps);
        KAVO_DATA block(blockSize);
        KAVO_DATA code(codeSize);
        for (std::int64_t next = 0;; ++next) {
            const double* front = codes.Front();
            if (front == nullptr) {
                decoder.Finish();
                return;
            }
            fill(next % count, block);
            for (int q = 0; q < codeSize; ++q)
                code.Values[q] = q < midCount ? step(front[q]) : 0.0;
            decoder.Step(next);
            decoder.Learn(code, block, 1);
            counter.CountNowAndThen(next + 1);
            // Taken only once learnt: the writer's Drain waits for the learning.
            codes.Pop();
        }
    });
    const CloseOnExit closeRing(ring);

    KAVO_DATA block(LayerSize(encoding, 0));
    bool stopped = false;
    bool readerEnded = false;
    for (int cycle = 0; cycle < lesson.Cycles && !stopped && !readerEnded; ++cycle) {
        for (std::int64_t b = 0; b < lesson.Count; ++b) {
            // The first block was checked before the restart.
            if (ring.Pushed() > 0 && control.StopAsked()) {
                stopped = true;
                break;
            }
            lesson.Fill(b, block);
            coder.Step(static_cast<std::int64_t>(ring.Pushed()));
            coder.Learn(block, block, 1);
            double* code = ring.Slot();
            if (code == nullptr) {
                readerEnded = true;
                break;
            }
            // The middle layer's outputs as they are: the second thread rounds them, which
            // takes that work off the busier thread.
            for (int q = 0; q < codeSize; ++q)
                code[q] = q < midCount ? coder.Output(mid, q) : 0.0;
            ring.Push();
        }
        // The cycle (or the stopped pass) ends when the decoding network has learnt every
        // code already made as well.
        if (readerEnded || !ring.Drain()) {
            readerEnded = true;
            break;
        }
        control.Count(static_cast<std::int64_t>(ring.Pushed()));
        if (!stopped) Report(lesson.Progress, cycle + 1, lesson.Cycles);
    }
    coder.Finish();
    ring.Close();
    helper.Finish();
    return stopped;
}

template <typename Learner>
bool LearnBy(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Lesson& lesson, bool& startRequest, bool two) {
    // One network as both: its steps follow one another as whole Learn calls.
    if (&encoding == &decoding) return LearnOneNetwork<Learner>(encoding, lesson, startRequest);
    if (two) return LearnInPipeline<Learner>(encoding, decoding, lesson, startRequest);
    return LearnAlone<Learner>(encoding, decoding, lesson, startRequest);
}

}  // namespace

int MachineThreads() { return std::thread::hardware_concurrency() >= 2 ? 2 : 1; }

bool LearnBlocks(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, std::int64_t count, const BlockFill& fill,
                 double codeStep, int cycles, bool& startRequest, const TrainProgress& progress, int threads,
                 const TrainControl& control, const LearningOptions& learning,
                 const std::optional<CodeQuantizer>& codeLevels) {
    const PassControl passControl(control);
    Report(progress, 0, cycles);
    if (count <= 0 || cycles <= 0) {
        // Nothing to learn: the cycles only count, and a stop request ends them as it would
        // at a block (a pass of endless cycles without a picture stops too).
        for (int cycle = 0; cycle < cycles; ++cycle) {
            if (passControl.StopAsked()) return true;
            Report(progress, cycle + 1, cycles);
        }
        return false;
    }
    const TrainingCode round{codeStep, learning.Linear ? codeLevels : std::nullopt};
    // The start of the choices that shape the networks, before the first block (whose stop
    // check comes first, as in the pipeline).
    if (startRequest && NeedsNetworkStart(learning)) {
        if (passControl.StopAsked()) return true;
        RestartNetwork(encoding, learning);
        if (&decoding != &encoding) RestartNetwork(decoding, learning);
        ShapeNetworks(encoding, decoding, learning, count, fill,
                      codeLevels ? *codeLevels : CodeQuantizer(CodeLevels::Training, TrainingBits(codeStep)));
        startRequest = false;
    }
    const Lesson lesson{count, fill, round, cycles, progress, passControl, learning};
    const bool two =
        threads == PassThreadsAuto ? MachineThreads() >= 2 && count * cycles >= MinStepsForTwoThreads : threads >= 2;
    return learning.IsDesigned() ? LearnBy<DesignedLearner>(encoding, decoding, lesson, startRequest, two)
                                 : LearnBy<ChoiceLearner>(encoding, decoding, lesson, startRequest, two);
}

TrainResult TrainPassOn(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                        const PassSettings& settings, int cycles, bool& startRequest, const TrainProgress& progress,
                        int threads, const TrainControl& control) {
    TrainResult result;
    const int mid = MiddleLayer(encoding);
    if (mid == 0) return result;
    if (cycles < 0) throw std::invalid_argument("Počet cyklů nesmí být záporný.");
    result.Ran = true;

    const BlockGrid grid(source, settings.BlockX, settings.BlockY);
    // Taken by value: the second thread of a pass reads them with every block.
    const BlockFill fill = [picture = &source, across = grid.Across(), blockX = settings.BlockX,
                            blockY = settings.BlockY](std::int64_t index, KAVO_DATA& block) {
        const int bx = static_cast<int>(index % across * blockX);
        const int by = static_cast<int>(index / across * blockY);
        FillBlockClamped(*picture, bx, by, blockX, blockY, block);
    };
    const double step = 1 / (QuantizationLevels(settings.Bits) - 1);
    result.Stopped =
        LearnBlocks(encoding, decoding, grid.Count(), fill, step, cycles, startRequest, progress, threads, control,
                    settings.Learning, CodeQuantizer(settings.Levels, settings.Bits));
    result.PatternCount = encoding.PatternCount;
    return result;
}

TrainResult TrainPass(KAVO_NETWORK& encoding, KAVO_NETWORK& decoding, const Picture& source,
                      const PassSettings& settings, int cycles, bool& startRequest, const TrainProgress& progress,
                      const TrainControl& control) {
    return TrainPassOn(encoding, decoding, source, settings, cycles, startRequest, progress, PassThreadsAuto, control);
}

// The work file: both networks and the settings come back exactly, learning goes on to the
// same bits, and a damaged file changes nothing.
#include "netfile/work_file.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/kavo_network.h"
#include "network_bits.h"
#include "temp_folder.h"

namespace {

// Saves two small networks and a settings record to a text file of key=value lines, loads them
// back and compares the two sides bit for bit. The fixture builds the same starting state for each
// test; Learn then moves the networks on from it. Refusal tests take the text of a good save, edit
// or cut it, and expect LoadWork to throw with the damaged key in its Czech message. Replaced and
// WithoutKeys make those edits and ExpectRefused checks the message. Several tests load into
// objects that already hold other values, so that leftovers and half-done loads show up.
class WorkFile : public TempFolderTest {
protected:
    // The base step comes first because it makes the folder that PathOf builds on. The seed is set
    // before the two builds, so whatever they draw from that generator repeats from run to run.
    void SetUp() override {
        TempFolderTest::SetUp();
        SeedRandom(7);
        encoding.Build("12-5-3-5-12");
        // The shape is the second half of the other network's: 12-5-3-5-12 has its 3-neuron layer
        // at index 2, and from there on it reads 3-5-12. Learn depends on this match when it feeds
        // one network's code to the other.
        decoding.Build("3-5-12");
        // The path holds a blank and a semicolon, to show that such characters survive the text
        // form. The 6 and the true are saved as Bits=6 and Start=1, which the damage cases look
        // for by that exact text.
        settings = {"2", "2", 6, "12-5-3", "25", true, "/pictures/a b;c.jpg", {}, {}};
    }

    // A few learning steps, so that the last changes are not zero.
    void Learn(int steps) {
        // The sizes follow the shapes: 12 inputs and outputs, and 3 neurons in the middle layer. A
        // change of shape in SetUp has to be carried over here.
        KAVO_DATA block(12), code(3);
        for (int step = 0; step < steps; ++step) {
            // Gives varied inputs from 0 up to but not including 1 without using the random
            // generator: for step 0 and k = 2, 0.37 * 3 is 1.11, which leaves 0.11. The step count
            // starts at 0 in each call, so equal calls present equal blocks.
            for (int k = 0; k < 12; ++k)
                block.Set(k, std::fmod(0.37 * (k + 1) * (step + 1), 1.0));
            // The block is both input and target, so the network learns to reproduce it through
            // its 3-neuron layer. This must run before the loop below, which reads the outputs it
            // leaves in layer 2.
            encoding.Learn(block, block, 1);
            for (int q = 0; q < 3; ++q)
                code.Set(q, encoding.Layers[2].Neurons[q].Output);
            // The second network learns to rebuild the same block from the 3 code values alone.
            decoding.Learn(code, block, 1);
        }
    }

    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    WorkSettings settings;
};

TEST_F(WorkFile, EverythingComesBackExactly) {
    Learn(5);
    // Values whose shortest text needs every digit, and values at the edges of a double.
    KAVO_NEURON& neuron = encoding.Layers[1].Neurons[0];
    // The sum is 0.30000000000000004, not the double nearest to 0.3. It takes 17 digits to write,
    // so a save with 16 would come back as 0.3.
    neuron.Weights[0] = 0.1 + 0.2;
    neuron.Weights[1] = std::numeric_limits<double>::denorm_min();
    // Negative zero equals 0.0 under ==, so only the comparison of bits below notices a lost sign.
    neuron.Weights[2] = -0.0;
    neuron.DeltaWeights[0] = std::numeric_limits<double>::max();
    neuron.DeltaBias = std::numeric_limits<double>::infinity();
    // Too large for a 32-bit integer and longer than the six digits a stream prints by default,
    // which would turn it into 1.23457e+11.
    encoding.PatternCount = 123456789012.0;

    SaveWork(PathOf("w.kavo"), settings, encoding, decoding);
    // Both networks start without a Build, so their layers and sizes have to come from the file.
    KAVO_NETWORK encodingBack, decodingBack;
    WorkSettings settingsBack;
    LoadWork(PathOf("w.kavo"), settingsBack, encodingBack, decodingBack);
    EXPECT_EQ(settingsBack, settings);
    EXPECT_EQ(NetworkBits(encodingBack), NetworkBits(encoding));
    EXPECT_EQ(NetworkBits(decodingBack), NetworkBits(decoding));
    // Checked by itself because NetworkBits works out its shape from the neuron counts and does
    // not look at ShapeText.
    EXPECT_EQ(encodingBack.ShapeText, "12-5-3-5-12");
}

// Learns 4 steps, saves, learns 6 more and keeps the result; then it loads the save and repeats
// the 6 steps. The results agree only if the file holds all that learning depends on, the last
// changes and the pattern count as well as the weights.
TEST_F(WorkFile, LearningGoesOnToTheSameBits) {
    Learn(4);
    SaveWork(PathOf("w.kavo"), settings, encoding, decoding);
    Learn(6);
    const NetworkBitsOf encodingInOneGo = NetworkBits(encoding);
    const NetworkBitsOf decodingInOneGo = NetworkBits(decoding);

    WorkSettings ignored;
    LoadWork(PathOf("w.kavo"), ignored, encoding, decoding);
    // Shows that the load really took the network back to before the six steps. Without this check
    // the final comparison would also pass if learning changed nothing.
    ASSERT_NE(NetworkBits(encoding), encodingInOneGo);
    Learn(6);
    EXPECT_EQ(NetworkBits(encoding), encodingInOneGo);
    EXPECT_EQ(NetworkBits(decoding), decodingInOneGo);
}

// The second work is smaller than the first and has no picture path, so any text left over from
// the first save would make the file differ from one saved under a new name.
TEST_F(WorkFile, ASaveOverAnotherWorkLeavesOnlyTheNewOne) {
    SaveWork(PathOf("w.kavo"), settings, encoding, decoding);
    encoding.Build("6-2-6");
    decoding.Build("2-6");
    settings.PictureFile.clear();
    SaveWork(PathOf("w.kavo"), settings, encoding, decoding);
    SaveWork(PathOf("fresh.kavo"), settings, encoding, decoding);
    EXPECT_EQ(ReadFile(PathOf("w.kavo")), ReadFile(PathOf("fresh.kavo")));
}

TEST_F(WorkFile, ASaveThatCannotBeWrittenLeavesTheOldFile) {
    SaveWork(PathOf("w.kavo"), settings, encoding, decoding);
    const std::string old = ReadFile(PathOf("w.kavo"));
    // The file keeps one key to a line, so a path with a line break in it cannot be stored. That
    // makes the save fail without any trouble on the disk.
    settings.PictureFile = "two\nlines.jpg";
    EXPECT_THROW(SaveWork(PathOf("w.kavo"), settings, encoding, decoding), std::runtime_error);
    EXPECT_EQ(ReadFile(PathOf("w.kavo")), old);
}

// Replaces the first occurrence of `from` in the file's text.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // Without a match the text comes back unchanged. A damage case whose text has gone from the
    // file then loads normally and is reported as "loaded", rather than passing unnoticed.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The file as the version before these keys wrote it: each key's line taken out, in turn.
std::string WithoutKeys(std::string text, std::initializer_list<const char*> keys) {
    // A key listed twice loses its first two lines, one per pass. The linear layer test uses this
    // to take LinearLayers out of both networks.
    for (const char* key : keys) {
        // The newline in front ties the match to the start of a line, so a key that is the tail of
        // a longer one is not hit. A key on the very first line would not be found.
        const std::size_t at = text.find(std::string("\n") + key);
        if (at == std::string::npos) {
            // Records a failure but lets the test go on, so the remaining keys are still taken out
            // and several missing ones are reported in one run.
            ADD_FAILURE() << "no " << key;
            continue;
        }
        // Removes the newline before the key and leaves the one after its value:
        // "\nInit=pca\nRate=1" becomes "\nRate=1". For a last line without a newline, find gives
        // npos and the erase runs to the end of the text.
        text.erase(at, text.find('\n', at + 1) - at);
    }
    return text;
}

// Loading `path` must fail with a message that names `fault`.
void ExpectRefused(const std::string& path, const std::string& fault, WorkSettings& settings, KAVO_NETWORK& encoding,
                   KAVO_NETWORK& decoding) {
    try {
        LoadWork(path, settings, encoding, decoding);
        // Reached only if LoadWork returns. An exception of another type passes the catch below
        // and fails the test through googletest.
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(fault), std::string::npos) << error.what();
    }
}

TEST_F(WorkFile, ADamagedFileIsRefusedWithItsFaultAndChangesNothing) {
    // Two steps make the saved count read PatternCount=2, the text that two of the cases below
    // replace.
    Learn(2);
    SaveWork(PathOf("good.kavo"), settings, encoding, decoding);
    const std::string good = ReadFile(PathOf("good.kavo"));
    // The 17 is the length of "Neuron1-0_Weight=", so this is where the first weight's digits
    // begin. The case with a weight too few cuts from here through the first comma, turning a list
    // like 0.25,0.5 into 0.5.
    const std::size_t weightList = good.find("Neuron1-0_Weight=") + 17;
    // Fault is the part of the Czech message that must name the damaged key. In keys such as
    // Neuron4-11 the layer and the neuron count from 0, so that one is the last output neuron of
    // 12-5-3-5-12, the one the cut just before the decoding section runs into.
    const struct {
        const char* Name;
        std::string Content;
        const char* Fault;
    } cases[] = {
        {"an empty file", "", "chybí položka Version"},
        {"a network file", "[NEURON NETWORK]\nNetwork=12-8\n", "chybí položka Version"},
        {"another version", Replaced(good, "Version=1", "Version=2"), "neznámá verze"},
        {"bits out of range", Replaced(good, "Bits=6", "Bits=9"), "Bits má chybnou"},
        {"start not 0 or 1", Replaced(good, "Start=1", "Start=yes"), "Start má chybnou"},
        {"a shape with a blank field", Replaced(good, "Shape=3-5-12", "Shape=3--12"), "Shape má chybnou"},
        {"a shape larger than the file", Replaced(good, "Shape=3-5-12", "Shape=3-5-90000"), "Shape má chybnou"},
        {"a number with a comma", Replaced(good, "PatternCount=2", "PatternCount=2,0"), "PatternCount má chybnou"},
        {"a number with a blank", Replaced(good, "PatternCount=2", "PatternCount= 2"), "PatternCount má chybnou"},
        {"a weight too few", Replaced(good, good.substr(weightList, good.find(',', weightList) + 1 - weightList), ""),
         "Neuron1-0_Weight má chybnou"},
        {"a weight too many", Replaced(good, "Neuron1-0_Weight=", "Neuron1-0_Weight=0.5,"),
         "Neuron1-0_Weight má chybnou"},
        {"a weight that is not a number", Replaced(good, "Neuron1-0_Weight=", "Neuron1-0_Weight=x"),
         "Neuron1-0_Weight má chybnou"},
        {"cut in the coding network", good.substr(0, good.find("[DECODING NETWORK]") - 40), "Neuron4-11_DeltaWeight"},
        {"cut before the decoding network's last neuron", good.substr(0, good.rfind("Neuron2-11_Weight")),
         "chybí položka Neuron2-11_Weight"},
    };
    // The loads below go into these same live objects. The copies are what each refused load is
    // measured against.
    const NetworkBitsOf encodingBefore = NetworkBits(encoding);
    const NetworkBitsOf decodingBefore = NetworkBits(decoding);
    const WorkSettings settingsBefore = settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(PathOf("bad.kavo"), c.Content);
        try {
            LoadWork(PathOf("bad.kavo"), settings, encoding, decoding);
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("„" + PathOf("bad.kavo") + "“ nelze načíst"), std::string::npos) << message;
            EXPECT_NE(message.find(c.Fault), std::string::npos) << message;
        }
        // A loader that filled its arguments while reading would fail here on the late cuts, where
        // the settings and the whole first network are intact and only the end of the second is
        // gone.
        EXPECT_EQ(settings, settingsBefore);
        EXPECT_EQ(NetworkBits(encoding), encodingBefore);
        EXPECT_EQ(NetworkBits(decoding), decodingBefore);
    }
}

TEST_F(WorkFile, EveryCutOfAFileIsRefused) {
    // Small networks keep the file short, since three cuts are tried for each line.
    encoding.Build("3-2-3");
    decoding.Build("2-3");
    SaveWork(PathOf("good.kavo"), settings, encoding, decoding);
    const std::string good = ReadFile(PathOf("good.kavo"));
    // Cut at the start, in the middle and at the end of every line: a key goes missing
    // or a value is cut short. (A cut inside the very last value can still be a number.)
    std::vector<std::size_t> cuts;
    // Steps from line start to line start and relies on the file ending in a newline. Otherwise
    // find would give npos, npos + 1 would wrap to 0, and the walk would begin again.
    for (std::size_t start = 0; start < good.size(); start = good.find('\n', start) + 1) {
        const std::size_t end = good.find('\n', start);
        // For a line Bits=6 that starts at 100 the cuts are 100, 103 and 106: without the line,
        // with only "Bit" of it, and with the whole value but nothing after it.
        cuts.insert(cuts.end(), {start, (start + end) / 2, end});
    }
    const std::size_t lastValue = good.rfind(',') + 1;
    for (std::size_t length : cuts) {
        if (length >= lastValue) continue;
        WriteFile(PathOf("cut.kavo"), good.substr(0, length));
        WorkSettings loaded;
        EXPECT_THROW(LoadWork(PathOf("cut.kavo"), loaded, encoding, decoding), std::runtime_error) << length;
    }
    WorkSettings loaded;
    EXPECT_THROW(LoadWork(PathOf("missing.kavo"), loaded, encoding, decoding), std::runtime_error);
}

}  // namespace

namespace {

// The learning choices come back as saved; a file of the version before them (no such keys)
// opens with the designed values; a value that is not one of them refuses the file.
TEST_F(WorkFile, LearningChoicesComeBackAndOlderFilesLearnAsDesigned) {
    // Saved as Rate=0.30000000000000004, the exact text that the bad cases further down replace.
    settings.Learning.Rate = 0.1 + 0.2;
    settings.Learning.Momentum = 0.875;
    settings.Learning.Init = LearningInit::FanIn;
    settings.Learning.Optimizer = LearningOptimizer::Adam;
    settings.Learning.Batch = 24;
    settings.Learning.Schedule = LearningSchedule::Cosine;
    settings.Learning.Backprop = LearningBackprop::Exact;
    SaveWork(PathOf("w.kavo"), settings, encoding, decoding);
    WorkSettings back;
    KAVO_NETWORK encodingBack, decodingBack;
    LoadWork(PathOf("w.kavo"), back, encodingBack, decodingBack);
    EXPECT_EQ(back, settings);

    // The same file without the learning keys, as the version before them wrote it.
    WriteFile(PathOf("older.kavo"), WithoutKeys(ReadFile(PathOf("w.kavo")), {"Rate=", "Momentum=", "Init=", "Optimizer=",
                                                                             "Batch=", "Schedule=", "Backprop="}));
    // The target still holds the choices of the first load. The designed values must therefore be
    // set by the loader when keys are absent; leaving the fields alone would keep the old ones.
    LoadWork(PathOf("older.kavo"), back, encodingBack, decodingBack);
    EXPECT_EQ(back.Learning, LearningOptions{});
    WorkSettings expected = settings;
    expected.Learning = LearningOptions{};
    EXPECT_EQ(back, expected);

    const std::string good = ReadFile(PathOf("w.kavo"));
    // A rate of 0, a momentum of 1 and a batch of 0 lie outside the accepted ranges. Names must
    // match in case too, so Adam fails where adam loads, and a decimal comma or an empty value is
    // refused.
    const struct {
        const char* From;
        const char* To;
        const char* Fault;
    } bad[] = {
        {"Rate=0.30000000000000004", "Rate=0", "Rate má chybnou"},
        {"Rate=0.30000000000000004", "Rate=0,3", "Rate má chybnou"},
        {"Momentum=0.875", "Momentum=1", "Momentum má chybnou"},
        {"Batch=24", "Batch=0", "Batch má chybnou"},
        {"Init=fanin", "Init=he", "Init má chybnou"},
        {"Optimizer=adam", "Optimizer=Adam", "Optimizer má chybnou"},
        {"Schedule=cosine", "Schedule=", "Schedule má chybnou"},
        {"Backprop=exact", "Backprop=1", "Backprop má chybnou"},
    };
    // At this point the settings hold the designed learning values, while the bad files carry the
    // saved choices apart from one edit. A load that stored some of them before failing would show
    // as a difference.
    const WorkSettings before = back;
    for (const auto& c : bad) {
        SCOPED_TRACE(c.To);
        // Makes sure that the edit takes place: if the text were missing, Replaced would hand back
        // the good file.
        ASSERT_NE(good.find(c.From), std::string::npos);
        WriteFile(PathOf("bad.kavo"), Replaced(good, c.From, c.To));
        ExpectRefused(PathOf("bad.kavo"), c.Fault, back, encodingBack, decodingBack);
        EXPECT_EQ(back, before);
    }
}

}  // namespace

namespace {

// NetworkBits leaves the activations out, so the linear layer test needs this second comparison.
std::vector<KAVO_ACTIVATION> Activations(const KAVO_NETWORK& network) {
    std::vector<KAVO_ACTIVATION> activations;
    for (int L = 0; L < network.LayerCount; ++L)
        activations.push_back(network.Activation(L));
    return activations;
}

// Linear layers: the choice and each network's linear layers come back; a file without them
// (every file before them) opens with logistic layers; a layer that is not one of the
// network's refuses the file.
TEST_F(WorkFile, LinearLayersComeBackAndOlderFilesHaveNone) {
    settings.Learning.Linear = true;
    // This start goes with linear layers only. The last bad case below keeps Init=pca without the
    // Linear key and must be refused for its Init.
    settings.Learning.Init = LearningInit::Pca;
    // Layers 2 and 4 are the 3-neuron middle and the output, counted from 0, and are saved as
    // LinearLayers=2,4. In the 3-5-12 network the output is layer 2.
    encoding.SetActivation(2, KAVO_ACTIVATION::Clamped);
    encoding.SetActivation(4, KAVO_ACTIVATION::Clamped);
    decoding.SetActivation(2, KAVO_ACTIVATION::Clamped);
    SaveWork(PathOf("w.kavo"), settings, encoding, decoding);
    const std::string good = ReadFile(PathOf("w.kavo"));
    EXPECT_NE(good.find("\nLinear=1"), std::string::npos);
    WorkSettings back;
    KAVO_NETWORK encodingBack, decodingBack;
    LoadWork(PathOf("w.kavo"), back, encodingBack, decodingBack);
    EXPECT_EQ(back, settings);
    EXPECT_EQ(Activations(encodingBack), Activations(encoding));
    EXPECT_EQ(Activations(decodingBack), Activations(decoding));
    EXPECT_EQ(NetworkBits(encodingBack), NetworkBits(encoding));

    // Without the keys, as files before them: logistic layers; the start from the baseline
    // without them is not a choice the options take.
    const std::string older = WithoutKeys(good, {"Linear=", "LinearLayers=", "LinearLayers="});
    WriteFile(PathOf("older.kavo"), Replaced(older, "Init=pca", "Init=fanin"));
    LoadWork(PathOf("older.kavo"), back, encodingBack, decodingBack);
    // The objects held linear layers from the load before, so these checks also show that a file
    // without the keys resets them.
    EXPECT_FALSE(back.Learning.Linear);
    EXPECT_FALSE(encodingBack.HasClampedLayers());
    EXPECT_FALSE(decodingBack.HasClampedLayers());

    // The network's layers run from 0 to 4, so 5 does not exist, and the input layer 0 cannot be
    // linear. A trailing comma counts as a missing number.
    const struct {
        std::string Content;
        const char* Fault;
    } bad[] = {
        {Replaced(good, "LinearLayers=2,4", "LinearLayers=2,5"), "LinearLayers má chybnou"},
        {Replaced(good, "LinearLayers=2,4", "LinearLayers=0"), "LinearLayers má chybnou"},
        {Replaced(good, "LinearLayers=2,4", "LinearLayers=2,"), "LinearLayers má chybnou"},
        {Replaced(good, "Linear=1", "Linear=yes"), "Linear má chybnou"},
        {older, "Init má chybnou"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.Fault);
        WriteFile(PathOf("bad.kavo"), c.Content);
        ExpectRefused(PathOf("bad.kavo"), c.Fault, back, encodingBack, decodingBack);
    }
}

}  // namespace

namespace {

// The coding choices come back as saved; a file of the version before them (no such keys)
// opens with the designed values; a value that is not one of them refuses the file.
TEST_F(WorkFile, CodingChoicesComeBackAndOlderFilesCodeAsDesigned) {
    settings.Coding.Coder = CoderKind::Pca;
    settings.Coding.Weights = WeightPrecision::Q8;
    settings.Coding.Search = true;
    settings.Coding.Lambda = 0.1 + 0.2;
    SaveWork(PathOf("w.kavo"), settings, encoding, decoding);
    WorkSettings back;
    KAVO_NETWORK encodingBack, decodingBack;
    LoadWork(PathOf("w.kavo"), back, encodingBack, decodingBack);
    EXPECT_EQ(back, settings);

    WriteFile(PathOf("older.kavo"), WithoutKeys(ReadFile(PathOf("w.kavo")), {"Coder=", "Weights=", "Search=", "Lambda="}));
    // As with the learning choices, the target still holds the saved coder, weights, search and
    // lambda, so the loader has to put the designed values in their place.
    LoadWork(PathOf("older.kavo"), back, encodingBack, decodingBack);
    WorkSettings expected = settings;
    expected.Coding = CodingChoices{};
    EXPECT_EQ(back, expected);

    const std::string good = ReadFile(PathOf("w.kavo"));
    // Names are matched with their case, and Search takes 0 or 1 but neither 2 nor a word. Lambda
    // must be finite and not negative; inf and nan are listed because common number parsers accept
    // them as text.
    const struct {
        const char* From;
        const char* To;
        const char* Fault;
    } bad[] = {
        {"Coder=pca", "Coder=PCA", "Coder má chybnou"},
        {"Coder=pca", "Coder=", "Coder má chybnou"},
        {"Weights=q8", "Weights=f8", "Weights má chybnou"},
        {"Search=1", "Search=2", "Search má chybnou"},
        {"Search=1", "Search=ano", "Search má chybnou"},
        {"Lambda=0.30000000000000004", "Lambda=-1", "Lambda má chybnou"},
        {"Lambda=0.30000000000000004", "Lambda=inf", "Lambda má chybnou"},
        {"Lambda=0.30000000000000004", "Lambda=nan", "Lambda má chybnou"},
        {"Lambda=0.30000000000000004", "Lambda=0,3", "Lambda má chybnou"},
    };
    const WorkSettings before = back;
    for (const auto& c : bad) {
        SCOPED_TRACE(c.To);
        // Stops the test if the saved wording has changed, because the edit below would then do
        // nothing.
        ASSERT_NE(good.find(c.From), std::string::npos);
        WriteFile(PathOf("bad.kavo"), Replaced(good, c.From, c.To));
        ExpectRefused(PathOf("bad.kavo"), c.Fault, back, encodingBack, decodingBack);
        EXPECT_EQ(back, before);
    }
}

}  // namespace

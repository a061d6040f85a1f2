/*
 * Checks the text form of a KAVO_NETWORK: what SaveToIni writes, what LoadFromIni builds from it
 * and how FormatReal spells numbers. The usual path builds a network from a shape text, fills it
 * from a ValueSource, saves it, loads it into a second network and compares the two to 10
 * significant digits; other tests write the file by hand or look up single keys through IniFile.
 * Several run under both the C locale and a Czech one, because commas separate the list items and
 * must not appear inside numbers. The last tests hold refused loads to leaving the caller's data
 * unchanged and failed saves to leaving no extra files.
 */
#include "netfile/network_file.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/kavo_network.h"
#include "netfile/ini_file.h"
#include "tests/netfile/temp_folder.h"

namespace {

const char* const Section = "NEURON NETWORK";
// Czech writes the decimal point as a comma, the very sign that separates list items, so number
// code that followed the locale would break the lists visibly.
const char* const CzechLocale = "cs_CZ.UTF-8";

// Switches the C locale for one test and restores the one before.
class LocaleScope {
public:
    // The name is copied into a string before the switch, because the pointer setlocale returns
    // may refer to storage that a later call overwrites.
    explicit LocaleScope(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        // For a locale that is not installed setlocale returns null and changes nothing. Tests
        // therefore assert Ok() first; without that they would pass under the old locale and prove
        // nothing.
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Runs also when an ASSERT leaves the test early, so a failure does not carry the locale into
    // the next test.
    ~LocaleScope() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool Ok() const { return ok_; }

private:
    std::string saved_;
    bool ok_ = false;
};

double Inf() { return std::numeric_limits<double>::infinity(); }
double NaN() { return std::numeric_limits<double>::quiet_NaN(); }

// Values over many magnitudes, signs and zero, so that both the plain and the exponent
// notation of the file are used.
class ValueSource {
public:
    // About one draw in eight is exactly 0; the others are a mantissa between -1 and 1 times a
    // power of ten from -14 to 14. A mantissa of 0.5 gives 500 with exponent 3, written plainly,
    // and 5e-08 with exponent -7, written with an exponent.
    double Next() {
        const int kind = static_cast<int>(engine_() % 8);
        if (kind == 0) return 0.0;
        std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
        std::uniform_int_distribution<int> exponent(-14, 14);
        return mantissa(engine_) * std::pow(10.0, exponent(engine_));
    }

private:
    // The fixed seed makes a failure repeat on the next run. Each new source starts the same
    // sequence over, while two networks filled from one source get different values.
    std::mt19937_64 engine_{20240611};
};

// Gives every value of the network that the file holds a value of its own.
void FillNetwork(KAVO_NETWORK& network, ValueSource& source) {
    for (int l = 0; l < network.LayerCount; ++l)
        for (int n = 0; n < network.Layers[l].NeuronCount; ++n) {
            KAVO_NEURON& neuron = network.Layers[l].Neurons[n];
            neuron.Output = source.Next();
            for (int k = 0; k < neuron.InputCount; ++k) {
                neuron.Weights[k] = source.Next();
                neuron.DeltaWeights[k] = source.Next();
            }
            // The input layer's bias is filled too, although the file does not carry it:
            // ExpectLoadedAsSaved needs a value there that the loaded network does not have.
            neuron.Bias = source.Next();
            neuron.DeltaBias = source.Next();
        }
}

// The value as stored in the file: rounded to 10 significant digits.
void ExpectTenDigits(double loaded, double saved, const char* what) {
    // Rounding to 10 digits moves a value by at most half a unit of the tenth digit, which
    // relative to the value is largest just above a power of ten: 1.0000000005 may move by 5e-10.
    // The small excess in the factor allows for the arithmetic in double. A saved 0 has a
    // tolerance of 0 and must come back as 0.
    EXPECT_NEAR(loaded, saved, std::abs(saved) * 5.0000001e-10) << what;
}

// Built from the layers' real sizes and not from the text given to Build, so a network built from
// "12-x-8" gives "12-0-8", and one without layers gives an empty text.
std::string Shape(const KAVO_NETWORK& network) {
    std::string shape;
    for (int l = 0; l < network.LayerCount; ++l) {
        if (l > 0) shape += '-';
        shape += std::to_string(network.Layers[l].NeuronCount);
    }
    return shape;
}

// Both networks hold the same sizes and, to 10 significant digits, the same values, apart
// from the input layer's weights, changes and biases, which the file does not carry.
void ExpectLoadedAsSaved(const KAVO_NETWORK& loaded, const KAVO_NETWORK& saved) {
    // The sizes must agree before the loops index both networks by the saved one's counts. A
    // failing ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(Shape(loaded), Shape(saved));
    for (int l = 0; l < saved.LayerCount; ++l)
        for (int n = 0; n < saved.Layers[l].NeuronCount; ++n) {
            SCOPED_TRACE("neuron " + std::to_string(l) + "-" + std::to_string(n));
            const KAVO_NEURON& a = loaded.Layers[l].Neurons[n];
            const KAVO_NEURON& b = saved.Layers[l].Neurons[n];
            ASSERT_EQ(a.InputCount, b.InputCount);
            ExpectTenDigits(a.Output, b.Output, "Output");
            // Of the input layer only the outputs come from the file. The loaded network must
            // still have the weight of 1 and the change of 0 there, not the values FillNetwork put
            // into the saved one.
            if (l == 0) {
                EXPECT_EQ(a.Weights[0], 1.0);
                EXPECT_EQ(a.DeltaWeights[0], 0.0);
                EXPECT_NE(a.Bias, b.Bias) << "the input layer's bias is not taken from the file";
                continue;
            }
            for (int k = 0; k < b.InputCount; ++k) {
                ExpectTenDigits(a.Weights[k], b.Weights[k], "Weights");
                ExpectTenDigits(a.DeltaWeights[k], b.DeltaWeights[k], "DeltaWeights");
            }
            ExpectTenDigits(a.Bias, b.Bias, "Bias");
            ExpectTenDigits(a.DeltaBias, b.DeltaBias, "DeltaBias");
        }
}

// Loads the file when only the network matters.
void LoadNetwork(KAVO_NETWORK& network, const std::string& path) {
    std::string name, type, shape;
    LoadFromIni(network, path, name, type, shape);
}

class NetworkFileTest : public TempFolderTest {};

// Each TEST_P of this class runs once per locale of the list below. The fixture does not switch
// the locale itself, so every such test opens a LocaleScope on GetParam().
class NetworkFileLocaleTest : public NetworkFileTest, public ::testing::WithParamInterface<const char*> {};

INSTANTIATE_TEST_SUITE_P(Locales, NetworkFileLocaleTest, ::testing::Values("C", CzechLocale));

TEST(FormatRealTest, TenSignificantDigitsWithAPointAndNamesForNonFiniteValues) {
    // The cases sit on both sides of each change of notation: 0.0001 is still plain and -1.5e-05
    // is not; 1234567890 has ten digits and stays whole, while 12345678901 has eleven, is rounded
    // to 1.234567890e+10 and loses the closing zero.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.25, "0.25"},
        {0.5, "0.5"},
        {3.0, "3"},
        {-0.0625, "-0.0625"},
        {0.001, "0.001"},
        {-1.5e-05, "-1.5e-05"},
        {1e10, "1e+10"},
        {1e-4, "0.0001"},
        {123456789.0, "123456789"},
        {1234567890.0, "1234567890"},
        {12345678901.0, "1.23456789e+10"},
        {1.0 / 3.0, "0.3333333333"},
        {2.0 / 3.0, "0.6666666667"},
        {1e-300, "1e-300"},
        {0.0, "0"},
        {Inf(), "+INF"},
        {-Inf(), "-INF"},
        {NaN(), "+NAN"},
        {-NaN(), "-NAN"},
    };
    for (const char* locale : {"C", CzechLocale}) {
        LocaleScope scope(locale);
        ASSERT_TRUE(scope.Ok()) << locale << " is missing; scripts/setup.sh generates it";
        for (const auto& c : cases)
            EXPECT_EQ(FormatReal(c.value), c.text) << locale;
    }
}

TEST(FormatRealTest, AgreesWithPrintfInTheCLocale) {
    // The C locale is for snprintf, which takes its decimal point from the current locale.
    LocaleScope scope("C");
    ValueSource source;
    for (int i = 0; i < 2000; ++i) {
        const double value = source.Next();
        // A finite value takes at most 17 characters in this format, as -1.234567891e-100 does, so
        // nothing is cut off.
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.10g", value);
        ASSERT_EQ(FormatReal(value), expected) << i;
    }
}

TEST_P(NetworkFileLocaleTest, SmallNetworkGivesTheKnownFileByteForByte) {
    LocaleScope scope(GetParam());
    ASSERT_TRUE(scope.Ok());
    // Build gives random weights and biases, so each number that the file will show is set by
    // hand. The input neurons' weights need no value, because the file has the word Input in their
    // place.
    KAVO_NETWORK network;
    network.Build("2-1");
    network.Layers[0].Neurons[0].Output = 0.25;
    network.Layers[0].Neurons[1].Output = 0.75;
    KAVO_NEURON& out = network.Layers[1].Neurons[0];
    out.Weights[0] = 0.5;
    out.Weights[1] = -0.25;
    out.Bias = -0.0625;
    out.Output = 0.5;
    out.DeltaWeights[0] = 0.001;
    out.DeltaWeights[1] = -1.5e-05;
    out.DeltaBias = 0;

    const std::string path = PathOf("net.ini");
    SaveToIni(network, path, "KavoFce - test environment;2;2", "");
    // Comparing the whole text fixes the order of the keys and the line ends too. Each list ends
    // with the bias: 0.5 and -0.25 are the weights of neuron 1-0, and -0.0625 is its bias.
    // NeuronBias0 follows the neurons of layer 0, and the last layer has no such line.
    EXPECT_EQ(ReadFile(path),
              "[NEURON NETWORK]\n"
              "Name=KavoFce - test environment;2;2\n"
              "Type=\n"
              "Network=2-1\n"
              "Neuron0-0=0.25\n"
              "Neuron0-0_Weight=Input\n"
              "Neuron0-0_DeltaWeight=Input\n"
              "Neuron0-1=0.75\n"
              "Neuron0-1_Weight=Input\n"
              "Neuron0-1_DeltaWeight=Input\n"
              "NeuronBias0=-1\n"
              "Neuron1-0=0.5\n"
              "Neuron1-0_Weight=0.5,-0.25,-0.0625\n"
              "Neuron1-0_DeltaWeight=0.001,-1.5e-05,0\n");
}

TEST_P(NetworkFileLocaleTest, SaveThenLoadGivesTheSameNetwork) {
    LocaleScope scope(GetParam());
    ASSERT_TRUE(scope.Ok());
    // 192-20-8-20-192 is the coder of 8x8 blocks: its neurons have lists of far more
    // than 2047 characters, which must come back whole.
    for (const char* shape : {"2-1", "12-15-8-15-12", "192-20-8-20-192", "7", "12-x-8"}) {
        SCOPED_TRACE(shape);
        ValueSource source;
        KAVO_NETWORK saved;
        saved.Build(shape);
        FillNetwork(saved, source);
        // All shapes go to the same file, so after 192-20-8-20-192 the smaller networks are loaded
        // from a file that still has keys of the larger one.
        const std::string path = PathOf("round.ini");
        SaveToIni(saved, path, "name;1;2", "type");

        KAVO_NETWORK loaded;
        // The target already has another shape, so the load has to replace a network and not
        // merely fill an empty one.
        loaded.Build("3-3");
        std::string name, type, loadedShape;
        LoadFromIni(loaded, path, name, type, loadedShape);
        EXPECT_EQ(name, "name;1;2");
        EXPECT_EQ(type, "type");
        EXPECT_EQ(loadedShape, Shape(saved));
        EXPECT_EQ(loaded.ShapeText, loadedShape);
        EXPECT_EQ(loaded.SynapseCount, saved.SynapseCount);
        ExpectLoadedAsSaved(loaded, saved);
    }
    // The file now holds the last shape of the loop. The x was built as a layer without neurons
    // and is saved as 0.
    IniFile ini(PathOf("round.ini"));
    EXPECT_EQ(ini.ReadString(Section, "Network", ""), "12-0-8");
}

TEST_F(NetworkFileTest, ListsLongerThanWindowsReadsAreStoredWhole) {
    ValueSource source;
    KAVO_NETWORK saved;
    saved.Build("192-20");
    FillNetwork(saved, source);
    const std::string path = PathOf("wide.ini");
    SaveToIni(saved, path, "", "");
    IniFile ini(path);
    // Neuron 19 is the last of layer 1. Its list has 192 weights and the bias, 193 items, so about
    // eleven characters for each item with its comma are enough to pass 2047.
    EXPECT_GT(ini.ReadString(Section, "Neuron1-19_Weight", "").size(), 2047u);

    KAVO_NETWORK loaded;
    LoadNetwork(loaded, path);
    ExpectLoadedAsSaved(loaded, saved);
}

TEST_F(NetworkFileTest, ShapeIsTakenFromTheLayersAndBiasKeysFollowIt) {
    // What Build was given, the shape the file must name, and the number of layers. In "12.9-3"
    // the fraction is dropped, giving 12.
    const struct {
        const char* built;
        const char* saved;
        int layers;
    } cases[] = {
        {"12-x-8", "12-0-8", 3}, {"12.9-3", "12-3", 2}, {"5", "5", 1}, {"", "", 0}, {"4-3-2-1", "4-3-2-1", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.built);
        KAVO_NETWORK network;
        network.Build(c.built);
        const std::string path = PathOf(std::string("shape") + std::to_string(c.layers) + ".ini");
        SaveToIni(network, path, "n", "t");
        IniFile ini(path);
        EXPECT_EQ(ini.ReadString(Section, "Network", "<none>"), c.saved);
        // Runs one past the last layer to show that no key is written too many. With four layers,
        // the keys 0, 1 and 2 exist and 3 and 4 do not; with one layer or none there is no bias
        // key at all.
        for (int l = 0; l <= c.layers; ++l)
            EXPECT_EQ(ini.ReadString(Section, "NeuronBias" + std::to_string(l), "<none>"),
                      l < c.layers - 1 ? "-1" : "<none>")
                << l;
        if (c.layers == 0) {
            EXPECT_EQ(ReadFile(path), "[NEURON NETWORK]\nName=n\nType=t\nNetwork=\n");
        }
    }
}

TEST_F(NetworkFileTest, NetworkWithoutLayersLoadsAsEmpty) {
    KAVO_NETWORK empty;
    const std::string path = PathOf("empty.ini");
    SaveToIni(empty, path, "n", "t");
    KAVO_NETWORK network;
    // Both the network and the shape text start with something in them, so the checks show that
    // loading an empty network clears what was there.
    network.Build("4-2");
    std::string name, type, shape = "old";
    LoadFromIni(network, path, name, type, shape);
    EXPECT_EQ(network.LayerCount, 0);
    EXPECT_EQ(network.SynapseCount, 0);
    EXPECT_EQ(name, "n");
    EXPECT_EQ(type, "t");
    EXPECT_EQ(shape, "");
}

TEST_F(NetworkFileTest, NeuronWithoutInputsKeepsItsBias) {
    // Layer 2 follows a layer without neurons: its lists are "," and the bias (change).
    KAVO_NETWORK saved;
    saved.Build("3-x-2");
    saved.Layers[2].Neurons[1].Bias = -0.375;
    saved.Layers[2].Neurons[1].DeltaBias = 0.125;
    const std::string path = PathOf("noinputs.ini");
    SaveToIni(saved, path, "", "");
    IniFile ini(path);
    // With no weights the text before the comma is empty. The load below must not take that empty
    // item for the bias, which would then be 0.
    EXPECT_EQ(ini.ReadString(Section, "Neuron2-1_Weight", ""), ",-0.375");
    EXPECT_EQ(ini.ReadString(Section, "Neuron2-1_DeltaWeight", ""), ",0.125");

    KAVO_NETWORK loaded;
    LoadNetwork(loaded, path);
    ASSERT_EQ(Shape(loaded), "3-0-2");
    // Exact comparison is right here: -0.375 and 0.125 are sums of powers of two and need fewer
    // than 10 digits, so neither the text nor the reading rounds them.
    EXPECT_EQ(loaded.Layers[2].Neurons[1].Bias, -0.375);
    EXPECT_EQ(loaded.Layers[2].Neurons[1].DeltaBias, 0.125);
}

// A value the load leaves as the build made it: a random weight or bias is one of
// +-0.001 .. +-0.999, a change is 0.
constexpr std::optional<double> Kept = std::nullopt;

TEST_F(NetworkFileTest, ListsFillTheSlotsByTheListRule) {
    // An item without a comma after it ends the filling, and the later slots stay as built. After
    // a trailing comma the remaining text is empty, and each slot left reads 0 from it. So "0.5"
    // sets one slot and keeps three, while "0.5," sets 0.5 and three zeros; an empty value is the
    // same rule from the first slot on.
    const struct {
        const char* what;
        std::optional<std::string> value;  // absent: no such key in the file
        std::optional<double> slots[4];    // three weights, then the bias
    } cases[] = {
        {"one value without a trailing comma", "0.5", {0.5, Kept, Kept, Kept}},
        {"trailing comma: the rest reads 0", "0.5,", {0.5, 0, 0, 0}},
        {"values beyond the slots ignored", "0.5,0.25,0.125,0.7,9", {0.5, 0.25, 0.125, 0.7}},
        {"empty value: every slot 0", "", {0, 0, 0, 0}},
        {"missing key: every slot 0", std::nullopt, {0, 0, 0, 0}},
        {"text after a number ignored up to the comma", "0.5abc, 0.25", {0.5, 0.25, Kept, Kept}},
        {"blanks, signs, exponents and a non-number", " -1.5e-3 ,+2E2,x,7", {-0.0015, 200, 0, 7}},
        {"empty items read 0", ",,0.5,", {0, 0, 0.5, 0}},
        {"comma as decimal point is not one", "0,5", {0, 5, Kept, Kept}},
        {"texts of non-finite values read 0", "+INF,-NAN,1", {0, 0, 1, Kept}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string file = "[NEURON NETWORK]\nNetwork=3-1\nNeuron1-0=0.75\n";
        // The same text serves as weights and as changes, so one row of expected slots checks both
        // lists. For the missing key both lines are left out.
        if (c.value) file += "Neuron1-0_Weight=" + *c.value + "\nNeuron1-0_DeltaWeight=" + *c.value + "\n";
        const std::string path = PathOf("list.ini");
        WriteFile(path, file);
        for (const char* locale : {"C", CzechLocale}) {
            LocaleScope scope(locale);
            ASSERT_TRUE(scope.Ok());
            KAVO_NETWORK network;
            LoadNetwork(network, path);
            ASSERT_EQ(Shape(network), "3-1");
            const KAVO_NEURON& neuron = network.Layers[1].Neurons[0];
            EXPECT_EQ(neuron.Output, 0.75);
            // The bias is put behind the weights, in the order of the list, so that slot 3 can be
            // checked like the others.
            const double weights[4] = {neuron.Weights[0], neuron.Weights[1], neuron.Weights[2], neuron.Bias};
            const double changes[4] = {neuron.DeltaWeights[0], neuron.DeltaWeights[1], neuron.DeltaWeights[2],
                                       neuron.DeltaBias};
            for (int s = 0; s < 4; ++s) {
                SCOPED_TRACE("slot " + std::to_string(s) + " " + locale);
                if (c.slots[s]) {
                    EXPECT_EQ(weights[s], *c.slots[s]);
                    EXPECT_EQ(changes[s], *c.slots[s]);
                } else {
                    // A kept weight is random, so only its range can be checked. The range leaves
                    // out 0, which is what tells a kept slot from one that was read as 0.
                    EXPECT_TRUE(std::abs(weights[s]) >= 0.001 && std::abs(weights[s]) <= 0.999) << weights[s];
                    EXPECT_EQ(changes[s], 0.0);
                }
            }
        }
    }
}

TEST_F(NetworkFileTest, NonFiniteValuesAreWrittenByNameAndReadBackAsZero) {
    KAVO_NETWORK saved;
    saved.Build("2-1");
    KAVO_NEURON& neuron = saved.Layers[1].Neurons[0];
    neuron.Output = NaN();
    neuron.Weights[0] = Inf();
    neuron.Weights[1] = -Inf();
    // The sign of a NaN is part of its written name, so both signs are saved: one as the output,
    // the other as the bias.
    neuron.Bias = -NaN();
    const std::string path = PathOf("nonfinite.ini");
    SaveToIni(saved, path, "", "");
    IniFile ini(path);
    EXPECT_EQ(ini.ReadString(Section, "Neuron1-0", ""), "+NAN");
    EXPECT_EQ(ini.ReadString(Section, "Neuron1-0_Weight", ""), "+INF,-INF,-NAN");

    KAVO_NETWORK loaded;
    LoadNetwork(loaded, path);
    const KAVO_NEURON& back = loaded.Layers[1].Neurons[0];
    // The names are for a person reading the file. To the load they are texts that are not
    // numbers, so a network with such values does not survive saving and loading unchanged.
    EXPECT_EQ(back.Output, 0.0);
    EXPECT_EQ(back.Weights[0], 0.0);
    EXPECT_EQ(back.Weights[1], 0.0);
    EXPECT_EQ(back.Bias, 0.0);
}

TEST_F(NetworkFileTest, SmallerNetworkOverALargerOnesFileKeepsTheSurplusKeys) {
    ValueSource source;
    KAVO_NETWORK large;
    large.Build("3-4-2");
    FillNetwork(large, source);
    KAVO_NETWORK small;
    small.Build("2-1");
    FillNetwork(small, source);
    const std::string path = PathOf("shared.ini");
    // The order matters: the larger network goes first, so that the second save meets keys it has
    // no values for.
    SaveToIni(large, path, "large", "");
    SaveToIni(small, path, "small", "");

    IniFile ini(path);
    EXPECT_EQ(ini.ReadString(Section, "Network", ""), "2-1");
    // Each of these keys lies outside 2-1: a third input neuron, a fourth neuron in layer 1, a
    // bias key for the last layer and a neuron in a layer 2. The load goes by the Network key and
    // must not be misled by them.
    for (const char* surplus : {"Neuron0-2", "Neuron1-3_Weight", "NeuronBias1", "Neuron2-1_DeltaWeight"})
        EXPECT_NE(ini.ReadString(Section, surplus, "<none>"), "<none>") << surplus;

    KAVO_NETWORK loaded;
    std::string name, type, shape;
    LoadFromIni(loaded, path, name, type, shape);
    EXPECT_EQ(name, "small");
    ExpectLoadedAsSaved(loaded, small);
}

// Linear layers: named in the file only where a network has them, taken back on loading,
// emptied when a network without them is saved over such a file; numbers that are not one
// of the network's layers are passed over, as other values the file cannot mean.
TEST_F(NetworkFileTest, LinearLayersComeBackAndOnlyWhereThereAreAny) {
    const std::string path = PathOf("linear.ini");
    KAVO_NETWORK logistic;
    logistic.Build("8-5-12");
    SaveToIni(logistic, path, "", "");
    EXPECT_EQ(IniFile(path).ReadString(Section, "LinearLayers", "<none>"), "<none>");

    KAVO_NETWORK linear;
    linear.Build("8-5-12");
    linear.SetActivation(2, KAVO_ACTIVATION::Clamped);
    SaveToIni(linear, path, "", "");
    EXPECT_EQ(IniFile(path).ReadString(Section, "LinearLayers", ""), "2");
    KAVO_NETWORK loaded;
    LoadNetwork(loaded, path);
    EXPECT_EQ(loaded.Activation(1), KAVO_ACTIVATION::Logistic);
    EXPECT_EQ(loaded.Activation(2), KAVO_ACTIVATION::Clamped);

    // Saving keeps keys it does not write, as the test before this one shows. The old "2"
    // therefore has to be emptied on purpose, or layer 2 would come back as clamped.
    SaveToIni(logistic, path, "", "");
    LoadNetwork(loaded, path);
    EXPECT_FALSE(loaded.HasClampedLayers());

    {
        IniFile ini(path);
        // Of the four items only 1 names a layer here: 7 is beyond the last, x is no number and -1
        // is negative. The bad items around it must not stop it from being read.
        ini.WriteString(Section, "LinearLayers", "7,1,x,-1");
        ini.UpdateFile();
    }
    LoadNetwork(loaded, path);
    EXPECT_EQ(loaded.Activation(1), KAVO_ACTIVATION::Clamped);
    EXPECT_EQ(loaded.Activation(2), KAVO_ACTIVATION::Logistic);
}

TEST_F(NetworkFileTest, BadFilesNeverBreakTheCallersNetwork) {
    std::string binary;
    // The standard fixes the numbers this generator gives for a seed, so the binary file has the
    // same bytes in every run and on every platform.
    std::mt19937 bytes(7);
    for (int i = 0; i < 5000; ++i)
        binary += static_cast<char>(bytes() % 256);

    // 46341 times 46341 is 2147488281, just above 2147483647, the largest 32-bit int, while 46340
    // squared would still fit. The text "abc" is accepted as one layer and handed back as it
    // stands in the file, not as "0".
    const struct {
        const char* what;
        std::optional<std::string> content;  // absent: no file at all
        const char* shape;                   // the loaded shape, or nullptr when the load is refused
        int layers;
    } cases[] = {
        {"missing file", std::nullopt, "", 0},
        {"empty file", "", "", 0},
        {"binary file", binary, "", 0},
        {"no network section", "[OTHER]\nNetwork=2-2\n", "", 0},
        {"shape that is not numbers", "[NEURON NETWORK]\nNetwork=abc\n", "abc", 1},
        {"shape too large to allocate", "[NEURON NETWORK]\nNetwork=99999999-99999999\n", nullptr, 0},
        {"more weights than can be counted", "[NEURON NETWORK]\nNetwork=46341-46341\n", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("bad.ini");
        // Clears the previous case's file, so that a case without content really has none. For a
        // path that does not exist, remove does nothing and reports no error.
        std::filesystem::remove(path);
        if (c.content) WriteFile(path, *c.content);

        KAVO_NETWORK network;
        network.Build("2-2");
        // A marked weight, to show after a refused load that the old network is still there with
        // its values and not just with its shape.
        network.Layers[1].Neurons[1].Weights[0] = 0.125;
        std::string name = "name", type = "type", shape = "2-2";
        if (c.shape == nullptr) {
            try {
                LoadFromIni(network, path, name, type, shape);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(std::string(error.what()), "Síť ze souboru " + path + " je příliš velká.");
            }
            ASSERT_EQ(Shape(network), "2-2");
            EXPECT_EQ(network.Layers[1].Neurons[1].Weights[0], 0.125);
            // The three texts must be untouched as well, so a refused load may not hand over name
            // or type before it knows that the network can be built.
            EXPECT_EQ(name + type + shape, "nametype2-2");
        } else {
            LoadFromIni(network, path, name, type, shape);
            EXPECT_EQ(shape, c.shape);
            EXPECT_EQ(network.LayerCount, c.layers);
            // Accepted files without these keys empty both texts; the caller's old name and type
            // do not remain.
            EXPECT_EQ(name + type, "");
        }
    }
}

TEST_F(NetworkFileTest, GarbageValuesReadAsZero) {
    const std::string path = PathOf("garbage.ini");
    // The three items x, y and z stand for the two weights and the bias. Build would leave random
    // values there, so the zeros checked below must come from reading the texts.
    WriteFile(path,
              "[NEURON NETWORK]\r\nNetwork=2-1\r\nNeuron0-0=\xff\xfe\r\nNeuron1-0=abc\r\nNeuron1-0_Weight=x,y,z\r\n");
    KAVO_NETWORK network;
    LoadNetwork(network, path);
    ASSERT_EQ(Shape(network), "2-1");
    const KAVO_NEURON& neuron = network.Layers[1].Neurons[0];
    EXPECT_EQ(network.Layers[0].Neurons[0].Output, 0.0);
    EXPECT_EQ(neuron.Output, 0.0);
    EXPECT_EQ(neuron.Weights[0], 0.0);
    EXPECT_EQ(neuron.Weights[1], 0.0);
    EXPECT_EQ(neuron.Bias, 0.0);
}

TEST_F(NetworkFileTest, FailedSaveReportsTheFileAndKeepsTheOldOne) {
    KAVO_NETWORK network;
    network.Build("2-1");
    std::filesystem::create_directory(PathOf("taken.ini"));
    // Two ways for a save to fail: a folder that is missing, and a folder that already has the
    // file's name. The second can go wrong as late as when the new file is put in place.
    for (const std::string& path : {PathOf("no-folder/net.ini"), PathOf("taken.ini")}) {
        SCOPED_TRACE(path);
        try {
            SaveToIni(network, path, "", "");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(PathOf("taken.ini")));
    // The one entry is taken.ini itself: the missing folder was not created, and no temporary file
    // remains beside it.
    EXPECT_EQ(EntryCount(), 1u);
}

}  // namespace

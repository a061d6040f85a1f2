// kavobitmap refuses what it cannot do: a usage error exits 2, a bad input exits 1, each
// with a message on standard error, nothing on standard output and no file written.
#include <set>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace {

// Starts the program with arguments it must refuse and checks how it ends. Three functions build
// the tables: usage errors and learning choices expect exit code 2, bad input expects 1. The
// single test body of Refusals serves all three; it writes the input files the rows may name, puts
// the temporary folder in place of a leading @, runs the program and compares the folder before
// and after. Two separate tests cover an output file that already exists and the help text.
struct RefusalCase {
    const char* Name;
    std::vector<std::string> Arguments;  // "@name" stands for the file `name` in the temporary folder
    int ExitCode;
    const char* MessagePart;  // a part of the message on standard error
};

// GoogleTest picks this up by the argument's namespace, so a failure shows the row's name and not
// a dump of its bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Name; }

// The path does not begin with @, so the test body passes it to the program as it stands.
const std::string Tiny = SharedPicture("tiny-10x10.bmp");

// The message part is mostly the name of the option at fault, so a row fails when the program
// refuses the arguments for some other reason. A new row needs a name that is unique within its
// table.
std::vector<RefusalCase> UsageCases() {
    // Several values lie just past an edge: 9 bits where 8 is the most, and 18446744073709551616,
    // which is 2 to the power 64 and one more than an unsigned 64-bit number holds. A comma
    // separates the rates of --bpp, so 0,5 is no way to write a half there. The row for
    // --save-best names a folder that the test body does not create.
    return {
        {"NoCommand", {}, 2, "chybné použití"},
        {"UnknownCommand", {"compress", Tiny}, 2, "chybné použití"},
        {"EncodeWithoutOutput", {"encode", Tiny}, 2, "OUT"},
        {"UnknownOption", {"eval", Tiny, "--speed", "3"}, 2, "--speed"},
        {"BitsAboveEight", {"encode", Tiny, "@out.kvb", "--bits", "9"}, 2, "--bits"},
        {"BitsNotANumber", {"eval", Tiny, "--bits", "four"}, 2, "--bits"},
        {"BlockSideZero", {"encode", Tiny, "@out.kvb", "--block", "0x2"}, 2, "--block"},
        {"BlockSideTen", {"eval", Tiny, "--block", "10x2"}, 2, "--block"},
        {"BlockOneSide", {"eval", Tiny, "--block", "2"}, 2, "--block"},
        {"NetWithoutCode", {"encode", Tiny, "@out.kvb", "--net", "12"}, 2, "--net"},
        {"NegativeCycles", {"eval", Tiny, "--cycles", "-1"}, 2, "--cycles"},
        {"SeedNegative", {"encode", Tiny, "@out.kvb", "--seed", "-5"}, 2, "--seed"},
        {"SeedPastSixtyFourBits", {"eval", Tiny, "--seed", "18446744073709551616"}, 2, "--seed"},
        {"LevelsUnknown", {"encode", Tiny, "@out.kvb", "--levels", "rounded"}, 2, "--levels"},
        {"LevelsBothOutsideSweep", {"eval", Tiny, "--levels", "both"}, 2, "--levels"},
        {"DecodeToGif", {"decode", "@in.kvb", "@out.gif"}, 2, ".png"},
        {"DecodeQualityZero", {"decode", "@in.kvb", "@out.jpg", "--quality", "0"}, 2, "--quality"},
        {"SweepBitsBackwards", {"sweep", Tiny, "--bits", "5-3"}, 2, "--bits"},
        {"SweepBitsNine", {"sweep", Tiny, "--bits", "1-9"}, 2, "--bits"},
        {"SweepLevelsUnknown", {"sweep", Tiny, "--levels", "all"}, 2, "--levels"},
        {"WeightsUnknown", {"encode", Tiny, "@out.kvb", "--weights", "f8"}, 2, "--weights"},
        {"WeightsUnknownEval", {"eval", Tiny, "--weights", "double"}, 2, "--weights"},
        {"WeightsUnknownSweep", {"sweep", Tiny, "--weights", "q4"}, 2, "--weights"},
        {"CoderUnknown", {"encode", Tiny, "@out.kvb", "--coder", "linear"}, 2, "--coder"},
        {"CoderBothForAFile", {"encode", Tiny, "@out.kvb", "--coder", "both"}, 2, "--coder"},
        {"CoderUnknownSweep", {"sweep", Tiny, "--coder", "jpeg"}, 2, "--coder"},
        {"LambdaWithoutSearch", {"encode", Tiny, "@out.kvb", "--lambda", "5"}, 2, "--lambda"},
        {"LambdaNegative", {"eval", Tiny, "--search", "--lambda", "-1"}, 2, "--lambda"},
        {"LambdaWithComma", {"encode", Tiny, "@out.kvb", "--search", "--lambda", "0,5"}, 2, "--lambda"},
        {"LambdaInfinite", {"sweep", Tiny, "--search", "--lambda", "inf"}, 2, "--lambda"},
        {"SearchRateZero", {"search", Tiny, "--bpp", "0.5,0"}, 2, "--bpp"},
        {"SearchRatesEmptyField", {"search", Tiny, "--bpp", "1,,2"}, 2, "--bpp"},
        {"SearchRateDecimalComma", {"search", Tiny, "--bpp", "0,5"}, 2, "--bpp"},
        {"SearchTimeUnknownUnit", {"search", Tiny, "--time", "5d"}, 2, "--time"},
        {"SearchTimeZero", {"search", Tiny, "--time", "0m"}, 2, "--time"},
        {"SearchTimeNegative", {"search", Tiny, "--time", "-5s"}, 2, "--time"},
        {"SearchJobsZero", {"search", Tiny, "--jobs", "0"}, 2, "--jobs"},
        {"SearchSeedNotANumber", {"search", Tiny, "--seed", "x"}, 2, "--seed"},
        {"SearchStrategyUnknown", {"search", Tiny, "--strategy", "grid"}, 2, "--strategy"},
        {"SearchSaveBestNoFolder", {"search", Tiny, "--save-best", "@missing"}, 2, "--save-best"},
    };
}

// The learning choices: a value outside what they take is a usage error of eval, encode and sweep.
std::vector<RefusalCase> LearningUsageCases() {
    // Some rows look for the bare word, such as rate, and so accept a message that does not spell
    // the option with its dashes. The last two rows refuse a combination: starting from the
    // baseline needs linear layers, and the recommended set starts from the baseline, so
    // --no-linear alone takes away what it needs.
    return {
        {"RateZero", {"eval", Tiny, "--rate", "0"}, 2, "rate"},
        {"RateWithComma", {"encode", Tiny, "@out.kvb", "--rate", "0,1"}, 2, "--rate"},
        {"RateNotFinite", {"eval", Tiny, "--rate", "inf"}, 2, "rate"},
        {"MomentumOne", {"sweep", Tiny, "--bits", "4", "--momentum", "1"}, 2, "momentum"},
        {"MomentumNegative", {"eval", Tiny, "--momentum", "-0.1"}, 2, "momentum"},
        {"InitUnknown", {"eval", Tiny, "--init", "he"}, 2, "--init"},
        {"OptimizerUnknown", {"encode", Tiny, "@out.kvb", "--optimizer", "sgd"}, 2, "--optimizer"},
        {"BatchZero", {"eval", Tiny, "--batch", "0"}, 2, "batch"},
        {"BatchNotWhole", {"eval", Tiny, "--recommended", "--batch", "2.5"}, 2, "--batch"},
        {"ScheduleUnknown", {"sweep", Tiny, "--bits", "4", "--schedule", "linear"}, 2, "--schedule"},
        {"BackpropUnknown", {"eval", Tiny, "--backprop", "true"}, 2, "--backprop"},
        {"StartFromBaselineWithoutLinearLayers", {"encode", Tiny, "@out.kvb", "--init", "pca"}, 2, "linear"},
        {"RecommendedWithoutLinearLayers", {"eval", Tiny, "--recommended", "--no-linear"}, 2, "linear"},
    };
}

std::vector<RefusalCase> BadInputCases() {
    // The text and the cut JPEG are written by the test body, while the names with missing are
    // never created. In the last row the input is good and the output's folder is what does not
    // exist. Training is kept to one cycle, or one second for the search, so a row that wrongly
    // goes ahead ends soon.
    return {
        {"MissingPicture", {"encode", "@missing.bmp", "@out.kvb", "--cycles", "1"}, 1, "missing.bmp"},
        {"MissingPictureEval", {"eval", "@missing.jpg", "--cycles", "1"}, 1, "missing.jpg"},
        {"MissingPictureSweep", {"sweep", "@missing.jpg", "--cycles", "1", "--bits", "4"}, 1, "missing.jpg"},
        {"MissingPictureSearch", {"search", "@missing.jpg", "--time", "1s", "--seed", "1"}, 1, "missing.jpg"},
        {"TextAsBitmap", {"encode", "@text.bmp", "@out.kvb", "--cycles", "1"}, 1, "BMP"},
        {"CutJpeg", {"eval", "@cut.jpg", "--cycles", "1"}, 1, "cut.jpg"},
        {"MissingCompressedFile", {"decode", "@missing.kvb", "@out.png"}, 1, "missing.kvb"},
        {"PictureAsCompressedFile", {"decode", Tiny, "@out.png"}, 1, "tiny-10x10.bmp"},
        {"TextAsCompressedFile", {"decode", "@text.bmp", "@out.bmp"}, 1, "text.bmp"},
        {"OutputInMissingFolder", {"encode", Tiny, "@no/such/folder/out.kvb", "--cycles", "1"}, 1, "out.kvb"},
    };
}

class Refusals : public CliTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, ExitWithAMessageAndWriteNothing) {
    const RefusalCase& c = GetParam();
    // The text lacks the letters BM that a bitmap starts with, so the file's ending alone must not
    // be enough.
    WriteBytes(Temp("text.bmp"), {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'});
    Bytes cut = ReadBytes(SharedPicture("astronaut.jpg"));
    // The first 300 bytes still begin like a JPEG, so the failure has to come from the missing
    // rest.
    cut.resize(300);
    WriteBytes(Temp("cut.jpg"), cut);
    // A compressed file that no command may read, so a decode that goes ahead fails loudly.
    WriteBytes(Temp("in.kvb"), {});
    // The list is taken after the input files are written, so it differs later just by what the
    // program adds or removes.
    const std::vector<std::string> before = TempFiles();

    // The parameter is constant, so the names are filled in on a copy: @out.kvb becomes the path
    // of out.kvb in the temporary folder.
    std::vector<std::string> arguments = c.Arguments;
    for (std::string& argument : arguments)
        if (argument.starts_with("@")) argument = Temp(argument.substr(1));
    const ProgramRun run = Run(arguments);

    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
    EXPECT_NE(run.Err.find(c.MessagePart), std::string::npos) << run.Err;
    EXPECT_EQ(run.Out, "");
    // Multisets make the comparison independent of the order in which the folder is listed. It
    // covers names, not contents.
    std::vector<std::string> after = TempFiles();
    EXPECT_EQ((std::multiset<std::string>(after.begin(), after.end())),
              (std::multiset<std::string>(before.begin(), before.end())));
}

// GoogleTest takes letters, digits and underscores in these names, which is why the rows are named
// without spaces. The prefix keeps the three tables apart.
INSTANTIATE_TEST_SUITE_P(Usage, Refusals, ::testing::ValuesIn(UsageCases()),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(Learning, Refusals, ::testing::ValuesIn(LearningUsageCases()),
                         [](const auto& info) { return std::string(info.param.Name); });
INSTANTIATE_TEST_SUITE_P(BadInput, Refusals, ::testing::ValuesIn(BadInputCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// A file that was there keeps its bytes when the command fails, also after training.
TEST_F(CliTest, FailedCommandKeepsTheOutputThatWasThere) {
    const Bytes kept = {'k', 'e', 'p', 't'};
    WriteBytes(Temp("out.png"), kept);
    // The output name has an ending that decode accepts, so exit code 1 comes from the broken file
    // and not from the usage check, which would give 2.
    WriteBytes(Temp("broken.kvb"), {'K', 'V', 'B', 0, 1, 2, 3});
    EXPECT_EQ(Run({"decode", Temp("broken.kvb"), Temp("out.png")}).ExitCode, 1);
    EXPECT_EQ(ReadBytes(Temp("out.png")), kept);
}

TEST_F(CliTest, HelpExitsZero) {
    // Each word belongs to the help that is asked for: a command's name in the general text, an
    // option in a command's own. Help is expected on standard output, unlike the messages of a
    // refusal.
    const struct {
        std::vector<std::string> Arguments;
        const char* Shows;
    } cases[] = {{{"--help"}, "sweep"}, {{"sweep", "--help"}, "--retrain"}, {{"encode", "--help"}, "--seed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shows);
        const ProgramRun run = Run(c.Arguments);
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_NE(run.Out.find(c.Shows), std::string::npos) << run.Out;
    }
}

}  // namespace

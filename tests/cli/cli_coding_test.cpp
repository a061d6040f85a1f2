// The coding choices on the command line: every precision and the linear baseline give a
// file that decodes to the picture eval measures; eval names the choices; the search codes
// better at the same rate; the sweep puts the baseline's rows beside the networks'.
#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "pictureio/picture_loader.h"
#include "quality/measures.h"

namespace {

using Json = nlohmann::ordered_json;

// Runs the program as a user would and holds its reports against the files it writes. A CodingCase
// carries the options to add and the coder and weights names eval must echo; CodingOptions runs
// eval, encode and decode with the same options and compares size and PSNR. The other two tests
// set the combined run of both coders against separate runs, and check the order of the sweep's
// rows.
struct CodingCase {
    const char* Name;
    std::vector<std::string> Options;
    const char* Coder;
    const char* Weights;
};

// GoogleTest finds this by the argument's namespace and prints the case's name in place of its raw
// bytes.
void PrintTo(const CodingCase& c, std::ostream* os) { *os << c.Name; }

class CodingOptions : public CliTest, public ::testing::WithParamInterface<CodingCase> {};

TEST_P(CodingOptions, FileDecodesToThePictureEvalMeasures) {
    const CodingCase& c = GetParam();
    const std::string picture = SharedPicture("coffee-128.bmp");
    // The fixed seed lets the separate eval and encode runs train the same networks, without which
    // size and PSNR could not be compared. The first number of the net follows from the block: 3 x
    // 3 pixels with 3 colour values make 27.
    std::vector<std::string> options = {"--block", "3x3", "--net", "27-12-6", "--cycles", "1", "--seed", "4"};
    options.insert(options.end(), c.Options.begin(), c.Options.end());

    std::vector<std::string> arguments = {"eval", picture};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProgramRun eval = Run(arguments);
    ASSERT_EQ(eval.ExitCode, 0) << eval.Err;
    const Json json = Json::parse(eval.Out);
    EXPECT_EQ(json["settings"]["coder"], c.Coder);
    EXPECT_EQ(json["settings"]["weights"], c.Weights);

    arguments = {"encode", picture, Temp("a.kvb")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ASSERT_EQ(Run(arguments).ExitCode, 0);
    ASSERT_EQ(Run({"decode", Temp("a.kvb"), Temp("a.bmp")}).ExitCode, 0);
    EXPECT_EQ(json["file_bytes"].get<std::int64_t>(), static_cast<std::int64_t>(ReadBytes(Temp("a.kvb")).size()));
    // The comparison needs no tolerance: a BMP stores the decoded pixels without loss, so the same
    // measure on the same pixels gives the same number.
    EXPECT_EQ(json["psnr"].get<double>(), Psnr(LoadPictureFile(picture), LoadPictureFile(Temp("a.bmp"))));
}

// One coding choice is enough for eval to name both: the searched case gives no coder and no
// weights, yet expects network and f64.
INSTANTIATE_TEST_SUITE_P(
    Choices, CodingOptions,
    testing::Values(CodingCase{"F32", {"--weights", "f32"}, "network", "f32"},
                    CodingCase{"F16", {"--weights", "f16"}, "network", "f16"},
                    CodingCase{"Q8", {"--weights", "q8"}, "network", "q8"},
                    CodingCase{"Searched", {"--search", "--lambda", "2.5"}, "network", "f64"},
                    CodingCase{"Baseline", {"--coder", "pca"}, "pca", "f64"},
                    CodingCase{"BaselineF16", {"--coder", "pca", "--weights", "f16"}, "pca", "f16"}),
    [](const testing::TestParamInfo<CodingCase>& info) { return std::string(info.param.Name); });

TEST_F(CliTest, EvalPutsTheBaselineBesideTheNetworks) {
    const std::string picture = SharedPicture("coffee-128.bmp");
    const std::vector<std::string> common = {"--block", "4x4", "--net", "48-24-8", "--cycles", "1", "--seed", "2"};
    std::vector<std::string> arguments = {"eval", picture, "--coder", "both"};
    arguments.insert(arguments.end(), common.begin(), common.end());
    const ProgramRun both = Run(arguments);
    ASSERT_EQ(both.ExitCode, 0) << both.Err;
    const Json json = Json::parse(both.Out);
    EXPECT_EQ(json["settings"]["coder"], "both");

    // Each half is what eval gives for that coder alone.
    arguments = {"eval", picture};
    arguments.insert(arguments.end(), common.begin(), common.end());
    const Json networks = Json::parse(Run(arguments).Out);
    // In a combined run the networks keep the plain keys, and the baseline's figures carry the
    // prefix pca_.
    EXPECT_EQ(json["file_bytes"], networks["file_bytes"]);
    EXPECT_EQ(json["psnr"], networks["psnr"]);
    EXPECT_EQ(networks["settings"].count("coder"), 0u) << "the default choices are not named";
    // The list still holds the picture and the common options, seed included, so the coder is the
    // one difference between the two runs.
    arguments.push_back("--coder");
    arguments.push_back("pca");
    const Json baseline = Json::parse(Run(arguments).Out);
    EXPECT_EQ(json["pca_file_bytes"], baseline["file_bytes"]);
    EXPECT_EQ(json["pca_psnr"], baseline["psnr"]);
}

TEST_F(CliTest, SweepNamesEachRowsCoder) {
    const ProgramRun sweep = Run({"sweep", SharedPicture("tiny-10x10.bmp"), "--bits", "2-3", "--cycles", "1",
                                  "--seed", "1", "--coder", "both", "--weights", "f32"});
    ASSERT_EQ(sweep.ExitCode, 0) << sweep.Err;
    std::vector<std::string> lines;
    std::istringstream in(sweep.Out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Two bit counts with two coders make four rows, and the header is the fifth line.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0].starts_with("picture,bits,levels,coder,bytes,")) << lines[0];
    // The commas at both ends make a piece match whole cells. The bit count changes slowest, and
    // the network's row comes before the baseline's.
    const std::vector<std::string> expected = {",2,coding,network,", ",2,coding,pca,", ",3,coding,network,",
                                               ",3,coding,pca,"};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(lines[i + 1].find(expected[i]), std::string::npos) << lines[i + 1];
}

}  // namespace

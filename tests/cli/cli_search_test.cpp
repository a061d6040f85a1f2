// The search's reproducing command with each coding choice: a trial the search made with
// the choice, and the `kavobitmap encode` command it prints, which writes that trial's file
// again byte for byte.
#include <atomic>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/search_command.h"
#include "cli_test_support.h"
#include "pictureio/picture_loader.h"

namespace {

struct ChoiceCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Values;  // entries of the space set apart from the plain setting
};

void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.Name; }

class SearchChoices : public CliTest, public ::testing::WithParamInterface<ChoiceCase> {};

// The search space with one value in each entry: 2×2 blocks, one code layer of a quarter of
// the inputs, 4 bits, the designed learning and plain coding, except as `values` say.
std::vector<SearchDimension> OneSetting(const std::vector<std::pair<std::string, std::string>>& values) {
    const std::vector<std::pair<std::string, std::string>> plain = {
        {"block-x", "2"}, {"block-y", "2"},        {"net", "n/4"},    {"bits", "4"},      {"levels", "coding"},
        {"learning", "designed"}, {"linear", "off"}, {"init", "designed"}, {"weights", "f64"}, {"search", "off"},
        {"coder", "network"}};
    std::vector<SearchDimension> space = SearchSpace();
    for (SearchDimension& dimension : space) {
        std::string value;
        for (const auto& [name, given] : plain)
            if (dimension.Name == name) value = given;
        for (const auto& [name, given] : values)
            if (dimension.Name == name) value = given;
        EXPECT_FALSE(value.empty()) << dimension.Name;
        dimension.Values = {value};
    }
    return space;
}

TEST_P(SearchChoices, CommandWritesTheTrialsFileAgain) {
    const std::string picture = SharedPicture("coffee-128.bmp");
    const Picture source = LoadPictureFile(picture);
    const std::vector<SearchDimension> space = OneSetting(GetParam().Values);
    SearchSetup setup;
    setup.TargetBpp = {1, 4};
    setup.BudgetSeconds = 120;
    setup.Candidates = 1;
    setup.FirstCycles = 2;
    setup.Seed = 5;
    setup.Space = &space;
    // The first trial is enough: the search ends with it.
    std::atomic<bool> cancel = false;
    SearchControl control;
    control.Cancel = &cancel;
    control.TrialDone = [&cancel](const SearchTrial&, int) { cancel = true; };
    const SearchResult result = RunSearch(setup, source, control);
    ASSERT_EQ(result.Trials.size(), 1u);
    const SearchTrial& trial = result.Trials.front();
    for (const auto& [name, value] : GetParam().Values)
        if (name == "coder" && value == "pca") {
            EXPECT_EQ(trial.Setup.Coding.Coder, CoderKind::Pca);
        }

    std::vector<std::string> words;
    std::istringstream command(EncodeCommandLine(picture, "again.kvb", trial.Setup));
    for (std::string word; command >> word;)
        words.push_back(word);
    ASSERT_EQ(words.front(), "kavobitmap");
    words.erase(words.begin());
    const ProgramRun encode = RunInTemp(words);
    ASSERT_EQ(encode.ExitCode, 0) << encode.Err;
    EXPECT_EQ(ReadBytes(Temp("again.kvb")), trial.File);
}

INSTANTIATE_TEST_SUITE_P(
    EachChoice, SearchChoices,
    ::testing::Values(ChoiceCase{"Plain", {}}, ChoiceCase{"F32", {{"weights", "f32"}}},
                      ChoiceCase{"F16", {{"weights", "f16"}}}, ChoiceCase{"Q8", {{"weights", "q8"}}},
                      ChoiceCase{"SearchLambda0", {{"search", "0"}}}, ChoiceCase{"SearchLambda30", {{"search", "30"}}},
                      ChoiceCase{"Pca", {{"coder", "pca"}}},
                      ChoiceCase{"LinearFromBaselineF16", {{"linear", "on"}, {"init", "pca"}, {"weights", "f16"}}},
                      ChoiceCase{"PcaF16Searched", {{"coder", "pca"}, {"weights", "f16"}, {"search", "10"}}},
                      ChoiceCase{"RecommendedQ8Searched",
                                 {{"learning", "recommended"}, {"weights", "q8"}, {"search", "10"}, {"net", "2n-n/4"}}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.Name); });

}  // namespace

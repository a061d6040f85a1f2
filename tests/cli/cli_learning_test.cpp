// The learning choices on the command line: eval echoes them and says when learning has
// failed; the recommended set learns where the designed rule collapses, and an option given
// beside it changes only that choice.
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli_test_support.h"

namespace {

using Json = nlohmann::json;

// A 4 x 4 block coder on a photograph: by the designed rule it collapses within two cycles
// from the weights of seed 2.
std::vector<std::string> FourByFour(std::vector<std::string> more) {
    std::vector<std::string> arguments = {"eval", SharedPicture("astronaut.bmp"), "--block", "4x4", "--net",
                                          "48-32-8", "--cycles", "2", "--seed", "2"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
}

TEST_F(CliTest, EvalSaysWhenLearningHasFailedAndTheRecommendedSetLearns) {
    const ProgramRun designed = Run(FourByFour({}));
    ASSERT_EQ(designed.ExitCode, 0) << designed.Err;
    const Json failed = Json::parse(designed.Out);
    EXPECT_EQ(failed["collapsed"], true);
    EXPECT_NE(designed.Err.find("Učení selhalo"), std::string::npos) << designed.Err;
    EXPECT_NE(designed.Err.find("--recommended"), std::string::npos) << designed.Err;
    // The designed rule's settings stay as they were.
    EXPECT_FALSE(failed["settings"].contains("optimizer"));

    const ProgramRun recommended = Run(FourByFour({"--recommended"}));
    ASSERT_EQ(recommended.ExitCode, 0) << recommended.Err;
    EXPECT_EQ(recommended.Err, "");
    const Json learnt = Json::parse(recommended.Out);
    EXPECT_FALSE(learnt.contains("collapsed"));
    EXPECT_GT(learnt["psnr"].get<double>(), failed["psnr"].get<double>() + 10);
    EXPECT_EQ(learnt["settings"]["optimizer"], "adam");
    EXPECT_EQ(learnt["settings"]["init"], "pca");
    EXPECT_EQ(learnt["settings"]["linear"], true);
    EXPECT_EQ(learnt["settings"]["schedule"], "cosine");
    EXPECT_EQ(learnt["settings"]["backprop"], "exact");
    EXPECT_EQ(learnt["settings"]["batch"], 8);
    EXPECT_EQ(learnt["settings"]["rate"], 0.005);
}

TEST_F(CliTest, EachChoiceGivenOverridesOnlyItself) {
    const std::string tiny = SharedPicture("tiny-10x10.bmp");
    const struct {
        std::vector<std::string> Arguments;
        const char* Key;
        Json Value;
    } cases[] = {
        {{"--rate", "0.25"}, "rate", 0.25},
        {{"--momentum", "0.9"}, "momentum", 0.9},
        {{"--init", "fanin"}, "init", "fanin"},
        {{"--optimizer", "adam"}, "optimizer", "adam"},
        {{"--batch", "4"}, "batch", 4},
        {{"--schedule", "cosine"}, "schedule", "cosine"},
        {{"--backprop", "exact"}, "backprop", "exact"},
        {{"--linear"}, "linear", true},
        {{"--linear", "--init", "pca"}, "init", "pca"},
        {{"--recommended", "--no-linear", "--init", "fanin"}, "init", "fanin"},
        {{"--recommended", "--rate", "0.0125"}, "rate", 0.0125},
        {{"--recommended", "--optimizer", "designed"}, "optimizer", "designed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.back());
        std::vector<std::string> arguments = {"eval", tiny, "--cycles", "1", "--seed", "3"};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const ProgramRun run = Run(arguments);
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        const Json settings = Json::parse(run.Out)["settings"];
        EXPECT_EQ(settings[c.Key], c.Value);
        // The others keep the designed values, or the recommended ones.
        const bool recommended = c.Arguments.front() == "--recommended";
        if (std::string(c.Key) != "init") {
            EXPECT_EQ(settings["init"], recommended ? "pca" : "designed");
        }
        if (std::string(c.Key) != "batch") {
            EXPECT_EQ(settings["batch"], recommended ? 8 : 1);
        }
    }
}

}  // namespace

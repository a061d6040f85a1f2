// What kavobitmap computes: the eval object, the sweep table, repeatable runs, and files
// that decode to exactly what the coder's compression pass gives.
#include <nlohmann/json.hpp>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "compare/coder_run.h"
#include "compare/sweep.h"
#include "pictureio/picture_loader.h"
#include "quality/measures.h"

namespace {

using Json = nlohmann::ordered_json;

// Checks the figures the program prints by obtaining them a second way. Eval is held against the
// file from encode and the picture from decode, the sweep against an eval of the same run and
// against SweepDeltas, the search against the command it prints, and decode against CompressPass
// called in this process. Fixed seeds tie the runs together, because separate processes must train
// the same networks for the comparisons to hold. Lines, CsvCells and Column take the CSV text
// apart.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A line end at the close of the text adds no empty last line, so the count of lines is the
    // header plus the rows.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Quotes have no meaning here, so this suits lines whose cells contain no comma.
std::vector<std::string> CsvCells(const std::string& line) {
    // Starting with one empty cell keeps empty fields: "a,,b" gives three cells, and an empty line
    // gives one.
    std::vector<std::string> cells(1);
    for (const char c : line) {
        if (c == ',')
            cells.emplace_back();
        else
            cells.back().push_back(c);
    }
    return cells;
}

// The column `name` of a CSV header line, -1 when there is none.
int Column(const std::string& header, const std::string& name) {
    const std::vector<std::string> cells = CsvCells(header);
    // The whole cell must match, so "bytes" does not find "jpeg_bytes".
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i] == name) return static_cast<int>(i);
    return -1;
}

// The size estimate of a 128 x 128 picture, 2 x 2 blocks, 12-15-8 and 4 bits, as the window
// shows it: 4096 blocks x 8 code values x 4 bits + 4 bytes for each of the 600 weights.
constexpr double Coffee128Estimate = 4096 * 8 * 0.5 + 4 * 600;

TEST_F(CliTest, EvalDescribesTheRunAndAgreesWithTheFile) {
    const std::string picture = SharedPicture("coffee-128.bmp");
    // The same options go to eval and later to encode; with a different seed or net the file would
    // not be the one eval reports on.
    const std::vector<std::string> options = {"--cycles", "2", "--seed", "11", "--net", "12-15-8"};
    std::vector<std::string> arguments = {"eval", picture};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const ProgramRun eval = Run(arguments);
    ASSERT_EQ(eval.ExitCode, 0) << eval.Err;
    EXPECT_EQ(eval.Err, "");
    const Json json = Json::parse(eval.Out);

    // The ordered JSON type keeps the keys as they were printed, so this check fixes their order
    // as well as their names.
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"picture", "width", "height", "settings", "seed", "psnr", "ssim",
                                              "error_percent", "estimate_bytes", "file_bytes", "estimate_bpp",
                                              "file_bpp", "train_seconds", "coding_seconds"}));
    // Block, bits and levels were not given on the command line, so the defaults 2x2, 4 and coding
    // are checked here too.
    EXPECT_EQ(json["settings"], Json::parse(R"({"block": "2x2", "net": "12-15-8", "coding_shape": "12-15-8-15-12",
                              "decoding_shape": "8-15-12", "bits": 4, "cycles": 2, "levels": "coding"})"));
    EXPECT_EQ(json["seed"], 11);
    EXPECT_EQ(json["width"], 128);
    // The 600 weights are 12 x 15 + 15 x 8 for coding and 8 x 15 + 15 x 12 for decoding. With
    // 16384 bytes of code values and 2400 bytes of weights the estimate is 18784 bytes, a whole
    // number that a double holds exactly.
    EXPECT_EQ(json["estimate_bytes"].get<double>(), Coffee128Estimate);
    // 18784 bytes x 8 bits over 16384 pixels give 9.171875 bits per pixel.
    EXPECT_DOUBLE_EQ(json["estimate_bpp"].get<double>(), Coffee128Estimate * 8 / (128 * 128));
    EXPECT_GT(json["error_percent"].get<double>(), 0);
    EXPECT_LT(json["error_percent"].get<double>(), 100);
    // The times depend on the machine, so they are checked for their sign alone.
    EXPECT_GE(json["train_seconds"].get<double>(), 0);
    EXPECT_GE(json["coding_seconds"].get<double>(), 0);

    // The same run through encode and decode: the file and its picture give the figures.
    arguments = {"encode", picture, Temp("coffee.kvb")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ASSERT_EQ(Run(arguments).ExitCode, 0);
    ASSERT_EQ(Run({"decode", Temp("coffee.kvb"), Temp("coffee.bmp")}).ExitCode, 0);
    const auto fileBytes = static_cast<std::int64_t>(ReadBytes(Temp("coffee.kvb")).size());
    EXPECT_EQ(json["file_bytes"].get<std::int64_t>(), fileBytes);
    // The factor 8.0 makes the division one of floating-point numbers; with whole numbers the
    // fraction would be lost.
    EXPECT_DOUBLE_EQ(json["file_bpp"].get<double>(), fileBytes * 8.0 / (128 * 128));
    // The picture was decoded to a BMP, which adds no loss of its own, so the two numbers must be
    // equal to the last bit.
    EXPECT_EQ(json["psnr"].get<double>(), Psnr(LoadPictureFile(picture), LoadPictureFile(Temp("coffee.bmp"))));
}

TEST_F(CliTest, RunWithoutSeedTellsTheSeedThatRepeatsIt) {
    const std::string picture = SharedPicture("tiny-10x10.bmp");
    const ProgramRun first = Run({"eval", picture, "--cycles", "3"});
    ASSERT_EQ(first.ExitCode, 0) << first.Err;
    const Json json = Json::parse(first.Out);
    // Reading the seed as an unsigned 64-bit number passes on a large one without a change of sign
    // or rounding.
    const std::string seed = std::to_string(json["seed"].get<std::uint64_t>());
    const ProgramRun again = Run({"eval", picture, "--cycles", "3", "--seed", seed});
    ASSERT_EQ(again.ExitCode, 0) << again.Err;
    const Json repeated = Json::parse(again.Out);
    // Size and error follow from the seed and are compared; the times in the same object differ
    // from run to run.
    EXPECT_EQ(repeated["file_bytes"], json["file_bytes"]);
    EXPECT_EQ(repeated["error_percent"], json["error_percent"]);

    const ProgramRun encode = Run({"encode", picture, Temp("a.kvb"), "--cycles", "1"});
    ASSERT_EQ(encode.ExitCode, 0) << encode.Err;
    // Encode is given no seed here, so it must name the one it chose on standard error for the
    // file to be made again.
    EXPECT_NE(encode.Err.find("--seed "), std::string::npos) << encode.Err;
}

// The bar is drawn on a terminal only: in a pipe or a file it would be noise.
TEST_F(CliTest, ProgressBarOnlyOnATerminal) {
    // The seed is given so that the piped run has nothing to say: without one, encode would write
    // its seed to standard error and the check for empty text would fail.
    const std::vector<std::string> arguments = {
        "encode", SharedPicture("tiny-10x10.bmp"), Temp("a.kvb"), "--cycles", "3", "--seed", "1"};
    const ProgramRun onTerminal = RunProgramOnTerminal(KAVO_CLI, arguments);
    EXPECT_EQ(onTerminal.ExitCode, 0) << onTerminal.Out;
    // The text is the end of the bar after the last of the three cycles.
    EXPECT_NE(onTerminal.Out.find("] 3/3"), std::string::npos) << onTerminal.Out;
    const ProgramRun piped = Run(arguments);
    EXPECT_EQ(piped.ExitCode, 0);
    EXPECT_EQ(piped.Err, "");
}

TEST_F(CliTest, SameSeedGivesTheSameFile) {
    const std::string picture = SharedPicture("coffee-128.bmp");
    for (const char* name : {"a.kvb", "b.kvb"})
        ASSERT_EQ(Run({"encode", picture, Temp(name), "--cycles", "1", "--seed", "7"}).ExitCode, 0);
    // The third file shows that the seed has an effect. A program that ignored it would still make
    // the first two files equal.
    ASSERT_EQ(Run({"encode", picture, Temp("c.kvb"), "--cycles", "1", "--seed", "8"}).ExitCode, 0);
    EXPECT_EQ(ReadBytes(Temp("a.kvb")), ReadBytes(Temp("b.kvb")));
    EXPECT_NE(ReadBytes(Temp("a.kvb")), ReadBytes(Temp("c.kvb")));
}

// Names that a shell or an option parser could take for something else stay file names.
TEST_F(CliTest, FileNamesWithSpacesAndLeadingDashes) {
    WriteBytes(Temp("-a picture.bmp"), ReadBytes(SharedPicture("tiny-10x10.bmp")));
    // The names are passed bare and the program runs inside the temporary folder, because a full
    // path would hide the leading dash. The "--" ends the options, so what follows is taken as
    // file names.
    const ProgramRun encode =
        RunInTemp({"encode", "--cycles", "1", "--seed", "2", "--", "-a picture.bmp", "-x $(y).kvb"});
    ASSERT_EQ(encode.ExitCode, 0) << encode.Err;
    const ProgramRun decode = RunInTemp({"decode", "--", "-x $(y).kvb", "-back;.bmp"});
    ASSERT_EQ(decode.ExitCode, 0) << decode.Err;
    EXPECT_EQ(LoadPictureFile(Temp("-back;.bmp")).Width, 10);
}

TEST_F(CliTest, SweepOfTwoBitCountsBesideTheReferenceCodecs) {
    const std::string picture = SharedPicture("coffee-128.bmp");
    const ProgramRun sweep = Run({"sweep", picture, "--bits", "3-4", "--cycles", "2", "--seed", "5"});
    ASSERT_EQ(sweep.ExitCode, 0) << sweep.Err;
    const std::vector<std::string> lines = Lines(sweep.Out);
    // One header line and one row for each of the two bit counts.
    ASSERT_EQ(lines.size(), 3u) << sweep.Out;
    const std::string& header = lines[0];
    EXPECT_EQ(header,
              "picture,bits,levels,bytes,bpp,psnr,ssim,jpeg_quality,jpeg_bytes,jpeg_bpp,jpeg_psnr,jpeg_ssim,"
              "webp_quality,webp_bytes,webp_bpp,webp_psnr,webp_ssim,avif_quality,avif_bytes,avif_bpp,avif_psnr,"
              "avif_ssim,jxl_quality,jxl_bytes,jxl_bpp,jxl_psnr,jxl_ssim");
    for (int row = 0; row < 2; ++row) {
        const std::vector<std::string> cells = CsvCells(lines[static_cast<std::size_t>(row + 1)]);
        ASSERT_EQ(cells.size(), CsvCells(header).size());
        EXPECT_EQ(cells[0], picture);
        EXPECT_EQ(cells[1], std::to_string(3 + row));
        EXPECT_EQ(cells[2], "coding");
        for (const char* codec : {"jpeg", "webp", "avif", "jxl"}) {
            const int quality =
                std::stoi(cells[static_cast<std::size_t>(Column(header, std::string(codec) + "_quality"))]);
            EXPECT_GE(quality, 1);
            EXPECT_LE(quality, 100);
        }
    }
    // Networks trained once at 4 bits: the 4-bit row is the eval of the same run.
    const ProgramRun eval = Run({"eval", picture, "--cycles", "2", "--seed", "5"});
    ASSERT_EQ(eval.ExitCode, 0) << eval.Err;
    const Json json = Json::parse(eval.Out);
    const std::vector<std::string> fourBits = CsvCells(lines[2]);
    // dump gives the number as text, so it can be compared with the CSV cell without parsing the
    // cell.
    EXPECT_EQ(fourBits[static_cast<std::size_t>(Column(header, "bytes"))], json["file_bytes"].dump());

    const ProgramRun asJson =
        Run({"sweep", picture, "--bits", "3-4", "--cycles", "2", "--seed", "5", "--json", "--levels", "both"});
    ASSERT_EQ(asJson.ExitCode, 0) << asJson.Err;
    const Json sweepJson = Json::parse(asJson.Out);
    const Json& rows = sweepJson["rows"];
    // Two bit counts with two kinds of levels make four rows: 3 bits coding, 3 bits training, 4
    // bits coding, 4 bits training. Row 2 is therefore the one to compare with the eval above,
    // which ran with the default 4 bits and coding levels.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0]["bits"], 3);
    EXPECT_EQ(rows[0]["levels"], "coding");
    EXPECT_EQ(rows[1]["levels"], "training");
    EXPECT_EQ(rows[2]["coder"]["bytes"], json["file_bytes"]);
    EXPECT_EQ(rows[2]["jpeg"]["bytes"].dump(), fourBits[static_cast<std::size_t>(Column(header, "jpeg_bytes"))]);
    EXPECT_EQ(rows[2]["avif"]["bytes"].dump(), fourBits[static_cast<std::size_t>(Column(header, "avif_bytes"))]);

    // The coder's curve against each codec's points of these rows, as compare/ has it.
    std::vector<SweepRow> parsed;
    // The rows are rebuilt from the printed numbers, with rate and PSNR alone filled in. The JSON
    // library writes a double with enough digits to read the same value back, so SweepDeltas gets
    // the figures the program had.
    for (const Json& row : rows) {
        SweepRow made;
        made.Coder.Bpp = row["coder"]["bpp"];
        made.Coder.Psnr = row["coder"]["psnr"];
        for (const ReferenceCodec codec : AllReferenceCodecs) {
            made.Reference(codec).Bpp = row[CodecKey(codec)]["bpp"];
            made.Reference(codec).Psnr = row[CodecKey(codec)]["psnr"];
        }
        parsed.push_back(made);
    }
    const Json& deltas = sweepJson["bjontegaard"];
    EXPECT_EQ(deltas["fit"], "pchip");
    for (const BaselineDelta& delta : SweepDeltas(parsed)) {
        SCOPED_TRACE(CodecName(delta.Codec));
        const Json& codec = deltas[CodecKey(delta.Codec)];
        for (const auto& [key, value] : {std::pair{"bd_rate_percent", delta.Rate}, std::pair{"bd_psnr_db", delta.Psnr}}) {
            // A delta that could not be worked out is printed as null, and its reason stands under
            // a second key, so a reader can tell it from a delta of zero.
            if (value.Valid()) {
                EXPECT_DOUBLE_EQ(codec[key].get<double>(), value.Value);
            } else {
                EXPECT_TRUE(codec[key].is_null());
                // The key is a plain character pointer; without the string, == would compare
                // addresses and not text.
                EXPECT_EQ(codec[std::string(key) == "bd_rate_percent" ? "bd_rate_missing" : "bd_psnr_missing"],
                          BdProblemKey(value.Problem));
            }
        }
    }
}

// A search of a few seconds on a small picture: its trials, its front, and for each target
// the best trial no larger than it with a command that makes that trial's file again.
TEST_F(CliTest, ShortSearchReportsTrialsFrontAndReproducibleBestSettings) {
    const std::string picture = SharedPicture("coffee-128.bmp");
    // How many trials fit into the time depends on the machine, so the checks below compare the
    // results with one another and not with fixed figures.
    const ProgramRun search = Run({"search", picture, "--time", "4s", "--jobs", "2", "--seed", "3", "--bpp", "1,3",
                                   "--json", "--save-best", Temp("")});
    ASSERT_EQ(search.ExitCode, 0) << search.Err;
    const Json json = Json::parse(search.Out);
    EXPECT_EQ(json["seed"], 3);
    EXPECT_EQ(json["jobs"], 2);
    const Json& trials = json["trials"];
    ASSERT_FALSE(trials.empty());
    for (const Json& trial : trials)
        for (const char* key : {"block", "net", "bits", "levels", "learning", "coder", "weights", "search", "lambda",
                                "cycles", "seed", "bytes", "bpp", "psnr", "ssim", "seconds"})
            EXPECT_TRUE(trial.contains(key)) << key;
    ASSERT_FALSE(json["front"].empty());
    // The front lists positions in the trials and not copies of them, so a position must be less
    // than their number.
    for (const Json& index : json["front"])
        EXPECT_LT(index.get<std::size_t>(), trials.size());
    ASSERT_EQ(json["targets"].size(), 2u);
    // The second target is the wider one, 3 bits per pixel, which a trial can meet more easily
    // than 1. The trial of a target may be null, so that is ruled out before it is used as a
    // position.
    const Json& target = json["targets"][1];
    EXPECT_EQ(target["bpp"], 3.0);
    ASSERT_FALSE(target["trial"].is_null());
    const Json& best = trials[target["trial"].get<std::size_t>()];
    EXPECT_LE(best["bpp"].get<double>(), 3.0);
    // The best trial is checked against all the others: none that stays within 3 bits per pixel
    // may have a higher PSNR, though an equal one is allowed.
    for (const Json& trial : trials)
        if (trial["bpp"].get<double>() <= 3.0) {
            EXPECT_LE(trial["psnr"].get<double>(), best["psnr"].get<double>());
        }
    for (const char* codec : {"jpeg", "webp", "avif", "jxl"})
        EXPECT_GE(target[codec]["quality"].get<int>(), 1) << codec;
    EXPECT_TRUE(json["bjontegaard"].contains("jxl"));

    // The command, run as it is printed (its words are plain here), writes the trial's file,
    // byte for byte the one the search saved.
    std::vector<std::string> words;
    std::istringstream command(target["command"].get<std::string>());
    for (std::string word; command >> word;)
        words.push_back(word);
    // The first word is the program's name. It is removed because RunInTemp takes just the
    // arguments.
    ASSERT_EQ(words.front(), "kavobitmap");
    words.erase(words.begin());
    // The saved file is read before it is moved below, while the path from the report still leads
    // to it.
    const Bytes saved = ReadBytes(target["file"].get<std::string>());
    EXPECT_EQ(static_cast<std::int64_t>(saved.size()), best["bytes"].get<std::int64_t>());
    // The last word of the command is the output's bare name, which leads to the saved file when
    // the command runs in the temporary folder.
    ASSERT_EQ(target["file"].get<std::string>(), Temp(words.back()));
    // The search's file is moved out of the way so that encode has to write a new one. Were it
    // left there, an encode that wrote nothing would pass by comparing the saved file with itself.
    std::filesystem::rename(Temp(words.back()), Temp("saved.kvb"));
    const ProgramRun encode = RunInTemp(words);
    ASSERT_EQ(encode.ExitCode, 0) << encode.Err;
    EXPECT_EQ(ReadBytes(Temp(words.back())), saved);

    // As text: the trials and the front as tables, then each target with its command.
    const ProgramRun text = Run({"search", picture, "--time", "1s", "--jobs", "1", "--seed", "3", "--bpp", "2"});
    ASSERT_EQ(text.ExitCode, 0) << text.Err;
    // Searching backwards from position 0 can match at the very start alone, so this tests how the
    // text begins.
    EXPECT_EQ(text.Out.rfind("# ", 0), 0u) << text.Out;
    // The line ends on both sides make sure that this is the whole header line and not a part of a
    // longer one.
    EXPECT_NE(text.Out.find("\nbracket,round,block,net,bits,levels,learning,coder,weights,lambda,cycles,seed,bytes,"
                            "bpp,psnr,ssim,seconds\n"),
              std::string::npos);
    EXPECT_NE(text.Out.find("# rate-distortion front"), std::string::npos);
    EXPECT_NE(text.Out.find("# at most 2 bpp"), std::string::npos);
    EXPECT_NE(text.Out.find("JPEG XL: BD-rate"), std::string::npos);
}

// ---- encode then decode gives the compression pass's picture, pixel for pixel ----

struct RoundTripCase {
    const char* File;
    CodeLevels Levels;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.File; }

class RoundTrip : public CliTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, DecodedFileIsTheCompressionPassPicture) {
    const RoundTripCase& c = GetParam();
    // These values must match the options given to encode below, and the other fields keep their
    // defaults as the command line does. If one side changes alone, the two trainings differ and
    // the pictures no longer agree.
    CoderSetup setup;
    setup.Cycles = 1;
    setup.Seed = 1234;
    setup.Levels = c.Levels;
    const std::string picture = SharedPicture(c.File);
    const ProgramRun encode = Run({"encode", picture, Temp("coded.kvb"), "--cycles", "1", "--seed", "1234", "--levels",
                                   c.Levels == CodeLevels::Training ? "training" : "coding"});
    ASSERT_EQ(encode.ExitCode, 0) << encode.Err;
    const ProgramRun decode = Run({"decode", Temp("coded.kvb"), Temp("decoded.bmp")});
    ASSERT_EQ(decode.ExitCode, 0) << decode.Err;

    const Picture source = LoadPictureFile(picture);
    KAVO_NETWORK encoding;
    KAVO_NETWORK decoding;
    // The training is repeated in this process from the same picture and seed, so the networks do
    // not come from the coded file. The test thus also covers what encode stores of them and what
    // decode reads back.
    TrainCoder(setup, source, encoding, decoding);
    Picture rebuilt;
    rebuilt.Reset(source.Width, source.Height);
    // The pass takes its settings from the same setup as the training, so the chosen levels apply
    // here as they do in encode.
    CompressPass(encoding, decoding, source, rebuilt, PassSettingsOf(setup));

    // The BMP holds the decoded pixels without loss; a JPEG output would change them and the exact
    // comparison would fail.
    const Picture decoded = LoadPictureFile(Temp("decoded.bmp"));
    // The sizes are checked first and end the test when they differ, since the pixels can be
    // matched one to one only at equal sizes.
    ASSERT_EQ(decoded.Width, source.Width);
    ASSERT_EQ(decoded.Height, source.Height);
    // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would try to print both pixel
    // arrays.
    EXPECT_TRUE(decoded.Rgb == rebuilt.Rgb);
}

// The JPEG sources lose nothing further here, since both sides start from the pixels that
// LoadPictureFile gives. Two of the pictures run with both kinds of levels.
INSTANTIATE_TEST_SUITE_P(SharedPictures, RoundTrip,
                         ::testing::Values(RoundTripCase{"astronaut.bmp", CodeLevels::Coding},
                                           RoundTripCase{"astronaut.jpg", CodeLevels::Coding},
                                           RoundTripCase{"chelsea.jpg", CodeLevels::Coding},
                                           RoundTripCase{"coffee-small.JPEG", CodeLevels::Coding},
                                           RoundTripCase{"coffee-128.bmp", CodeLevels::Coding},
                                           RoundTripCase{"tiny-10x10.bmp", CodeLevels::Coding},
                                           RoundTripCase{"chelsea.jpg", CodeLevels::Training},
                                           RoundTripCase{"tiny-10x10.bmp", CodeLevels::Training}),
                         [](const auto& info) {
                             std::string name = info.param.File;
                             // GoogleTest takes letters, digits and underscores in a test name, so
                             // "coffee-small.JPEG" becomes "coffee_small_JPEG". The cast is needed
                             // because isalnum is undefined for a negative char.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             // The ending keeps the names unique, as chelsea.jpg and
                             // tiny-10x10.bmp each appear twice in the list.
                             return name + (info.param.Levels == CodeLevels::Training ? "_training" : "_coding");
                         });

}  // namespace

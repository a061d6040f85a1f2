// kavobitmap: the coder without the window. Exit status 0 on success, 1 on a bad input (a
// message on standard error, nothing written), 2 on a usage error.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "cli/commands.h"
#include "cli/options.h"
#include "cli/search_command.h"
#include "pictureio/picture_writer.h"

namespace {

// Also the status when the results cannot be written to standard output.
constexpr int ExitBadInput = 1;
constexpr int ExitUsage = 2;

// A usage error found after CLI11 has read the line (a value it cannot check by itself).
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns the option checker's invalid_argument into a UsageError, so that a bad option ends with
// status 2 and the help hint instead of passing for a bad input.
CoderSetup Checked(const CoderOptionTexts& texts) {
    try {
        return CheckCoderOptions(texts);
    } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
    }
}

// A run without --seed tells its seed, so that it can be repeated.
CoderSetup CheckedAndTold(const CoderOptionTexts& texts) {
    const CoderSetup setup = Checked(texts);
    // Written to standard error, so the note never mixes with a table or JSON on standard output.
    // It comes after the check, so a refused command line tells no seed.
    if (!texts.Seed) std::cerr << "kavobitmap: --seed " << setup.Seed << "\n";
    return setup;
}

// The coders `--coder` names where "both" is allowed; the coder's own options then read the
// networks' ("both" is not a coder of its own).
std::vector<CoderKind> CheckedCoders(CoderOptionTexts& coder) {
    const auto coders = ParseCoders(coder.Coder, true);
    if (!coders) throw UsageError("--coder: čekám network, pca nebo both, ne „" + coder.Coder + "“.");
    // Changes the caller's texts, so this has to run before they go to Checked. With "both" the
    // caller gets two kinds back and the texts say "network"; a single name stays as it was.
    if (coders->size() > 1) coder.Coder = "network";
    return *coders;
}

// The sweep's bit range and levels (both choices allowed) beside the coder's options.
SweepSetup CheckedSweep(CoderOptionTexts coder, const std::string& bitsRange, bool retrain) {
    // The texts are taken by value, so the rewriting below stays within this call. The order
    // matters: the sweep's own levels and coders are read out first, then replaced by a single
    // choice each, and only then are the texts checked as one coder's options.
    const auto bits = ParseBitsRange(bitsRange);
    if (!bits) throw UsageError("--bits: čekám počet bitů 1 až 8 nebo rozsah, např. 1-8, ne „" + bitsRange + "“.");
    const auto levels = ParseLevels(coder.Levels, true);
    if (!levels) throw UsageError("--levels: čekám coding, training nebo both, ne „" + coder.Levels + "“.");
    coder.Levels = "coding";  // the levels of the training itself do not matter: the sweep's own are read
    const std::vector<CoderKind> coders = CheckedCoders(coder);
    SweepSetup setup;
    setup.Coders = coders;
    // Comes after the range, levels and coders have passed, so a mistake in those is reported
    // without a seed line before it.
    setup.Coder = CheckedAndTold(coder);
    setup.FirstBits = bits->first;
    setup.LastBits = bits->second;
    setup.Retrain = retrain;
    setup.Levels = *levels;
    return setup;
}

// The search options as typed. The defaults are texts too and go through the same parsing as the
// user's, so a changed default must be one the parsers accept.
struct SearchOptionTexts {
    std::string Rates = "0.5,1,2";
    std::string Time = "10m";
    int Jobs = 0;  // 0: every core
    std::optional<std::string> Seed;
    std::string Strategy = "halving";
};

// Checks the texts one by one and throws a UsageError at the first bad one. No picture is read
// here, so a mistyped option is reported before the long work starts.
SearchSetup CheckedSearch(const SearchOptionTexts& texts) {
    SearchSetup setup;
    const auto rates = ParseRates(texts.Rates);
    if (!rates) throw UsageError("--bpp: čekám kladné bity na bod oddělené čárkou, např. 0.5,1,2, ne „" + texts.Rates + "“.");
    setup.TargetBpp = *rates;
    const auto time = ParseDuration(texts.Time);
    if (!time) throw UsageError("--time: čekám kladný čas, např. 90s, 10m nebo 1h, ne „" + texts.Time + "“.");
    setup.BudgetSeconds = *time;
    if (texts.Strategy != "halving" && texts.Strategy != "random")
        throw UsageError("--strategy: čekám halving nebo random, ne „" + texts.Strategy + "“.");
    // Anything but "random" becomes halving here, so a new strategy needs its word both in the
    // check above and in this choice.
    setup.Strategy = texts.Strategy == "random" ? SearchStrategy::Random : SearchStrategy::Halving;
    if (texts.Jobs < 0) throw UsageError("--jobs: počet úloh musí být aspoň 1.");
    // hardware_concurrency may return 0 when the count is unknown; the max then still gives one
    // job.
    setup.Jobs = texts.Jobs > 0 ? texts.Jobs : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    if (texts.Seed) {
        const auto seed = ParseSeed(*texts.Seed);
        if (!seed) throw UsageError("--seed: čekám celé nezáporné číslo, ne „" + *texts.Seed + "“.");
        setup.Seed = *seed;
    } else {
        // The clock's seed is told at once, before the search starts, so even a run that is broken
        // off can be repeated with the same seed.
        setup.Seed = ClockSeed();
        std::cerr << "kavobitmap: --seed " << setup.Seed << "\n";
    }
    return setup;
}

// Binds the options to the fields of texts, which must outlive the parsing. A default shown in the
// help is the field's value at the moment of this call, so it has to be set beforehand.
void AddCoderOptions(CLI::App& command, CoderOptionTexts& texts, bool withBits) {
    command.add_option("--block", texts.Block, "velikost bloku XxY, strany 1 až 9")->capture_default_str();
    command.add_option("--net", texts.Net, "tvar sítě od vstupu bloku po vrstvu kódu (první vrstva je X·Y·3)")
        ->capture_default_str();
    // Left out for the sweep, which gives --bits to its own range and binds this field to
    // --train-bits. CLI11 refuses a second option of the same name in one command.
    if (withBits) command.add_option("--bits", texts.Bits, "bity kódu, 1 až 8")->capture_default_str();
    command.add_option("--cycles", texts.Cycles, "cykly učení")->capture_default_str();
    command.add_option("--seed", texts.Seed, "počátek náhodných vah; bez něj z hodin (stejné číslo, stejný soubor)");
    command.add_option("--weights", texts.Weights, "přesnost dekódovací sítě v souboru: f64, f32, f16 nebo q8")
        ->capture_default_str();
    command.add_flag("--search", texts.Search, "hledat každému bloku kód, který ho obnoví lépe (dekodér se nemění)");
    command.add_option("--lambda", texts.Lambda, "při hledání váha bitů kódu proti čtvercové chybě (výchozí 0)");
    command.add_flag("--recommended", texts.Recommended,
                     "doporučené volby učení (linear, init pca, adam, rate 0.005, batch 8, cosine, exact); další "
                     "volby je mění");
    command.add_option("--rate", texts.Rate, "rychlost učení (navržená 0.1; pro adam kolem 0.001 až 0.01)");
    command.add_option("--momentum", texts.Momentum, "setrvačnost navrženého kroku, 0 až pod 1 (navržená 0.5)");
    command.add_option("--init", texts.Init,
                       "počáteční váhy: designed (±1), fanin (Glorot podle vstupů a výstupů vrstvy) nebo pca "
                       "(vrstvy kódu a výstupu z lineárního základu; jen s --linear; síť bez skrytých vrstev začíná přesně jako základ)");
    command.add_option("--optimizer", texts.Optimizer, "krok učení: designed (setrvačnost) nebo adam");
    command.add_option("--batch", texts.Batch, "bloků na jednu změnu vah (navržený 1)");
    command.add_option("--schedule", texts.Schedule, "rychlost během průchodu: none nebo cosine (klesá k 0)");
    command.add_option("--backprop", texts.Backprop,
                       "chyba skrytých neuronů: designed (váhy i prahy vrstvy nad) nebo exact (jen váhy)");
    // The "!" makes --no-linear store false in the same field, so the linear layers can be
    // switched off by name, for instance beside --recommended.
    command.add_flag("--linear,!--no-linear", texts.Linear,
                     "lineární vrstvy kódu a výstupu (součet vah omezený na 0 až 1); skryté vrstvy zůstávají logistické");
}

// The choices are only words for the help: CLI11 takes any text here, and the value is checked
// after parsing. Keep the words in step with what each command's check accepts.
void AddCoderOption(CLI::App& command, std::string& coder, const char* choices) {
    command.add_option("--coder", coder, std::string("kodér: ") + choices + " (pca: hlavní komponenty bloků)")
        ->capture_default_str();
}

void AddLevelsOption(CLI::App& command, std::string& levels, const char* choices) {
    command.add_option("--levels", levels, std::string("úrovně kódu: ") + choices)->capture_default_str();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"KavoBitmap bez okna: kódování obrázků malými neuronovými sítěmi.", "kavobitmap"};
    // Exactly one command must be given. This is what lets the commands share the variables below:
    // only one of them fills input, output and coder in a run.
    app.require_subcommand(1);
    // Gives CLI11's own errors the same wording as the UsageError handler at the end, so both
    // kinds of usage error look alike.
    app.failure_message([](const CLI::App*, const CLI::Error& e) {
        return std::string("kavobitmap: chybné použití: ") + e.what() + "\nNápověda: kavobitmap --help\n";
    });

    std::string input, output;
    CoderOptionTexts coder;

    CLI::App* encode = app.add_subcommand("encode", "naučí sítě na obrázku a zapíše komprimovaný soubor (.kvb)");
    encode->add_option("IN", input, "obrázek BMP nebo JPEG")->required();
    encode->add_option("OUT", output, "komprimovaný soubor")->required();
    AddCoderOptions(*encode, coder, true);
    AddLevelsOption(*encode, coder.Levels, "coding nebo training");
    AddCoderOption(*encode, coder.Coder, "network nebo pca");

    // Set before the option is added, since capture_default_str copies it into the help at that
    // point.
    int quality = 95;
    CLI::App* decode = app.add_subcommand("decode", "dekóduje komprimovaný soubor do obrázku PNG, BMP nebo JPEG");
    decode->add_option("IN", input, "komprimovaný soubor")->required();
    decode->add_option("OUT", output, "obrázek; druh podle přípony .png, .bmp, .jpg")->required();
    decode->add_option("--quality", quality, "kvalita JPEG")->check(CLI::Range(1, 100))->capture_default_str();

    bool csv = false;
    CLI::App* eval = app.add_subcommand("eval", "naučí sítě, zakóduje obrázek a vypíše míry jako JSON");
    eval->add_option("IN", input, "obrázek BMP nebo JPEG")->required();
    AddCoderOptions(*eval, coder, true);
    AddLevelsOption(*eval, coder.Levels, "coding nebo training");
    AddCoderOption(*eval, coder.Coder, "network, pca nebo both (obojí vedle sebe)");
    eval->add_flag("--csv", csv, "místo JSON řádek CSV se záhlavím");

    std::string bitsRange = "1-8";
    bool retrain = false, json = false;
    CLI::App* sweep = app.add_subcommand("sweep", "tabulka kvality pro každý počet bitů vedle JPEG, WebP, AVIF a JPEG XL (CSV)");
    sweep->add_option("IN", input, "obrázek BMP nebo JPEG")->required();
    AddCoderOptions(*sweep, coder, false);
    // A text, not a number, because it may be a range; CheckedSweep parses it.
    sweep->add_option("--bits", bitsRange, "bity, jeden počet nebo rozsah A-B")->capture_default_str();
    sweep->add_option("--train-bits", coder.Bits, "bity učení, když se sítě neučí pro každý počet znovu")
        ->capture_default_str();
    sweep->add_flag("--retrain", retrain, "naučit sítě pro každý počet bitů znovu");
    sweep->add_flag("--json", json, "místo CSV objekt JSON: řádky a BD-rate a BD-PSNR proti každému kodeku");
    AddLevelsOption(*sweep, coder.Levels, "coding, training nebo both");
    AddCoderOption(*sweep, coder.Coder, "network, pca nebo both (řádky obou)");

    SearchOptionTexts searchTexts;
    CLI::App* search = app.add_subcommand(
        "search",
        "hledá nastavení kodéru (blok, tvar, bity, úrovně, učení, kódování, cykly) pro cílové bity na bod v daném čase");
    search->add_option("IN", input, "obrázek BMP nebo JPEG")->required();
    search->add_option("--bpp", searchTexts.Rates, "cílové bity na bod oddělené čárkou")->capture_default_str();
    search->add_option("--time", searchTexts.Time, "čas hledání: sekundy, nebo s příponou s, m, h")
        ->capture_default_str();
    // The check applies only to a value that is given. The default 0 passes by it and means every
    // core, while a typed 0 is refused.
    search->add_option("--jobs", searchTexts.Jobs, "pokusy učené najednou (výchozí: všechna jádra)")
        ->check(CLI::Range(1, 4096));
    search->add_option("--seed", searchTexts.Seed, "pořadí a počátky pokusů; bez něj z hodin");
    search->add_option("--strategy", searchTexts.Strategy,
                       "halving (postupné půlení na cyklech) nebo random (prosté náhodné hledání, pro srovnání)")
        ->capture_default_str();
    bool searchJson = false;
    search->add_flag("--json", searchJson, "místo textu objekt JSON");
    // Without the option this stays empty, which tells SearchCommand apart from a folder that was
    // named.
    std::optional<std::string> bestFolder;
    search->add_option("--save-best", bestFolder,
                       "zapsat soubor nejlepšího pokusu každého cíle do složky (pod jménem z jeho příkazu)");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A request for help also arrives as a ParseError. app.exit prints the text and returns 0
        // for help; CLI11's various other codes are all folded into status 2.
        return app.exit(e) == 0 ? 0 : ExitUsage;
    }

    try {
        if (encode->parsed()) {
            // The arguments are checked before the call begins, so a usage error comes before the
            // picture is opened.
            EncodeCommand(input, output, CheckedAndTold(coder));
        } else if (decode->parsed()) {
            try {
                (void)PictureKindForSaving(output);
            } catch (const std::runtime_error& e) {
                // The output's ending is tried before anything is decoded. A name that does not
                // tell the picture kind thus counts as a usage error, not as a bad input.
                throw UsageError(std::string("OUT: ") + e.what());
            }
            DecodeCommand(input, output, quality);
        } else if (eval->parsed()) {
            // Must precede Checked below, because it replaces "both" with "network" in coder.
            const bool beside = CheckedCoders(coder).size() > 1;
            // Plain Checked is enough, as the result itself holds the seed.
            nlohmann::ordered_json result = EvalCommand(input, Checked(coder), beside);
            // The rows of many pictures share one header: the CSV always has the column.
            if (csv && !result.contains("collapsed")) result["collapsed"] = false;
            // Only the JSON needs a line break added; the CSV text brings its own.
            std::cout << (csv ? JsonAsCsv(result) : result.dump(2) + "\n");
        } else if (sweep->parsed()) {
            const SweepResult result = SweepCommand(input, CheckedSweep(coder, bitsRange, retrain));
            std::cout << (json ? SweepJson(result.Rows).dump(2) + "\n" : SweepCsv(result.Rows, input));
        } else if (search->parsed()) {
            // Checked before the search, which may take hours, rather than when its files are written.
            if (bestFolder && !std::filesystem::is_directory(*bestFolder))
                throw UsageError("--save-best: složka „" + *bestFolder + "“ neexistuje.");
            // CheckedSearch runs before SearchCommand, so its errors and the seed line come out
            // before the search begins.
            const nlohmann::ordered_json result = SearchCommand(input, CheckedSearch(searchTexts), bestFolder);
            std::cout << (searchJson ? result.dump(2) + "\n" : SearchText(result));
        }
    } catch (const UsageError& e) {
        // This handler must stand before the general one: a UsageError is a std::exception too and
        // would otherwise end with status 1.
        std::cerr << "kavobitmap: chybné použití: " << e.what() << "\nNápověda: kavobitmap --help\n";
        return ExitUsage;
    } catch (const std::exception& e) {
        std::cerr << "kavobitmap: " << e.what() << "\n";
        return ExitBadInput;
    }
    // Buffered output can fail as late as the flush, for example on a full disk. Flushing before
    // the test lets the exit status show that the results were lost.
    std::cout.flush();
    return std::cout ? 0 : ExitBadInput;
}

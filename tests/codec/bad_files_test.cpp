// Files that are not good compressed pictures: each is refused with its own Czech message,
// by the header reader and by the decoder alike, and never read past its end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/compressed_file.h"
#include "tests/codec/codec_test_helpers.h"
#include "tests/codec/sample_pictures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Where the fields of the test's file lie: a 10 x 10 picture in 2 x 2 blocks, 4 bits, coded
// with a "3-12" decoding network (12 neurons of 3 weights and a bias each: 48 doubles), the
// coder section's three bytes before it.
constexpr std::size_t WidthAt = 10, HeightAt = 14, BlockXAt = 18, BlockYAt = 22, BitsAt = 26, LevelsAt = 27,
                      LayerCountAt = 28, LayersAt = 30, CoderAt = 38, NetworkAt = CoderAt + 3,
                      CodeLengthAt = NetworkAt + 48 * 8, CodesAt = CodeLengthAt + 8,
                      // the codes: one group (u8), its stream's length (u64), the stream
                      GroupLengthAt = CodesAt + 1, StreamAt = GroupLengthAt + 8;

const Bytes& GoodFile() {
    static const Bytes file = [] {
        const Picture source = ReadSamplePicture("tiny-10x10.bmp");
        TrainedNetworks nets("12-3-12", "3-12", source, CodecSettings(2, 2, 4), 1, 3);
        return EncodeCompressed(nets.Encoding, nets.Decoding, source, CodecSettings(2, 2, 4));
    }();
    return file;
}

void Put(Bytes& file, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Sets a field and gives the file the CRC that fits, so that the field's own check is met.
std::function<void(Bytes&)> Field(std::size_t at, std::uint64_t value, int bytes) {
    return [=](Bytes& file) {
        Put(file, at, value, bytes);
        FixCrc(file);
    };
}

std::function<void(Bytes&)> CutTo(std::size_t size) {
    return [=](Bytes& file) { file.resize(size); };
}

// The picture becomes width x height pixels in 1 x 1 blocks (the CRC is not fixed).
void OnePixelBlocks(Bytes& file, std::uint32_t width, std::uint32_t height) {
    Put(file, WidthAt, width, 4);
    Put(file, HeightAt, height, 4);
    Put(file, BlockXAt, 1, 4);
    Put(file, BlockYAt, 1, 4);
}

// The decoding network becomes "<codeSize>-0": no weights, so the network's bytes go.
std::function<void(Bytes&)> WithoutWeights(std::uint32_t codeSize) {
    return [=](Bytes& file) {
        Put(file, LayersAt, codeSize, 4);
        Put(file, LayersAt + 4, 0, 4);
        file.erase(file.begin() + NetworkAt, file.begin() + CodeLengthAt);
        FixCrc(file);
    };
}

struct BadFileCase {
    const char* Name;
    std::function<void(Bytes&)> Damage;
    const char* Message;  // a part of the message
    bool HeaderTells;     // ReadCompressedInfo sees it too (not only the decoding of the codes)
};

class BadFiles : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadFiles, AreRefusedWithTheirMessage) {
    const BadFileCase& c = GetParam();
    ASSERT_GT(GoodFile().size(), StreamAt + 8);
    ASSERT_EQ(GoodFile()[LayersAt], 3);
    ASSERT_EQ(GoodFile()[CodesAt], 1) << "the case wants one group";
    Bytes file = GoodFile();
    c.Damage(file);
    // An exact-size copy, so that the sanitizer sees any read past the file's end.
    const std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[file.size() + 1]);
    std::copy(file.begin(), file.end(), exact.get());
    const std::span<const std::uint8_t> bytes(exact.get(), file.size());
    const auto expectRefused = [&](const std::function<void()>& read, const char* what) {
        try {
            read();
            ADD_FAILURE() << what << " took the file";
        } catch (const CompressedFileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Message), std::string::npos)
                << what << ": \"" << error.what() << "\"";
        }
    };
    if (c.HeaderTells)
        expectRefused([&] { ReadCompressedInfo(bytes); }, "ReadCompressedInfo");
    else
        EXPECT_NO_THROW(ReadCompressedInfo(bytes));
    expectRefused([&] { DecodeCompressed(bytes); }, "DecodeCompressed");
}

INSTANTIATE_TEST_SUITE_P(
    Damage, BadFiles,
    testing::Values(BadFileCase{"Empty", CutTo(0), "není komprimovaný obrázek", true},
                    BadFileCase{"HalfAMagic", CutTo(4), "není komprimovaný obrázek", true},
                    BadFileCase{"WrongMagic", [](Bytes& f) { f[1] = 'X'; }, "není komprimovaný obrázek", true},
                    BadFileCase{"TextLineEndsChanged", [](Bytes& f) { f.erase(f.begin() + 4); },
                                "není komprimovaný obrázek", true},
                    BadFileCase{"SkippedVersion", Field(8, 2, 2), "ve verzi 2 formátu", true},
                    BadFileCase{"NewerVersion", Field(8, 5, 2), "ve verzi 5 formátu", true},
                    BadFileCase{"UnknownCoder", Field(CoderAt, 2, 1), "Druh kodéru", true},
                    BadFileCase{"NoVersion", CutTo(9), "zkrácený", true},
                    BadFileCase{"CutInTheHeader", CutTo(20), "zkrácený", true},
                    BadFileCase{"CutInTheLayers", CutTo(LayersAt + 5), "zkrácený", true},
                    BadFileCase{"CutInTheNetwork", CutTo(NetworkAt + 100), "zkrácený", true},
                    BadFileCase{"CutInTheCodes", CutTo(CodesAt + 3), "zkrácený", true},
                    BadFileCase{"CutInTheCrc", [](Bytes& f) { f.pop_back(); }, "zkrácený", true},
                    BadFileCase{"ByteAppended", [](Bytes& f) { f.push_back(0); }, "delší", true},
                    BadFileCase{"CodeByteChanged", [](Bytes& f) { f[CodesAt + 2] ^= 0x10; }, "kontrolní součet", true},
                    BadFileCase{"WeightChanged", [](Bytes& f) { f[NetworkAt + 7] ^= 0x01; }, "kontrolní součet", true},
                    BadFileCase{"CrcChanged", [](Bytes& f) { f.back() ^= 0x80; }, "kontrolní součet", true},
                    BadFileCase{"ZeroWidth", Field(WidthAt, 0, 4), "neplatnou velikost", true},
                    BadFileCase{"WidthPastInt", Field(WidthAt, 0x80000000u, 4), "neplatnou velikost", true},
                    BadFileCase{"TooManyPixels", Field(HeightAt, 5'000'001, 4), "příliš velký", true},
                    BadFileCase{"ZeroBlockHeight", Field(BlockYAt, 0, 4), "bloku", true},
                    BadFileCase{"BlockWidthPastInt", Field(BlockXAt, 0xFFFFFFFFu, 4), "bloku", true},
                    BadFileCase{"NoBits", Field(BitsAt, 0, 1), "bitů", true},
                    BadFileCase{"NineBits", Field(BitsAt, 9, 1), "bitů", true},
                    BadFileCase{"UnknownLevels", Field(LevelsAt, 2, 1), "Úrovně kódu", true},
                    BadFileCase{"TooManyLayers", Field(LayerCountAt, 60000, 2), "Tvar sítě", true},
                    BadFileCase{"LayerPastInt", Field(LayersAt + 4, 0x80000000u, 4), "Tvar sítě", true},
                    BadFileCase{"MoreWeightsThanTheFileHolds", Field(LayersAt + 4, 1'000'000, 4), "zkrácený", true},
                    // the length of the codes is then read from a weight: far more than is left
                    BadFileCase{"FewerWeightsThanTheFileHolds", Field(LayersAt + 4, 11, 4), "zkrácený", true},
                    // 2^24 code entries at 17 levels: more frequencies than the models may hold
                    BadFileCase{"CodeTooLongForTheModels", WithoutWeights(1u << 24), "příliš dlouhý", true},
                    // a row of 1'000'000 blocks of 30 entries: more than the levels kept of a row may be
                    BadFileCase{"RowTooLongForTheModels",
                                [](Bytes& f) {
                                    OnePixelBlocks(f, 1'000'000, 1);
                                    WithoutWeights(30)(f);
                                },
                                "příliš dlouhý", true},
                    // a code of 30 entries (a "30-0" network, no weights) in every 1 x 1 block of
                    // 50'000'000 pixels: 1.5e9 entries
                    BadFileCase{"TooManyCodeEntries",
                                [](Bytes& f) {
                                    OnePixelBlocks(f, 10'000, 5'000);
                                    WithoutWeights(30)(f);
                                },
                                "příliš mnoho", true},
                    // 50'000'000 blocks through a "3-2000" network of 8000 values: 4e11 steps of work
                    BadFileCase{"TooMuchWorkToDecode",
                                [](Bytes& f) {
                                    OnePixelBlocks(f, 10'000, 5'000);
                                    Put(f, LayersAt + 4, 2000, 4);
                                    f.erase(f.begin() + NetworkAt, f.begin() + CodeLengthAt);
                                    f.insert(f.begin() + NetworkAt, 2000 * 4 * 8, 0);
                                    FixCrc(f);
                                },
                                "příliš dlouho", true},
                    // codes one byte short, or one byte long, for what the blocks need
                    BadFileCase{"CodesShort",
                                [](Bytes& f) {
                                    f.erase(f.end() - 5);
                                    Put(f, CodeLengthAt, f.size() - 4 - CodesAt, 8);
                                    Put(f, GroupLengthAt, f.size() - 4 - StreamAt, 8);
                                    FixCrc(f);
                                },
                                "Kódy bloků v souboru jsou poškozené", false},
                    BadFileCase{"CodesLong",
                                [](Bytes& f) {
                                    f.insert(f.end() - 4, 0x00);
                                    Put(f, CodeLengthAt, f.size() - 4 - CodesAt, 8);
                                    Put(f, GroupLengthAt, f.size() - 4 - StreamAt, 8);
                                    FixCrc(f);
                                },
                                "Kódy bloků v souboru jsou poškozené", false},
                    // the groups' lengths do not add up to the codes, or there are more groups
                    // than a block has entries (3), or none
                    BadFileCase{"GroupLengthsDoNotFillTheCodes", Field(GroupLengthAt, 3, 8),
                                "Kódy bloků v souboru jsou poškozené", true},
                    BadFileCase{"MoreGroupsThanEntries", Field(CodesAt, 4, 1), "Kódy bloků v souboru jsou poškozené",
                                true},
                    BadFileCase{"NoGroup", Field(CodesAt, 0, 1), "Kódy bloků v souboru jsou poškozené", true},
                    // a word of the codes changed behind a CRC made to fit: the states end off
                    // where the encoder began them
                    BadFileCase{"CodeWordChangedAndCrcFixed",
                                [](Bytes& f) {
                                    f[StreamAt + 9] ^= 0x40;
                                    FixCrc(f);
                                },
                                "Kódy bloků v souboru jsou poškozené", false},
                    // a run's starting state below the least a state may be
                    BadFileCase{"StateBelowItsLeast", Field(StreamAt + 2, 0, 2), "Kódy bloků v souboru jsou poškozené",
                                false}),
    [](const testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.Name); });

}  // namespace

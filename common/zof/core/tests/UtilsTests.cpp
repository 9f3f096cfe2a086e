// Base64, gzip interop with the gzip tool, offsets, byte helpers and check digits.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "Platform.Rtl.Exceptions.h"
#include "Zof2.Utils.h"

using namespace Zof;
namespace fs = std::filesystem;

namespace {

TBytes Bytes(const std::string& s) {
    return TBytes(s.begin(), s.end());
}

TBytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const TBytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

struct TTempDir {
    fs::path Path = fs::temp_directory_path() / ("zof-gzip-" + std::to_string(::getpid()));
    TTempDir() { fs::create_directories(Path); }
    ~TTempDir() { fs::remove_all(Path); }
};

TBytes SampleData() {
    TBytes data;
    for (long i = 0; i < 300'000; ++i)
        data.push_back(static_cast<unsigned char>((i * 7919) % 251 + (i % 3 == 0 ? 0 : 1)));
    return data;
}

} // namespace

TEST(Utils, Base64OfTheStandardVectors) {
    for (const auto& [plain, encoded] :
         std::vector<std::pair<std::string, std::string>>{{"", ""},
                                                          {"f", "Zg=="},
                                                          {"fo", "Zm8="},
                                                          {"foo", "Zm9v"},
                                                          {"foob", "Zm9vYg=="},
                                                          {"fooba", "Zm9vYmE="},
                                                          {"foobar", "Zm9vYmFy"}}) {
        EXPECT_EQ(TZofUtils::Base64Encode(Bytes(plain)), encoded);
        EXPECT_EQ(TZofUtils::Base64Decode(encoded), Bytes(plain)) << encoded;
    }
    EXPECT_EQ(TZofUtils::Base64Decode("Zm9v\r\nYmFy"), Bytes("foobar"));
    EXPECT_THROW(TZofUtils::Base64Decode("Zm9*"), Platform::Rtl::EConvertError);
    EXPECT_THROW(TZofUtils::Base64Decode("Zm9vY"), Platform::Rtl::EConvertError);
}

TEST(Utils, Base64DecodeRecursive) {
    const std::string twice = TZofUtils::Base64Encode(Bytes(TZofUtils::Base64Encode(Bytes("abc"))));
    EXPECT_EQ(TZofUtils::Base64Decode(twice, true), Bytes("abc"));
    EXPECT_EQ(TZofUtils::Base64Decode(twice, false), Bytes("YWJj"));
    EXPECT_TRUE(IsBase64(Bytes("YWJj")));
    EXPECT_TRUE(IsBase64(Bytes("YQ==")));
    for (const char* no : {"", "YWJ", "Y===", "YW=j", "YWJj\n"})
        EXPECT_FALSE(IsBase64(Bytes(no))) << no;
}

TEST(Utils, GZipOutputIsReadByTheGzipToolAndTheReverse) {
    TTempDir dir;
    const TBytes data = SampleData();
    WriteFile(dir.Path / "ours.gz", TZofUtils::GZipCompress(data));
    ASSERT_EQ(std::system(("gzip -d -f '" + (dir.Path / "ours.gz").string() + "'").c_str()), 0);
    EXPECT_EQ(ReadFile(dir.Path / "ours"), data);

    WriteFile(dir.Path / "theirs", data);
    ASSERT_EQ(std::system(("gzip -9 -f '" + (dir.Path / "theirs").string() + "'").c_str()), 0);
    const TBytes theirs = ReadFile(dir.Path / "theirs.gz");
    EXPECT_EQ(TZofUtils::GZipDecompress(theirs), data);

    TBytes twoMembers = TZofUtils::GZipCompress(Bytes("ab"));
    const TBytes second = TZofUtils::GZipCompress(Bytes("cd"));
    twoMembers.insert(twoMembers.end(), second.begin(), second.end());
    EXPECT_EQ(TZofUtils::GZipDecompress(twoMembers), Bytes("abcd"));
    EXPECT_EQ(TZofUtils::GZipDecompress(TZofUtils::GZipCompress({})), TBytes{});

    EXPECT_THROW(TZofUtils::GZipDecompress(Bytes("not gzip at all")), EZDecompressionError);
    EXPECT_THROW(TZofUtils::GZipDecompress(TBytes(theirs.begin(), theirs.begin() + theirs.size() / 2)),
                 EZDecompressionError);
}

TEST(Utils, ExtractOffset) {
    for (const auto& [text, minutes] : std::vector<std::pair<std::string, int>>{
             {"Z", 0}, {"-03:00", -180}, {"+02:30", 150}, {"+0230", 150}, {"-03", -180}}) {
        EXPECT_EQ(TZofUtils::ExtractOffset(text).TotalMinutes(), minutes) << text;
    }
    try {
        TZofUtils::ExtractOffset("+3x");
        FAIL();
    } catch (const Platform::Rtl::EConvertError& e) {
        EXPECT_STREQ(e.what(), "Value +3x is not a valid timezone offset");
    }
}

TEST(Utils, BytesAndText) {
    EXPECT_EQ(BytesToHex({0x0A, 0xFF}), "0AFF");
    EXPECT_EQ(ReverseBytes({1, 2, 3}), (TBytes{3, 2, 1}));
    std::uint8_t source[3] = {1, 2, 3}, target[3] = {};
    ReverseCopy(source, target, 3);
    EXPECT_EQ(target[0], 3);
    EXPECT_EQ(target[2], 1);
    EXPECT_EQ(PosOfAny({"b", "a"}, "abc", 1), 2);
    EXPECT_EQ(PosOfAny({"a"}, "abca", 2), 4);
    EXPECT_EQ(PosOfAny({"x"}, "abc", 1), 0);
}

TEST(Utils, CheckDigits) {
    for (const auto& [input, digit] : std::vector<std::pair<std::string, char>>{
             {"12345", '5'}, {"0", '0'}, {"1234567890", '0'}, {"261533", '9'}}) {
        EXPECT_EQ(TCheckDigitCalculator::CalcMod11(input), digit) << input;
    }
    TCheckDigitCalculator calculator;
    EXPECT_THROW(calculator.CalculateDigit("1"), Platform::Rtl::EArgumentException);
    calculator.SetWeights({2, 3, 4, 5, 6, 7, 8, 9});
    EXPECT_THROW(calculator.CalculateDigit("1a"), Platform::Rtl::EConvertError);
    try {
        calculator.CalculateDigit("0");
        FAIL();
    } catch (const Platform::Rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "No treat check register for remainder 11");
    }
    calculator.SetIgnoreNonDigitCharacters(true);
    calculator.TreatCheckAs(11, 'X');
    EXPECT_EQ(calculator.CalculateDigit("1.2-3"), calculator.CalculateDigit("123"));
    EXPECT_EQ(calculator.CalculateDigit("0"), 'X');
}

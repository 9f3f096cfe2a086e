// Excel 97-2003 workbooks written for the tests: one sheet of BIFF8 records in a compound file.
#include "XlsTestSupport.h"
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace AppTest {

namespace {

class TBytes {
public:
    void U8(unsigned AValue) { FData.push_back(static_cast<char>(AValue & 0xFF)); }
    void U16(unsigned AValue) {
        U8(AValue);
        U8(AValue >> 8);
    }
    void U32(std::uint32_t AValue) {
        U16(AValue & 0xFFFF);
        U16(AValue >> 16);
    }
    // A text as the workbook stores it: its length in code units (one byte, or two when ALongo), the flag of
    // uncompressed UTF-16 and the code units.
    void Texto(const std::u16string& ATexto, bool ALongo = false) {
        if (ALongo)
            U16(static_cast<unsigned>(ATexto.size()));
        else
            U8(static_cast<unsigned>(ATexto.size()));
        U8(1);
        for (char16_t ch : ATexto)
            U16(ch);
    }
    void Raw(const std::string& ABytes) { FData += ABytes; }
    void Zeros(std::size_t ACount) { FData.append(ACount, '\0'); }
    std::string& Data() { return FData; }
    std::size_t Size() const { return FData.size(); }
    void Patch32(std::size_t AAt, std::uint32_t AValue) {
        for (int i = 0; i < 4; ++i)
            FData[AAt + static_cast<std::size_t>(i)] = static_cast<char>((AValue >> (8 * i)) & 0xFF);
    }

private:
    std::string FData;
};

// UTF-8 to UTF-16 code units (the tests' texts stay in the basic plane).
std::u16string Utf16(const std::string& AText) {
    std::u16string out;
    for (std::size_t i = 0; i < AText.size();) {
        const unsigned char c = static_cast<unsigned char>(AText[i]);
        char32_t cp;
        int n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            n = 3;
        } else {
            throw std::invalid_argument("texto fora do plano básico");
        }
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(AText[i + static_cast<std::size_t>(k)]) & 0x3F);
        out.push_back(static_cast<char16_t>(cp));
        i += static_cast<std::size_t>(n);
    }
    return out;
}

void Record(TBytes& AOut, unsigned AType, const std::string& ABody) {
    if (ABody.size() > 8224)
        throw std::length_error("registro BIFF grande demais para o teste");
    AOut.U16(AType);
    AOut.U16(static_cast<unsigned>(ABody.size()));
    AOut.Raw(ABody);
}

std::string Bof(unsigned ASubstream) {
    TBytes b;
    b.U16(0x0600); // BIFF8
    b.U16(ASubstream);
    b.U16(0x0DBB);
    b.U16(0x07CC);
    b.U32(0x00000041);
    b.U32(0x00000006);
    return b.Data();
}

bool Numero(const std::string& AText, double& AValue) {
    if (AText.empty())
        return false;
    char* end = nullptr;
    AValue = std::strtod(AText.c_str(), &end);
    return end && *end == '\0';
}

// The workbook stream: globals (code page, date mode, font, cell formats, the sheet's entry, shared strings)
// and the sheet (dimensions, cells).
std::string Workbook(const std::vector<std::vector<std::string>>& ARows, bool ANumeros) {
    std::vector<std::string> strings;
    TBytes out;
    Record(out, 0x0809, Bof(0x0005));
    {
        TBytes b;
        b.U16(0x04B0); // code page: UTF-16
        Record(out, 0x0042, b.Data());
    }
    Record(out, 0x0022, std::string(2, '\0')); // dates from 1900
    {
        TBytes b;
        b.U16(200);    // height in twips
        b.U16(0);      // attributes
        b.U16(0x7FFF); // colour
        b.U16(400);    // weight
        b.U16(0);      // escapement
        b.U8(0);       // underline
        b.U8(0);       // family
        b.U8(0);       // character set
        b.U8(0);
        b.Texto(u"Arial");
        Record(out, 0x0031, b.Data());
    }
    // Sixteen cell formats, all "General": 15 style formats and the cells' one.
    for (int i = 0; i < 16; ++i) {
        TBytes b;
        b.U16(0);                        // font
        b.U16(0);                        // number format: General
        b.U16(i < 15 ? 0xFFF5 : 0x0001); // style / cell, locked
        b.U16(0x0020);
        b.U16(0);
        b.U32(0);
        b.U32(0);
        b.U16(0x20C0);
        Record(out, 0x00E0, b.Data());
    }
    // Records of no meaning to a reader bring the stream above the compound file's small-stream limit (4096
    // bytes), so that it lives in ordinary sectors.
    for (int i = 0; i < 40; ++i)
        Record(out, 0x005C, std::string(112, ' '));
    const std::size_t boundsheet = out.Size();
    {
        TBytes b;
        b.U32(0); // the sheet's BOF, patched below
        b.U8(0);
        b.U8(0);
        b.Texto(u"Plan1");
        Record(out, 0x0085, b.Data());
    }
    unsigned lastColumn = 0;
    for (const auto& row : ARows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            double number;
            if (!row[c].empty() && !(ANumeros && Numero(row[c], number))) {
                strings.push_back(row[c]);
            }
            if (!row[c].empty())
                lastColumn = std::max(lastColumn, static_cast<unsigned>(c) + 1);
        }
    {
        TBytes b;
        b.U32(static_cast<std::uint32_t>(strings.size()));
        b.U32(static_cast<std::uint32_t>(strings.size()));
        for (const std::string& s : strings)
            b.Texto(Utf16(s), true);
        Record(out, 0x00FC, b.Data());
    }
    Record(out, 0x000A, {});

    out.Patch32(boundsheet + 4, static_cast<std::uint32_t>(out.Size()));
    Record(out, 0x0809, Bof(0x0010));
    {
        TBytes b;
        b.U32(0);
        b.U32(static_cast<std::uint32_t>(ARows.size()));
        b.U16(0);
        b.U16(lastColumn);
        b.U16(0);
        Record(out, 0x0200, b.Data());
    }
    std::uint32_t sst = 0;
    for (std::size_t r = 0; r < ARows.size(); ++r)
        for (std::size_t c = 0; c < ARows[r].size(); ++c) {
            const std::string& text = ARows[r][c];
            if (text.empty())
                continue;
            TBytes b;
            b.U16(static_cast<unsigned>(r));
            b.U16(static_cast<unsigned>(c));
            b.U16(15);
            double number;
            if (ANumeros && Numero(text, number)) {
                std::uint64_t bits;
                static_assert(sizeof bits == sizeof number);
                std::memcpy(&bits, &number, sizeof bits);
                b.U32(static_cast<std::uint32_t>(bits));
                b.U32(static_cast<std::uint32_t>(bits >> 32));
                Record(out, 0x0203, b.Data());
            } else {
                b.U32(sst++);
                Record(out, 0x00FD, b.Data());
            }
        }
    Record(out, 0x000A, {});
    return out.Data();
}

std::string DirectoryEntry(const std::u16string& AName, unsigned AType, std::uint32_t AChild,
                           std::uint32_t AStart, std::uint32_t ASize) {
    TBytes b;
    for (char16_t ch : AName)
        b.U16(ch);
    b.Zeros(64 - 2 * AName.size());
    b.U16(AName.empty() ? 0 : static_cast<unsigned>(2 * (AName.size() + 1)));
    b.U8(AType);
    b.U8(1);           // black
    b.U32(0xFFFFFFFF); // left sibling
    b.U32(0xFFFFFFFF); // right sibling
    b.U32(AChild);
    b.Zeros(16 + 4 + 8 + 8);
    b.U32(AStart);
    b.U32(ASize);
    b.U32(0);
    return b.Data();
}

} // namespace

void WriteXls(const std::string& APath, const std::vector<std::vector<std::string>>& ARows, bool ANumeros) {
    constexpr std::uint32_t FreeSect = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatSect = 0xFFFFFFFD;
    std::string stream = Workbook(ARows, ANumeros);
    const std::uint32_t size = static_cast<std::uint32_t>(stream.size());
    const std::uint32_t sectors = (size + 511) / 512;
    if (sectors + 2 > 128)
        throw std::length_error("planilha de teste grande demais");
    stream.resize(static_cast<std::size_t>(sectors) * 512, '\0');

    TBytes file;
    file.Raw(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    file.Zeros(16);
    file.U16(0x003E);
    file.U16(0x0003);
    file.U16(0xFFFE);
    file.U16(9); // 512-byte sectors
    file.U16(6); // 64-byte small sectors
    file.Zeros(6);
    file.U32(0); // directory sectors (version 3)
    file.U32(1); // FAT sectors
    file.U32(1); // first directory sector
    file.U32(0);
    file.U32(4096);       // small-stream limit
    file.U32(EndOfChain); // no small-sector table
    file.U32(0);
    file.U32(EndOfChain); // no further FAT index sectors
    file.U32(0);
    file.U32(0); // the FAT in sector 0
    for (int i = 1; i < 109; ++i)
        file.U32(FreeSect);

    // Sector 0: the FAT; sector 1: the directory; sectors 2 on: the workbook stream.
    file.U32(FatSect);
    file.U32(EndOfChain);
    for (std::uint32_t s = 0; s < sectors; ++s)
        file.U32(s + 1 < sectors ? s + 3 : EndOfChain);
    for (std::uint32_t s = sectors + 2; s < 128; ++s)
        file.U32(FreeSect);

    file.Raw(DirectoryEntry(u"Root Entry", 5, 1, EndOfChain, 0));
    file.Raw(DirectoryEntry(u"Workbook", 2, 0xFFFFFFFF, 2, size));
    file.Raw(DirectoryEntry(u"", 0, 0xFFFFFFFF, 0, 0));
    file.Raw(DirectoryEntry(u"", 0, 0xFFFFFFFF, 0, 0));
    file.Raw(stream);

    std::ofstream out(APath, std::ios::binary | std::ios::trunc);
    out << file.Data();
    if (!out)
        throw std::runtime_error("não foi possível gravar " + APath);
}

} // namespace AppTest

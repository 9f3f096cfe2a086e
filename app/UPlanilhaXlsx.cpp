// The first sheet of an .xlsx workbook, read from its zip package with libzip and the XML document model.
#include "UPlanilhaXlsx.h"

#include <zip.h>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include "Platform.Rtl.Text.h"
#include "Zof2.Xml.Classes.h"

namespace Zuv::App {

using Zof::Xml::TXDocument;
using Zof::Xml::TXElement;
using Zof::Xml::TXNode;

namespace {

// Turns an .xlsx package into rows of text. TZip opens the archive from a path or from bytes and
// hands out its parts by name, and Parse makes each one a document. Ler loads the shared strings,
// has PrimeiraPlanilhaParte follow the workbook's relationships to the first sheet, and gathers
// that sheet's non-empty cells in a sparse map before it builds the rows. Referencia gives the
// zero-based position of each cell that names one. A broken part or cell ends the reading with an
// exception, so no partial sheet is returned.
class TZip {
public:
    explicit TZip(const std::string& AArquivo) {
        int error = 0;
        FZip = ::zip_open(AArquivo.c_str(), ZIP_RDONLY, &error);
        if (!FZip)
            throw EPlanilhaInvalida("O arquivo \"" + AArquivo +
                                    "\" não é uma planilha do Excel (.xlsx) válida.");
    }
    // The workbook's bytes (they must outlive the object).
    explicit TZip(std::string_view ABytes) {
        zip_error_t error;
        zip_error_init(&error);
        // The 0 tells libzip not to free the buffer, which stays with the caller.
        zip_source_t* source = ::zip_source_buffer_create(ABytes.data(), ABytes.size(), 0, &error);
        if (source) {
            FZip = ::zip_open_from_source(source, ZIP_RDONLY, &error);
            // Libzip takes over the source only when the open succeeds; after a failure it must be
            // freed here.
            if (!FZip)
                ::zip_source_free(source);
        }
        zip_error_fini(&error);
        if (!FZip)
            throw EPlanilhaInvalida("O conteúdo não é uma planilha do Excel (.xlsx) válida.");
    }
    // Discarding closes the archive without writing anything back. The handle cannot be null here,
    // since both constructors throw without one.
    ~TZip() { ::zip_discard(FZip); }
    TZip(const TZip&) = delete;
    TZip& operator=(const TZip&) = delete;

    bool Exists(const std::string& AName) const { return ::zip_name_locate(FZip, AName.c_str(), 0) >= 0; }
    std::string Read(const std::string& AName) const {
        zip_stat_t stat;
        if (::zip_stat(FZip, AName.c_str(), 0, &stat) != 0)
            throw EPlanilhaInvalida("A planilha não contém a parte \"" + AName + "\".");
        // A part that claims more than the limit is refused before anything is read.
        constexpr zip_uint64_t limit = 64ull * 1024 * 1024;
        if (stat.size > limit)
            throw EPlanilhaInvalida("A parte \"" + AName + "\" da planilha é grande demais.");
        zip_file_t* file = ::zip_fopen(FZip, AName.c_str(), 0);
        if (!file)
            throw EPlanilhaInvalida("Não foi possível ler a parte \"" + AName + "\" da planilha.");
        std::string data(static_cast<std::size_t>(stat.size), '\0');
        const zip_int64_t read = ::zip_fread(file, data.data(), stat.size);
        ::zip_fclose(file);
        // A short read is refused, or the rest of the text would stay as zero bytes. An empty part
        // passes with a size of 0 and is left for Parse to judge.
        if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
            throw EPlanilhaInvalida("Não foi possível ler a parte \"" + AName + "\" da planilha.");
        return data;
    }

private:
    zip_t* FZip = nullptr;
};

// Callers must hold the returned document for as long as they use element pointers taken from it.
// The part's name serves only the messages.
std::unique_ptr<TXDocument> Parse(const std::string& AXml, const std::string& AParte) {
    auto document = std::make_unique<TXDocument>();
    try {
        document->LoadXml(AXml);
    } catch (const std::exception& e) {
        throw EPlanilhaInvalida("A parte \"" + AParte + "\" da planilha não é um XML válido: " + e.what());
    }
    if (!document->DocumentElement())
        throw EPlanilhaInvalida("A parte \"" + AParte + "\" da planilha está vazia.");
    return document;
}

// Looks at direct children only and keeps their order, which the shared string indexes and the
// implied cell positions depend on. Comparing local names makes a namespace prefix irrelevant.
std::vector<TXElement*> Children(const TXNode& ANode, const std::string& ALocalName) {
    std::vector<TXElement*> list;
    for (TXNode* child : ANode)
        if (child->IsElement() && child->LocalName() == ALocalName)
            list.push_back(child->AsElement());
    return list;
}

TXElement* Child(const TXNode& ANode, const std::string& ALocalName) {
    const auto list = Children(ANode, ALocalName);
    return list.empty() ? nullptr : list.front();
}

// A missing attribute and an empty one both give an empty text, so callers cannot tell them apart.
std::string Attribute(const TXElement& AElement, const std::string& ALocalName) {
    for (const auto* attribute : AElement.AttributeList())
        if (attribute->LocalName() == ALocalName)
            return attribute->Value().value_or("");
    return {};
}

// The text of every <t> below the node (rich text runs joined), without phonetic runs.
void Texts(const TXNode& ANode, std::string& AOut) {
    for (TXNode* child : ANode) {
        if (!child->IsElement())
            continue;
        if (child->LocalName() == "t")
            AOut += child->InnerText();
        else if (child->LocalName() != "rPh")
            Texts(*child, AOut);
    }
}

std::string PrimeiraPlanilhaParte(const TZip& AZip) {
    const std::string none = "A pasta de trabalho não possui a primeira planilha.";
    if (!AZip.Exists("xl/workbook.xml"))
        throw EPlanilhaInvalida(none);
    auto workbook = Parse(AZip.Read("xl/workbook.xml"), "xl/workbook.xml");
    TXElement* sheets = Child(*workbook->DocumentElement(), "sheets");
    TXElement* first = sheets ? Child(*sheets, "sheet") : nullptr;
    if (!first)
        throw EPlanilhaInvalida(none);
    // The sheet names its part indirectly: this id, written with a prefix as "r:id", matches the
    // Id of one relationship, whose Target is the path.
    const std::string id = Attribute(*first, "id");
    if (!AZip.Exists("xl/_rels/workbook.xml.rels"))
        throw EPlanilhaInvalida(none);
    auto rels = Parse(AZip.Read("xl/_rels/workbook.xml.rels"), "xl/_rels/workbook.xml.rels");
    for (TXElement* rel : Children(*rels->DocumentElement(), "Relationship")) {
        if (Attribute(*rel, "Id") != id)
            continue;
        std::string target = Attribute(*rel, "Target");
        // A target with a leading slash counts from the package's root, any other from "xl/". Thus
        // "/xl/worksheets/sheet1.xml" loses its slash and "worksheets/sheet1.xml" becomes
        // "xl/worksheets/sheet1.xml".
        target = target.rfind('/', 0) == 0 ? target.substr(1) : "xl/" + target;
        // The part must stay inside the package's own folders.
        if (target.find("..") != std::string::npos || !AZip.Exists(target))
            throw EPlanilhaInvalida(none);
        return target;
    }
    throw EPlanilhaInvalida(none);
}

// Declared ahead because the public methods below call it before its definition.
std::vector<std::vector<std::string>> Ler(const TZip& zip);

} // namespace

// Reads capital letters as a base 26 number from A = 1, then decimal digits. "BC12" gives 2 * 26 +
// 3 = 55 and 12, so column 54 and row 11. The outputs are written only on success, and nothing may
// follow the digits; lower case and "$" are refused.
bool TPlanilhaXlsx::Referencia(const std::string& ARef, int& ALinha, int& AColuna) {
    std::size_t i = 0;
    int column = 0;
    while (i < ARef.size() && ARef[i] >= 'A' && ARef[i] <= 'Z') {
        column = column * 26 + (ARef[i] - 'A' + 1);
        // The limits are Excel's last column, XFD, and last row. Testing them at every step also
        // keeps the int from overflowing on a long text.
        if (column > 16384)
            return false;
        ++i;
    }
    // Both halves are required: "12" has no column and "AB" has no row.
    if (column == 0 || i == ARef.size())
        return false;
    int row = 0;
    for (; i < ARef.size(); ++i) {
        if (ARef[i] < '0' || ARef[i] > '9')
            return false;
        row = row * 10 + (ARef[i] - '0');
        if (row > 1048576)
            return false;
    }
    if (row == 0)
        return false;
    ALinha = row - 1;
    AColuna = column - 1;
    return true;
}

std::vector<std::vector<std::string>> TPlanilhaXlsx::PrimeiraPlanilha(const std::string& AArquivo) {
    return Ler(TZip(AArquivo));
}

std::vector<std::vector<std::string>> TPlanilhaXlsx::PrimeiraPlanilhaDeBytes(std::string_view ABytes) {
    return Ler(TZip(ABytes));
}

namespace {

std::vector<std::vector<std::string>> Ler(const TZip& zip) {
    std::vector<std::string> shared;
    // This part is optional, as a sheet of numbers needs no shared texts. Every entry is pushed,
    // even an empty one, because cells refer to them by position.
    if (zip.Exists("xl/sharedStrings.xml")) {
        auto strings = Parse(zip.Read("xl/sharedStrings.xml"), "xl/sharedStrings.xml");
        for (TXElement* si : Children(*strings->DocumentElement(), "si")) {
            std::string text;
            Texts(*si, text);
            shared.push_back(std::move(text));
        }
    }
    const std::string part = PrimeiraPlanilhaParte(zip);
    auto sheet = Parse(zip.Read(part), part);
    TXElement* data = Child(*sheet->DocumentElement(), "sheetData");
    std::map<int, std::map<int, std::string>> cells;
    int lastRow = -1;
    if (data) {
        int nextRow = 0;
        for (TXElement* row : Children(*data, "row")) {
            // A row without its number follows the one before. With a number, an "A" in front lets
            // Referencia check it: "5" gives index 4, and the next unnumbered row gets 5. The
            // column read here is not used.
            int rowIndex = nextRow, column = 0;
            if (const std::string r = Attribute(*row, "r");
                !r.empty() && !TPlanilhaXlsx::Referencia("A" + r, rowIndex, column))
                throw EPlanilhaInvalida("A planilha tem uma linha inválida (\"" + r + "\").");
            nextRow = rowIndex + 1;
            int nextColumn = 0;
            for (TXElement* cell : Children(*row, "c")) {
                // A cell without a reference takes the next column of the current row, so one
                // after C1 lands in D1. A reference, when present, decides both row and column.
                int cellRow = rowIndex, cellColumn = nextColumn;
                if (const std::string ref = Attribute(*cell, "r");
                    !ref.empty() && !TPlanilhaXlsx::Referencia(ref, cellRow, cellColumn))
                    throw EPlanilhaInvalida("A planilha tem uma célula inválida (\"" + ref + "\").");
                nextColumn = cellColumn + 1;
                const std::string type = Attribute(*cell, "t");
                TXElement* v = Child(*cell, "v");
                const std::string raw = v ? v->InnerText() : std::string();
                std::string value;
                if (type == "s") {
                    char* end = nullptr;
                    const long index = std::strtol(raw.c_str(), &end, 10);
                    // The empty test is needed because strtol reads an empty text as 0, which
                    // would pick the first string. The end pointer catches trailing characters,
                    // and a number too large for long comes back as its maximum, which the size
                    // test refuses.
                    if (raw.empty() || *end || index < 0 || static_cast<std::size_t>(index) >= shared.size())
                        throw EPlanilhaInvalida("A célula " + Attribute(*cell, "r") +
                                                " aponta para um texto que a planilha não tem.");
                    value = shared[static_cast<std::size_t>(index)];
                } else if (type == "inlineStr") {
                    if (TXElement* is = Child(*cell, "is"))
                        Texts(*is, value);
                } else if (type == "e") {
                    // One formula error refuses the whole sheet, rather than letting the error's
                    // text pass as a value.
                    throw EPlanilhaInvalida("A célula " + Attribute(*cell, "r") +
                                            " contém um erro de fórmula (" + raw + ").");
                } else {
                    // The stored text is taken as it is, without the cell's number format, so a
                    // date kept as a serial number arrives as that number.
                    value = raw;
                }
                value = Platform::Rtl::Trim(value);
                if (value.empty())
                    continue;
                // When a position occurs twice, the later non-empty value wins.
                cells[cellRow][cellColumn] = value;
                lastRow = std::max(lastRow, cellRow);
            }
        }
    }
    // Each row as wide as its own last cell, so that one far cell costs one row, not the whole rectangle.
    std::vector<std::vector<std::string>> rows(static_cast<std::size_t>(lastRow + 1));
    for (auto& [r, columns] : cells) {
        auto& row = rows[static_cast<std::size_t>(r)];
        // A row gets its entry in the map together with its first value, so there is always a last
        // column here. Rows without an entry stay empty.
        row.resize(static_cast<std::size_t>(columns.rbegin()->first + 1));
        for (auto& [c, value] : columns)
            row[static_cast<std::size_t>(c)] = std::move(value);
    }
    return rows;
}

} // namespace

} // namespace Zuv::App

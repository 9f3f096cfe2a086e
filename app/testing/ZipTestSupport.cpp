// Zip files written entry by entry, for the archives and workbooks the tests read.
#include "ZipTestSupport.h"

#include <zip.h>
#include <stdexcept>

namespace AppTest {

// Writes the entries in the order given. libzip only records pointers to their data while entries
// are added, so AEntries must stay unchanged until zip_close has returned.
void WriteZip(const std::string& APath, const std::vector<std::pair<std::string, std::string>>& AEntries) {
    int error = 0;
    // ZIP_TRUNCATE drops whatever archive already stood at the path, so none of its entries
    // survive.
    zip_t* zip = ::zip_open(APath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("cannot create " + APath);
    for (const auto& [name, data] : AEntries) {
        // The last argument 0 leaves the buffer with the caller: libzip neither copies nor frees
        // it. A name given twice replaces the earlier entry.
        zip_source_t* source = ::zip_source_buffer(zip, data.data(), data.size(), 0);
        if (!source || ::zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE) < 0)
            throw std::runtime_error("cannot add " + name);
    }
    // The archive is compressed and written here, so a disk error can show up only at this call.
    if (::zip_close(zip) != 0)
        throw std::runtime_error("cannot write " + APath);
}

namespace {

// One pass over the characters keeps a new entity from being escaped again: "a<b&c" becomes
// "a&lt;b&amp;c". Quotes pass unchanged, so the result suits element text and not attribute
// values.
std::string Escape(const std::string& AText) {
    std::string out;
    for (char c : AText) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

} // namespace

void WriteWorkbook(const std::string& APath, const std::vector<std::vector<std::string>>& ARows) {
    std::string shared =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sst xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\">";
    std::string sheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats."
        "org/spreadsheetml/2006/main\"><sheetData>";
    // Counts the text cells; even ones go to the shared table, odd ones inline. Three texts get
    // shared index 0, inline, then shared index 1 (2 / 2).
    int count = 0;
    for (std::size_t r = 0; r < ARows.size(); ++r) {
        sheet += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (std::size_t c = 0; c < ARows[r].size(); ++c) {
            const std::string& value = ARows[r][c];
            // An empty cell leaves a gap, so a reader has to place cells by their reference and
            // not by their position in the row.
            if (value.empty())
                continue;
            // The column is a single letter, so a row may hold at most 26 cells, A to Z.
            const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r + 1);
            // A prefix test: "=ERR:#DIV/0!" is stored as "#DIV/0!". Error cells leave count alone
            // and so don't disturb the alternation of the texts.
            if (value.rfind("=ERR:", 0) == 0) {
                sheet += "<c r=\"" + ref + "\" t=\"e\"><f>1/0</f><v>" + value.substr(5) + "</v></c>";
            } else if (count % 2 == 0) {
                // Shared strings and inline strings, both as the official sheets carry them.
                shared += "<si><t>" + Escape(value) + "</t></si>";
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(count / 2) + "</v></c>";
                ++count;
            } else {
                sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + Escape(value) + "</t></is></c>";
                ++count;
            }
        }
        sheet += "</row>";
    }
    shared += "</sst>";
    sheet += "</sheetData></worksheet>";
    // The relationships name rId2 before rId1, so a reader must follow the sheet's id to reach
    // sheet1.xml; taking the first relationship would give the other sheet.
    WriteZip(APath,
             {{"[Content_Types].xml",
               "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/"
               "2006/content-types\"/>"},
              {"xl/workbook.xml",
               "<?xml version=\"1.0\"?><workbook "
               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
               "<sheet name=\"CNAE\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"Outra\" sheetId=\"2\" "
               "r:id=\"rId2\"/>"
               "</sheets></workbook>"},
              {"xl/_rels/workbook.xml.rels",
               "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
               "relationships\"><Relationship Id=\"rId2\" Target=\"worksheets/sheet2.xml\"/>"
               "<Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
              {"xl/sharedStrings.xml", shared},
              {"xl/worksheets/sheet1.xml", sheet},
              {"xl/worksheets/sheet2.xml",
               "<?xml version=\"1.0\"?><worksheet "
               "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
               "<sheetData><row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>Z</t></is></c></row></sheetData>"
               "</worksheet>"}});
}

} // namespace AppTest

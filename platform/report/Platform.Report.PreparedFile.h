// Prepared reports kept in files: the pages as the preview shows them, saved by the clerk and opened again
// later in the preview, without the data or the template they came from (docs/REPORT-TEMPLATES.md, "Prepared
// reports", describes the XML text).
//
// What a file can hold is only what a page shows: texts, lines, rectangles, pictures, barcodes, QR codes and
// links at their places. A barcode's bars and a QR code's modules are never read from the file: they are made
// again from the digits and the payload it carries, so a file cannot show a symbol that reads otherwise than
// its text.
#pragma once
#include <string>
#include <string_view>
#include "Platform.Report.Data.h"
#include "Platform.Report.Prepared.h"

namespace Platform::Report {

// The extension of the prepared-report files.
inline constexpr const char* PreparedFileExtension = ".zpr";

// The report as the file's text (UTF-8).
std::string WritePrepared(const TPreparedReport& AReport);
// Writes the file; EReportError with the file's name when it cannot be written.
void SavePrepared(const TPreparedReport& AReport, const std::string& AFileName);

// A new prepared report from a file's text. EReportError "Relatório preparado inválido ..." with the line
// and what is wrong (text that is no prepared report, an unknown element, attribute or kind, a number out of
// its range, digits no barcode can carry, a payload no QR code holds); nothing of the file is kept then.
// ASource names the text in the messages.
TPreparedReportPtr ReadPrepared(std::string_view AText, const std::string& ASource = {});
// The same from a file; EReportError naming the file when it cannot be read.
TPreparedReportPtr LoadPrepared(const std::string& AFileName);

} // namespace Platform::Report

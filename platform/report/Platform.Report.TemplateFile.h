// Report templates kept in files of the engine's own format: an XML text of the report's options, variables,
// row-set fields, aggregates, pages, bands and items (docs/REPORT-TEMPLATES.md describes every element). A
// template written and read back prepares the same pages with the same data.
//
// Only what a template declares goes into a file: code attached to it (text callbacks, band hooks, group-key
// and aggregate callbacks, OnStartReport) cannot be written, and writing such a template raises EReportError
// naming the first object that holds code. Row sets travel as their fields only; their rows are the caller's.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include "Platform.Report.Template.h"

namespace Platform::Report {

// The extension of the engine's template files.
inline constexpr const char* TemplateFileExtension = ".zrt";

// The template as the file's text (UTF-8).
std::string WriteTemplate(const TReport& AReport);
// Writes the file; EReportError with the file's name when it cannot be written.
void SaveTemplate(const TReport& AReport, const std::string& AFileName);

// A new template from a file's text. EReportError "Modelo de relatório inválido ..." with the line and what
// is wrong (text that is no template, an unknown element, attribute or kind, a number out of its range, a
// repeated name); nothing of the file is kept then. ASource names the text in the messages.
std::unique_ptr<TReport> ReadTemplate(std::string_view AText, const std::string& ASource = {});
// The same from a file; EReportError naming the file when it cannot be read.
std::unique_ptr<TReport> LoadTemplate(const std::string& AFileName);

} // namespace Platform::Report

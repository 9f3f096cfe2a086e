// The backends of prepared reports: PDF files (fonts embedded), PNG pictures of pages, and printing.
#pragma once
#include <string>
#include <vector>
#include "Platform.Report.Prepared.h"

class QPainter;
class QPrinter;

namespace Platform::Report {

// EReportError when the file cannot be written.
void ExportPdf(const TPreparedReport& AReport, const std::string& APath);
// One PNG per page, APathPrefix + "-" + page number + ".png"; the files written, in page order.
std::vector<std::string> ExportPng(const TPreparedReport& AReport, const std::string& APathPrefix,
                                   int ADpi = 150);
void SavePagePng(const TPreparedReport& AReport, std::size_t APage, const std::string& APath, int ADpi = 150);
// Every page on the printer as it is set up (paper size and orientation follow each page).
void PrintReport(const TPreparedReport& AReport, QPrinter& APrinter);
// Every page on the system's default printer, or, with AChoosePrinter, on the printer and with the settings
// the user picks in the print dialog first; false (nothing printed) when the user cancels the dialog.
bool PrintOnPrinter(const TPreparedReport& AReport, bool AChoosePrinter);
// Draws one page on a painter whose device has the given resolution, the page's top left at the painter's
// origin.
void RenderPage(QPainter& APainter, const TPreparedPage& APage, double ADpi);

} // namespace Platform::Report

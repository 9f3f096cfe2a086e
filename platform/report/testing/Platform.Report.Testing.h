// Test support of the report engine: the sample slip, small pictures, the GUI application object and the
// command-line readers of PDF and barcode pictures (poppler-utils, zbar-tools).
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "Platform.Report.Template.h"

namespace Platform::Report::Testing {

// The sample slip's codes, as a collection slip of the municipality stores them: the 44 digits of its barcode
// (slip 4711 of R$ 1.234,56 due on 10/03/2026, agreement segment 1, value kind 6, company 0123), its typed
// line with two-blank separators and a Pix payload with its CRC.
extern const char* const SampleBarcode;
extern const char* const SampleTypedLine;
extern const char* const SamplePix;

// A one-page slip: municipality block and texts with accents, SampleTypedLine, an interleaved 2 of 5 barcode
// of SampleBarcode, a QR code of SamplePix, a logo and the footer's hyperlink; its data are the row set
// "frDAM".
std::unique_ptr<TReport> SampleSlip();

// A JPEG picture of the given size (a coloured square).
Platform::Rtl::TBytes SampleJpeg(int AWidth = 40, int AHeight = 20);

// Runs a command through the shell and returns what it wrote on its standard output; AExitCode gets its
// status.
std::string RunCommand(const std::string& ACommand, int* AExitCode = nullptr);
// True when the program is on the PATH.
bool HasProgram(const std::string& AProgram);

// A word of a PDF as pdftotext -bbox reads it: its page (1-based), its box in points from the page's top left
// corner and its text (with the ligatures "fi" and "fl" as their letters).
struct TPdfWord {
    int Page = 0;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    std::string Text;
};
// The words of every page of the PDF (none when pdftotext is missing or fails).
std::vector<TPdfWord> PdfWords(const std::string& APdf);
// The words that print over one another (their boxes share more than the touch of two neighbours on a line),
// one pair a line as "page n: 'a' over 'b'".
std::vector<std::string> OverprintedWords(const std::vector<TPdfWord>& AWords);

} // namespace Platform::Report::Testing

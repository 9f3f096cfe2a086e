// Text measuring for the layout, on the font engine the backends draw with (Qt's, behind the source).
#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "Platform.Report.Prepared.h"

namespace Platform::Report {

// Needs a Qt GUI application object (the program's, or EnsureGuiApplication()). EReportError otherwise.
double LineHeightMm(const TFontSpec& AFont);
double TextWidthMm(const TFontSpec& AFont, std::string_view AText);
// The text broken into lines that fit the width: at line breaks always, between words when wrapping (a word
// wider than the line is broken between characters).
std::vector<std::string> WrapText(const TFontSpec& AFont, std::string_view AText, double AWidthMm,
                                  bool AWordWrap);
// True when the bytes are an image the backends can draw.
bool IsDecodableImage(const Platform::Rtl::TBytes& ABytes);

// Makes a GUI application object on the offscreen platform when the process has none (tools, benchmarks and
// tests; the desktop program has its own).
void EnsureGuiApplication();

} // namespace Platform::Report

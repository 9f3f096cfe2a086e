// Screenshots of windows for the build's screenshots folder, as a person sees them.
#pragma once
#include <filesystem>
#include <string>

class QWidget;

namespace Zuv::Ui::Testing {

// Saves the window from the X server's screen under Xvfb, from the widget itself elsewhere, as
// <name>-xvfb.png or <name>-offscreen.png in $ZUV_SCREENSHOT_DIR (else the build's screenshots folder).
// Returns the file written, or an empty path when nothing could be grabbed or saved.
std::filesystem::path SaveScreenshot(QWidget& AForm, const std::string& AName);

} // namespace Zuv::Ui::Testing

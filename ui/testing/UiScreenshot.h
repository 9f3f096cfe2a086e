// Screenshots of windows for the build's screenshots folder, as a person sees them.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

class QWidget;

namespace Zuv::Ui::Testing {

// Saves the window from the X server's screen under Xvfb, from the widget itself elsewhere, as
// <name>-xvfb.png or <name>-offscreen.png in $ZUV_SCREENSHOT_DIR (else the build's screenshots folder).
// Returns the file written, or an empty path when nothing could be grabbed or saved.
std::filesystem::path SaveScreenshot(QWidget& AForm, const std::string& AName);
// The same with windows that lie over the form (a drop-down list, a pop-up), each where it stands: the
// screen's area of all of them under Xvfb, their own pictures put together elsewhere.
std::filesystem::path SaveScreenshot(QWidget& AForm, const std::string& AName,
                                     const std::vector<QWidget*>& AOver);

} // namespace Zuv::Ui::Testing

// Whether a window shows every caption whole: the captions a clerk reads (column headers, grid bands, tabs,
// labels, buttons, group titles, every item of a drop-down as it shows once chosen, the value of a field)
// measured against the room their widget gives them.
#pragma once
#include <string>
#include <vector>
#include <QString>

class QWidget;

namespace Zuv::Ui::Testing {

// A caption with less room than its text.
struct RCaptionCut {
    QString Where; // the widgets' names from the window down, and the kind of caption
    QString Text;
    int Room = 0;   // pixels the widget gives the text
    int Needed = 0; // pixels the text takes in its font
};

// The visible captions of the window that are cut (narrower or lower than their text). Layouts are settled
// first.
std::vector<RCaptionCut> CutCaptions(QWidget& AWindow);

// The same on every enabled page of every tab widget of the window, the pages inside pages included; each tab
// widget is left on the page it showed.
std::vector<RCaptionCut> CutCaptionsOnEveryPage(QWidget& AWindow);

// One line per cut caption, for a test's failure message.
std::string Describe(const std::vector<RCaptionCut>& ACuts);

} // namespace Zuv::Ui::Testing

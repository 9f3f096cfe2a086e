// The dates of the platform's mask editors: the text of a date editor as a date of the process's date format
// (dd/mm/yyyy), and whether it holds one.
#pragma once
#include "Platform.Rtl.DateTime.h"

namespace Platform::Widgets {
class TMaskEdit;
}

namespace Zuv::Ui::Dam {

class TFuncoes {
public:
    TFuncoes() = delete;
    // The date the editor shows; a text that is no whole date (blanks of the mask left, a day the calendar
    // has not) raises EConvertError, whose message names the text.
    static Platform::Rtl::TDateTime dataMaskEdit(const Platform::Widgets::TMaskEdit& obj);
    static bool dataValidaMaskEdit(const Platform::Widgets::TMaskEdit& obj);
};

} // namespace Zuv::Ui::Dam

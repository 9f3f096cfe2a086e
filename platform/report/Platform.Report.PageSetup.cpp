// The pages of a prepared report laid on the sheets of a page setup.
#include <algorithm>
#include "Platform.Report.Data.h"
#include "Platform.Report.Prepared.h"

namespace Platform::Report {

// Works on a copy, so the caller's report keeps its own page sizes and can be laid out again for
// another setup without shrinking twice. A strip of at least 10 mm must remain between the margins
// in both directions.
TPreparedReportPtr LayOnSheets(const TPreparedReport& AReport, const TPageSetup& ASetup) {
    const double width = ASetup.SheetWidth() - ASetup.MarginLeft - ASetup.MarginRight;
    const double height = ASetup.SheetHeight() - ASetup.MarginTop - ASetup.MarginBottom;
    if (width < 10 || height < 10 || ASetup.MarginLeft < 0 || ASetup.MarginTop < 0 ||
        ASetup.MarginRight < 0 || ASetup.MarginBottom < 0)
        throw EReportError("As margens não deixam espaço na folha");
    auto out = std::make_shared<TPreparedReport>(AReport);
    for (TPreparedPage& page : out->Pages) {
        // A 210 x 297 page on a landscape A4 sheet without margins gets min(1, 297/210, 210/297),
        // about 0.707. It becomes 148.5 mm wide and starts at (297 - 148.5) / 2 = 74.25 mm.
        const double scale = std::min({1.0, width / page.Width, height / page.Height});
        const double left = ASetup.MarginLeft + (width - page.Width * scale) / 2;
        const double top = ASetup.MarginTop + (height - page.Height * scale) / 2;
        // Each measure in mm or points must be scaled here, including one added to TPreparedItem
        // later. The quiet zone and the wide-to-narrow ratio are left alone because they are
        // relative to the module.
        for (TPreparedItem& item : page.Items) {
            item.Left = left + item.Left * scale;
            item.Top = top + item.Top * scale;
            item.Width *= scale;
            item.Height *= scale;
            item.Font.Size *= scale;
            item.LineHeight *= scale;
            item.Padding *= scale;
            item.Frame.Width *= scale;
            item.LineWidth *= scale;
        }
        // Comes after the items, since the scale and the offsets are worked out from the old page
        // size.
        page.Width = ASetup.SheetWidth();
        page.Height = ASetup.SheetHeight();
    }
    return out;
}

} // namespace Platform::Report

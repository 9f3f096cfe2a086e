// Showing a prepared report: in the preview, as a tab of the main window's MDI host or as a window of its
// own.
#pragma once
#include <functional>
#include "Platform.Report.Prepared.h"

namespace Platform::Report {

// Opens the preview and returns at once (the preview is not modal). By default the preview becomes a tab of
// the MDI host that SetPreviewHost names or that a visible main window holds, else a window of its own; a
// handler installed with SetShowReportHandler takes its place (tests, batch runs).
void ShowReport(TPreparedReportPtr AReport);

using TShowReportHandler = std::function<void(TPreparedReportPtr)>;
// Returns the previous handler; an empty handler restores the preview.
TShowReportHandler SetShowReportHandler(TShowReportHandler AHandler);

} // namespace Platform::Report

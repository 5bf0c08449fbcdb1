#pragma once
// The export options dialog: which formats a tour export writes (GPX, KML,
// LOC, TXT), the speed extension of GPX track points and the GPX version
// (1.0 or 1.1, two exclusive radio buttons). OK stores all six options;
// they hold for the program's run.
#include "tours/exchange/TourExport.h"

namespace trek::platform {
class WindowSystem;
}

namespace trek {

enum : int {
    IDD_EXPORT_OPTIONS = 2090,
    IDC_EXPORT_GPX = 2091,
    IDC_EXPORT_KML = 2092,
    IDC_EXPORT_LOC = 2093,
    IDC_EXPORT_TXT = 2094,
    IDC_EXPORT_SPEED = 2095,
    IDC_EXPORT_GPX10 = 2096,
    IDC_EXPORT_GPX11 = 2097,
};

// Shows the options as they stand in `options`; OK stores the dialog's six
// choices into it and returns true, Cancel leaves it alone. OK without any
// format says so and keeps the dialog open.
bool RunExportOptionsDialog(platform::WindowSystem& system, ExportOptions& options);

}  // namespace trek

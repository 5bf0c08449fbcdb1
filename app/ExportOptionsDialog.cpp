/*
 * Shows a modal dialog that picks the export formats and the GPX settings. The check boxes map to
 * ExportOptions flags through kBoxes, and the GPX version is a pair of radio buttons. The handler
 * fills a copy. The caller's options change only after OK with at least one of the four formats
 * chosen.
 */
#include "app/ExportOptionsDialog.h"

#include "platform/gui/MessageBox.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/ButtonControls.h"
#include "platform/gui/dialog/Dialog.h"

namespace trek {

using platform::ControlKind;
using platform::Dialog;
using platform::DialogTemplate;
using platform::Message;

namespace {

constexpr const char* kCaption = "Export";

// One row per check box: its control and the option it stands for.
struct FormatBox {
    int id;
    // The ExportOptions flag this box shows and sets, as a pointer to member.
    bool ExportOptions::*option;
};
constexpr FormatBox kBoxes[] = {
    {IDC_EXPORT_GPX, &ExportOptions::gpx},
    {IDC_EXPORT_KML, &ExportOptions::kml},
    {IDC_EXPORT_LOC, &ExportOptions::loc},
    {IDC_EXPORT_TXT, &ExportOptions::txt},
    {IDC_EXPORT_SPEED, &ExportOptions::speedExtension},
};

// Fits a 240-pixel-wide screen: 230 wide, every box and button a finger high.
DialogTemplate ExportOptionsTemplate() {
    DialogTemplate t;
    t.caption = kCaption;
    t.size = {230, 236};
    t.controls = {
        {ControlKind::Static, 100, {8, 4, 222, 26}, "Write the tour as:"},
        {ControlKind::CheckBox, IDC_EXPORT_GPX, {8, 28, 112, 60}, "GPX"},
        {ControlKind::CheckBox, IDC_EXPORT_KML, {118, 28, 222, 60}, "KML"},
        {ControlKind::CheckBox, IDC_EXPORT_LOC, {8, 62, 112, 94}, "LOC"},
        {ControlKind::CheckBox, IDC_EXPORT_TXT, {118, 62, 222, 94}, "TXT"},
        {ControlKind::CheckBox, IDC_EXPORT_SPEED, {8, 100, 222, 132}, "Speed in GPX points"},
        {ControlKind::Radio, IDC_EXPORT_GPX10, {8, 136, 112, 168}, "GPX 1.0", 0, 1},
        {ControlKind::Radio, IDC_EXPORT_GPX11, {118, 136, 222, 168}, "GPX 1.1", 0, 1},
        {ControlKind::Button, platform::IDOK, {8, 184, 112, 224}, "OK", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {118, 184, 222, 224}, "Cancel"},
    };
    return t;
}

// The GPX-only choices follow the GPX box.
void EnableGpxChoices(Dialog& d) {
    const bool gpx = d.isChecked(IDC_EXPORT_GPX);
    // The speed box and both version buttons are greyed out while GPX is unchecked.
    for (int id : {IDC_EXPORT_SPEED, IDC_EXPORT_GPX10, IDC_EXPORT_GPX11})
        if (auto* c = d.control(id)) c->setEnabled(gpx);
}

}  // namespace

bool RunExportOptionsDialog(platform::WindowSystem& system, ExportOptions& options) {
    ExportOptions chosen = options;
    bool stored = false;
    int result = Dialog::runModal(system, ExportOptionsTemplate(), [&](Dialog& d, const Message& m) -> int64_t {
        if (m.message == platform::WM_INITDIALOG) {
            for (const auto& box : kBoxes) d.setChecked(box.id, options.*box.option);
            // A gpxVersion of '0' selects GPX 1.0; any other value selects 1.1.
            d.setChecked(options.gpxVersion == '0' ? IDC_EXPORT_GPX10 : IDC_EXPORT_GPX11, true);
            EnableGpxChoices(d);
            return 0;
        }
        if (m.message != platform::WM_COMMAND) return 0;
        const int id = static_cast<int>(platform::LoWord(m.wParam));
        if (id == IDC_EXPORT_GPX) {
            EnableGpxChoices(d);
            return 0;
        }
        if (id != platform::IDOK) return 0;
        for (const auto& box : kBoxes) chosen.*box.option = d.isChecked(box.id);
        // Always stored as '0' or '1'.
        chosen.gpxVersion = d.isChecked(IDC_EXPORT_GPX10) ? '0' : '1';
        // The speed box alone is not a format.
        if (!chosen.gpx && !chosen.kml && !chosen.loc && !chosen.txt) {
            platform::ShowMessageBox(system, "Please choose at least one format.", kCaption, platform::MB_OK);
            return 1;  // stays open
        }
        // Marks an OK that passed the check.
        stored = true;
        d.end(platform::IDOK);
        return 1;
    });
    // A scripted OK ends the dialog even when it was refused: nothing is stored then.
    if (result != platform::IDOK || !stored) return false;
    // The caller's options are replaced as a whole, only here.
    options = chosen;
    return true;
}

}  // namespace trek

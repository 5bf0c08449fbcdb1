/*
 * Runs the modal GPS settings dialog, whose messages all go to one GpsSettings object that fills
 * the port and baud lists from the connection's current configuration, shows the selected port's
 * driver key, and on OK reconfigures and reopens the connection before saving the settings. The
 * same object is the AutoConfigureObserver handed to AutoConfigure, so a running
 * auto-configuration moves the dialog's selections, switches the cursor and stores the port and
 * baud it finds. Every handler reaches the controls through dialog_, which proc sets from each
 * message before dispatching.
 */
#include "app/GpsSettingsDialog.h"

#include <cstdio>
#include <vector>

#include "app/SettingsValues.h"
#include "app/Trace.h"
#include "gps/GpsAutoConfig.h"
#include "gps/GpsConnection.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/ListControls.h"
#include "settings/LanguageTable.h"
#include "settings/Settings.h"

namespace trek {

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

// Help is the texts of string ids 40324 to 40329 inclusive, joined in order; only when all of them
// are empty is the fallback text below shown.
constexpr uint32_t kHelpFirst = 40324;
constexpr uint32_t kHelpLast = 40329;
// The only port name for which the baud list is disabled.
constexpr const char* kGarminUsb = "GARMIN USB";

const char* kHelpFallback =
    "Port: the device the receiver is connected to (serial ports, gpsd, tcp:HOST:PORT, "
    "file:LOG@SPEED).\r\nBaud: the speed of a serial receiver.\r\nAuto Config: tries the ports and "
    "speeds until a receiver answers.\r\nClose Port: disconnects the receiver.\r\n"
    "Bluetooth/external/virtual: for receivers that do not report serial events.\r\n"
    "Stat. Nav.: static navigation of SiRF receivers.";

platform::DialogTemplate Template() {
    platform::DialogTemplate t;
    t.caption = "GPS Settings";
    // 240 wide and short enough for a 240 x 320 screen with its caption.
    t.size = {240, 284};
    t.controls = {
        {ControlKind::Static, 100, {10, 8, 70, 38}, "Port:"},
        {ControlKind::ComboBox, IDC_GPS_PORT, {74, 6, 230, 38}},
        {ControlKind::Static, IDC_GPS_DRIVER_KEY, {10, 40, 230, 60}, ""},
        {ControlKind::Static, 101, {10, 64, 70, 94}, "Baud:"},
        {ControlKind::ComboBox, IDC_GPS_BAUD, {74, 62, 230, 94}},
        {ControlKind::Button, IDC_GPS_AUTOCONFIG, {10, 100, 115, 134}, "Auto Config"},
        {ControlKind::Button, IDC_GPS_CLOSE_PORT, {125, 100, 230, 134}, "Close Port"},
        {ControlKind::CheckBox, IDC_GPS_EXTERNAL, {10, 138, 230, 168}, "Bluetooth/external/virtual"},
        {ControlKind::CheckBox, IDC_GPS_STATIC_NAV, {10, 170, 230, 200}, "Stat. Nav. (SirfStarIII)"},
        {ControlKind::Button, IDC_GPS_HELP, {10, 204, 230, 236}, "Help"},
        {ControlKind::Button, platform::IDOK, {10, 242, 115, 278}, "OK", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {125, 242, 230, 278}, "Cancel"},
    };
    return t;
}

// For example 4800 gives "4800 baud"; these texts fill the baud list in the order of
// kGpsBaudRates, so list index i stands for kGpsBaudRates[i].
std::string BaudText(uint32_t baud) {
    char text[24];
    std::snprintf(text, sizeof text, "%u baud", baud);
    return text;
}

class GpsSettings : public AutoConfigureObserver {
public:
    explicit GpsSettings(GpsSettingsContext& c) : c_(c) {}

    // Returns 1 for a message it handled and 0 to leave it to the default processing.
    int64_t proc(Dialog& d, const Message& m) {
        dialog_ = &d;
        if (m.message == platform::WM_INITDIALOG) return init();
        if (m.message != platform::WM_COMMAND) return 0;
        int id = static_cast<int>(platform::LoWord(m.wParam));
        uint32_t code = platform::HiWord(m.wParam);
        switch (id) {
            case IDC_GPS_PORT:
                // Other notifications of the port list are reported as handled without doing
                // anything.
                if (code == platform::CBN_SELCHANGE) portChanged();
                return 1;
            case IDC_GPS_AUTOCONFIG: autoConfig(); return 1;
            case IDC_GPS_CLOSE_PORT:
                c_.connection.closePort();
                ShellTrace("gps port closed");
                // Ends with IDC_GPS_CLOSE_PORT as the result, so the caller can tell it apart from
                // OK and Cancel.
                d.end(IDC_GPS_CLOSE_PORT);
                return 1;
            case IDC_GPS_EXTERNAL:
                // Takes effect at once, for the receivers created from now on.
                c_.settings.flags.set_gpsBt(d.isChecked(IDC_GPS_EXTERNAL) ? 1 : 0);
                return 1;
            case IDC_GPS_HELP: help(); return 1;
            case platform::IDOK: ok(); return 1;
            case platform::IDCANCEL:
                // Cancel reloads the settings instead of saving them, then ends with IDCANCEL.
                c_.settings.load();
                d.end(platform::IDCANCEL);
                return 1;
            default: return 0;
        }
    }

    // AutoConfigureObserver
    void waitCursor(bool on) override { c_.system.setCursor(on ? platform::Cursor::Wait : platform::Cursor::Arrow); }
    // These callbacks come from AutoConfigure while it runs, moving the visible selections as
    // ports and speeds are tried.
    void portSelected(const PortEntry& port) override { selectPort(port.name); }
    void baudSelected(uint32_t baud) override { selectBaud(baud); }
    void message(const std::string& caption, const std::string& text) override {
        platform::ShowMessageBox(c_.system, text, caption, platform::MB_OK | platform::MB_TOPMOST);
    }
    // Writes the receiver settings at once, independently of whether the dialog later ends with
    // OK.
    void store(const std::string& port, uint32_t baud) override {
        c_.settings.port = port;
        c_.settings.baud = baud;
        c_.settings.saveReceiver();
    }

private:
    platform::ComboBoxControl* ports() { return dialog_->get<platform::ComboBoxControl>(IDC_GPS_PORT); }
    platform::ComboBoxControl* bauds() { return dialog_->get<platform::ComboBoxControl>(IDC_GPS_BAUD); }

    int64_t init() {
        // The configured port is listed even when the system does not show it now.
        portNames_.clear();
        for (const PortEntry& e : c_.ports.entries()) portNames_.push_back(e.name);
        const std::string configured = c_.connection.config().port;
        // A configured port that the port list cannot find (find < 0) is appended as an extra
        // entry, but an empty name is not, so the list holds only real names.
        if (c_.ports.find(configured) < 0 && !configured.empty()) portNames_.push_back(configured);
        for (const std::string& name : portNames_) ports()->addString(name);
        for (uint32_t baud : kGpsBaudRates) bauds()->addString(BaudText(baud));
        // selectPort also calls portChanged, which fills the driver key and enables or disables
        // the baud list.
        selectPort(configured);
        selectBaud(c_.connection.config().baud);
        dialog_->setChecked(IDC_GPS_EXTERNAL, c_.settings.flags.gpsBt() != 0);
        auto receiver = c_.connection.receiver();
        // Ticked when no receiver exists, as the receiver's state is unknown then.
        dialog_->setChecked(IDC_GPS_STATIC_NAV, receiver ? c_.settings.gpsStaticNavigation : true);
        return 1;
    }

    void selectPort(const std::string& name) {
        for (size_t i = 0; i < portNames_.size(); ++i)
            if (PortList({{0, portNames_[i], ""}}).find(name) == 0) ports()->setCurSel(static_cast<int>(i));
        portChanged();
    }

    void selectBaud(uint32_t baud) {
        int i = 0;
        for (uint32_t rate : kGpsBaudRates) {
            // A baud that is not in kGpsBaudRates leaves the current selection unchanged.
            if (rate == baud) bauds()->setCurSel(i);
            ++i;
        }
    }

    std::string selectedPort() {
        int i = ports()->curSel();
        // No selection (index -1) gives an empty port name.
        return i >= 0 && static_cast<size_t>(i) < portNames_.size() ? portNames_[static_cast<size_t>(i)] : std::string();
    }

    uint32_t selectedBaud() {
        int i = bauds()->curSel();
        // With nothing selected the stored baud is used instead.
        return i >= 0 && i < static_cast<int>(std::size(kGpsBaudRates)) ? kGpsBaudRates[i] : c_.settings.baud;
    }

    void portChanged() {
        const std::string port = selectedPort();
        int index = c_.ports.find(port);
        // A port that was only added from the configuration is not in c_.ports, so its driver key
        // shows empty.
        dialog_->setItemText(IDC_GPS_DRIVER_KEY, index >= 0 ? c_.ports.key(static_cast<size_t>(index)) : std::string());
        if (auto* b = bauds()) b->setEnabled(port != kGarminUsb);
    }

    void autoConfig() {
        auto found = AutoConfigure(c_.connection, c_.ports, *this);
        // nullopt means nothing answered; the selections are left as they are.
        if (!found) return;
        selectPort(found->port);
        selectBaud(found->baud);
    }

    void help() {
        std::string text;
        for (uint32_t id = kHelpFirst; id <= kHelpLast; ++id) text += UiString(id);
        if (text.empty()) text = kHelpFallback;
        platform::ShowMessageBox(c_.system, text, "GPS Settings", platform::MB_OK);
    }

    void ok() {
        const std::string port = selectedPort();
        const uint32_t baud = selectedBaud();
        c_.system.setCursor(platform::Cursor::Wait);
        // The running receiver is destroyed before the new configuration is applied and opened.
        c_.connection.destroyReceiver();
        GpsConnection::Config config = c_.connection.config();
        GpsConnection::Config previous = config;
        config.port = port;
        config.baud = baud;
        // The receiver options come from the settings, except loop, which is kept from the
        // previous configuration.
        config.options = GpsReceiverOptionsOf(c_.settings);
        config.options.loop = previous.options.loop;
        c_.connection.configure(config);
        const bool opened = c_.connection.open();
        c_.system.setCursor(platform::Cursor::Arrow);
        // On failure the previous configuration is put back without reopening it, nothing is saved
        // to settings, and the dialog still ends with IDOK after the message.
        if (!opened) {
            c_.connection.destroyReceiver();
            c_.connection.configure(previous);
            ShellTrace("gps settings: %s did not open", port.c_str());
            platform::ShowMessageBox(c_.system, "Failed to open COM GPS driver.", port, platform::MB_OK | platform::MB_TOPMOST);
            dialog_->end(platform::IDOK);
            return;
        }
        c_.settings.port = port;
        c_.settings.baud = baud;
        c_.settings.saveReceiver();
        const bool wanted = dialog_->isChecked(IDC_GPS_STATIC_NAV);
        // The receiver is told only when the checkbox differs from the stored value, and only if a
        // receiver exists.
        if (wanted != c_.settings.gpsStaticNavigation) {
            c_.settings.gpsStaticNavigation = wanted;
            if (auto r = c_.connection.receiver()) r->setStaticNavigation(wanted);
        }
        // The flag bit is set from the setting on every OK, whether or not it changed, before all
        // settings are saved.
        c_.settings.flags.set_gpsStatNav(c_.settings.gpsStaticNavigation ? 1 : 0);
        c_.settings.saveAll(false);
        ShellTrace("gps settings: %s %u", port.c_str(), baud);
        dialog_->end(platform::IDOK);
    }

    GpsSettingsContext& c_;
    Dialog* dialog_ = nullptr;
    std::vector<std::string> portNames_;
};

}  // namespace

// Returns the dialog's end code, which is IDOK, IDCANCEL or IDC_GPS_CLOSE_PORT; logic is captured
// by reference and lives on this stack frame for the whole modal run.
int RunGpsSettingsDialog(GpsSettingsContext& context) {
    GpsSettings logic(context);
    return Dialog::runModal(context.system, Template(), [&logic](Dialog& d, const Message& m) { return logic.proc(d, m); });
}

}  // namespace trek

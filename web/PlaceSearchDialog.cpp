/*
 * Runs the modal place-search dialog, with a text, a region and a result list, and lets a lookup
 * run on a worker thread while the dialog stays usable. PlaceSearchLogic handles every dialog
 * message: Search or Enter starts a worker, and the worker posts UM_PLACES_FOUND with its
 * generation number. Only the newest generation fills the list, and choosing a row hands that
 * place to env.mark and closes the dialog. Window position, region and last results live in the
 * PlaceSearchRemembered() record, so they carry over to the next time the dialog opens.
 */
#include "web/PlaceSearchDialog.h"

#include <atomic>
#include <memory>
#include <thread>

#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/ListControls.h"
#include "web/PlaceSearch.h"

namespace trek {

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

// The worker's answer, posted to the dialog.
constexpr uint32_t UM_PLACES_FOUND = platform::WM_USER + 40;

platform::DialogTemplate Template() {
    platform::DialogTemplate t;
    t.caption = "Find a location";
    t.size = {236, 290};
    t.controls = {
        {ControlKind::Edit, IDC_PLACE_TEXT, {6, 6, 230, 40}},
        {ControlKind::ComboBox, IDC_PLACE_REGION, {6, 46, 146, 80}},
        {ControlKind::Button, IDC_PLACE_SEARCH, {152, 46, 230, 80}, "Search"},
        {ControlKind::ListBox, IDC_PLACE_RESULTS, {6, 86, 230, 240}},
        {ControlKind::Button, platform::IDOK, {6, 248, 115, 284}, "OK", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {121, 248, 230, 284}, "Cancel"},
    };
    return t;
}

// Wraps the lookup so it can travel as the message's shared payload; proc casts it back.
struct Found {
    PlaceLookup lookup;
};

class PlaceSearchLogic {
public:
    explicit PlaceSearchLogic(PlaceSearchEnvironment& e) : env_(e), memory_(PlaceSearchRemembered()) {}
    ~PlaceSearchLogic() { stopWorker(); }

    // Stores the dialog on every message, because the helpers reach controls through dialog_. A
    // return of 1 marks a message as handled; 0 leaves it unhandled.
    int64_t proc(Dialog& d, const Message& m) {
        dialog_ = &d;
        switch (m.message) {
            case platform::WM_INITDIALOG: return init();
            case UM_PLACES_FOUND: {
                auto found = std::static_pointer_cast<const Found>(m.payload);
                // A stale answer is dropped by the generation check: after a second Search, the
                // first worker's message carries an older number than generation_.
                if (found && m.wParam == generation_) showFound(found->lookup);
                return 1;
            }
            case platform::WM_COMMAND: break;
            default: return 0;
        }
        // For WM_COMMAND, the low word is the control id and the high word is the notification
        // code.
        const int id = static_cast<int>(platform::LoWord(m.wParam));
        const uint32_t code = platform::HiWord(m.wParam);
        switch (id) {
            case IDC_PLACE_SEARCH: startSearch(); return 1;
            case IDC_PLACE_RESULTS:
                // A tap on a place chooses it.
                if (code == platform::LBN_SELCHANGE) choose();
                return 1;
            case platform::IDOK:
                // Enter in the list chooses the selected row; anywhere else it searches.
                if (focusIn(IDC_PLACE_RESULTS)) choose();
                else startSearch();
                return 1;
            // Cancel clears any mark already on the maps before closing.
            case platform::IDCANCEL:
                stopWorker();
                env_.mark(std::nullopt);
                close(platform::IDCANCEL);
                return 1;
            default: return 0;
        }
    }

private:
    platform::ListBoxControl* results() { return dialog_->get<platform::ListBoxControl>(IDC_PLACE_RESULTS); }
    platform::ComboBoxControl* regions() { return dialog_->get<platform::ComboBoxControl>(IDC_PLACE_REGION); }

    // Compares the window that has focus with the control's own window; a missing control counts
    // as not focused.
    bool focusIn(int id) {
        platform::Control* c = dialog_->control(id);
        return c && env_.system.focus() == &c->window();
    }

    int64_t init() {
        // At the remembered place, kept on the screen.
        platform::Window& w = dialog_->window();
        const platform::Rect screen = env_.system.screenRect();
        const int width = w.rect().width(), height = w.rect().height();
        // Keeps the whole dialog on screen. With a screen 480 wide and a dialog 236 wide, x is
        // limited to 0..244, so a remembered 300 becomes 244. The max(0, …) keeps the range valid
        // when the dialog is wider than the screen.
        const int x = std::clamp(memory_.position.x, 0, std::max(0, screen.width() - width));
        const int y = std::clamp(memory_.position.y, 0, std::max(0, screen.height() - height));
        env_.system.move(&w, platform::Rect::fromSize(x, y, width, height));

        const auto& list = PlaceRegions();
        // The last region is the default when the remembered label matches no entry.
        int selected = static_cast<int>(list.size()) - 1;
        for (size_t i = 0; i < list.size(); ++i) {
            regions()->addString(list[i].label);
            if (list[i].label == memory_.region) selected = static_cast<int>(i);
        }
        regions()->setCurSel(selected);
        fillResults();
        dialog_->setFocus(IDC_PLACE_TEXT);
        return 0;
    }

    // Row i of the list is memory_.results[i]; choose relies on this order.
    void fillResults() {
        auto* list = results();
        list->reset();
        for (const Place& p : memory_.results) list->addString(PlaceLabel(p));
    }

    // Falls back to the last region when nothing valid is selected.
    const PlaceRegion& region() {
        const auto& list = PlaceRegions();
        const int i = regions()->curSel();
        return i >= 0 && i < static_cast<int>(list.size()) ? list[size_t(i)] : list.back();
    }

    // Blank text does nothing. Any running worker is cancelled and joined before the next one
    // starts, so at most one worker exists at a time.
    void startSearch() {
        const std::string text = dialog_->itemText(IDC_PLACE_TEXT);
        if (text.empty()) return;
        stopWorker();
        cancel_ = std::make_shared<std::atomic<bool>>(false);
        // Each search gets a new number, which the worker echoes in wParam.
        const uint64_t generation = ++generation_;
        const PlaceRegion where = region();
        PlaceSearch& search = env_.search;
        platform::MessageLoop& loop = env_.system.loop();
        const platform::WindowId target = dialog_->window().id();
        auto cancel = cancel_;
        // The answer goes to the dialog as a message; a closed dialog drops it.
        worker_ = std::thread([&search, &loop, target, text, where, cancel, generation] {
            auto found = std::make_shared<Found>();
            found->lookup = search.search(text, where, cancel.get());
            // A cancelled worker posts nothing, even if its lookup finished.
            if (!cancel->load()) loop.post(target, UM_PLACES_FOUND, generation, 0, found);
        });
        searching(true);
    }

    void searching(bool on) {
        env_.system.setCursor(on ? platform::Cursor::Wait : platform::Cursor::Arrow);
        if (auto* b = dialog_->control(IDC_PLACE_SEARCH)) b->setEnabled(!on);
    }

    void showFound(const PlaceLookup& found) {
        // The worker has already posted, so this join only waits for its thread to end.
        if (worker_.joinable()) worker_.join();
        searching(false);
        // A failed lookup is stored as no places, so the list shows only the "Nothing found!" row.
        memory_.results = found.found ? found.places : std::vector<Place>{};
        fillResults();
        if (memory_.results.empty()) results()->addString(kNothingFound);
        else dialog_->setFocus(IDC_PLACE_RESULTS);
        // Reports the rows exactly as the list shows them, including the "Nothing found!" row.
        if (env_.listed) {
            std::vector<std::string> lines;
            for (int i = 0; i < results()->count(); ++i) lines.push_back(results()->itemText(i));
            env_.listed(lines);
        }
    }

    // An index past the results, such as the "Nothing found!" row or no selection, is ignored.
    void choose() {
        const int i = results()->curSel();
        if (i < 0 || i >= static_cast<int>(memory_.results.size())) return;  // "Nothing found!" is no place
        env_.mark(memory_.results[size_t(i)]);
        close(platform::IDOK);
    }

    // Saves the position and region before ending the dialog, while its window and controls can
    // still be read.
    void close(int result) {
        stopWorker();
        memory_.position = {dialog_->window().rect().left, dialog_->window().rect().top};
        memory_.region = region().label;
        dialog_->end(result);
    }

    // Sets the cancel flag before joining, so a worker whose lookup watches the flag can stop
    // early. The busy state is cleared only when a search was started.
    void stopWorker() {
        if (cancel_) cancel_->store(true);
        if (worker_.joinable()) worker_.join();
        if (cancel_ && dialog_) searching(false);
        cancel_.reset();
    }

    PlaceSearchEnvironment& env_;
    // Refers to the process-wide record, so changes survive this dialog.
    PlaceSearchMemory& memory_;
    Dialog* dialog_ = nullptr;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    // Counts searches; 0 means none has started.
    uint64_t generation_ = 0;
};

}  // namespace

PlaceSearchMemory& PlaceSearchRemembered() {
    static PlaceSearchMemory memory;
    return memory;
}

// The logic object outlives the modal loop, and its destructor joins any worker still running.
int RunPlaceSearchDialog(PlaceSearchEnvironment& environment) {
    PlaceSearchLogic logic(environment);
    return Dialog::runModal(environment.system, Template(),
                            [&logic](Dialog& d, const Message& m) { return logic.proc(d, m); });
}

}  // namespace trek

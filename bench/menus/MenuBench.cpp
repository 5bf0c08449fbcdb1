// Opening a page of the own menus and drawing it (into the off-screen bitmap,
// then onto the screen), at 480 x 640 (scale 1) and at 960 x 1280 (scale 2,
// --dpi 192). Goal: under 5 ms, so that a tap answers at once.
#include <benchmark/benchmark.h>

#include "platform/gui/Canvas.h"
#include "ui/menus/MenuCommands.h"
#include "ui/menus/MenuTree.h"
#include "ui/toolkit/UserControls.h"

namespace trek {
namespace {

// The program around the menus, doing nothing.
class QuietEnvironment final : public MenuEnvironment {
public:
    // Each override either does nothing or returns a fixed value, so every iteration meets the
    // same environment and the timing covers only the menus' own open and paint work.
    void trace(const std::string&) override {}
    void message(const std::string&, const std::string&) override {}
    void chooseLayout(uint32_t) override {}
    uint32_t layoutCommand() const override { return 40003; }
    bool destinationGuidance() const override { return false; }
    void setDestinationGuidance(bool) override {}
    bool quickMapSelection() override { return true; }
    void rotateDisplay() override {}
    int displayOrientation() const override { return 0; }
    bool recording() const override { return true; }
    bool recordingPaused() const override { return false; }
    void togglePause() override {}
    bool closeTour() override { return true; }
    std::string tourFolder() const override { return "/tmp"; }
    bool startTour(const std::string&, std::string*) override { return true; }
    bool writePoi(const std::string&) override { return true; }
    std::vector<Symbol> poiSymbols() const override { return {}; }
    // Returns the same 30 entries for any list kind. The third field is true only for entry 3, and
    // the fourth cycles through 0 to 6 as i % 7, so entry 10 gets 3.
    std::vector<Entry> entries(List) const override {
        std::vector<Entry> out;
        for (int i = 0; i < 30; ++i) out.push_back({"Tour " + std::to_string(i), "\\Trekvane\\Tour", i == 3, i % 7});
        return out;
    }
    bool selectMap(const std::string&) override { return true; }
    bool selectTour(const std::string&) override { return true; }
    int stepTourColour(const std::string&) override { return 0; }
    void rescanSearchPaths() override {}
    void importTour(const std::string&) override {}
    bool openMap(const std::string&, std::string*) override { return true; }
    // Only search path 1 has a folder; every other index gets an empty string.
    std::string searchPath(int n) const override { return n == 1 ? "\\Storage Card\\Trekvane" : ""; }
    void setSearchPath(int, const std::string&) override {}
    std::string deviceFolders() const override { return "\\"; }
    bool isDastra() const override { return false; }
    int language() const override { return 1; }
    void setLanguage(int) override {}
    void showInfo() override {}
    void toBackground() override {}
    void exitProgram() override {}
};

// root: 1 the tour list (a long list with swatches), 3 the view page (a half-width grid).
void OpenAndDraw(benchmark::State& state, int width, int height, int scale, int root) {
    // Everything up to the loop is set up once and not timed: building the tree, linking the
    // handler and laying out at the case's size and scale.
    QuietEnvironment env;
    UserControls menus(UserControls::Environment{});
    MenuTreeOptions options;
    options.tourFilter = "Tour files (*.tur;*.gpx)";
    options.mapFilter = "Map files (*.tvm;*.cal)";
    MenuCommands commands(env, BuildMenuTree(menus, options));
    menus.setHandler(&commands);
    // Layout runs after the tree is built and the handler is set, at the width, height and scale
    // of the case.
    menus.layout(width, height, scale);
    // One bitmap is allocated outside the loop, and each iteration repaints it rather than
    // allocating a new one.
    platform::Bitmap screen(width, height);
    for (auto _ : state) {
        // Closing first makes each iteration open the page from a closed menu instead of on top of
        // the page the previous iteration left open.
        menus.close();
        menus.open(menus.roots()[static_cast<size_t>(root)]);
        // As WM_PAINT does: the off-screen picture, then onto the screen.
        platform::Canvas canvas(screen);
        // The whole screen rectangle is painted, not just the changed part.
        menus.paint(canvas, {0, 0, width, height});
        // Using the pixel data keeps the compiler from treating the painting as unused work.
        benchmark::DoNotOptimize(screen.data());
    }
}

// There are two pages at two sizes. The 960 x 1280 cases pass scale 2, matching the doubled width
// and height.
void BM_TourListPage_480x640(benchmark::State& s) { OpenAndDraw(s, 480, 640, 1, 1); }
void BM_TourListPage_960x1280(benchmark::State& s) { OpenAndDraw(s, 960, 1280, 2, 1); }
void BM_ViewPage_480x640(benchmark::State& s) { OpenAndDraw(s, 480, 640, 1, 3); }
void BM_ViewPage_960x1280(benchmark::State& s) { OpenAndDraw(s, 960, 1280, 2, 3); }
// Milliseconds make the results directly comparable with the 5 ms goal.
BENCHMARK(BM_TourListPage_480x640)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TourListPage_960x1280)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewPage_480x640)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewPage_960x1280)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace trek

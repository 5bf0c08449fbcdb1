/*
 * Runs the region save command: a modal dialog to choose the source, name, area and zoom range,
 * then the download with a progress window, then a summary message. It also lists a map's regions
 * and computes a view that shows a region whole. RunRegionSaveCommand fills a TileRegion from the
 * context's view and lets the dialog edit it. It then checks the source with BulkDownloadAllowed
 * and calls SaveRegion, either directly or on a worker thread that the progress dialog polls by
 * timer. The worker and the dialog share only the atomics done, total, finished and cancel, plus
 * result, which the worker writes and the caller reads after join.
 */
#include "maps/tiles/RegionDialog.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

#include "maps/tiles/ServerMap.h"
#include "maps/tiles/SourceConfig.h"
#include "maps/tiles/TileCache.h"
#include "platform/core/Messages.h"
#include "platform/gui/GuiMessages.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowSystem.h"
#include "platform/gui/dialog/Dialog.h"
#include "platform/gui/dialog/ListControls.h"
#include "platform/gui/dialog/RangeControls.h"

namespace trek {

using platform::ControlKind;
using platform::Dialog;
using platform::Message;

namespace {

// Timer id of the progress dialog: it is set at init and killed on cancel.
constexpr uint32_t kProgressTimer = 1;

platform::DialogTemplate RegionTemplate() {
    platform::DialogTemplate t;
    t.caption = "Save OSM";
    t.size = {236, 318};
    // The empty static IDC_REGION_ESTIMATE is filled by the dialog's refresh, either with the tile
    // count and size or with a hint when a field is invalid.
    t.controls = {
        {ControlKind::Static, 100, {6, 6, 70, 30}, "Source:"},
        {ControlKind::ComboBox, IDC_REGION_SOURCE, {72, 4, 230, 32}},
        {ControlKind::Static, 101, {6, 38, 70, 62}, "Name:"},
        {ControlKind::Edit, IDC_REGION_NAME, {72, 36, 230, 64}},
        {ControlKind::Static, 102, {6, 70, 70, 94}, "North:"},
        {ControlKind::Edit, IDC_REGION_NORTH, {72, 68, 230, 96}},
        {ControlKind::Static, 103, {6, 102, 70, 126}, "West:"},
        {ControlKind::Edit, IDC_REGION_WEST, {72, 100, 230, 128}},
        {ControlKind::Static, 104, {6, 134, 70, 158}, "South:"},
        {ControlKind::Edit, IDC_REGION_SOUTH, {72, 132, 230, 160}},
        {ControlKind::Static, 105, {6, 166, 70, 190}, "East:"},
        {ControlKind::Edit, IDC_REGION_EAST, {72, 164, 230, 192}},
        {ControlKind::Static, 106, {6, 198, 70, 222}, "Zoom:"},
        {ControlKind::Edit, IDC_REGION_ZOOM_FROM, {72, 196, 146, 224}, "", platform::ES_NUMBER},
        {ControlKind::Static, 107, {146, 198, 156, 222}, "-"},
        {ControlKind::Edit, IDC_REGION_ZOOM_TO, {156, 196, 230, 224}, "", platform::ES_NUMBER},
        {ControlKind::Static, IDC_REGION_ESTIMATE, {6, 230, 230, 270}, ""},
        {ControlKind::Button, platform::IDOK, {6, 276, 116, 312}, "Save", platform::BS_DEFPUSHBUTTON},
        {ControlKind::Button, platform::IDCANCEL, {120, 276, 230, 312}, "Cancel"},
    };
    return t;
}

platform::DialogTemplate ProgressTemplate() {
    platform::DialogTemplate t;
    t.caption = "Saving region...";
    t.size = {236, 130};
    t.controls = {
        {ControlKind::Static, IDC_REGION_PROGRESS_TEXT, {6, 6, 230, 30}, ""},
        {ControlKind::ProgressBar, IDC_REGION_PROGRESS, {6, 36, 230, 60}},
        {ControlKind::Button, platform::IDCANCEL, {60, 80, 176, 120}, "Cancel", platform::BS_DEFPUSHBUTTON},
    };
    return t;
}

// Six decimals, so a value that converts to 45.5 shows as "45.500000"; ReadDegrees parses this
// text back.
std::string DegreesText(int32_t units) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", GeoToDegrees(units));
    return text;
}

// Reads a leading number with strtod and ignores any characters after it. Empty or non-numeric
// text, infinity, NaN and values beyond ±limit fail and leave out unchanged.
bool ReadDegrees(const std::string& text, double limit, int32_t& out) {
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(d) || std::fabs(d) > limit) return false;
    out = DegreesToGeoRounded(d);
    return true;
}

// The region the dialog's fields describe; false when a field is not a number in range.
bool RegionFromDialog(Dialog& d, TileRegion& r) {
    // from and to start at -1, so a zoom field that does not parse is still rejected. Corners read
    // earlier in the chain are written into r even when a later field fails.
    int from = -1, to = -1;
    const bool ok = ReadDegrees(d.itemText(IDC_REGION_NORTH), 85.05, r.north) &&
                    ReadDegrees(d.itemText(IDC_REGION_WEST), 180, r.west) &&
                    ReadDegrees(d.itemText(IDC_REGION_SOUTH), 85.05, r.south) &&
                    ReadDegrees(d.itemText(IDC_REGION_EAST), 180, r.east) &&
                    std::sscanf(d.itemText(IDC_REGION_ZOOM_FROM).c_str(), "%d", &from) == 1 &&
                    std::sscanf(d.itemText(IDC_REGION_ZOOM_TO).c_str(), "%d", &to) == 1;
    // Rejects an area with equal or reversed edges and a reversed zoom range, e.g. 15 to 12; no
    // clamping is done here.
    if (!ok || from < 0 || to > kTileMaxZoom || from > to || r.north <= r.south || r.east <= r.west) return false;
    r.zoomFrom = from;
    r.zoomTo = to;
    r.name = d.itemText(IDC_REGION_NAME);
    return true;
}

// With no window system the text goes to stderr, so runs without a window system still report the
// outcome.
void Tell(platform::WindowSystem* system, const std::string& text, const std::string& caption) {
    if (system) platform::ShowMessageBox(*system, text, caption, platform::MB_OK | platform::MB_TOPMOST);
    else std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace

// Example: 1000 tiles at kRegionBytesPerTile of 15000 give "1000 tiles, about 15.0 MB".
std::string RegionEstimateText(const TileRegion& region) {
    char text[96];
    std::snprintf(text, sizeof text, "%lld tiles, about %.1f MB", (long long)RegionTileCount(region),
                  RegionSizeEstimate(region) / 1e6);
    return text;
}

RegionSaveResult RunRegionSaveCommand(RegionCommandContext& c) {
    RegionSaveResult result;
    // Refused before any dialog when there is no source to choose; this also keeps the indexing of
    // sources below in bounds.
    if (c.sources.empty()) {
        result.refused = true;
        result.message = "There is no online tile map to save a region from.";
        Tell(c.system, result.message, "Save OSM");
        return result;
    }
    TileRegion region;
    region.north = c.north, region.west = c.west, region.south = c.south, region.east = c.east;
    // The default range is the single current zoom, clamped, e.g. zoom 13 gives 13 to 13.
    region.zoomFrom = region.zoomTo = std::clamp(c.zoom, 0, kTileMaxZoom);
    // chosen ends as the last source equal to current, or 0 when current is null or not in the
    // list.
    size_t chosen = 0;
    for (size_t i = 0; i < c.sources.size(); ++i)
        if (c.sources[i] == c.current) chosen = i;
    region.name = c.sources[chosen]->name;

    if (c.system) {
        // The handler captures region and chosen by reference, so its edits survive runModal. It
        // returns 1 for messages it handles and 0 otherwise.
        const int answer = Dialog::runModal(*c.system, RegionTemplate(), [&](Dialog& d, const Message& m) -> int64_t {
            auto refresh = [&] {
                // Works on a copy, so a half-typed field never changes region before Save.
                TileRegion probe = region;
                d.setItemText(IDC_REGION_ESTIMATE, RegionFromDialog(d, probe) ? RegionEstimateText(probe)
                                                                                : std::string("Check the area and zooms"));
            };
            if (m.message == platform::WM_INITDIALOG) {
                auto* combo = d.get<platform::ComboBoxControl>(IDC_REGION_SOURCE);
                for (ServerMap* s : c.sources) combo->addString(s->name);
                combo->setCurSel(int(chosen));
                d.setItemText(IDC_REGION_NAME, region.name);
                d.setItemText(IDC_REGION_NORTH, DegreesText(region.north));
                d.setItemText(IDC_REGION_WEST, DegreesText(region.west));
                d.setItemText(IDC_REGION_SOUTH, DegreesText(region.south));
                d.setItemText(IDC_REGION_EAST, DegreesText(region.east));
                d.setItemText(IDC_REGION_ZOOM_FROM, std::to_string(region.zoomFrom));
                d.setItemText(IDC_REGION_ZOOM_TO, std::to_string(region.zoomTo));
                refresh();
                return 1;
            }
            if (m.message != platform::WM_COMMAND) return 0;
            const int id = int(platform::LoWord(m.wParam));
            // A change in any edit control recomputes the estimate. This check comes before the id
            // tests, so it applies whatever the id is.
            if (platform::HiWord(m.wParam) == platform::EN_CHANGE) {
                refresh();
                return 1;
            }
            if (id == IDC_REGION_SOURCE) {
                // A negative selection is taken as the first source.
                chosen = size_t(std::max(0, d.get<platform::ComboBoxControl>(IDC_REGION_SOURCE)->curSel()));
                return 1;
            }
            if (id == platform::IDOK) {
                // On bad input the dialog stays open after the message. region may already hold
                // the corners from the fields that did parse.
                if (!RegionFromDialog(d, region)) {
                    Tell(c.system, "The area needs north above south and east right of west (degrees), and zooms "
                                   "0 to 18 with the first not above the last.", "Save OSM");
                    return 1;
                }
                d.end(platform::IDOK);
                return 1;
            }
            return 0;
        });
        // Any ending other than Save, including closing the window, counts as cancelled, and
        // nothing is fetched.
        if (answer != platform::IDOK) {
            result.cancelled = true;
            return result;
        }
    }
    // std::min keeps the index inside the vector; sources is known to be non-empty here.
    const ServerMap& source = *c.sources[std::min(chosen, c.sources.size() - 1)];
    // An emptied name field falls back to the source's name, which also names the region file.
    if (region.name.empty()) region.name = source.name;
    std::string why;
    // Checked before any worker or progress window starts, so a refusal only shows its message.
    if (!BulkDownloadAllowed(source, &why)) {
        result.refused = true;
        result.message = why;
        Tell(c.system, why, "Save OSM");
        return result;
    }
    RegionSaveOptions options;
    // For example, offlineRoot "/maps" and a source named "Topo" give "/maps/OSMTopo" when
    // TileSafeName leaves the name unchanged.
    options.folder = c.offlineRoot + "/OSM" + TileSafeName(source.name);
    options.http = c.http;
    if (c.system)
        options.overwrite = [&c](const std::string& path) {
            char text[600];
            std::snprintf(text, sizeof text, kRegionFileExistsQuestion, path.c_str());
            return platform::ShowMessageBox(*c.system, text, "File", platform::MB_YESNO) == platform::IDYES;
        };
    std::atomic<bool> cancel{false};
    // total is seeded with the planned count, so the first progress display has a denominator
    // before SaveRegion reports anything.
    std::atomic<int64_t> done{0}, total{RegionTileCount(region)};
    options.cancel = &cancel;
    // Called on the worker thread; it only stores into the atomics, which the progress dialog
    // reads on its timer.
    options.progress = [&](int64_t d, int64_t t) {
        done = d;
        total = t;
    };
    // With no window system, or a headless one with no script running, the save runs on this
    // thread and no progress window is shown.
    const bool interactive = c.system && !(c.system->headless() && !c.system->scriptActive());
    if (!interactive) {
        result = SaveRegion(source, region, options);
    } else {
        // The save runs on a worker; the progress window follows it and can cancel it.
        std::atomic<bool> finished{false};
        // The worker captures options, region, source and result by reference; all of them outlive
        // it because join happens before this function returns.
        std::thread worker([&] {
            result = SaveRegion(source, region, options);
            finished = true;
        });
        Dialog::runModal(*c.system, ProgressTemplate(), [&](Dialog& d, const Message& m) -> int64_t {
            auto show = [&] {
                // total is kept at 1 or more so the percentage never divides by zero; e.g. 30 of
                // 120 done sets the bar to 25.
                const int64_t n = done, t = std::max<int64_t>(1, total);
                d.get<platform::ProgressBarControl>(IDC_REGION_PROGRESS)->setPos(int(n * 100 / t));
                char text[64];
                std::snprintf(text, sizeof text, "%lld / %lld tiles", (long long)n, (long long)t);
                d.setItemText(IDC_REGION_PROGRESS_TEXT, text);
                // The dialog closes itself only on a timer tick after the worker has finished, so
                // a finished save is noticed within about 200 ms.
                if (finished) d.end(platform::IDOK);
            };
            if (m.message == platform::WM_INITDIALOG) {
                d.get<platform::ProgressBarControl>(IDC_REGION_PROGRESS)->setRange(0, 100);
                d.window().setTimer(kProgressTimer, 200);
                show();
                return 1;
            }
            if (m.message == platform::WM_TIMER) {
                show();
                return 1;
            }
            // Cancel sets the flag that SaveRegion and getMany poll, then closes the window at
            // once without waiting for the worker.
            if (m.message == platform::WM_COMMAND && platform::LoWord(m.wParam) == platform::IDCANCEL) {
                cancel = true;
                d.window().killTimer(kProgressTimer);
                d.end(platform::IDCANCEL);
                return 1;
            }
            return 0;
        });
        // If the dialog ended for any reason while the worker is still running, the flag is raised
        // so that the join below does not wait for the whole download.
        cancel = cancel || !finished;
        worker.join();
    }
    // The catalogue callback runs only for a completed save, not for a cancelled or failed one.
    if (result.ok && c.saved) c.saved(options.folder, region);
    std::string text = result.refused ? result.message : RegionSaveSummary(result);
    // Failed tiles are not stored. A new save skips the tiles already present and requests only
    // these.
    if (result.failed) text += ". Save the region again to retry the missing tiles.";
    // A plain failure, such as a folder that cannot be made or a region-file error, shows its own
    // message instead of the counts.
    if (!result.ok && !result.refused && !result.cancelled && !result.message.empty()) text = result.message;
    Tell(c.system, text, "Save OSM");
    return result;
}

// Example: a region named "Alps" with zooms 10 to 14 is listed as "Alps (z 10-14)".
std::vector<std::string> RegionListEntries(const ServerMap& map) {
    std::vector<std::string> out;
    for (const TileRegion& r : map.regions) {
        char text[64];
        std::snprintf(text, sizeof text, " (z %d-%d)", r.zoomFrom, r.zoomTo);
        out.push_back(r.name + text);
    }
    return out;
}

RegionView RegionGoto(const TileRegion& region, int viewWidth, int viewHeight) {
    RegionView v;
    // The sums are done in 64 bits, so adding two large geo coordinates cannot overflow before
    // halving.
    v.centre = {int32_t((int64_t(region.west) + region.east) / 2), int32_t((int64_t(region.north) + region.south) / 2)};
    // The most detailed zoom of the range at which the region fits the view.
    int z = std::clamp(std::max(region.zoomFrom, region.zoomTo), 0, kTileMaxZoom);
    // The range may be reversed; low is the lesser zoom, and z stops there even if the region is
    // still too big for the view.
    const int low = std::clamp(std::min(region.zoomFrom, region.zoomTo), 0, kTileMaxZoom);
    // Gives the region's width and height in pixels at a zoom, with n as the world's width in
    // pixels (256 at zoom 0, doubling with each zoom). h is the difference of the Mercator y of
    // south and north, which grows southward, so h is positive.
    auto pixels = [&](int zoom, double& w, double& h) {
        const double n = std::ldexp(256.0, zoom);
        auto y = [&](int32_t lat) {
            const double phi = lat * 1e-8;
            return (1 - std::log(std::tan(phi) + 1 / std::cos(phi)) / M_PI) / 2 * n;
        };
        w = (region.east - region.west) * 5.729577951308232e-7 / 360 * n;
        h = y(region.south) - y(region.north);
    };
    // Steps down from the highest zoom until both sizes fit the view. Example: in a 1000×800 view,
    // a region 1800 px wide and 600 px high at zoom 14 is 900×300 at zoom 13, which fits, so z
    // becomes 13.
    for (; z > low; --z) {
        double w, h;
        pixels(z, w, h);
        if (w <= viewWidth && h <= viewHeight) break;
    }
    // Just under the scale of zoom z, so that the zoom computed back from it is z.
    v.scale = int32_t(std::floor(442368000.0 / std::ldexp(1.0, z) * 0.999));
    return v;
}

}  // namespace trek

/*
 * Runs tile fills for the map view, one at a time across all maps. Each start, threaded or not,
 * takes a rising ticket and records it as its pane's newest. The body then waits on one global
 * lock, and only a loader whose ticket is still the newest fills. A fill lists the range row by
 * row, seeds it from the pane's current window, and runs a TileFetcher whose abort flag is the
 * global one. It publishes copies of the growing window as it goes.
 */
#include "maps/tiles/TileLoader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "maps/image/StripBudget.h"

namespace trek {

namespace {

std::mutex g_loaderLock;                 // serialises all loaders
// Set by RequestNewTiles and consumed by the next loader to start, which turns it into an abort of
// the fill under way.
std::atomic<bool> g_newRequest{false};
std::atomic<bool> g_abort{false};        // the running loader's abort flag
std::atomic<int> g_running{0};
std::mutex g_doneMutex;
std::condition_variable g_done;

std::mutex g_statesMutex;
// Weak pointers, so the registry keeps no map alive; expired ones are dropped at each
// registration.
std::vector<std::weak_ptr<TileMapState>> g_states;

void RelieveMemoryPressure(const TileMapState* keep, size_t tileMaps) {
    const size_t available = AvailablePhysicalMemory();
    // A result of 0 is taken as unknown and does nothing. With three tile maps the threshold is
    // 3,000,000 + 3 × 262,144 = 3,786,432 bytes; below it, every other registered map loses its
    // memory cache and windows.
    if (available == 0 || available >= kTileMemoryReserve + tileMaps * 256 * 1024) return;
    std::lock_guard lock(g_statesMutex);
    for (auto& weak : g_states)
        if (auto s = weak.lock(); s && s.get() != keep) s->clear();
}

}  // namespace

TileBitmap TileWindow::at(const TileAddress& t) const {
    if (!range.contains(t)) return nullptr;
    // Row-major index: for x0 = 10, x1 = 13 and y0 = 20, tile (12, 21) sits at 1 × 4 + 2 = 6. An
    // index past the vector, as in a default window, gives null.
    const size_t i = size_t(t.y - range.y0) * size_t(range.x1 - range.x0 + 1) + size_t(t.x - range.x0);
    return i < tiles.size() ? tiles[i] : nullptr;
}

void TileMapState::noteError(int httpStatus, const std::string& text) {
    std::lock_guard lock(errorMutex);
    // Status 404 with text "not found" gives "HTTP 404: not found"; status 0 keeps the text alone.
    error = httpStatus ? "HTTP " + std::to_string(httpStatus) + (text.empty() ? "" : ": " + text) : text;
}

std::string TileMapState::lastError() const {
    std::lock_guard lock(errorMutex);
    return error;
}

TileWindow TileMapState::window(int pane) {
    std::lock_guard lock(mutex);
    return windows[pane & 1];
}

void TileMapState::clear() {
    memory.clear();
    std::lock_guard lock(mutex);
    for (TileWindow& w : windows) w = TileWindow{};
}

void RegisterTileMapState(const std::shared_ptr<TileMapState>& state) {
    std::lock_guard lock(g_statesMutex);
    std::erase_if(g_states, [](const std::weak_ptr<TileMapState>& w) { return w.expired(); });
    g_states.push_back(state);
}

void RequestNewTiles() { g_newRequest = true; }

int64_t TileSteadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int RunningTileLoaders() { return g_running; }

bool WaitForTileLoaders(int timeoutMs) {
    std::unique_lock lock(g_doneMutex);
    // LoaderBody notifies while holding this mutex, so the last decrement cannot slip between the
    // predicate check and the sleep.
    return g_done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return g_running.load() == 0; });
}

namespace {
std::atomic<uint64_t> g_nextLoader{1};
void LoaderBody(const std::shared_ptr<TileMapState>& state, const TileSourceView& source, TileRange range, int pane,
                const TileLoaderEnvironment& env, uint64_t ticket);
}  // namespace

void StartTileLoader(std::shared_ptr<TileMapState> state, TileSourceView source, TileRange range, int pane,
                     TileLoaderEnvironment env) {
    // Counted before the thread starts, so that a quick second draw sees it pending.
    ++g_running;
    ++state->pendingLoads;
    // The ticket is recorded before the thread starts, so a loader already waiting for the lock
    // can see that it is outdated.
    const uint64_t ticket = g_nextLoader++;
    state->latestLoader[pane & 1] = ticket;
    // The thread is detached; only g_running tells when it has ended.
    std::thread([state = std::move(state), source = std::move(source), range, pane, env = std::move(env), ticket] {
        LoaderBody(state, source, range, pane, env, ticket);
    }).detach();
}

namespace {

void Fill(TileMapState& state, const TileSourceView& source, TileRange range, int pane,
          const TileLoaderEnvironment& env, uint64_t ticket) {
    RelieveMemoryPressure(&state, env.tileMapCount);
    std::vector<TileAddress> tiles;
    tiles.reserve(size_t(range.count()));
    for (int32_t y = range.y0; y <= range.y1; ++y)
        for (int32_t x = range.x0; x <= range.x1; ++x) tiles.push_back({range.z, x, y});

    TileWindow next;
    next.range = range;
    next.tiles.assign(tiles.size(), nullptr);
    next.origins.assign(tiles.size(), TileOrigin::Failed);
    {
        // Tiles the window already holds stay while the new range fills.
        std::lock_guard lock(state.mutex);
        const TileWindow& old = state.windows[pane & 1];
        for (size_t i = 0; i < tiles.size(); ++i)
            if (TileBitmap b = old.at(tiles[i])) next.tiles[i] = b, next.origins[i] = TileOrigin::Memory;
        // Published so that a draw of the same range sees a fill under way and starts no other.
        state.filling[pane & 1] = range;
    }
    state.progress = 0;
    if (env.invalidate) env.invalidate();  // "Loading..." over the map

    TileFetchOptions options;
    options.dataFolder = env.dataFolder;
    options.clock = env.clock;
    options.http = env.http;
    options.memory = &state.memory;
    TileFetcher fetcher(source, options);
    size_t done = 0;
    auto lastShown = std::chrono::steady_clock::now();
    const int status = fetcher.fetch(tiles, [&](const TileResult& r) {
        const size_t i = size_t(r.tile.y - range.y0) * size_t(range.x1 - range.x0 + 1) + size_t(r.tile.x - range.x0);
        if (i >= next.tiles.size()) return true;
        if (r.bitmap) {
            next.tiles[i] = r.bitmap;
            next.origins[i] = r.origin;
            // Every bitmap not from memory counts, so a stale tile later replaced from the network
            // counts twice.
            if (r.origin != TileOrigin::Memory) ++state.tilesFetched;
        } else if (r.origin != TileOrigin::Revalidated && !next.tiles[i]) {
            next.origins[i] = r.origin;
        }
        if (r.origin == TileOrigin::Failed && (!r.error.empty() || r.httpStatus)) state.noteError(r.httpStatus, r.error);
        // A stale tile gets a second callback, and only that one counts as done; 3 of 12 tiles
        // done gives 25 percent.
        if (r.origin != TileOrigin::DiskStale) ++done;
        state.progress = int(std::min<size_t>(done, tiles.size()) * 100 / std::max<size_t>(1, tiles.size()));
        // Tiles appear as they come, at most a few times a second.
        const auto now = std::chrono::steady_clock::now();
        if (now - lastShown > std::chrono::milliseconds(200)) {
            lastShown = now;
            {
                std::lock_guard lock(state.mutex);
                state.windows[pane & 1] = next;
            }
            if (env.invalidate) env.invalidate();
        }
        // A reload or a newer ticket for this pane ends the fetch at its next tile.
        if (state.reload || state.latestLoader[pane & 1] != ticket) return false;
        if (env.mapVisible && !env.mapVisible()) return false;
        return true;
    }, &g_abort);
    state.loadStatus = status;
    // An aborted fill keeps what it got, but the next draw of the range asks again.
    next.complete = !g_abort && !state.reload && state.latestLoader[pane & 1] == ticket;
    next.missing = int(std::count(next.tiles.begin(), next.tiles.end(), nullptr));
    next.finishedAt = TileSteadySeconds();
    std::lock_guard lock(state.mutex);
    state.windows[pane & 1] = next;
    state.filling[pane & 1] = TileRange{};
}

void LoaderBody(const std::shared_ptr<TileMapState>& state, const TileSourceView& source, TileRange range, int pane,
                const TileLoaderEnvironment& env, uint64_t ticket) {
    // Turning the flag into an abort stops the fill now holding the lock at its next tile.
    if (g_newRequest.exchange(false)) g_abort = true;  // the running loader stops at its next tile
    {
        std::lock_guard serial(g_loaderLock);
        if (state->latestLoader[pane & 1] != ticket) {
            // A newer request for this pane came (it may even have filled already): it fills, we do not.
            g_abort = true;
        } else {
            // The newest loader clears the abort left by the one it displaced before it fills.
            g_abort = false;
            state->reload = false;
            Fill(*state, source, range, pane, env, ticket);
            state->progress = -1;
        }
        --state->pendingLoads;
    }
    const int left = --g_running;
    // The last loader to end repaints once, unless a newer request already waits.
    if (left == 0 && !g_newRequest && env.invalidate) env.invalidate();
    std::lock_guard lock(g_doneMutex);
    g_done.notify_all();
}

}  // namespace

void RunTileLoader(const std::shared_ptr<TileMapState>& state, const TileSourceView& source, TileRange range, int pane,
                   const TileLoaderEnvironment& env) {
    ++g_running;
    ++state->pendingLoads;
    const uint64_t ticket = g_nextLoader++;
    state->latestLoader[pane & 1] = ticket;
    LoaderBody(state, source, range, pane, env, ticket);
}

}  // namespace trek

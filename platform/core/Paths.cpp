/*
 * Maps between device paths, which begin with "\" and lie below a device root folder, and native
 * paths. It also splits paths into folder, name, stem and extension with "/" and "\" treated
 * alike, and finds the program's resources and registry file. The root and registry overrides are
 * globals guarded by one mutex. While an override is empty, the getters fall back to environment
 * variables and XDG folders on each call, so the result follows the current environment.
 */
#include "platform/core/Paths.h"

#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace trek::platform {

namespace {

std::mutex g_mutex;
std::string g_root;
std::string g_registry;

// An unset variable and an empty one both give "".
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// A relative or empty value is ignored in favour of $HOME/<fallback>; with no HOME, "/tmp" stands
// in for it.
std::string XdgDir(const char* var, const char* fallbackBelowHome) {
    std::string dir = Env(var);
    if (!dir.empty() && dir[0] == '/') return dir;
    std::string home = Env("HOME");
    if (home.empty()) home = "/tmp";
    return home + "/" + fallbackBelowHome;
}

// Keeps a lone "/", so the file system root stays usable.
std::string StripTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

// Storing "" brings back the default, because DeviceRoot only uses g_root when it is non-empty.
void SetDeviceRoot(std::string dir) {
    std::lock_guard lock(g_mutex);
    g_root = StripTrailingSlash(std::move(dir));
}

// $TREKVANE_ROOT takes precedence over the XDG folder, and only the environment value has trailing
// slashes removed.
std::string DataFolder() {
    std::string env = Env("TREKVANE_ROOT");
    if (!env.empty()) return StripTrailingSlash(env);
    return XdgDir("XDG_DATA_HOME", ".local/share") + "/trekvane";
}

std::string DeviceRoot() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_root.empty()) return g_root;
    }
    return DataFolder();
}

// All separators are converted first. The root is added only when the original path began with
// "\": with root "/r", "\a\b" -> "/r/a/b", and "a\b" -> "a/b". A root of "/" returns the converted
// path alone, so it does not start with "//".
std::string MapPath(std::string_view p) {
    std::string out(p);
    for (char& c : out)
        if (c == '\\') c = '/';
    if (!p.empty() && p[0] == '\\') {
        std::string root = DeviceRoot();
        if (root == "/") return out;
        return root + out;
    }
    return out;
}

// The root has to match up to a separator: with root "/r", "/r/a/b" -> "\a\b" and "/r" -> "\",
// while "/rx/y" is returned unchanged.
std::string ToDevicePath(std::string_view native) {
    std::string root = DeviceRoot();
    if (native.size() >= root.size() && native.substr(0, root.size()) == root &&
        (native.size() == root.size() || native[root.size()] == '/')) {
        std::string rest(native.substr(root.size()));
        if (rest.empty()) rest = "/";
        for (char& c : rest)
            if (c == '/') c = '\\';
        return rest;
    }
    return std::string(native);
}

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Where the file name begins.
size_t NameStart(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Where the extension's dot is in the path; npos when the name has none.
size_t ExtensionDot(std::string_view path) {
    const size_t start = NameStart(path);
    const size_t dot = path.rfind('.');
    return dot == std::string_view::npos || dot <= start ? std::string_view::npos : dot;
}

// Leading separators of `name` are stripped and one separator is added only when the folder lacks
// one: Join("\a", "\b", '\') -> "\a\b". A folder that already ends in the other kind of separator
// keeps it.
std::string Join(std::string_view folder, std::string_view name, char separator) {
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    if (!IsSeparator(out.back())) out += separator;
    while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
    out += name;
    return out;
}

}  // namespace

std::string PathFileName(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string PathStem(std::string_view path) {
    const size_t start = NameStart(path);
    const size_t dot = ExtensionDot(path);
    return std::string(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
}

std::string PathExtension(std::string_view path) {
    const size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

// With no extension, substr(0, npos) returns the whole path.
std::string PathWithoutExtension(std::string_view path) { return std::string(path.substr(0, ExtensionDot(path))); }

// Examples: "a//b": the name starts at 3, the loop steps back to 2, and the result is "a". "/walk"
// and "//walk" both end at 1 and give "/". A bare name gives "".
std::string PathFolder(std::string_view path) {
    size_t end = NameStart(path);
    if (end == 0) return {};
    // "a//b" has the folder "a"; the root keeps its one separator.
    while (end > 1 && IsSeparator(path[end - 1]) && IsSeparator(path[end - 2])) --end;
    return std::string(path.substr(0, end == 1 ? 1 : end - 1));
}

std::string PathJoin(std::string_view folder, std::string_view name) { return Join(folder, name, '/'); }

std::string JoinDevicePath(std::string_view folder, std::string_view name) {
    // A device path always begins at the root.
    return Join(folder.empty() ? std::string_view("\\") : folder, name, '\\');
}

std::string ProgramFolder() {
    char buf[4096];
    // readlink does not add a terminating NUL, so the length n is passed on; a link of 4095 bytes
    // or more is cut. /proc/self/exe is Linux-specific, and any failure gives ".".
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    const std::string folder = PathFolder(std::string_view(buf, static_cast<size_t>(n)));
    return folder.empty() ? "." : folder;
}

std::vector<std::string> ResourceFolders(ResourceKind kind) {
    const std::string program = ProgramFolder();
    const char* installed = kind == ResourceKind::Module ? "../lib/trekvane" : "../share/trekvane";
    // lexically_normal resolves the ".." without touching the disk: a program folder "/usr/bin"
    // gives "/usr/lib/trekvane" for modules and "/usr/share/trekvane" for data.
    std::string below = std::filesystem::path(program + "/" + installed).lexically_normal().string();
    return {program, below};
}

std::string FindResource(ResourceKind kind, std::string_view name) {
    std::vector<std::string> folders = ResourceFolders(kind);
    for (const std::string& folder : folders) {
        std::string path = folder + "/" + std::string(name);
        struct stat st;
        // Any existing entry matches, file or folder.
        if (::stat(path.c_str(), &st) == 0) return path;
    }
    return folders.back() + "/" + std::string(name);
}

void SetRegistryFile(std::string file) {
    std::lock_guard lock(g_mutex);
    g_registry = std::move(file);
}

// Same precedence as DeviceRoot, checked on each call: the override, then the variable, then the
// XDG default.
std::string RegistryFile() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_registry.empty()) return g_registry;
    }
    std::string env = Env("TREKVANE_REGISTRY");
    if (!env.empty()) return env;
    return XdgDir("XDG_CONFIG_HOME", ".config") + "/trekvane/registry.reg";
}

}  // namespace trek::platform

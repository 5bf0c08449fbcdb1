#pragma once
// A finger-sized file chooser of our own: one folder at a time in a list
// (".." goes up, folders in brackets open, files matching the filter are
// shown), the current folder above it. With several files allowed, a tap
// marks or unmarks a file; "Open" takes the marked files, or the one selected.
#include <string>
#include <string_view>
#include <vector>

namespace trek::platform {

class WindowSystem;

struct FileChooserOptions {
    std::string caption = "Open";
    std::string folder;               // native path to start in
    std::string filterText;           // "Tour files (*.tur;*.gpx)": the patterns in brackets
    bool multiple = false;
};

// "*.tur;*.gpx" from "Tour files (*.tur;*.gpx)"; "*" when the text has none.
std::vector<std::string> FilterPatterns(std::string_view filterText);
// "*" or "*.ext" (extension compared without case).
bool MatchesFilter(std::string_view fileName, const std::vector<std::string>& patterns);

// One folder's entries as the chooser lists them: sub-folders (sorted, without
// hidden ones), then matching files (sorted). Names only.
struct FolderListing {
    std::vector<std::string> folders;
    std::vector<std::string> files;
};
FolderListing ListFolder(const std::string& folder, const std::vector<std::string>& patterns);

// Full paths of the chosen files; empty when cancelled.
std::vector<std::string> RunFileChooser(WindowSystem& system, const FileChooserOptions& options);

}  // namespace trek::platform

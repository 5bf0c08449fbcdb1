#pragma once
// Where things live. The handheld's file system is a device root folder: a
// path beginning with "\" ("\trekvane.reg", "\Storage Card\Trekvane") maps
// below it, a path beginning with "/" is native. MapPath is the one function
// that does the mapping.
#include <string>
#include <string_view>
#include <vector>

namespace trek::platform {

// Device root: SetDeviceRoot (--root), else $TREKVANE_ROOT, else
// $XDG_DATA_HOME/trekvane, else ~/.local/share/trekvane. No trailing "/".
std::string DeviceRoot();
void SetDeviceRoot(std::string dir);  // "" returns to the default
// The default data folder (the device root unless overridden).
std::string DataFolder();

// "\a\b" -> <root>/a/b; "/x/y" unchanged; a relative path gets "/" for "\".
std::string MapPath(std::string_view devicePath);
// The inverse for paths below the device root ("<root>/a/b" -> "\a\b");
// other paths are returned unchanged.
std::string ToDevicePath(std::string_view nativePath);
// Joins a device folder and a name with one "\" between them.
std::string JoinDevicePath(std::string_view folder, std::string_view name);

// The pieces of a path, native ("/a/b/walk.TUR") or device ("\a\walk.TUR"):
// "/" and "\" both separate folders. The extension is what follows the last
// "." of the file name, except a "." that begins it: ".profile" is a hidden
// file without an extension. Extensions keep the case they are written in;
// compare them with EqualsNoCase.
//
// The file name after the last separator ("walk.TUR"; "" after a trailing one).
std::string PathFileName(std::string_view path);
// The file name without its extension ("walk").
std::string PathStem(std::string_view path);
// The extension without its dot ("TUR"); "" when the name has none.
std::string PathExtension(std::string_view path);
// The whole path without the file name's extension ("/a/b/walk").
std::string PathWithoutExtension(std::string_view path);
// The folder part without a trailing separator ("/a/b"); the root itself for a
// name in the root ("/walk.TUR" -> "/"); "" for a bare name.
std::string PathFolder(std::string_view path);
// A native folder and a name with one "/" between them; the name alone when
// the folder is empty.
std::string PathJoin(std::string_view folder, std::string_view name);

// The folder holding the running executable.
std::string ProgramFolder();

// The program's own files: modules it opens (language modules, the start-screen
// item library, device libraries) and data it reads (sounds, the world map).
// In a build tree they lie beside the program; installed, the program is in
// PREFIX/bin, modules in PREFIX/lib/trekvane and data in PREFIX/share/trekvane.
enum class ResourceKind { Module, Data };
// The folders searched for a kind, in order: the program folder, then the
// installed folder relative to it.
std::vector<std::string> ResourceFolders(ResourceKind kind);
// The first of those folders holding `name` (a file or folder name, may contain
// "/"), joined with it; when none does, the name in the installed folder, so
// that a message names where the file belongs.
std::string FindResource(ResourceKind kind, std::string_view name);

// The registry file: SetRegistryFile (--registry), else $TREKVANE_REGISTRY,
// else $XDG_CONFIG_HOME/trekvane/registry.reg, else ~/.config/trekvane/registry.reg.
std::string RegistryFile();
void SetRegistryFile(std::string file);

}  // namespace trek::platform

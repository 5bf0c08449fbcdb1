#pragma once
// The fixed tree of the own menus with its German labels, built once when
// the toolkit is created. The roots form the rotation ring: "Karten",
// "Tour", "POI" (the manager lists with the tour and POI menus), "Ansicht"
// (a page), "Tools" and "Sys=tem".
#include <string>

namespace trek {

class UserControls;
struct MenuItem;

struct MenuTree {
    MenuItem* maps = nullptr;
    MenuItem* tours = nullptr;
    MenuItem* pois = nullptr;
    MenuItem* view = nullptr;
    MenuItem* tools = nullptr;
    MenuItem* system = nullptr;
    MenuItem* searchPaths = nullptr;
    // The tour and POI menus head their lists; entries follow them.
    int tourMenuItems = 0;
    int poiMenuItems = 0;
};

struct MenuTreeOptions {
    bool dastra = false;           // the device without search paths and GPS settings of its own
    std::string tourFilter;        // string 52
    std::string mapFilter;         // string 65
};

MenuTree BuildMenuTree(UserControls& menus, const MenuTreeOptions& options);

// The folder-browser description of an item: "fdlg" + folder + ";" + title, a
// line feed, the file filter and two line feeds.
std::string FolderBrowserLabel(const std::string& folder, const std::string& title, const std::string& filter);

}  // namespace trek

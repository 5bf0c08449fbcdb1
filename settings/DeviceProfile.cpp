/*
 * Reads device profiles from XML with expat and applies the one that fits this device to the
 * DeviceProfile and to Settings. Only content inside a device element whose name attribute matches
 * settings.oem() through StartsWithNoCase is used. State tracks which elements are open and keeps
 * a stack of character data, and each element's text is applied when it ends. When a matching
 * device closes, the settings are saved and a backup exported. load() parses the built-in profile
 * first and then the profile file, so a match in the file overrides the built-in one.
 */
#include "settings/DeviceProfile.h"

#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Paths.h"
#include "platform/core/Text.h"
#include "settings/Settings.h"

namespace trek {

using platform::EqualsNoCase;

std::optional<int32_t> DeviceProfile::actionForKey(uint32_t keyCode) const {
    // The first binding with that key code wins; only the first buttonCount entries are searched.
    for (size_t i = 0; i < buttonCount; ++i)
        if (buttons[i].keyCode == keyCode) return buttons[i].action;
    return std::nullopt;
}

DeviceProfile& DeviceProfile::current() {
    // A function-local static, created on first use and shared by every caller.
    static DeviceProfile profile;
    return profile;
}

namespace {

// "%d": blanks, sign, digits; nothing when there are no digits.
std::optional<int32_t> ParseDecimal(std::string_view s) {
    // Copied so that strtol sees a terminated string; leading blanks, a sign and trailing junk are
    // accepted: " -12px" gives -12, "px" gives nullopt.
    std::string t(s);
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (end == t.c_str()) return std::nullopt;
    return static_cast<int32_t>(v);
}

// "%X" when the text begins with "0x", else "%d".
std::optional<int32_t> ParseNumber(std::string_view s) {
    // The prefix is removed before strtoul: "0x1B" gives 27, and "0x" alone gives nullopt.
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        std::string t(s.substr(2));
        char* end = nullptr;
        unsigned long v = std::strtoul(t.c_str(), &end, 16);
        if (end == t.c_str()) return std::nullopt;
        return static_cast<int32_t>(v);
    }
    return ParseDecimal(s);
}

const char* Attribute(const XML_Char** atts, const char* name) {
    // expat passes attributes as a null-terminated list of name, value pairs; names match without
    // case and the first match is returned.
    for (size_t i = 0; atts[i]; i += 2)
        if (EqualsNoCase(atts[i], name)) return atts[i + 1];
    return nullptr;
}

}  // namespace

struct DeviceProfileLoader::State {
    Settings& settings;
    DeviceProfile& profile;
    bool inDevice = false;  // inside a device whose name matches
    bool inButton = false;
    bool buttonSlot = false;  // the current button has a slot in the table
    bool inFolder = false;
    bool inLcd = false;
    bool inGps = false;
    bool inMin = false;
    bool inIo = false;
    bool dllFunc = false;
    bool dllCopy = false;
    // Set once a folder element has replaced the search paths; resetElementState leaves it alone,
    // so it lasts for the loader's lifetime.
    bool foldersApplied = false;
    std::vector<std::string> texts;  // character data per open element

    State(Settings& s, DeviceProfile& p) : settings(s), profile(p) {}

    void start(const char* name, const XML_Char** atts) {
        // Every element pushes its own text buffer, so a nested child's text never mixes into its
        // parent's.
        texts.emplace_back();
        if (EqualsNoCase(name, "device")) {
            const char* n = Attribute(atts, "name");
            // A matching device clears buttons and key devices, so the last matching device
            // decides them; other fields keep earlier values unless it sets them.
            inDevice = n && platform::StartsWithNoCase(settings.oem(), n);
            if (inDevice) {
                profile.buttonCount = 0;
                profile.keyDevices.clear();
            }
            return;
        }
        if (!inDevice) return;
        if (EqualsNoCase(name, "keys")) {
            const char* dev = Attribute(atts, "dev");
            // Empty dev attributes are ignored, and the list stops growing at kMaxKeyDevices.
            if (dev && *dev && profile.keyDevices.size() < DeviceProfile::kMaxKeyDevices)
                profile.keyDevices.push_back(platform::MapPath(dev));
        } else if (EqualsNoCase(name, "folder")) {
            inFolder = true;
        } else if (EqualsNoCase(name, "button")) {
            inButton = true;
            // A button beyond kMaxButtons gets no slot; its text is ignored and end() counts it as
            // rejected.
            buttonSlot = profile.buttonCount < DeviceProfile::kMaxButtons;
            if (buttonSlot) {
                ButtonBinding& b = profile.buttons[profile.buttonCount];
                b = ButtonBinding{};
                // The key code comes later from the element's text; an action that does not parse
                // becomes 0.
                if (const char* a = Attribute(atts, "action")) b.action = ParseDecimal(a).value_or(0);
            }
        } else if (EqualsNoCase(name, "lcd")) {
            inLcd = true;
            if (const char* cap = Attribute(atts, "cap"))
                if (auto v = ParseDecimal(cap)) profile.lcdCapability = *v;
        } else if (inLcd && EqualsNoCase(name, "min")) {
            inMin = true;
        } else if (inLcd && EqualsNoCase(name, "io")) {
            if (const char* r = Attribute(atts, "r"))
                if (auto v = ParseDecimal(r)) profile.ioRegister = *v;
            inIo = true;
        } else if (inLcd && EqualsNoCase(name, "dll")) {
            const char* c = Attribute(atts, "c");
            dllCopy = c && std::string_view(c) == "1";
            dllFunc = Attribute(atts, "func") != nullptr;
            if (const char* r = Attribute(atts, "r"))
                if (auto v = ParseDecimal(r)) profile.dllRegister = *v;
        } else if (EqualsNoCase(name, "gps")) {
            inGps = true;
            // Bluetooth GPS is cleared when the element opens and set again only when its text
            // starts with '1'.
            settings.flags.set_gpsBt(0);
            if (const char* port = Attribute(atts, "port")) {
                // "%s": the first word, cut to the port buffer.
                std::string p(port);
                size_t lead = p.find_first_not_of(" \t\r\n");
                p = lead == std::string::npos ? "" : p.substr(lead);
                p = p.substr(0, p.find_first_of(" \t\r\n"));
                // Cut to kPortChars - 1 characters; "  COM2: x" keeps "COM2:".
                if (!p.empty()) settings.port = p.substr(0, Settings::kPortChars - 1);
            }
            if (const char* baud = Attribute(atts, "baudrate"))
                if (auto v = ParseDecimal(baud)) settings.baud = static_cast<uint32_t>(*v);
        }
    }

    void characters(const XML_Char* s, int len) {
        // Line breaks and indentation between elements are not content.
        if (len <= 0 || static_cast<unsigned char>(s[0]) < 20 || texts.empty()) return;
        texts.back().append(s, static_cast<size_t>(len));
    }

    void applyText(std::string_view name, const std::string& text) {
        // Runs before end() clears the element flags, so they still describe the closing element;
        // empty text returns here, so text[0] below is safe.
        if (!inDevice || text.empty()) return;
        if (inButton && EqualsNoCase(name, "button")) {
            if (buttonSlot)
                if (auto v = ParseNumber(text)) profile.buttons[profile.buttonCount].keyCode = static_cast<uint32_t>(*v);
        } else if (inMin && EqualsNoCase(name, "min")) {
            if (auto v = ParseDecimal(text)) profile.lcdMinimum = *v;
        } else if (inIo && EqualsNoCase(name, "io")) {
            if (auto v = ParseNumber(text)) profile.ioValue = *v;
        } else if (EqualsNoCase(name, "dll")) {
            // Leading blanks are removed; text of only blanks yields an empty name because min
            // turns npos into the size.
            if (dllFunc) profile.backlightFunction = text.substr(std::min(text.find_first_not_of(" \t"), text.size()));
            if (dllCopy) copyToRoot(text);
        } else if (inGps && EqualsNoCase(name, "gps")) {
            if (text[0] == '1') settings.flags.set_gpsBt(1);
        } else if (inFolder && EqualsNoCase(name, "folder")) {
            // Paths are replaced only when the first entry is ":na" or a folder was applied
            // before, so the first applied folder enables replacement for all later ones.
            bool open = !settings.searchPaths.empty() && settings.searchPaths[0] == ":na";
            if (open || foldersApplied) {
                settings.searchPaths = Settings::parseSearchPaths(text);
                foldersApplied = true;
            }
        }
    }

    // Copies a device library into the root folder; an existing file stays.
    static void copyToRoot(const std::string& devicePath) {
        std::string source = platform::MapPath(devicePath);
        const std::string name = platform::PathFileName(devicePath);
        if (name.empty()) return;
        std::error_code ec;
        // The target is the root folder under the same file name; skip_existing and the error_code
        // make an existing file or a failed copy leave things unchanged.
        std::filesystem::copy_file(source, platform::MapPath("\\" + name),
                                   std::filesystem::copy_options::skip_existing, ec);
    }

    void end(const char* name) {
        std::string text = texts.empty() ? std::string() : std::move(texts.back());
        if (!texts.empty()) texts.pop_back();
        applyText(name, text);
        if (EqualsNoCase(name, "device")) {
            if (inDevice) saveDevice();
            inDevice = false;
        } else if (EqualsNoCase(name, "button")) {
            // Only a button inside a matching device is counted: buttonCount moves past the filled
            // slot, otherwise rejectedButtons grows.
            if (inButton && inDevice) {
                if (buttonSlot)
                    ++profile.buttonCount;
                else
                    ++profile.rejectedButtons;
            }
            inButton = false;
        } else if (EqualsNoCase(name, "folder")) {
            inFolder = false;
        } else if (EqualsNoCase(name, "lcd")) {
            inLcd = false;
        } else if (EqualsNoCase(name, "min")) {
            inMin = false;
        } else if (EqualsNoCase(name, "io")) {
            inIo = false;
        } else if (EqualsNoCase(name, "dll")) {
            dllFunc = dllCopy = false;
        } else if (EqualsNoCase(name, "gps")) {
            inGps = false;
        }
    }

    void saveDevice() {
        {
            // The registry writes are grouped in one Batch, which ends with this inner scope
            // before the backup is exported.
            platform::Registry::Batch batch(settings.registry());
            settings.registry().setString(platform::HKey::LocalMachine, kSettingsKey, "Folders",
                                          settings.joinedSearchPaths());
            settings.saveReceiver();
            settings.saveAll(false);
        }
        settings.exportBackup();
    }

    void resetElementState() {
        // Leaves foldersApplied as it is; clearing the rest means a document that failed midway
        // leaves no element open for the next one.
        inDevice = inButton = buttonSlot = inFolder = inLcd = inGps = inMin = inIo = dllFunc = dllCopy = false;
        texts.clear();
    }
};

namespace {

struct Parser {
    XML_Parser p;
    explicit Parser(DeviceProfileLoader::State& state) : p(XML_ParserCreate(nullptr)) {
        XML_SetUserData(p, &state);
        // Captureless lambdas convert to expat's plain function pointers, and the user data leads
        // back to the State.
        XML_SetElementHandler(
            p,
            [](void* u, const XML_Char* n, const XML_Char** a) { static_cast<DeviceProfileLoader::State*>(u)->start(n, a); },
            [](void* u, const XML_Char* n) { static_cast<DeviceProfileLoader::State*>(u)->end(n); });
        XML_SetCharacterDataHandler(p, [](void* u, const XML_Char* s, int len) {
            static_cast<DeviceProfileLoader::State*>(u)->characters(s, len);
        });
    }
    ~Parser() { XML_ParserFree(p); }
    bool feed(const char* data, size_t n, bool final, std::string* error) {
        if (XML_Parse(p, data, static_cast<int>(n), final) != XML_STATUS_ERROR) return true;
        if (error) {
            char buf[256];
            std::snprintf(buf, sizeof buf, "line %lu, column %lu: %s",
                          static_cast<unsigned long>(XML_GetCurrentLineNumber(p)),
                          static_cast<unsigned long>(XML_GetCurrentColumnNumber(p)),
                          XML_ErrorString(XML_GetErrorCode(p)));
            *error = buf;
        }
        return false;
    }
};

}  // namespace

DeviceProfileLoader::DeviceProfileLoader(Settings& settings, DeviceProfile& profile)
    : state_(std::make_unique<State>(settings, profile)) {}

DeviceProfileLoader::~DeviceProfileLoader() = default;

bool DeviceProfileLoader::parseDocument(std::string_view xml, std::string* error) {
    state_->resetElementState();
    Parser parser(*state_);
    // Fed in blocks too, so that documents of any size are handled alike.
    size_t pos = 0;
    // A do-while, so an empty document still gets one final call and expat can report it; exactly
    // two blocks of input take two calls, the second marked final.
    do {
        size_t n = std::min(kBlockSize, xml.size() - pos);
        bool final = pos + n >= xml.size();
        if (!parser.feed(xml.data() + pos, n, final, error)) return false;
        pos += n;
    } while (pos < xml.size());
    return true;
}

bool DeviceProfileLoader::parseFile(const std::string& nativePath, std::string* error) {
    FILE* f = std::fopen(nativePath.c_str(), "rb");
    if (!f) {
        if (error) *error = "cannot open " + nativePath;
        return false;
    }
    state_->resetElementState();
    Parser parser(*state_);
    std::vector<char> block(kBlockSize);
    bool ok = true;
    for (;;) {
        size_t n = std::fread(block.data(), 1, block.size(), f);
        // A short read marks the end, so a file that is an exact multiple of kBlockSize ends with
        // an empty final feed; a read error also ends the loop this way.
        bool final = n < block.size();
        if (!parser.feed(block.data(), n, final, error)) {
            ok = false;
            break;
        }
        if (final) break;
    }
    std::fclose(f);
    if (!ok && error) *error = nativePath + ": " + *error;
    return ok;
}

std::string DeviceProfileLoader::profileFile() {
    // thisdev.xml in the root is preferred to devcfg.xml.
    std::string first = platform::JoinDevicePath("\\", "thisdev.xml");
    if (platform::FileExists(platform::MapPath(first))) return first;
    return platform::JoinDevicePath("\\", "devcfg.xml");
}

void DeviceProfileLoader::load(std::string* error) {
    // Both results are ignored, so a failed built-in parse does not stop the file; when both fail,
    // the file's message is the one left.
    parseDocument(BuiltinProfileXml(), error);
    std::string file = platform::MapPath(profileFile());
    if (platform::FileExists(file)) parseFile(file, error);
}

void LoadDeviceProfile(std::string* error) {
    // Built once, so foldersApplied carries over between calls.
    static DeviceProfileLoader loader(Settings::instance(), DeviceProfile::current());
    loader.load(error);
}

}  // namespace trek

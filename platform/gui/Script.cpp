/*
 * Reads a line-based script and replays it as input to a WindowSystem. parse turns each line into
 * a ScriptCommand and stops at the first bad line. load installs the commands and rewinds
 * playback. step runs at most one command per call and holds off while a wait has not yet come
 * due. execute feeds taps, keys, text, commands and modal answers into the window system, and an
 * item that cannot be found ends the script and closes the program.
 */
#include "platform/gui/Script.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/gui/VirtualKeys.h"
#include "platform/gui/WindowSystem.h"

namespace trek::platform {
namespace {

// Maps a script verb, matched exactly and case-sensitively, to its command kind.
struct Verb {
    const char* name;
    ScriptCommand::Kind kind;
};

constexpr Verb kVerbs[] = {
    {"tap", ScriptCommand::Kind::Tap},       {"down", ScriptCommand::Kind::Down},
    {"move", ScriptCommand::Kind::Move},     {"up", ScriptCommand::Kind::Up},
    {"key", ScriptCommand::Kind::Key},       {"wheel", ScriptCommand::Kind::Wheel},
    {"text", ScriptCommand::Kind::Text},     {"wait", ScriptCommand::Kind::Wait},
    {"command", ScriptCommand::Kind::Command}, {"answer", ScriptCommand::Kind::Answer},
    {"screenshot", ScriptCommand::Kind::Screenshot}, {"quit", ScriptCommand::Kind::Quit},
    {"item", ScriptCommand::Kind::Item},
};

// Maps an answer word to the dialog id that a message box returns.
struct Answer {
    const char* name;
    int id;
};

constexpr Answer kAnswers[] = {{"ok", IDOK}, {"cancel", IDCANCEL}, {"yes", IDYES}, {"no", IDNO}};

// Base 0 accepts "0x10" as 16 and "010" as 8. Trailing characters or values beyond ±10^9 fail, so
// the result always fits an int.
bool ParseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (*end || v < -1000000000L || v > 1000000000L) return false;
    out = static_cast<int>(v);
    return true;
}

// "..." with \" and \\ escapes; the rest of the line after the verb.
bool ParseQuoted(const std::string& rest, std::string& out) {
    size_t i = rest.find_first_not_of(" \t");
    if (i == std::string::npos || rest[i] != '"') return false;
    for (++i; i < rest.size(); ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size()) {
            char c = rest[++i];
            out += c == 'n' ? '\n' : c;
        } else if (rest[i] == '"') {
            return rest.find_first_not_of(" \t\r", i + 1) == std::string::npos;
        } else {
            out += rest[i];
        }
    }
    return false;
}

}  // namespace

// Lines are numbered from 1, counting blank and comment lines, so errors name the line as it
// appears in the file. The first bad line ends parsing with no commands returned.
std::optional<std::vector<ScriptCommand>> ScriptPlayer::parse(const std::string& text, std::string* error) {
    std::vector<ScriptCommand> out;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string verb;
        // Blank lines and lines whose first word starts with '#' are skipped.
        if (!(words >> verb) || verb[0] == '#') continue;
        ScriptCommand c;
        c.line = number;
        bool known = false;
        for (const auto& v : kVerbs)
            if (verb == v.name) c.kind = v.kind, known = true;
        if (!known) return fail("unknown command \"" + verb + "\"");
        std::vector<std::string> args;
        std::string rest;
        // The raw rest of the line is kept for text and item, whose arguments may hold blanks or
        // quotes.
        std::getline(words, rest);
        std::istringstream argWords(rest);
        for (std::string a; argWords >> a;) args.push_back(a);
        using K = ScriptCommand::Kind;
        switch (c.kind) {
            case K::Tap: case K::Down: case K::Move: case K::Up:
                if (args.size() != 2 || !ParseInt(args[0], c.x) || !ParseInt(args[1], c.y))
                    return fail(verb + " needs X Y");
                break;
            case K::Key: {
                if (args.empty() || args.size() > 2) return fail("key needs NAME|VK [down|up]");
                auto vk = VirtualKeyFromName(args[0]);
                if (!vk) return fail("unknown key \"" + args[0] + "\"");
                c.vk = *vk;
                if (args.size() == 2) {
                    if (args[1] == "down") c.keyMode = ScriptCommand::KeyMode::Down;
                    else if (args[1] == "up") c.keyMode = ScriptCommand::KeyMode::Up;
                    else return fail("key mode must be down or up");
                }
                break;
            }
            case K::Wheel: case K::Wait: case K::Command:
                if (args.size() != 1 || !ParseInt(args[0], c.value)) return fail(verb + " needs a number");
                // Zero is accepted, so "wait 0" only delays the next command by one step.
                if (c.kind == K::Wait && c.value < 0) return fail("wait needs a positive number");
                break;
            case K::Text:
                if (!ParseQuoted(rest, c.text)) return fail("text needs a quoted string");
                break;
            case K::Answer: {
                bool ok = false;
                for (const auto& a : kAnswers)
                    if (args.size() == 1 && args[0] == a.name) c.value = a.id, ok = true;
                if (!ok) return fail("answer must be ok, cancel, yes or no");
                break;
            }
            case K::Screenshot:
                if (args.size() != 1) return fail("screenshot needs a file name");
                c.text = args[0];
                break;
            case K::Quit:
                if (!args.empty()) return fail("quit takes no arguments");
                break;
            case K::Item: {
                // The rest of the line: labels may hold blanks.
                size_t b = rest.find_first_not_of(" \t");
                size_t e = rest.find_last_not_of(" \t\r");
                if (b == std::string::npos) return fail("item needs a name");
                c.text = rest.substr(b, e - b + 1);
                break;
            }
        }
        out.push_back(std::move(c));
    }
    return out;
}

// On any failure the loaded commands and playback position are left as they were. A parse error is
// prefixed with the path.
bool ScriptPlayer::load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string why;
    auto commands = parse(buffer.str(), &why);
    if (!commands) {
        if (error) *error = path + ": " + why;
        return false;
    }
    commands_ = std::move(*commands);
    next_ = 0;
    dueAt_ = 0;
    waiting_ = false;
    return true;
}

// Returns true when the call used up a command or the end of a wait. The call that finds a wait
// due only clears it, so the next command runs on a later call.
bool ScriptPlayer::step(WindowSystem& system, uint32_t now) {
    if (now < dueAt_) return false;
    if (waiting_) {
        waiting_ = false;
        return true;
    }
    if (next_ >= commands_.size()) return false;
    const ScriptCommand& c = commands_[next_++];
    execute(c, system, now);
    return true;
}

// Points are passed as written in the script.
void ScriptPlayer::execute(const ScriptCommand& c, WindowSystem& system, uint32_t now) {
    using K = ScriptCommand::Kind;
    Point p{c.x, c.y};
    switch (c.kind) {
        // A tap is a press and release at the same point, with no move in between.
        case K::Tap:
            system.mouseDown(p);
            system.mouseUp(p);
            break;
        case K::Down: system.mouseDown(p); break;
        case K::Move: system.mouseMove(p); break;
        case K::Up: system.mouseUp(p); break;
        case K::Key:
            // Down sends only the press, Up only the release, and any other mode sends both.
            if (c.keyMode != ScriptCommand::KeyMode::Up) system.key(c.vk, true);
            if (c.keyMode != ScriptCommand::KeyMode::Down) system.key(c.vk, false);
            break;
        case K::Wheel: system.wheel(c.value); break;
        case K::Text: system.text(c.text); break;
        case K::Wait:
            dueAt_ = now + static_cast<uint32_t>(c.value);
            waiting_ = true;
            break;
        case K::Command: {
            // The command goes to the modal window if one is open, otherwise to the main window,
            // keeping only the low 16 bits as the id.
            Window* target = system.modalWindow() ? system.modalWindow() : system.mainWindow();
            if (target) target->post(WM_COMMAND, static_cast<uint64_t>(c.value) & 0xFFFF, 0);
            break;
        }
        case K::Answer:
            // When no modal is open to answer now, the answer is stored for the next message box
            // to take.
            if (!system.answerModal(c.value)) system.setPendingAnswer(c.value);
            break;
        case K::Screenshot: {
            std::string error;
            // A failed screenshot is only reported, and the script carries on.
            if (!system.screenshot(c.text, &error))
                std::fprintf(stderr, "script line %d: screenshot failed: %s\n", c.line, error.c_str());
            break;
        }
        case K::Item: {
            std::string visible;
            ScriptItemLocator* locator = system.scriptItemLocator();
            std::optional<Point> at = locator ? locator->locateItem(c.text, &visible) : std::nullopt;
            if (at) {
                // The item's centre is in the drawing; a finger taps the display.
                Point tap = system.toDisplay(*at);
                system.mouseDown(tap);
                system.mouseUp(tap);
                break;
            }
            // failure_ keeps the message, adding either the note that no locator exists or the
            // labels that were visible.
            failure_ = "script line " + std::to_string(c.line) + ": no visible item \"" + c.text + "\"";
            if (!locator) failure_ += " (no own menus)";
            else if (!visible.empty()) failure_ += "; visible: " + visible;
            std::fprintf(stderr, "%s\n", failure_.c_str());
            // Moving next_ to the end stops step from running anything more.
            next_ = commands_.size();  // the rest of the script would act on the wrong screen
            if (Window* main = system.mainWindow())
                main->post(WM_CLOSE);
            else
                system.loop().quit(0);
            break;
        }
        case K::Quit:
            // Quitting asks the main window to close; with no main window the loop is ended
            // directly with 0.
            if (Window* main = system.mainWindow())
                main->post(WM_CLOSE);
            else
                system.loop().quit(0);
            break;
    }
}

}  // namespace trek::platform

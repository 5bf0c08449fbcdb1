// trektool: the command-line front end over Trekvane's libraries.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/core/UserMessage.h"
#include "tools/trektool/Command.h"
#include "tools/trektool/GlobalOptions.h"

namespace trek::tool {

// The table starts empty and is filled by registration; it keeps that order, and `main` takes the
// first row whose name matches.
std::vector<Command>& CommandTable() {
    static std::vector<Command> table;
    return table;
}

// Exit code 2 marks a wrong command line, against 1 for a command that ran and failed.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "trektool: %s\n", message.c_str());
    return 2;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "trektool: %s\n", message.c_str());
    return 1;
}

static void PrintHelp() {
    std::printf(
        "usage: trektool [--root DIR] [--registry FILE] [--oem TEXT] COMMAND [ARGS...]\n"
        "\n"
        "Global options:\n"
        "  --root DIR       device root: paths beginning with \"\\\" live below it\n"
        "                   (default: $TREKVANE_ROOT, else $XDG_DATA_HOME/trekvane)\n"
        "  --registry FILE  registry file (default: $XDG_CONFIG_HOME/trekvane/registry.reg)\n"
        "  --oem TEXT       device OEM string (default: $TREKVANE_OEM, else the device model)\n"
        "  --help           this text; FAMILY --help lists one family (map, tour, poi, ...)\n"
        "  --version        the version of trektool\n"
        "\n"
        "Commands:\n");
    // Sorts a copy, so the shared table keeps its registration order for the lookups in `main`.
    auto table = CommandTable();
    std::sort(table.begin(), table.end(), [](auto& a, auto& b) { return a.name < b.name; });
    for (auto& c : table) {
        size_t start = 0;
        // Prints each '\n'-separated line of the usage text indented by two spaces; "a\nb" gives "
        // a" and "  b", a trailing newline adds no empty line, and an empty usage prints nothing.
        while (start < c.usage.size()) {
            size_t end = c.usage.find('\n', start);
            if (end == std::string::npos) end = c.usage.size();
            std::printf("  %s\n", c.usage.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
}

// The rows whose first word is `family` ("map" for "map info", "map render", ...).
static std::vector<const Command*> FamilyRows(const std::string& family) {
    std::vector<const Command*> rows;
    // Needs a longer name, the family as prefix and a space right after it: "map" matches "map
    // info" but neither "map" itself nor "mapx info".
    for (const Command& c : CommandTable())
        if (c.name.size() > family.size() && c.name.compare(0, family.size(), family) == 0 &&
            c.name[family.size()] == ' ')
            rows.push_back(&c);
    std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return rows;
}

static void PrintRows(std::FILE* out, const std::vector<const Command*>& rows) {
    for (const Command* c : rows) {
        size_t start = 0;
        while (start < c->usage.size()) {
            size_t end = c->usage.find('\n', start);
            if (end == std::string::npos) end = c->usage.size();
            std::fprintf(out, "  %s\n", c->usage.substr(start, end - start).c_str());
            start = end + 1;
        }
    }
}

// "trektool map" alone, "trektool map --help" or "trektool map nonsense": the
// family's commands. Only asked for help is this a success.
static int ListFamily(const std::string& family, const std::vector<const Command*>& rows, const char* word) {
    // A null `word` means nothing followed the family name.
    const bool help = word && (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0);
    std::FILE* out = help ? stdout : stderr;
    if (word && !help) std::fprintf(out, "trektool: unknown %s command '%s'\n", family.c_str(), word);
    else if (!help) std::fprintf(out, "trektool: %s needs a command\n", family.c_str());
    std::fprintf(out, "The %s commands:\n", family.c_str());
    PrintRows(out, rows);
    // Help goes to stdout and exits 0; a missing or unknown subcommand goes to stderr and exits 2
    // like any usage error.
    return help ? 0 : 2;
}

}  // namespace trek::tool

int main(int argc, char** argv) {
    using namespace trek::tool;
    // What the libraries would show in a message box: one line on stderr.
    trek::platform::SetUserMessageHook([](const std::string& text, const std::string& caption) {
        // Newlines become spaces and carriage returns are dropped, so each message stays on one
        // stderr line.
        std::string line;
        for (char c : text) {
            if (c == '\n') line += ' ';
            else if (c != '\r') line += c;
        }
        std::fprintf(stderr, "trektool: %s: %s\n", caption.c_str(), line.c_str());
    });
    GlobalOptions& opts = Options();
    // Starts past the program name; the loop stops at the first word that isn't a global option,
    // leaving `i` on the command.
    int i = 1;
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            PrintHelp();
            return 0;
        }
        if (a == "--version") {
            std::printf("trektool %s\n", TREK_VERSION);
            return 0;
        }
        // Consumes the next argument by advancing `i`, whatever it looks like: "--root --oem"
        // makes "--oem" the root.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (a == "--root") {
            if (!value(opts.root)) return UsageError("--root needs a folder");
        } else if (a == "--registry") {
            if (!value(opts.registry)) return UsageError("--registry needs a file");
        } else if (a == "--oem") {
            if (!value(opts.oem)) return UsageError("--oem needs a text");
            // Records that the OEM was given on the command line, even as an empty text.
            opts.oemSet = true;
        } else if (a.rfind("--", 0) == 0) {
            // Single-dash words other than "-h" don't land here; they end the loop and are looked
            // up as command names.
            return UsageError("unknown option " + a + " (see --help)");
        } else {
            break;
        }
    }
    if (i >= argc) {
        // No command is a usage error, so the help is followed by exit code 2.
        PrintHelp();
        return 2;
    }
    // A command is one word ("geo") or two ("map info"); two-word rows win, so
    // that several command files can share a family name.
    std::string name = argv[i];
    if (i + 1 < argc) {
        std::string twoWords = name + " " + argv[i + 1];
        for (auto& c : CommandTable()) {
            if (c.name == twoWords) {
                // The global options take effect only once a command is found; family listings and
                // unknown commands never apply them.
                ApplyGlobalOptions(opts);
                return c.run(std::vector<std::string>(argv + i + 2, argv + argc));
            }
        }
    }
    for (auto& c : CommandTable()) {
        if (c.name == name) {
            ApplyGlobalOptions(opts);
            return c.run(std::vector<std::string>(argv + i + 1, argv + argc));
        }
    }
    // Neither one nor two words named a command, so a known family lists its rows, passing the
    // word after it for `ListFamily` to judge.
    if (auto rows = FamilyRows(name); !rows.empty()) return ListFamily(name, rows, i + 1 < argc ? argv[i + 1] : nullptr);
    return UsageError("unknown command '" + name + "' (see --help)");
}

// Arbitrary text as a --script file: the parser either gives commands that
// name their own lines or an error that says which line is wrong.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/gui/Script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using trek::platform::ScriptPlayer;
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    std::string error;
    auto commands = ScriptPlayer::parse(text, &error);
    if (!commands) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    int last = 0;
    for (const auto& c : *commands) {
        if (c.line <= last || static_cast<size_t>(c.line) > lines) std::abort();
        last = c.line;
    }
    return 0;
}

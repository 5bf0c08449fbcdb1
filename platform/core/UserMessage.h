#pragma once
// How library code tells the person something ("Error while writing file %s!",
// a map that cannot be read, a receiver that refuses its baud rate). The
// program installs one hook at start that shows a message box on the
// user-interface thread; tools print on stderr, which is also what happens
// while no hook is installed. Any thread may call ShowUserMessage, so a hook
// must be thread-safe (posting to the user-interface thread is the usual answer).
#include <functional>
#include <string>

namespace trek::platform {

using UserMessageHook = std::function<void(const std::string& text, const std::string& caption)>;

// Replaces the hook (nullptr: stderr); returns the previous one so that a
// caller can put it back.
UserMessageHook SetUserMessageHook(UserMessageHook hook);
void ShowUserMessage(const std::string& text, const std::string& caption);

}  // namespace trek::platform

#include "platform/core/UserMessage.h"

#include <cstdio>
#include <mutex>

namespace trek::platform {

namespace {
std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}
UserMessageHook& Hook() {
    static UserMessageHook hook;
    return hook;
}
}  // namespace

UserMessageHook SetUserMessageHook(UserMessageHook hook) {
    std::lock_guard<std::mutex> lock(HookMutex());
    UserMessageHook old = std::move(Hook());
    Hook() = std::move(hook);
    return old;
}

void ShowUserMessage(const std::string& text, const std::string& caption) {
    UserMessageHook hook;
    {
        std::lock_guard<std::mutex> lock(HookMutex());
        hook = Hook();
    }
    // Called outside the lock: a hook may show a box that waits for the person.
    if (hook) hook(text, caption);
    else std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace trek::platform

#include "platform/Browser.h"

#include <juce_events/juce_events.h>

#include <windows.h>
#include <shellapi.h>

#include <thread>

namespace browser
{
void open (const juce::String& address, std::function<void()> whenNoneStarted)
{
    // The shell hands the address to the user's default browser. It may take
    // a while (it can start the browser first): a thread of its own, so the
    // window never waits for it.
    std::thread ([address, whenNoneStarted = std::move (whenNoneStarted)] {
        CoInitializeEx (nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        const auto result = (INT_PTR) ShellExecuteW (nullptr, L"open", address.toWideCharPointer(), nullptr, nullptr,
                                                     SW_SHOWNORMAL);
        CoUninitialize();
        if (result <= 32 && whenNoneStarted) // 32 and below are the shell's errors
            juce::MessageManager::callAsync (whenNoneStarted);
    }).detach();
}
} // namespace browser

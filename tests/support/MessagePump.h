#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace brivane::test
{
// Runs this thread's message loop until done() holds or the time is up, so
// that timers and asynchronous notifications fire; true when done() held.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMilliseconds = 2000)
{
    const auto until = juce::Time::getMillisecondCounter() + juce::uint32 (timeoutMilliseconds);
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= until)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}
} // namespace brivane::test

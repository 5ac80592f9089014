#pragma once

#include <juce_events/juce_events.h>

namespace brivane::test
{
// Runs this thread's message loop for a while, so that timers and
// asynchronous notifications fire. Prefer pumpUntil where there is a
// condition to wait for.
inline void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs this thread's message loop until done() holds or the time is up;
// true when done() held.
template <typename Condition>
bool pumpUntil (Condition&& done, int timeoutMilliseconds = 2000)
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

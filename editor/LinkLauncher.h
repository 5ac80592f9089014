#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qrel
{
// Opens web pages and documents in the user's default applications through
// "xdg-open", started with an argument list: no shell ever reads the text,
// and nothing that could run as a program is handed over.
struct LinkLauncher
{
    // Opens an https address; false for anything else.
    static bool openWebPage (const juce::String& url);
    // Opens an existing, readable, non-executable regular file given by its
    // full path; false otherwise.
    static bool openDocument (const juce::File& file);
    // True when openDocument would take the file.
    static bool isOpenableDocument (const juce::File& file);

    // Starts the program of args[0] with the other arguments, without a
    // shell; tests replace it with a stub.
    static std::function<bool (const juce::StringArray& args)> run;
    // The real launcher behind `run`.
    static bool spawn (const juce::StringArray& args);
};
} // namespace qrel

// A process of its own that shares the settings file with another one:
//   settings_writer <settings file> <name> <rounds> <key>=<value> [<uid>]
// Runs as <uid> (and the same gid, no other groups) when given. Reads the
// file, says it is ready ("ready-<name>" beside the file), waits for
// "go-<name>", changes <key> once and then, each round, sets "<name>-<round>"
// and saves. With no rounds the change is left to the save at exit. With
// "session" for rounds it is a session of the product instead: its processor
// (reading the settings of the user's data folder, from HOME) is built before
// it is ready, the change is made to its "globalparams" and the processor is
// deleted, which saves.
#include "framework/PluginProcessor.h"
#include "framework/SettingsFile.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <grp.h>
#include <unistd.h>

int main (int argc, char** argv)
{
    if (argc != 5 && argc != 6)
        return 2;
    if (argc == 6)
    {
        const auto id = (uid_t) std::atol (argv[5]);
        if (::setgroups (0, nullptr) != 0 || ::setresgid (id, id, id) != 0 || ::setresuid (id, id, id) != 0)
            return 6;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File file { juce::String (juce::CharPointer_UTF8 (argv[1])) };
    const juce::String name (argv[2]);
    const bool session = juce::String (argv[3]) == "session";
    const int rounds = std::atoi (argv[3]);
    const juce::String change (argv[4]);
    const auto key = change.upToFirstOccurrenceOf ("=", false, false);
    const auto value = change.fromFirstOccurrenceOf ("=", false, false);

    std::unique_ptr<qrel::PluginProcessor> processor;
    std::optional<qrel::SettingsFile> settings;
    if (session)
        processor.reset (dynamic_cast<qrel::PluginProcessor*> (createPluginFilter()));
    else
        settings.emplace (file);
    if (session && processor == nullptr)
        return 7;
    if (! file.getSiblingFile ("ready-" + name).create())
        return 3;
    for (int waited = 0; ! file.getSiblingFile ("go-" + name).exists(); ++waited)
    {
        if (waited > 30000)
            return 4;
        juce::Thread::sleep (1);
    }

    if (session)
    {
        processor->globalParams.setProperty (juce::Identifier (key), value, nullptr);
        processor.reset();
        return 0;
    }

    settings->setValue (key, value);
    for (int i = 0; i < rounds; ++i)
    {
        settings->setValue (name + "-" + juce::String (i), i);
        if (! settings->saveChanges())
            return 5;
    }
    return 0;
}

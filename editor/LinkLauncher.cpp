#include "editor/LinkLauncher.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

extern char** environ;

namespace qrel
{
std::function<bool (const juce::StringArray&)> LinkLauncher::run = LinkLauncher::spawn;

bool LinkLauncher::openWebPage (const juce::String& url)
{
    // Only a plain https address: nothing that xdg-open could take for an
    // option, a local file or another scheme's handler.
    if (! url.startsWith ("https://") || url.containsAnyOf (" \t\r\n\"'\\`"))
        return false;
    return run != nullptr && run ({ "xdg-open", url });
}

bool LinkLauncher::isOpenableDocument (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (! juce::File::isAbsolutePath (path))
        return false;

    struct stat info {};
    if (stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;
    if ((info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0)
        return false;
    return access (path.toRawUTF8(), R_OK) == 0;
}

bool LinkLauncher::openDocument (const juce::File& file)
{
    if (! isOpenableDocument (file))
        return false;
    return run != nullptr && run ({ "xdg-open", file.getFullPathName() });
}

bool LinkLauncher::spawn (const juce::StringArray& args)
{
    if (args.isEmpty())
        return false;

    std::vector<std::string> storage;
    for (const auto& a : args)
        storage.push_back (a.toStdString());
    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    argv.push_back (nullptr);

    pid_t pid = 0;
    if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;

    // Reap the child so it does not linger as a zombie while the host runs.
    std::thread ([pid] { int status = 0; waitpid (pid, &status, 0); }).detach();
    return true;
}
} // namespace qrel

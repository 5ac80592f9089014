#include "framework/PresetFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qrel
{
const char* const presetFileExtension = "brvnpreset";

namespace
{
// Start of the last path component: backslashes separate folders in preset names,
// and slashes in paths on this platform.
int nameStart (const juce::String& path)
{
    return juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/')) + 1;
}

// Index of the extension's dot, or -1 when the last component has none.
int extensionDot (const juce::String& path)
{
    const int dot = path.lastIndexOfChar ('.');
    return dot >= nameStart (path) ? dot : -1;
}
} // namespace

juce::String presetNameForFile (const juce::File& file, const juce::File& presetsFolder)
{
    if (presetsFolder == juce::File() || ! file.isAChildOf (presetsFolder))
        return file.getFileNameWithoutExtension();

    const auto folderPart = file.getParentDirectory().getRelativePathFrom (presetsFolder);
    const auto name = file.getFileNameWithoutExtension();
    if (file.getParentDirectory() == presetsFolder)
        return name;
    return folderPart.replaceCharacter ('/', '\\') + "\\" + name;
}

juce::File presetFileForName (const juce::String& name, const juce::File& presetsFolder)
{
    if (presetsFolder == juce::File())
        return {};

    juce::StringArray parts;
    parts.addTokens (name, "\\/", "");
    parts.removeEmptyStrings();
    parts.removeString (".");
    parts.removeString ("..");
    if (parts.isEmpty())
        return {};

    auto file = presetsFolder;
    for (int i = 0; i < parts.size() - 1; ++i)
        file = file.getChildFile (parts[i]);
    return file.getChildFile (parts[parts.size() - 1] + "." + presetFileExtension);
}

int comparePresetFiles (juce::String a, juce::String b)
{
    const auto namePart = [] (const juce::String& path) {
        const int start = nameStart (path);
        const int dot = extensionDot (path);
        return path.substring (start, dot >= 0 ? dot : path.length());
    };
    const auto extension = [] (const juce::String& path) {
        const int dot = extensionDot (path);
        return dot >= 0 ? path.substring (dot) : juce::String();
    };

    const auto nameA = namePart (a), nameB = namePart (b);
    if (nameA == nameB)
        return 0;
    if (nameA == "Init")
        return -1;
    if (nameB == "Init")
        return 1;

    if (const int byName = nameA.compareNatural (nameB, false))
        return byName;
    return extension (a).compareNatural (extension (b), false);
}

juce::Result writeFileWhole (const juce::File& file, const void* data, size_t size)
{
    const auto systemReason = [] (int error) { return juce::Result::fail (juce::String (std::strerror (error))); };
    if (file.isDirectory())
        return systemReason (EISDIR);

    const auto folder = file.getParentDirectory();
    if (! folder.isDirectory())
        return systemReason (folder.exists() ? ENOTDIR : ENOENT);

    const auto temporary = folder.getNonexistentChildFile (".brivane-write", ".tmp", false);
    {
        juce::FileOutputStream out (temporary);
        if (out.failedToOpen())
            return out.getStatus();
        out.write (data, size);
        out.flush();
        if (out.getStatus().failed())
        {
            const auto status = out.getStatus();
            temporary.deleteFile();
            return status;
        }
    }
    // A short write can go unreported by the stream.
    if (temporary.getSize() != (juce::int64) size)
    {
        temporary.deleteFile();
        return systemReason (ENOSPC);
    }

    if (std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
    {
        const int error = errno;
        temporary.deleteFile();
        return systemReason (error);
    }
    return juce::Result::ok();
}
} // namespace qrel

#include "framework/PresetFiles.h"

#include <cerrno>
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

namespace
{
// A file of the name's parts from "from" on below folder: each run of parts
// joined by backslashes is tried as one name, shortest first.
juce::File findPresetFile (const juce::File& folder, const juce::StringArray& parts, int from, int maxFolders)
{
    constexpr int maxNameBytes = 255; // longer names cannot exist, so are not looked for
    juce::String name;
    for (int end = from; end < parts.size(); ++end)
    {
        name = end == from ? parts[end] : name + "\\" + parts[end];
        if (name.getNumBytesAsUTF8() > (size_t) maxNameBytes)
            break;
        if (name.isEmpty() || name == "." || name == "..")
            continue;
        if (end == parts.size() - 1)
        {
            const auto file = folder.getChildFile (name + "." + presetFileExtension);
            if (file.existsAsFile())
                return file;
        }
        else if (maxFolders > 0 && folder.getChildFile (name).isDirectory())
        {
            const auto file = findPresetFile (folder.getChildFile (name), parts, end + 1, maxFolders - 1);
            if (file != juce::File())
                return file;
        }
    }
    return {};
}
} // namespace

juce::File existingPresetFileForName (const juce::String& name, const juce::File& presetsFolder, int maxFolders)
{
    const auto file = presetFileForName (name, presetsFolder);
    // Names made from files hold no slashes (no file name can).
    if (file == juce::File() || file.existsAsFile() || ! name.containsChar ('\\') || name.containsChar ('/'))
        return file;

    juce::StringArray parts;
    parts.addTokens (name, "\\", "");
    const auto found = findPresetFile (presetsFolder, parts, 0, maxFolders);
    return found != juce::File() ? found : file;
}

juce::String programNameForHost (const juce::String& name)
{
    // Byte by byte over the UTF-8: C0 controls and DEL are single bytes, C1
    // controls two (C2 80 to C2 9F), the line and paragraph separators U+2028
    // and U+2029 three (E2 80 A8, E2 80 A9).
    const char* const text = name.toRawUTF8();
    const size_t size = std::strlen (text);
    std::string shown;
    shown.reserve (size);
    const auto byteAt = [&] (size_t j) { return j < size ? (unsigned char) text[j] : 0u; };
    for (size_t i = 0; i < size; ++i)
    {
        const auto byte = byteAt (i);
        size_t controlBytes = 0;
        if (byte < 0x20 || byte == 0x7f)
            controlBytes = 1;
        else if (byte == 0xc2 && byteAt (i + 1) >= 0x80 && byteAt (i + 1) < 0xa0)
            controlBytes = 2;
        else if (byte == 0xe2 && byteAt (i + 1) == 0x80 && (byteAt (i + 2) == 0xa8 || byteAt (i + 2) == 0xa9))
            controlBytes = 3;

        if (controlBytes > 0)
        {
            shown += ' ';
            i += controlBytes - 1;
        }
        else
        {
            shown += byte == '\\' ? '|' : (char) byte;
        }
    }
    return juce::String::fromUTF8 (shown.data(), (int) shown.size());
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

} // namespace qrel

#include "framework/PresetFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace
{
juce::Result systemFailure (int error)
{
    return juce::Result::fail (juce::String (std::strerror (error)));
}

// The file a save lands in: a symbolic link is followed to its target (the
// link stays as it is), through as many links as the system follows; a
// relative target is read from the link's own folder. False, with the
// reason, when the path cannot lead to a file.
bool resolveLinks (std::string& path, int& error)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info {};
        if (::lstat (path.c_str(), &info) != 0)
        {
            error = errno;
            return error == ENOENT; // a new file
        }
        if (! S_ISLNK (info.st_mode))
            return true;

        std::string target (4096, '\0');
        const auto length = ::readlink (path.c_str(), target.data(), target.size());
        if (length < 0 || (size_t) length >= target.size())
        {
            error = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        target.resize ((size_t) length);
        if (target.empty() || target.front() != '/')
            target = path.substr (0, path.find_last_of ('/') + 1) + target;
        path = target;
    }
    error = ELOOP;
    return false;
}

bool writeAll (int fd, const char* data, size_t size, int& error)
{
    for (size_t written = 0; written < size;)
    {
        const auto got = ::write (fd, data + written, size - written);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // A write that takes nothing without an error is a full device.
            error = got < 0 ? errno : ENOSPC;
            return false;
        }
        written += (size_t) got;
    }
    return true;
}
} // namespace

std::function<juce::uint32()> temporaryFileNumber = [] {
    static std::atomic<juce::uint32> calls { 0 };
    juce::Random random (juce::Time::getHighResolutionTicks() ^ ((juce::int64) ::getpid() << 32) ^ (juce::int64) calls++);
    return (juce::uint32) random.nextInt();
};

juce::Result writeFileWhole (const juce::File& file, const void* data, size_t size)
{
    std::string path = file.getFullPathName().toStdString();
    if (path.empty() || path.front() != '/')
        return systemFailure (ENOENT);

    int error = 0;
    if (! resolveLinks (path, error))
        return systemFailure (error);

    struct stat existing {};
    const bool exists = ::stat (path.c_str(), &existing) == 0;
    if (exists && S_ISDIR (existing.st_mode))
        return systemFailure (EISDIR);

    const auto slash = path.find_last_of ('/');
    const auto folder = path.substr (0, slash + 1);
    struct stat folderInfo {};
    if (::stat (folder.c_str(), &folderInfo) != 0)
        return systemFailure (errno);
    if (! S_ISDIR (folderInfo.st_mode))
        return systemFailure (ENOTDIR);

    // A fresh name of its own, made exclusively: two writers never share a
    // temporary file, and nothing already under that name (a file left by a
    // crash, a planted link) is opened or followed. The name is short, as
    // the target's own may leave no room for a longer one.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt)
    {
        char name[32];
        std::snprintf (name, sizeof (name), ".brivane-%08x.tmp", (unsigned) temporaryFileNumber());
        temporary = folder + name;
        fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return systemFailure (errno);
    }
    if (fd < 0)
        return systemFailure (EEXIST);

    // A replaced file keeps its permissions.
    bool ok = ! exists || ::fchmod (fd, existing.st_mode & 07777) == 0;
    if (! ok)
        error = errno;
    ok = ok && writeAll (fd, static_cast<const char*> (data), size, error);
    if (ok && ::fsync (fd) != 0)
    {
        error = errno;
        ok = false;
    }
    if (::close (fd) != 0 && ok)
    {
        error = errno;
        ok = false;
    }
    if (ok && ::rename (temporary.c_str(), path.c_str()) != 0)
    {
        error = errno;
        ok = false;
    }
    if (! ok)
    {
        ::unlink (temporary.c_str());
        return systemFailure (error);
    }
    return juce::Result::ok();
}
} // namespace qrel

/*
 * Keeps user presets as one file per name in a per-user data folder. list() reads every visible
 * file with the preset extension through UserPresetFile::read() and keeps even the unreadable
 * ones, each with its problem, sorted by name. save() checks the name first, creates the folder,
 * and writes through a temporary file beside the target.
 */
#include "UserPresetFolder.h"

#include "UserPresetFile.h"

#include <sys/stat.h>

namespace
{
// Characters that are path separators or unusable in file names on common systems; nameProblem
// refuses them.
const char* const forbiddenCharacters = "/\\:*?\"<>|";
constexpr int maxNameLength = 100;

// Reading a named pipe or a device would wait for its writer, perhaps for ever.
bool isPlainFile (const juce::File& file)
{
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts as plain.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

UserPresetFolder::Entry readEntry (const juce::File& file)
{
    // Named after the file without its extension; an empty problem means the values were read.
    UserPresetFolder::Entry entry { { file.getFileNameWithoutExtension(), {}, {} }, file, {} };

    if (! isPlainFile (file))
    {
        entry.problem = "not a plain file";
        return entry;
    }

    // The size is checked before loading, so an oversized file is never read into memory.
    if (file.getSize() > static_cast<juce::int64> (UserPresetFile::maxBytes))
    {
        entry.problem = "the file is too large to be a preset";
        return entry;
    }

    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes))
    {
        entry.problem = "the file cannot be read";
        return entry;
    }

    const auto reading = UserPresetFile::read (bytes.getData(), bytes.getSize());

    if (reading.values)
    {
        entry.preset.values = *reading.values;
        entry.preset.description = reading.description;
    }
    else
    {
        entry.problem = reading.problem;
    }

    return entry;
}
} // namespace

namespace UserPresetFolder
{
juce::File location()
{
    // Only an absolute XDG_DATA_HOME counts; a relative one is to be ignored.
    const auto xdgDataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // A relative or empty XDG_DATA_HOME falls back to ~/.local/share.
    const auto dataHome = juce::File::isAbsolutePath (xdgDataHome)
        ? juce::File (xdgDataHome)
        : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");

    return dataHome.getChildFile ("Kobrix Audio").getChildFile ("Plinker Lofi Toy Effect").getChildFile ("Presets");
}

std::vector<Entry> list()
{
    std::vector<Entry> entries;

    // Only the folder itself is searched, not subfolders, and hidden files are skipped.
    for (const auto& file : location().findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileExtension))
        if (! file.isHidden())
            entries.push_back (readEntry (file));

    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) {
        // Natural order, so "Preset 2" comes before "Preset 10".
        return a.preset.name.compareNatural (b.preset.name) < 0;
    });

    return entries;
}

juce::String nameProblem (const juce::String& name)
{
    if (name.trim().isEmpty())
        return "Give the preset a name.";

    if (name.containsAnyOf (forbiddenCharacters))
        return "A preset name cannot contain any of / \\ : * ? \" < > |";

    // Any character below space, or DEL, is refused.
    for (auto character : name)
        if (character < 0x20 || character == 0x7f)
            return "A preset name cannot contain control characters.";

    // A leading dot would make the file hidden, and list() would then never show it.
    if (name.startsWithChar ('.'))
        return "A preset name cannot start with a dot.";

    // Surrounding spaces are refused rather than trimmed, so the name given is exactly the file's
    // name.
    if (name != name.trim())
        return "A preset name cannot start or end with a space.";

    if (name.length() > maxNameLength)
        return "A preset name can have at most " + juce::String (maxNameLength) + " characters.";

    return {};
}

juce::File fileFor (const juce::String& name)
{
    // Does not check the name; callers run nameProblem first, as save() does.
    return location().getChildFile (name + fileExtension);
}

juce::String save (const juce::String& name, const Preset::Values& values)
{
    if (const auto problem = nameProblem (name); problem.isNotEmpty())
        return problem;

    const auto folder = location();

    // The folder is created when missing; if that fails, nothing is written.
    if (const auto created = folder.createDirectory(); created.failed())
        return "Cannot create the presets folder " + folder.getFullPathName() + ": " + created.getErrorMessage();

    const auto target = fileFor (name);
    // The temporary file lies beside the target, and the target is replaced only after the new
    // text is fully written.
    juce::TemporaryFile temporary (target);

    if (! temporary.getFile().replaceWithText (UserPresetFile::write (values)) || ! temporary.overwriteTargetFileWithTemporary())
        return "Cannot write " + target.getFullPathName() + " (is the folder writable?)";

    return {};
}
} // namespace UserPresetFolder

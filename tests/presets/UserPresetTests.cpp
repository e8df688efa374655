// User preset files and their folder: what is written reads back, and every damaged,
// hostile or future file gives a reason instead of values.
#include "presets/FactoryPresets.h"
#include "presets/UserPresetFile.h"
#include "presets/UserPresetFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace
{
// Passes the UTF-8 bytes and their count, without the terminating zero, the way a file's raw
// contents would arrive.
UserPresetFile::Reading readText (const juce::String& text)
{
    return UserPresetFile::read (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Points XDG_DATA_HOME at a fresh folder for one test.
struct DataHome
{
    // folder is initialised before this body runs, to a unique temporary path, and is made a
    // directory here. The third argument of setenv makes it overwrite any value already set.
    DataHome()
    {
        folder.createDirectory();
        setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    // This unsets the variable rather than restoring it, so a test using this struct leaves
    // XDG_DATA_HOME unset. Deleting recursively also removes any presets folder, files or pipes
    // made below it.
    ~DataHome()
    {
        unsetenv ("XDG_DATA_HOME");
        folder.deleteRecursively();
    }

    juce::File folder = juce::File::createTempFile ("plinker-data-home");
};

juce::String validFile()
{
    return UserPresetFile::write ({ 60.0f, 40.0f, 2500.0f, 3.0f, 80.0f, -1.5f });
}
} // namespace

TEST (UserPresetFile, WhatIsWrittenReadsBackForEveryFactoryPreset)
{
    // Floats are compared exactly after writing and reading, so the written text must reproduce
    // every factory value bit for bit.
    for (const auto& preset : FactoryPresets::all())
    {
        SCOPED_TRACE (preset.name);
        const auto reading = readText (UserPresetFile::write (preset.values, preset.description));
        ASSERT_TRUE (reading.values.has_value()) << reading.problem;
        EXPECT_EQ (*reading.values, preset.values);
        EXPECT_EQ (reading.description, preset.description);
    }

    // Readable by a person: the IDs and plain numbers.
    const auto text = validFile();
    EXPECT_TRUE (text.contains ("version=\"1\"")) << text;
    EXPECT_TRUE (text.contains ("id=\"param_filter\" value=\"2500\"")) << text;
    EXPECT_TRUE (text.contains ("id=\"output\" value=\"-1.5\"")) << text;
}

TEST (UserPresetFile, DamagedHostileAndFutureFilesGiveAReasonAndNoValues)
{
    const auto valid = validFile();

    struct Case
    {
        const char* what;
        juce::String text;
        const char* reason;
    };

    // Each case damages one thing in an otherwise valid file and names a substring the problem
    // must contain. A version that is not a number gives the same reason as no version at all, and
    // version 0 counts as unknown, not as older.
    const Case cases[] = {
        { "empty", "", "empty" },
        { "cut short", valid.substring (0, valid.length() / 2), "cut short" },
        { "not XML", "toy=60\nbit=40\n", "not readable XML" },
        { "another document", "<PARAMETERS><PARAM id=\"param_toy\" value=\"1\"/></PARAMETERS>", "not a preset file" },
        { "no version", valid.replace (" version=\"1\"", ""), "no format version" },
        { "version not a number", valid.replace ("version=\"1\"", "version=\"one\""), "no format version" },
        { "future version", valid.replace ("version=\"1\"", "version=\"2\""), "newer version of the plug-in (format 2)" },
        { "version 0", valid.replace ("version=\"1\"", "version=\"0\""), "unknown format version 0" },
        { "value missing", valid.replace ("id=\"mix\"", "id=\"mixer\""), "no value for mix" },
        { "not a number", valid.replace ("value=\"60\"", "value=\"sixty\""), "param_toy is not a number" },
        { "nan", valid.replace ("value=\"60\"", "value=\"nan\""), "param_toy is not a number" },
        { "infinite", valid.replace ("value=\"60\"", "value=\"1e999\""), "param_toy is not a number" },
        { "trailing letters", valid.replace ("value=\"60\"", "value=\"60abc\""), "param_toy is not a number" },
        { "out of range", valid.replace ("value=\"2500\"", "value=\"40000\""), "param_filter is outside 100 to 18000" },
        { "deep nesting", "<PLINKER_PRESET version=\"1\">" + juce::String::repeatedString ("<a>", 10000), "not a preset file" },
        { "entity expansion", "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><PLINKER_PRESET version=\"1\">&a;</PLINKER_PRESET>", "not a preset file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto reading = readText (c.text);
        // No case may return partial values alongside its problem.
        EXPECT_FALSE (reading.values.has_value());
        EXPECT_TRUE (reading.problem.contains (c.reason)) << reading.problem;
    }

    // Bytes that are not text at all.
    const char binary[] = { '\xff', '\xfe', '\0', '\x01', '<', '\x80', '>' };
    // Only a non-empty problem is demanded here, not any particular wording.
    EXPECT_FALSE (UserPresetFile::read (binary, sizeof (binary)).problem.isEmpty());

    // Too large to be a preset is not even parsed.
    juce::MemoryBlock huge (UserPresetFile::maxBytes + 1, true);
    // The buffer holds maxBytes + 1 zero bytes, so being one byte over the limit is enough to be
    // refused.
    EXPECT_TRUE (UserPresetFile::read (huge.getData(), huge.getSize()).problem.contains ("too large"));
}

TEST (UserPresetFolder, FollowsXdgDataHome)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Unset first so the default path is tested whatever the surrounding environment held.
    unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (UserPresetFolder::location(), home.getChildFile (".local/share/Kobrix Audio/Plinker Lofi Toy Effect/Presets"));

    setenv ("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ (UserPresetFolder::location(), juce::File ("/srv/data/Kobrix Audio/Plinker Lofi Toy Effect/Presets"));

    // A relative XDG_DATA_HOME is not a usable place: the default stands.
    setenv ("XDG_DATA_HOME", "relative/data", 1);
    EXPECT_EQ (UserPresetFolder::location(), home.getChildFile (".local/share/Kobrix Audio/Plinker Lofi Toy Effect/Presets"));
    // Left unset so later tests start from the default.
    unsetenv ("XDG_DATA_HOME");
}

TEST (UserPresetFolder, SavesListsAndNamesTheFilesItCannotUse)
{
    DataHome dataHome;
    // The presets folder does not exist before any save, and listing it gives nothing rather than
    // an error.
    EXPECT_TRUE (UserPresetFolder::list().empty());

    const Preset::Values values { 12.5f, 33.0f, 1500.0f, -2.0f, 90.0f, 1.0f };
    // save reports success as an empty string and a failure as the problem's text.
    ASSERT_EQ (UserPresetFolder::save ("My Sound", values), juce::String());
    ASSERT_EQ (UserPresetFolder::save ("another one", PresetValues::defaults()), juce::String());

    const auto folder = UserPresetFolder::location();
    folder.getChildFile (juce::String ("Zeta future") + UserPresetFolder::fileExtension)
        .replaceWithText (validFile().replace ("version=\"1\"", "version=\"7\""));
    // This file lacks the preset extension and is not listed at all, so the five files give four
    // entries.
    folder.getChildFile ("notes.txt").replaceWithText ("not a preset");
    // A named pipe would block whoever reads it until something writes to it.
    ASSERT_EQ (mkfifo (folder.getChildFile (juce::String ("Pipe") + UserPresetFolder::fileExtension).getFullPathName().toRawUTF8(), 0600), 0);

    const auto entries = UserPresetFolder::list();
    // The order is alphabetical ignoring case: a byte-wise sort would put "My Sound" before
    // "another one". Unusable files still appear by name, each with its problem, instead of being
    // dropped.
    ASSERT_EQ (entries.size(), 4u);
    EXPECT_EQ (entries[0].preset.name, "another one");
    EXPECT_EQ (entries[1].preset.name, "My Sound");
    EXPECT_EQ (entries[1].preset.values, values);
    EXPECT_TRUE (entries[1].problem.isEmpty());
    EXPECT_EQ (entries[2].preset.name, "Pipe");
    EXPECT_EQ (entries[2].problem, "not a plain file");
    EXPECT_EQ (entries[3].preset.name, "Zeta future");
    EXPECT_TRUE (entries[3].problem.contains ("newer version")) << entries[3].problem;

    // Saving again replaces the file.
    ASSERT_EQ (UserPresetFolder::save ("My Sound", PresetValues::defaults()), juce::String());
    // The count staying at five shows the second save replaced My Sound and added nothing beside
    // it.
    EXPECT_EQ (UserPresetFolder::list()[1].preset.values, PresetValues::defaults());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 5) << "no temporary files left";
}

TEST (UserPresetFolder, RefusesNamesThatAreNotPlainFileNames)
{
    DataHome dataHome;

    // Empty and blank names, both kinds of slash, a parent reference, a leading dot, wildcard and
    // control characters, and leading spaces are all refused.
    const char* const refused[] = { "", "   ", "a/b", "..", ".hidden", "back\\slash", "what?", "tab\there", " padded", "star*" };

    for (const auto* name : refused)
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (UserPresetFolder::nameProblem (name).isNotEmpty());
        // save refuses these names itself, not only nameProblem.
        EXPECT_TRUE (UserPresetFolder::save (name, PresetValues::defaults()).isNotEmpty());
    }

    // 101 characters is over the length limit.
    EXPECT_TRUE (UserPresetFolder::nameProblem (juce::String::repeatedString ("x", 101)).isNotEmpty());
    // Refusal happens before the presets folder is created.
    EXPECT_FALSE (UserPresetFolder::location().exists()) << "nothing was written";
    // Accents, inner spaces, # and brackets are accepted.
    EXPECT_TRUE (UserPresetFolder::nameProblem (juce::CharPointer_UTF8 ("Crème brûlée #2 (loud)")).isEmpty());
}

TEST (UserPresetFolder, AFolderThatCannotBeWrittenGivesAClearMessage)
{
    DataHome dataHome;
    // A file where a folder should be stops even root from creating the folder.
    const auto blocker = dataHome.folder.getChildFile ("blocked");
    blocker.replaceWithText ("a file");
    // location() now lies beneath a regular file, so creating the folder fails. The blocker sits
    // inside DataHome's folder, so the destructor still removes it.
    setenv ("XDG_DATA_HOME", blocker.getFullPathName().toRawUTF8(), 1);

    const auto problem = UserPresetFolder::save ("Kept", PresetValues::defaults());
    // The message must name the full path it could not create, and list stays empty instead of
    // failing.
    EXPECT_TRUE (problem.startsWith ("Cannot create the presets folder " + UserPresetFolder::location().getFullPathName())) << problem;
    EXPECT_TRUE (UserPresetFolder::list().empty());
}

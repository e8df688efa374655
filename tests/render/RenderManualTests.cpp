// The manual page the build makes for plinker-render, read through man(1) as a user reads
// it: it says what --help says, every option and its description, and lists no other.

#include "RenderTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

using namespace RenderTest;

namespace
{
juce::String collapsedSpaces (const juce::String& text)
{
    auto words = juce::StringArray::fromTokens (text, " \t\r\n", "");
    words.removeEmptyStrings();
    return words.joinIntoString (" ");
}

// The entries of --help as it prints them: each prose paragraph, and each option with
// its description, on one line each.
juce::StringArray entriesOf (const juce::String& help)
{
    juce::StringArray entries;
    juce::String entry;

    const auto finish = [&] {
        if (entry.trim().isNotEmpty())
            entries.add (collapsedSpaces (entry));

        entry.clear();
    };

    for (const auto& line : juce::StringArray::fromLines (help))
    {
        const auto isHeading = line.isNotEmpty() && ! line.startsWithChar (' ') && line.trimEnd().endsWithChar (':');
        const auto startsAnOptionOrExample = line.startsWith ("  ") && ! line.startsWith ("   "); // descriptions go on further in

        if (line.trim().isEmpty() || isHeading || line.startsWith ("Usage:") || startsAnOptionOrExample)
            finish();

        if (! isHeading && ! line.startsWith ("Usage:"))
            entry << line << "\n";
    }

    finish();
    return entries;
}

// The options an entry list or a page names at the start of a line: "-o, --output", "--list".
std::set<std::string> optionsAtLineStarts (const juce::String& text, const char* indent)
{
    std::set<std::string> options;
    const std::regex option (std::string ("^") + indent + "((-[a-zA-Z], )?--[a-z][a-z-]*)");

    for (const auto& line : juce::StringArray::fromLines (text))
    {
        std::smatch found;
        const auto lineText = line.toStdString();

        if (std::regex_search (lineText, found, option))
            options.insert (found[1]);
    }

    return options;
}
} // namespace

TEST (RenderManual, PageSaysWhatHelpSaysAndNothingElse)
{
    const juce::File page (PLINKER_RENDER_MANUAL_PAGE);
    ASSERT_TRUE (page.existsAsFile()) << page.getFullPathName();

    ScratchFolder scratch;
    const auto help = render ({ "--help" }, scratch.folder);
    const auto version = render ({ "--version" }, scratch.folder);
    ASSERT_EQ (help.exitCode, 0);
    ASSERT_EQ (version.exitCode, 0);
    EXPECT_EQ (version.out, "plinker-render " PLINKER_VERSION "\n");

    // Plain text, no hyphenation or justification: words and spacing as --help has them.
    const auto shown = run ("/usr/bin/env", { "LC_ALL=C", "MANWIDTH=200", "man", "--no-hyphenation", "--no-justification", "--local-file", page.getFullPathName() },
                            scratch.folder);
    ASSERT_EQ (shown.exitCode, 0) << shown.err;
    const auto pageText = collapsedSpaces (shown.out);

    EXPECT_TRUE (pageText.startsWith ("PLINKER-RENDER(1) User Commands PLINKER-RENDER(1) NAME plinker-render - run the Plinker Lofi Toy Effect"))
        << pageText;
    EXPECT_TRUE (pageText.contains ("Plinker Lofi Toy Effect " PLINKER_VERSION)) << pageText;

    const auto entries = entriesOf (help.out);
    EXPECT_GT (entries.size(), 20);

    for (const auto& entry : entries)
        EXPECT_TRUE (pageText.contains (entry)) << "not in the manual page: " << entry;

    // The page lists exactly the options --help does, each option entry in the OPTIONS section.
    const auto optionsSection = shown.out.fromFirstOccurrenceOf ("\nOPTIONS\n", false, false).upToFirstOccurrenceOf ("\nEXAMPLES\n", false, false);
    const auto helpOptions = optionsAtLineStarts (help.out, "  ");
    EXPECT_EQ (optionsAtLineStarts (optionsSection, "       "), helpOptions);

    for (const auto* expected : { "-o, --output", "--format", "-j, --jobs", "--preset", "--list-presets", "--quality", "--dither", "--version" })
        EXPECT_EQ (helpOptions.count (expected), 1u) << expected;
}

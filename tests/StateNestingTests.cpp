// Saved states are measured for nesting before JUCE's recursive XML reader sees them:
// real depth, so that flat blocks with many elements restore and deep ones are refused.
#include "ProcessorFixture.h"
#include "state/XmlNestingDepth.h"

#include <limits>

namespace
{
// High enough that no case here reaches it, so the counted depth is the real one.
constexpr int generousLimit = 1000;

// The root counts as 1 and text nodes are skipped, so CDATA and plain text add no level.
int depthOfParsedTree (const juce::XmlElement& element)
{
    int deepestChild = 0;

    for (auto* child : element.getChildIterator())
        if (! child->isTextElement())
            deepestChild = std::max (deepestChild, depthOfParsedTree (*child));

    return 1 + deepestChild;
}

// Every parameter gets a value other than its starting one, so a restore shows on all six.
const char* const sixParameters =
    "<PARAM id=\"input\" value=\"-3.0\"/><PARAM id=\"mix\" value=\"40.0\"/>"
    "<PARAM id=\"output\" value=\"2.5\"/><PARAM id=\"param_bit\" value=\"60.0\"/>"
    "<PARAM id=\"param_filter\" value=\"900.0\"/><PARAM id=\"param_toy\" value=\"25.0\"/>";

std::string repeated (const char* piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}
} // namespace

TEST (StateNesting, CountsTheDepthTheReaderBuilds)
{
    struct Case
    {
        const char* name;
        juce::String xml;
        int depth;
    };

    // Markup inside comments, processing instructions, CDATA and quoted values is not counted, and
    // the XML declaration adds no level, so the plug-in's own block is 2 deep. A thousand siblings
    // also stay at 2.
    const Case cases[] = {
        { "our own block", juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>") + sixParameters + "</PARAMETERS>", 2 },
        { "self-closing elements", "<a><b/><b/><b/><b/></a>", 2 },
        { "closed siblings", "<a><b></b><b><c/></b><b></b></a>", 3 },
        { "comments", "<a><!-- <b><c><d> --><b/></a>", 2 },
        { "processing instructions", "<a><?tool <b><c> ?><b/></a>", 2 },
        { "CDATA", "<a><![CDATA[<b><c><d>]]></a>", 1 },
        { "brackets in quoted values", "<a><b x=\"<c><d>\" y='/>' z=\"'>\"/></a>", 2 },
        { "slash in a value", "<a><b x=\"/\"><c/></b></a>", 3 },
        { "entities in values", "<a><b x=\"&lt;c&gt;&amp;&quot;&#60;&#x3c;\"/></a>", 2 },
        { "text and entities", "<a>one &lt;b&gt; two<b>three</b></a>", 2 },
        { "white space in tags", "<a ><b\n x = \"1\" /><b\t></b ></a >", 2 },
        { "a thousand flat elements", "<a>" + juce::String (repeated ("<b x=\"1\"/>", 1000)) + "</a>", 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each depth is checked against the counter and against the tree the JUCE reader actually
        // builds, so the two must agree.
        EXPECT_EQ (xmlNestingDepth (c.xml, generousLimit), c.depth);

        const auto parsed = juce::parseXML (c.xml);
        ASSERT_NE (parsed, nullptr) << "the reader rejects it";
        EXPECT_EQ (depthOfParsedTree (*parsed), c.depth);
    }
}

TEST (StateNesting, FollowsTheReaderThroughTextItRejects)
{
    constexpr auto unbounded = std::numeric_limits<int>::max();

    struct Case
    {
        const char* name;
        juce::String xml;
        int depth;
    };

    // The reader goes on reading (and recursing) after an error; only the result is dropped.
    const Case cases[] = {
        { "quote where an attribute belongs", "<r><a \"x><b><c><d></r>", 4 },
        { "equals sign without a name", "<r><a =\"x<b><c>\"></r>", 3 },
        { "close tags inside a reference", "<r><a>&x</a></a></a>;<b><c></r>", 4 },
        { "markup inside a reference", "<r>&<a><b><c>;</r>", 4 },
        { "unterminated comment", "<r><a><!-- <b><c>", 2 },
        { "unterminated value", "<r><a x=\"<b><c>", 2 },
        { "never closed", "<a><b><c>", 3 },
        { "DOCTYPE", "<!DOCTYPE r [<!ENTITY e \"<a>&e;</a>\">]><r>&e;</r>", unbounded },
        { "character reference at the very end", "<r><a>&#x", unbounded },
        { "character reference at the end of a reference", "<r>&<a>&#x;", unbounded },
        { "processing instruction before text", "<r><a/><?tool?>text</r>", unbounded },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (xmlNestingDepth (c.xml, generousLimit), c.depth);
    }
}

TEST (StateNesting, StopsCountingPastTheLimit)
{
    const auto deep = juce::String (repeated ("<a>", 100000));
    // Counting stops once the limit is passed and returns limit + 1: 65 for a limit of 64, however
    // deep the text goes. A depth equal to the limit is returned as it is.
    EXPECT_EQ (xmlNestingDepth (deep, 64), 65);
    EXPECT_EQ (xmlNestingDepth ("<a><b><c/></b></a>", 2), 3);
    EXPECT_EQ (xmlNestingDepth ("<a><b><c/></b></a>", 3), 3);
}

TEST (StateNesting, BlocksWithManyFlatElementsRestore)
{
    const std::pair<const char*, juce::String> blocks[] = {
        { "200 elements after the parameters", sixParameters + juce::String (repeated ("<EXTRA id=\"host\" value=\"1\"/>", 200)) },
        { "200 elements before the parameters", juce::String (repeated ("<EXTRA/>", 200)) + sixParameters },
        { "comments, CDATA and brackets in values", juce::String ("<!-- <a><b> --><EXTRA note=\"<<<\"/><![CDATA[<<<]]>") + repeated ("<EXTRA><NOTE text=\"a > b\"/></EXTRA>", 100) + sixParameters },
    };

    for (const auto& [name, children] : blocks)
    {
        SCOPED_TRACE (name);
        KRPlinkerToyEffectAudioProcessor processor;
        // Wrapped the way the plug-in stores a state; the extra siblings keep the depth at 2, so
        // the block is accepted.
        const auto block = stateBlock ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>" + children + "</PARAMETERS>");
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        EXPECT_FLOAT_EQ (plainValue (processor, "param_toy"), 25.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, "param_bit"), 60.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, "param_filter"), 900.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, "input"), -3.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, "mix"), 40.0f);
        EXPECT_FLOAT_EQ (plainValue (processor, "output"), 2.5f);
        // The processor's mixValue must also read 40 after the restore.
        EXPECT_FLOAT_EQ (processor.mixValue, 40.0f);
    }
}

TEST (StateNesting, DeepOrEndlessBlocksAreRefusedWhole)
{
    // 65 levels counts PARAMETERS plus 64 nested a; the last case uses the
    // processing-instruction-before-text pattern that the counter reports as unbounded.
    const std::pair<const char*, std::string> deepParts[] = {
        { "100,000 open elements", repeated ("<a>", 100000) },
        { "100,000 levels, closed again", repeated ("<a x=\"1\">", 100000) + repeated ("</a>", 100000) },
        { "65 levels", repeated ("<a>", 64) + repeated ("</a>", 64) },
        { "a reading that never ends", "<X><?tool?>text</X>" },
    };

    for (const auto& [name, deep] : deepParts)
    {
        SCOPED_TRACE (name);
        KRPlinkerToyEffectAudioProcessor processor;
        const auto block = stateBlock ("<?xml version=\"1.0\"?> <PARAMETERS>" + juce::String (sixParameters) + juce::String (deep) + "</PARAMETERS>");
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        // Refused whole: although the six parameters come before the deep part, none is applied,
        // so mix and filter keep their starting values.
        EXPECT_EQ (plainValue (processor, "mix"), 100.0f);
        EXPECT_EQ (plainValue (processor, "param_filter"), 18000.0f);
    }

    // One level less than refused still restores.
    KRPlinkerToyEffectAudioProcessor processor;
    // PARAMETERS plus 63 levels is 64 deep and restores, so refusal begins at 65.
    const auto block = stateBlock ("<PARAMETERS>" + juce::String (sixParameters) + juce::String (repeated ("<a>", 63) + repeated ("</a>", 63)) + "</PARAMETERS>");
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (plainValue (processor, "mix"), 40.0f);
}

/*
 * Checks the block the processor saves and how a restore treats valid, malformed and oversized
 * blocks. The tests bear out this layout: a four-byte magic, a little-endian length at offset 4,
 * the XML text, then one zero byte, so the text spans getSize() - 9 bytes from offset 8. Most
 * tests start from setUnusualValues, so any parameter a restore touches shows up as a difference,
 * and they compare all six plain values through allValues. A block the processor wrote must
 * restore to the same values and save back to the same bytes.
 */
#include "ProcessorFixture.h"

#include <cmath>

namespace
{
// The exact text a new instance saves. Children are sorted by ID (input, mix, output, param_bit,
// param_filter, param_toy), not listed in allIDs order, and each default is written with one
// decimal place.
const char* const freshStateXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS>"
    "<PARAM id=\"input\" value=\"0.0\"/><PARAM id=\"mix\" value=\"100.0\"/>"
    "<PARAM id=\"output\" value=\"0.0\"/><PARAM id=\"param_bit\" value=\"100.0\"/>"
    "<PARAM id=\"param_filter\" value=\"18000.0\"/><PARAM id=\"param_toy\" value=\"0.0\"/>"
    "</PARAMETERS>";

// The six parameter IDs. allValues reads each one through plainValue, so its map holds plain
// values, not normalised ones.
const char* const allIDs[] = { "param_toy", "param_bit", "param_filter", "input", "mix", "output" };

// Wraps children in a root element after the same XML declaration the processor writes. The root
// argument lets RestoreCases try other element names.
juce::String paramsXml (const juce::String& children, const juce::String& root = "PARAMETERS")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + root + ">" + children + "</" + root + ">";
}

std::map<juce::String, float> allValues (KRPlinkerToyEffectAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    for (auto* id : allIDs)
        values[id] = plainValue (processor, id);
    return values;
}

// Each value is away from its default and inside its range. A restore that changes a parameter, or
// leaves one alone, can then be told apart from a fresh instance.
void setUnusualValues (KRPlinkerToyEffectAudioProcessor& processor)
{
    setPlainValue (processor, "param_toy", 12.3f);
    setPlainValue (processor, "param_bit", 44.4f);
    setPlainValue (processor, "param_filter", 777.0f);
    setPlainValue (processor, "input", -5.5f);
    setPlainValue (processor, "mix", 66.6f);
    setPlainValue (processor, "output", 7.7f);
}
} // namespace

TEST (SavedState, AFreshInstanceSavesExactlyTheDocumentedBlock)
{
    KRPlinkerToyEffectAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    const auto expected = stateBlock (freshStateXml);
    ASSERT_EQ (block.getSize(), expected.getSize());
    EXPECT_EQ (block, expected);
    // The length field counts only the text: the 8 header bytes and the closing zero make up the
    // other 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.begin() + 4), block.getSize() - 9);
    EXPECT_EQ (block[block.getSize() - 1], 0);
}

TEST (SavedState, ValuesWrittenAsTheValueTreeWritesDoubles)
{
    KRPlinkerToyEffectAudioProcessor processor;
    // 50.3f is stored as a float, and its double value prints as 50.29999923706055. Whole numbers
    // such as -24 keep a trailing .0.
    setPlainValue (processor, "param_toy", 50.3f);
    setPlainValue (processor, "input", -24.0f);

    juce::MemoryBlock block;
    processor.getStateInformation (block);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);

    EXPECT_TRUE (text.contains ("<PARAM id=\"param_toy\" value=\"50.29999923706055\"/>")) << text;
    EXPECT_TRUE (text.contains ("<PARAM id=\"input\" value=\"-24.0\"/>")) << text;
}

TEST (SavedState, RestoringASavedBlockBringsBackEveryValue)
{
    KRPlinkerToyEffectAudioProcessor source;
    setUnusualValues (source);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    KRPlinkerToyEffectAudioProcessor restored;
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_EQ (allValues (restored), allValues (source));
    // The processor's mixValue and filterValue must follow a restore as well as the parameters.
    // Mix uses EXPECT_FLOAT_EQ because 66.6 has no exact float.
    EXPECT_FLOAT_EQ (restored.mixValue, 66.6f);
    EXPECT_EQ (restored.filterValue, 777.0f);

    juce::MemoryBlock again;
    restored.getStateInformation (again);
    EXPECT_EQ (again, block);
}

TEST (SavedState, RestoreCases)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        std::map<juce::String, float> changes; // expected differences from the unusual values
    };

    // Builds a block whose param_toy child reads 1.0, with an optional mix child appended. The
    // root name can be changed to test which roots are accepted.
    const auto full = [] (const char* mixChild, const juce::String& root = "PARAMETERS") {
        return paramsXml (juce::String ("<PARAM id=\"param_toy\" value=\"1.0\"/>") + mixChild, root);
    };

    // The same valid text with its first magic byte altered, then a block cut to its 8-byte header
    // with no text at all.
    auto wrongMagic = stateBlock (full ("<PARAM id=\"mix\" value=\"5.0\"/>"));
    wrongMagic[0] = 'X';
    auto eightBytes = stateBlock (full ("<PARAM id=\"mix\" value=\"5.0\"/>"));
    eightBytes.setSize (8);

    // Changes list only what a restore should alter; parameters without a child keep their unusual
    // values, such as Bit at 44.4 in the valid case. The length field is tried at zero, at a value
    // that is negative as a signed int, far past the block (the text present is still read) and at
    // 20, which cuts the XML mid-element so nothing applies. Out-of-range text is clamped: 250
    // gives Toy 100, -99 gives Input -24. "loud" and "nan" give zero clamped into range (Filter
    // 100, Mix 0).
    const Case cases[] = {
        { "valid", stateBlock (full ("<PARAM id=\"mix\" value=\"5.0\"/>")), { { "param_toy", 1.0f }, { "mix", 5.0f } } },
        { "lower-case root", stateBlock (full ("", "parameters")), { { "param_toy", 1.0f } } },
        { "other root", stateBlock (full ("", "PRESET")), {} },
        { "wrong magic", wrongMagic, {} },
        { "eight bytes", eightBytes, {} },
        { "length zero", stateBlock (full (""), 0u), {} },
        { "negative length", stateBlock (full (""), 0xFFFFFFF0u), {} },
        { "huge length reads what is there", stateBlock (full (""), 0x7FFFFFF0u), { { "param_toy", 1.0f } } },
        { "short length cuts the text", stateBlock (full (""), 20u), {} },
        { "missing mix child", stateBlock (full ("")), { { "param_toy", 1.0f } } },
        { "mix child without value", stateBlock (full ("<PARAM id=\"mix\"/>")), { { "param_toy", 1.0f }, { "mix", 100.0f } } },
        { "out of range", stateBlock (paramsXml ("<PARAM id=\"param_toy\" value=\"250\"/><PARAM id=\"input\" value=\"-99\"/>")), { { "param_toy", 100.0f }, { "input", -24.0f } } },
        { "not a number", stateBlock (paramsXml ("<PARAM id=\"param_filter\" value=\"loud\"/><PARAM id=\"mix\" value=\"nan\"/>")), { { "param_filter", 100.0f }, { "mix", 0.0f } } },
        { "infinite", stateBlock (paramsXml ("<PARAM id=\"output\" value=\"inf\"/>")), { { "output", 24.0f } } },
        { "off the grid", stateBlock (paramsXml ("<PARAM id=\"param_bit\" value=\"50.04\"/>")), { { "param_bit", 50.0f } } },
        { "unknown id", stateBlock (paramsXml ("<PARAM id=\"volume\" value=\"3\"/>")), {} },
        { "unparsable", stateBlock ("<PARAMETERS><PARAM id="), {} },
        { "not UTF-8", stateBlock (paramsXml ("<PARAM id=\"mix\" value=\"\xff\xfe\x80\"/>")), { { "mix", 0.0f } } },
        { "empty text", stateBlock (juce::String ("\0", 1)), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KRPlinkerToyEffectAudioProcessor processor;
        setUnusualValues (processor);
        // Expected values start from what the instance holds before the restore, and each case
        // overwrites only the IDs it lists. So the mix value with bytes that are not UTF-8 expects
        // Mix 0 and nothing else moved.
        auto expected = allValues (processor);
        for (const auto& [id, value] : c.changes)
            expected[id] = value;

        processor.setStateInformation (c.block.getData(), static_cast<int> (c.block.getSize()));

        for (const auto& [id, value] : expected)
            EXPECT_NEAR (plainValue (processor, id), value, 1e-4f) << id;
        EXPECT_NEAR (processor.mixValue, expected["mix"], 1e-4f);
    }
}

TEST (SavedState, AnUnknownChildIsKeptAndSavedAgain)
{
    KRPlinkerToyEffectAudioProcessor processor;
    // volume is no parameter ID, yet its child survives the restore and is saved ahead of mix.
    const auto block = stateBlock (paramsXml ("<PARAM id=\"volume\" value=\"3\"/><PARAM id=\"mix\" value=\"20.0\"/>"));
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (saved.getData()) + 8, static_cast<int> (saved.getSize()) - 9);

    // The restored document's order comes first, missing parameters follow in ID order.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS><PARAM id=\"volume\" value=\"3\"/>"
                                  "<PARAM id=\"mix\" value=\"20.0\"/><PARAM id=\"input\" value=\"0.0\"/>"))
        << text;
}

TEST (SavedState, HostileBlocksAreReadSafelyAndChangeNothing)
{
    juce::Random random (1234);

    const auto randomBytes = [&random] (size_t size) {
        juce::MemoryBlock block (size);
        for (size_t i = 0; i < size; ++i)
            block[i] = static_cast<char> (random.nextInt (256));
        return block;
    };

    // Built as std::string: appending to a juce::String grows it one piece at a time.
    std::string deep;
    // 200000 nested elements that are never closed, placed inside a valid root.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    // Unknown children are appended until the text passes 10 * 1024 * 1024 bytes, then the root is
    // closed.
    std::string tenMegabytes = "<?xml version=\"1.0\"?> <PARAMETERS>";
    while (tenMegabytes.size() < 10 * 1024 * 1024)
        tenMegabytes += "<X id=\"junk\" value=\"0123456789012345678901234567890123456789\"/>";
    tenMegabytes += "</PARAMETERS>";

    auto withMagic = randomBytes (4096);
    // Puts the accepted header constant, in little-endian order, over the first four random bytes.
    // The reader then gets past the magic check and meets a random length and random text.
    static_cast<juce::uint32*> (withMagic.getData())[0] = juce::ByteOrder::swapIfBigEndian (0x21324356u);

    const std::pair<const char*, juce::MemoryBlock> blocks[] = {
        { "random bytes", randomBytes (1000) },
        { "random after the magic", withMagic },
        { "deeply nested", stateBlock (paramsXml (juce::String (deep))) },
        { "ten megabytes", stateBlock (juce::String (tenMegabytes)) },
        { "empty", juce::MemoryBlock() },
    };

    for (const auto& [name, block] : blocks)
    {
        SCOPED_TRACE (name);
        KRPlinkerToyEffectAudioProcessor processor;
        setUnusualValues (processor);
        const auto before = allValues (processor);

        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

        for (const auto& [id, value] : allValues (processor))
        {
            EXPECT_TRUE (std::isfinite (value)) << id;
            EXPECT_EQ (value, before.at (id)) << id;
        }
    }
}

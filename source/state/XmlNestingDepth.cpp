/*
 * Measures how deeply juce::parseXML would nest elements by walking the same text with a cursor, a
 * current depth and the deepest depth reached, building nothing. xmlNestingDepth makes one
 * NestingReader over the string and calls readDocument, which reads the root with readNextElement.
 * That function's loop calls readChild once per turn, so an open child raises depth and the same
 * loop reads its children instead of recursing. enterLevel sets stopped once deepest passes limit,
 * and every loop checks stopped. References whose text starts with '<' are read again as markup by
 * readEntityElements, which saves and restores the cursor, outOfData and depth around that read.
 */
#include "XmlNestingDepth.h"

#include <limits>

namespace
{
using Text = juce::String::CharPointerType;

bool isIdentifierChar (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

// Returns the first position after a run of name characters, or p itself when none starts there;
// callers compare with p to mean "no name here".
Text findEndOfToken (Text p)
{
    while (isIdentifierChar (*p))
        ++p;

    return p;
}

// Each member mirrors the reader's function of the same name, keeping its moves through
// the text and its out-of-data flag, and nothing of what it builds.
class NestingReader
{
public:
    // input points into the text handed to xmlNestingDepth, which must outlive the reader; only
    // the position is kept.
    NestingReader (Text start, int limitToUse) : input (start), limit (limitToUse) {}

    // Returns 0 for empty text or a header without its closing "?>". It returns the largest int
    // when a DOCTYPE follows the prolog, and otherwise the deepest level met while reading the
    // root element.
    int readDocument()
    {
        if (input.isEmpty() || ! parseHeader())
            return 0;

        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<!DOCTYPE"), 9) == 0)
            return unbounded;

        readNextElement();
        // A stopped count is kept above limit, so a caller comparing with limit refuses it: with
        // limit 10, the eleventh nested element stops the reader and gives 11.
        return stopped ? std::max (deepest, limit + 1) : deepest;
    }

private:
    // Returned for text the reader cannot be measured on; it exceeds any limit.
    static constexpr int unbounded = std::numeric_limits<int>::max();

    enum class Head
    {
        none,   // the reader returns no element
        closed, // an element without children (empty tag, or an error in its tag)
        open    // the reader goes on to read its children
    };

    // Moves past leading whitespace, comments and processing instructions; returns false only when
    // an "<?xml" header has no "?>".
    bool parseHeader()
    {
        skipNextWhiteSpace();

        if (juce::CharacterFunctions::compareUpTo (input, juce::CharPointer_ASCII ("<?xml"), 5) == 0)
        {
            const auto headerEnd = juce::CharacterFunctions::find (input, juce::CharPointer_ASCII ("?>"));

            if (headerEnd.isEmpty())
                return false;

            input = headerEnd + 2;
            skipNextWhiteSpace();
        }

        return true;
    }

    // The reader recurses once per level here; this keeps the levels in a count.
    bool readNextElement()
    {
        // none tells readEntityElements that no further element follows.
        const auto head = readElementHead();

        if (head == Head::none)
            return false;

        // The level outside this element; the loop below ends when a closing tag, a failed child
        // tag or running out of data brings depth back to it or below.
        const auto outerDepth = depth;
        enterLevel();

        if (head == Head::closed)
        {
            // A closed element still counts one level: "<a/>" alone gives deepest 1.
            depth = outerDepth;
            return true;
        }

        // Trace of "<a><b/></a>": a's head takes depth to 1; one turn reads "<b/>", raising
        // deepest to 2 and dropping back to 1; the next reads "</a>", and depth falls to 0, ending
        // the loop with deepest 2.
        while (depth > outerDepth && ! stopped)
        {
            const auto before = input;
            const auto depthBefore = depth;
            readChild();

            // A turn that moves nothing repeats for ever in the reader too: it rolls back
            // over a processing instruction to read text, then stops at its '<'.
            if (input == before && depth == depthBefore && ! outOfData)
                return neverEnding();
        }

        // Restored because stopAll sets depth to 0, and a level's children may leave it anywhere
        // at or below outerDepth.
        depth = outerDepth;
        return true;
    }

    // Counts an element the reader builds one level below the current one.
    void enterLevel()
    {
        // With limit 3, the fourth open level sets deepest to 4 and stops all reading.
        deepest = std::max (deepest, ++depth);

        if (deepest > limit)
            stopped = true;
    }

    // Reads "<name", then attributes of the form name="value" or name='value', and decides from
    // what ends the tag whether children follow.
    Head readElementHead()
    {
        skipNextWhiteSpace();

        if (outOfData || *input != '<')
            return Head::none;

        ++input;
        auto endOfToken = findEndOfToken (input);

        // Whitespace may come between '<' and the name, so "< a>" opens an element, while "<>" or
        // "< >" gives none.
        if (endOfToken == input)
        {
            skipNextWhiteSpace();
            endOfToken = findEndOfToken (input);

            if (endOfToken == input)
                return Head::none;
        }

        input = endOfToken;

        for (;;)
        {
            skipNextWhiteSpace();
            const auto c = *input;

            if (c == '/' && input[1] == '>')
            {
                input += 2;
                return Head::closed;
            }

            if (c == '>')
            {
                ++input;
                return Head::open;
            }

            // Any other character ends the tag as one without children and stays unread for the
            // next turn.
            if (! isIdentifierChar (c))
                return Head::closed;

            input = findEndOfToken (input);
            skipNextWhiteSpace();

            // readNextChar consumes the character; at the end of the text it sets outOfData and
            // does not move.
            if (readNextChar() != '=')
                return Head::closed;

            skipNextWhiteSpace();

            if (*input != '"' && *input != '\'')
                return Head::closed;

            readQuotedString();
        }
    }

    // One turn of the reader's loop over an element's children; leaving a level ends
    // the loop there, out of data ends every level.
    void readChild()
    {
        // Kept because text content starts before its whitespace: if no markup follows, the text
        // block is read from here.
        const auto preWhitespaceInput = input;
        skipNextWhiteSpace();

        // Running out of data inside an element ends every open level at once.
        if (outOfData)
        {
            stopAll();
            return;
        }

        if (*input == '<')
        {
            if (input[1] == '/')
            {
                // The closing name is not checked: any "</...>" ends the current level. Without a
                // '>', the cursor stays on the "</".
                const auto closeTag = input.indexOf ((juce::juce_wchar) '>');

                if (closeTag >= 0)
                    input += closeTag + 1;

                --depth;
                return;
            }

            if (input[1] == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
            {
                // Nine is the length of "<![CDATA["; the section is skipped whole, and an
                // unterminated one ends everything.
                input += 9;
                const auto end = input.indexOf (juce::CharPointer_ASCII ("]]>"));

                if (end < 0)
                    stopAll();
                else
                    input += end + 3;

                return;
            }

            const auto head = readElementHead();

            // A '<' that starts no element ends the current level, as a closing tag would.
            if (head == Head::none)
            {
                --depth;
            }
            else
            {
                // An open child stays entered, so later turns of the same loop read its children
                // one level down; a closed one is left again at once.
                enterLevel();

                if (head == Head::closed)
                    --depth;
            }

            return;
        }

        // Anything else is text, read from before its leading whitespace.
        input = preWhitespaceInput;
        readCharacterBlock();
    }

    // Reads one run of text up to the next '<' that is not a comment; comments inside it are
    // skipped, and the end of the text ends every level.
    void readCharacterBlock()
    {
        for (;;)
        {
            const auto c = *input;

            if (c == '<')
            {
                if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    input += 4;
                    const auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));

                    if (closeComment < 0)
                    {
                        stopAll();
                        return;
                    }

                    input += closeComment + 3;
                    continue;
                }

                return;
            }

            if (c == 0)
            {
                stopAll();
                return;
            }

            if (c == '&')
            {
                // readEntity may set stopped, for a hex reference cut off by the end of the text.
                const auto entity = readEntity();

                if (stopped)
                    return;

                // The reader reads a reference such as "&<a><b>;" as markup.
                if (entity.startsWithChar ('<') && entity[1] != 0)
                    readEntityElements (entity);
            }
            else
            {
                // Plain characters are skipped up to the next markup, reference or end.
                while (*input != '<' && *input != '&' && *input != 0)
                    ++input;
            }
        }
    }

    // Reads the elements in a reference's text as children of the current element: inside one
    // element, "&<a><b>;" opens two more levels and raises deepest to 3. Afterwards the cursor,
    // outOfData and depth return to what they were.
    void readEntityElements (const juce::String& entity)
    {
        const auto oldInput = input;
        const auto oldOutOfData = outOfData;
        const auto oldDepth = depth;

        // entity owns the text read here, so the cursor is restored before entity goes out of
        // scope.
        input = entity.getCharPointer();
        // The end of the reference's text must not look like the end of the document, which is
        // what outOfData means to the callers.
        outOfData = false;

        // Reads one element after another until one fails or the limit is passed.
        while (! stopped && readNextElement())
        {
        }

        input = oldInput;
        outOfData = oldOutOfData;
        depth = oldDepth;
    }

    // Expects the cursor on the opening quote; leaves it after the matching quote, or at the end
    // of the text with outOfData set.
    void readQuotedString()
    {
        const auto quote = readNextChar();

        while (! outOfData && ! stopped)
        {
            const auto c = readNextChar();

            if (c == quote)
                break;

            // Steps back so the character is examined again, either by readEntity, which skips the
            // '&' itself, or by the scan below.
            --input;

            if (c == '&')
            {
                readEntity();
                continue;
            }

            for (;;)
            {
                const auto character = *input;

                if (character == quote)
                {
                    ++input;
                    return;
                }

                if (character == '&')
                    break;

                // The end of the text inside a value ends the outer loop too.
                if (character == 0)
                {
                    outOfData = true;
                    break;
                }

                ++input;
            }
        }
    }

    // Returns the text of a named reference, which is what the reader makes of it
    // without a DOCTYPE; nothing for the others.
    juce::String readEntity()
    {
        // Skips the '&'.
        ++input;

        for (auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            const auto length = (int) std::strlen (name);

            // The five predefined names match regardless of case and give nothing, being no
            // markup.
            if (input.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), length) == 0)
            {
                input += length;
                return {};
            }
        }

        if (*input == '#')
        {
            ++input;

            // Hex: up to eight digits before ';'; a non-digit or a ninth digit ends the scan
            // early.
            if (*input == 'x' || *input == 'X')
            {
                ++input;
                int numChars = 0;

                while (input[0] != ';')
                {
                    // The reader steps over the character that ends the digits, even
                    // when that is the end of the text.
                    if (input[0] == 0)
                    {
                        neverEnding();
                        return {};
                    }

                    if (juce::CharacterFunctions::getHexDigitValue (input[0]) < 0 || ++numChars > 8)
                        break;

                    ++input;
                }

                // Steps over the ';' or over whichever character stopped the scan.
                ++input;
            }
            else if (input[0] >= '0' && input[0] <= '9')
            {
                int numChars = 0;

                for (;;)
                {
                    const auto firstChar = input[0];

                    // Decimal: the end of the text returns without stepping past it.
                    if (firstChar == 0)
                        return {};

                    // At most twelve characters before ';'.
                    if (firstChar == ';' || ++numChars > 12)
                        break;

                    ++input;
                }

                ++input;
            }

            return {};
        }

        // Any other name runs to the next ';' anywhere ahead, even across markup, which is how
        // "&<a><b>;" yields the name "<a><b>". With no ';' at all, the data counts as ended and
        // the cursor stays after the '&'.
        const auto closingSemiColon = input.indexOf ((juce::juce_wchar) ';');

        if (closingSemiColon < 0)
        {
            outOfData = true;
            return {};
        }

        const juce::String name (input, (size_t) closingSemiColon);
        input += closingSemiColon + 1;
        return name;
    }

    // Skips whitespace, comments and processing instructions in any order and number; the end of
    // the text, or an unterminated comment or instruction, sets outOfData.
    void skipNextWhiteSpace()
    {
        for (;;)
        {
            input.incrementToEndOfWhitespace();

            if (input.isEmpty())
            {
                outOfData = true;
                return;
            }

            if (*input == '<' && input[1] == '!' && input[2] == '-' && input[3] == '-')
            {
                input += 4;
                const auto closeComment = input.indexOf (juce::CharPointer_ASCII ("-->"));

                if (closeComment < 0)
                {
                    outOfData = true;
                    return;
                }

                input += closeComment + 3;
                continue;
            }

            if (*input == '<' && input[1] == '?')
            {
                input += 2;
                const auto closeBracket = input.indexOf (juce::CharPointer_ASCII ("?>"));

                if (closeBracket < 0)
                {
                    outOfData = true;
                    return;
                }

                input += closeBracket + 2;
                continue;
            }

            return;
        }
    }

    // At the end of the text returns 0 and leaves the cursor on the terminator, so repeated calls
    // keep returning 0.
    juce::juce_wchar readNextChar()
    {
        const auto c = input.getAndAdvance();

        if (c == 0)
        {
            outOfData = true;
            --input;
        }

        return c;
    }

    // Stops every loop and makes the result the largest int; returns true so readNextElement can
    // hand it back as an element read.
    bool neverEnding()
    {
        stopped = true;
        deepest = unbounded;
        return true;
    }

    // Out of data: the reader unwinds every level and reads nothing more.
    void stopAll()
    {
        outOfData = true;
        depth = 0;
    }

    // Current position; during readEntityElements it points into a reference's text.
    Text input;
    const int limit;
    // Set when the text ran out; loops test it to stop.
    bool outOfData = false;
    // Set once the result is known to exceed limit; never cleared.
    bool stopped = false;
    // Levels open right now, 0 outside the root.
    int depth = 0;
    // Most levels ever open at once, which is the value returned.
    int deepest = 0;
};
} // namespace

int xmlNestingDepth (const juce::String& text, int limit)
{
    return NestingReader (text.getCharPointer(), limit).readDocument();
}

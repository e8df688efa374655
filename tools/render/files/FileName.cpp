/*
 * Carries file names between the system's bytes and juce::String and resolves paths with the
 * system's own calls. fromNative() keeps well-formed UTF-8 below the carried range as it is and
 * turns every other byte into a four-byte carried code point. native() turns those back into the
 * raw bytes for system calls, and shown() writes them as \xHH for messages. currentFolder(),
 * argument(), followLinks(), exists() and isDirectory() work on native() bytes through getcwd,
 * realpath, readlink and stat, converting results back with fromNative().
 */
#include "files/FileName.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Bytes from 0x80 up are carried as U+10FF00 plus the byte: U+10FF80 to U+10FFFF, whose
// UTF-8 is F4 8F BE 80 to F4 8F BF BF.
constexpr char32_t firstCarried = 0x10ff80;

// The lead byte is always F4, since code >> 18 is 4. Example for byte 0xE9: code 0x10FFE9 gives
// F4, then 0x80|0x0F = 8F, 0x80|0x3F = BF, and 0x80|0x29 = A9.
void appendCarried (std::string& out, unsigned char byte)
{
    const char32_t code = 0x10ff00 + byte;
    out += static_cast<char> (0xf4);
    out += static_cast<char> (0x80 | ((code >> 12) & 0x3f));
    out += static_cast<char> (0x80 | ((code >> 6) & 0x3f));
    out += static_cast<char> (0x80 | (code & 0x3f));
}

// The length of the well-formed UTF-8 sequence at `bytes` (shortest form, no surrogates),
// or 0 when none starts there.
size_t wellFormedAt (const unsigned char* bytes, size_t available, char32_t& code)
{
    // Overlong forms are rejected: C0 and C1 by the lead ranges, longer forms by `lowest` (E0 80
    // 80 decodes to 0, below 0x800). F5 and up are rejected as leads, and F4 90 and up as above
    // 0x10FFFF.
    const auto lead = bytes[0];
    size_t length;
    char32_t lowest;

    if (lead < 0x80)
    {
        code = lead;
        return 1;
    }

    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2, lowest = 0x80, code = lead & 0x1f;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, lowest = 0x800, code = lead & 0x0f;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, lowest = 0x10000, code = lead & 0x07;
    else
        return 0;

    // A sequence cut short by the end of the string is not well formed, so its bytes are carried.
    if (length > available)
        return 0;

    for (size_t i = 1; i < length; ++i)
    {
        if ((bytes[i] & 0xc0) != 0x80)
            return 0;

        code = (code << 6) | (bytes[i] & 0x3f);
    }

    const auto surrogate = code >= 0xd800 && code <= 0xdfff;
    return code < lowest || code > 0x10ffff || surrogate ? 0 : length;
}

// Whether a carried byte starts at `bytes` (a UTF-8 string); gives the byte.
bool carriedAt (const unsigned char* bytes, size_t available, unsigned char& byte)
{
    // A third byte of BE covers the carried bytes 0x80–0xBF, and BF covers 0xC0–0xFF.
    if (available < 4 || bytes[0] != 0xf4 || bytes[1] != 0x8f || (bytes[2] != 0xbe && bytes[2] != 0xbf))
        return false;

    // This reverses appendCarried: F4 8F BF A9 gives 0x80 | 0x40 | 0x29 = 0xE9.
    byte = static_cast<unsigned char> (0x80 | ((bytes[2] & 1) << 6) | (bytes[3] & 0x3f));
    return true;
}

// Copies `text`, turning each carried byte into what `carry` appends for it.
template <typename Carry>
std::string mapCarried (const std::string& text, Carry carry)
{
    std::string out;
    out.reserve (text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*> (text.data());

    for (size_t i = 0; i < text.size();)
    {
        unsigned char byte;

        if (carriedAt (bytes + i, text.size() - i, byte))
        {
            carry (out, byte);
            i += 4;
        }
        else
            out += text[i++];
    }

    return out;
}

// stat gets the native bytes, so a carried name reaches the system as its original bytes; symbolic
// links are followed.
bool statusOf (const juce::File& file, struct stat& status)
{
    return ::stat (FileName::native (file).c_str(), &status) == 0;
}
} // namespace

juce::String FileName::fromNative (const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (text);
    const auto size = std::strlen (text);
    std::string carried;
    carried.reserve (size);

    for (size_t i = 0; i < size;)
    {
        char32_t code;
        const auto length = wellFormedAt (bytes + i, size - i, code);

        // ASCII is always copied, so only bytes from 0x80 up are ever carried.
        if (length > 0 && code < firstCarried)
        {
            carried.append (text + i, length);
            i += length;
        }
        else
        {
            // A byte no character starts with, or a character that would read as carried bytes.
            for (const auto end = i + std::max<size_t> (length, 1); i < end; ++i)
                appendCarried (carried, bytes[i]);
        }
    }

    // The size is passed explicitly, so the conversion does not depend on finding a terminator.
    return juce::String::fromUTF8 (carried.data(), static_cast<int> (carried.size()));
}

std::string FileName::native (const juce::String& path)
{
    // Carried code points become their raw bytes again; all other bytes are copied unchanged.
    return mapCarried (path.toStdString(), [] (std::string& out, unsigned char byte) { out += static_cast<char> (byte); });
}

std::string FileName::native (const juce::File& file)
{
    return native (file.getFullPathName());
}

std::string FileName::shown (const std::string& text)
{
    // This is for display only: the \xHH text does not convert back to the original name.
    return mapCarried (text, [] (std::string& out, unsigned char byte) {
        const char* const digits = "0123456789ABCDEF";
        out += "\\x";
        out += digits[byte >> 4];
        out += digits[byte & 15];
    });
}

std::string FileName::shown (const juce::File& file)
{
    return shown (file.getFullPathName().toStdString());
}

juce::File FileName::currentFolder()
{
    std::vector<char> buffer (4096);

    // On ERANGE the buffer doubles and getcwd retries; any other failure falls back to JUCE's
    // working folder.
    while (::getcwd (buffer.data(), buffer.size()) == nullptr)
    {
        if (errno != ERANGE)
            return juce::File::getCurrentWorkingDirectory();

        buffer.resize (buffer.size() * 2);
    }

    return juce::File (fromNative (buffer.data()));
}

bool FileName::exists (const juce::File& file)
{
    struct stat status;
    return statusOf (file, status);
}

bool FileName::isDirectory (const juce::File& file)
{
    struct stat status;
    return statusOf (file, status) && S_ISDIR (status.st_mode);
}

juce::File FileName::argument (const juce::String& text)
{
    auto path = native (text);

    // An empty argument becomes the working folder followed by "/", which the loop below reduces
    // to the folder itself.
    if (path.empty() || path[0] != '/')
        path = native (currentFolder()) + "/" + path;

    std::vector<std::string> parts;
    // lastDots is the count of parts up to and including the last "." or "..". Example in /home/u:
    // "dir/../x.wav" gives parts home, u, dir, .., x.wav and lastDots 4, so realpath resolves
    // "/home/u/dir/.." and "/x.wav" is appended as text. The last name need not exist. Empty
    // parts, as in "a//b", are skipped.
    size_t lastDots = 0; // the parts up to here go to the system

    for (size_t start = 0; start <= path.size();)
    {
        const auto end = std::min (path.find ('/', start), path.size());

        if (end > start)
        {
            parts.push_back (path.substr (start, end - start));

            if (parts.back() == "." || parts.back() == "..")
                lastDots = parts.size();
        }

        start = end + 1;
    }

    std::string resolved;

    for (size_t i = 0; i < lastDots; ++i)
        resolved += "/" + parts[i];

    if (lastDots > 0)
    {
        char* real = ::realpath (resolved.c_str(), nullptr);

        // If a folder on the way does not exist, the absolute path is returned unresolved, so that
        // opening it fails with the system's own error.
        if (real == nullptr)
            return juce::File::createFileWithoutCheckingPath (fromNative (path.c_str()));

        // Root comes back as an empty string so that the appended parts do not start with "//".
        resolved = std::strcmp (real, "/") == 0 ? std::string() : std::string (real);
        std::free (real);
    }

    for (size_t i = lastDots; i < parts.size(); ++i)
        resolved += "/" + parts[i];

    return juce::File::createFileWithoutCheckingPath (fromNative (resolved.empty() ? "/" : resolved.c_str()));
}

std::string FileName::followLinks (std::string path)
{
    // Forty hops end the walk through a link loop.
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat status;
        char link[PATH_MAX];

        if (::lstat (path.c_str(), &status) != 0 || ! S_ISLNK (status.st_mode))
            break;

        const auto length = ::readlink (path.c_str(), link, sizeof (link));

        // readlink does not add a terminator, and a result that fills the buffer may be cut short,
        // so either case stops the walk.
        if (length <= 0 || static_cast<size_t> (length) >= sizeof (link))
            break;

        const std::string leadsTo (link, static_cast<size_t> (length));
        const auto slash = path.rfind ('/');
        const auto folder = slash == 0 || slash == std::string::npos ? std::string ("/") : path.substr (0, slash);
        // A relative target is resolved against the folder holding the link, not the working
        // folder.
        path = leadsTo[0] == '/' ? leadsTo : folder + "/" + leadsTo;
    }

    return path;
}

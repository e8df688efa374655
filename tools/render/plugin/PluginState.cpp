/*
 * Moves the plug-in's component state between the instance and files without VST3 SDK headers, by
 * unwrapping and rewrapping the XML that JUCE's VST3 host puts around it. get and set are inverses
 * over the IComponent child. readFile loads and checks a state file, and parameterIds lists the id
 * attributes of a state's top-level elements.
 */
#include "plugin/PluginState.h"

#include "RenderError.h"
#include "files/FileName.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// JUCE's VST3 host wraps the component state, base64-encoded, in an XML element of this
// name inside its own state; reaching it that way needs no VST3 SDK headers here.
const char* const hostStateTag = "VST3PluginState";
const char* const componentTag = "IComponent";

// The magic that JUCE's XML-to-binary state blocks start with.
bool looksLikeState (const juce::MemoryBlock& data)
{
    return data.getSize() > 8 && std::memcmp (data.getData(), "VC2!", 4) == 0;
}
} // namespace

juce::MemoryBlock PluginState::get (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);

    juce::MemoryBlock component;

    // If any step fails, because the data is not JUCE XML binary or has no IComponent child, the
    // block stays empty.
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize())))
        if (const auto* element = xml->getChildByName (componentTag))
            component.fromBase64Encoding (element->getAllSubText());

    return component;
}

void PluginState::set (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    juce::XmlElement hostState (hostStateTag);
    // The wrapper built here holds the component child and nothing else.
    hostState.createNewChildElement (componentTag)->addTextElement (state.toBase64Encoding());

    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (hostState, wrapped);
    plugin.setStateInformation (wrapped.getData(), static_cast<int> (wrapped.getSize()));
}

juce::MemoryBlock PluginState::readFile (const juce::File& file)
{
    const auto path = "'" + FileName::shown (file) + "'";
    struct stat status;

    // A directory or any other non-regular file is reported as not existing too.
    if (::stat (FileName::native (file).c_str(), &status) != 0 || ! S_ISREG (status.st_mode))
        throw RenderError ("state file " + path + " does not exist");

    juce::MemoryBlock data;
    const auto descriptor = ::open (FileName::native (file).c_str(), O_RDONLY | O_CLOEXEC);
    // errno is captured at once, before any later call can change it.
    auto error = descriptor < 0 ? errno : 0;

    for (char buffer[16384]; error == 0;)
    {
        const auto got = ::read (descriptor, buffer, sizeof (buffer));

        // An interrupted read matches none of the branches and is retried; the loop ends on end of
        // file or on the first other error.
        if (got < 0 && errno != EINTR)
            error = errno;
        else if (got == 0)
            break;
        else if (got > 0)
            data.append (buffer, static_cast<size_t> (got));
    }

    // The file is closed on the error path as well, before the throw.
    if (descriptor >= 0)
        ::close (descriptor);

    if (error != 0)
        throw RenderError ("cannot read state file " + path + " (" + std::strerror (error) + ")");

    if (! looksLikeState (data))
        throw RenderError ("state file " + path + " is not a saved plug-in state");

    return data;
}

juce::StringArray PluginState::parameterIds (const juce::MemoryBlock& state)
{
    juce::StringArray ids;

    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize())))
        for (const auto* child : xml->getChildIterator())
            if (child->hasAttribute ("id"))
                ids.add (child->getStringAttribute ("id"));

    return ids;
}

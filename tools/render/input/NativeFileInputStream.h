#pragma once

#include <juce_core/juce_core.h>

// juce::FileInputStream for a file named in FileName's form: opened by its native bytes,
// which JUCE's own stream would spell differently for a name that is no UTF-8.
class NativeFileInputStream : public juce::InputStream
{
public:
    explicit NativeFileInputStream (const juce::File& file);
    ~NativeFileInputStream() override;

    bool openedOk() const { return descriptor >= 0; }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

private:
    int descriptor = -1;
    juce::int64 length = 0;
    juce::int64 position = 0;
};

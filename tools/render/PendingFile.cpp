#include "PendingFile.h"

#include "RenderError.h"

PendingFile::PendingFile (const juce::File& targetFile, const juce::String& description)
    : target (targetFile),
      whatItIs (description),
      temporary (targetFile, juce::TemporaryFile::useHiddenFile) // a run that is killed leaves only a hidden file
{
    const auto path = "'" + target.getFullPathName().toStdString() + "'";

    if (target.isDirectory())
        throw RenderError ("cannot write " + whatItIs.toStdString() + " " + path + ": it is a directory");

    if (! target.getParentDirectory().isDirectory())
        throw RenderError ("cannot write " + whatItIs.toStdString() + " " + path + ": its folder does not exist");

    auto fileStream = std::make_unique<juce::FileOutputStream> (temporary.getFile());

    if (fileStream->failedToOpen())
        throw RenderError ("cannot write " + whatItIs.toStdString() + " " + path + ": "
                           + fileStream->getStatus().getErrorMessage().toStdString());

    stream = std::move (fileStream);
}

void PendingFile::commit()
{
    if (stream != nullptr)
        stream->flush();

    stream.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        throw RenderError ("cannot move the finished " + whatItIs.toStdString() + " to '"
                           + target.getFullPathName().toStdString() + "'");
}

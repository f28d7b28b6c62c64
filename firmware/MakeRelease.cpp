// Build step: writes the firmware release file that ships beside the program,
// a keyed data file whose payload is the release image.
#include "datafile/DataFile.h"
#include "platform/Dialogs.h"
#include "sim/FirmwareImage.h"

#include <cstdio>
#include <cstring>

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s OUTPUT.qzf\n", argv[0]);
        return 2;
    }
    const juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // No windows in a build: any box the data file would show is an error.
    ScriptedDialogs boxes;
    setDialogs (&boxes);

    // An earlier build's file is replaced whole, not read.
    target.deleteFile();
    const auto code = FirmwareImage::releaseCode();
    const auto image = FirmwareImage::make (FirmwareImage::releaseVersion, code.getData(), code.getSize());
    {
        DataFile release (target, firmwareKey, largestReleaseFile, DataFile::IfMissing::startEmpty);
        if (auto* out = release.getOutputStream())
            out->write (image.getData(), image.getSize());
    }
    setDialogs (nullptr);

    for (const auto& box : boxes.shown())
        std::fprintf (stderr, "%s: %s\n", box.title.toRawUTF8(), box.message.toRawUTF8());
    if (! boxes.shown().empty() || target.getSize() != (juce::int64) image.getSize() + (juce::int64) std::strlen (firmwareKey) + 1)
    {
        std::fprintf (stderr, "could not write %s\n", target.getFullPathName().toRawUTF8());
        return 1;
    }
    return 0;
}

// Build step: writes the firmware release file that ships beside the program,
// a keyed data file whose payload is the release image.
#include "datafile/DataFile.h"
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

    // An earlier build's file is replaced whole, not read.
    target.deleteFile();
    const auto code = FirmwareImage::releaseCode();
    const auto image = FirmwareImage::make (FirmwareImage::releaseVersion, code.getData(), code.getSize());
    DataFile release (target, firmwareKey, releaseFileKind, DataFile::IfMissing::startEmpty);
    auto* out = release.getOutputStream();
    if (out == nullptr || ! out->write (image.getData(), image.getSize()))
    {
        std::fprintf (stderr, "%s\n", release.loadOutcome().sentence.toRawUTF8());
        return 1;
    }
    const auto saved = release.save();
    if (! saved || target.getSize() != (juce::int64) image.getSize() + (juce::int64) std::strlen (firmwareKey) + 1)
    {
        std::fprintf (stderr, "could not write %s: %s\n", target.getFullPathName().toRawUTF8(), saved.sentence.toRawUTF8());
        return 1;
    }
    return 0;
}

#include "datafile/DataFile.h"

#include <cstring>
#include <limits>

namespace
{
const char* const unableToOpen = "Unable to open the data file.";
const char* const unableToAllocate = "Unable to allocate memory for this data file.";

// A zeroed buffer, or null when the memory can't be had (never throws).
bool allocate (juce::HeapBlock<uint8_t>& block, int64_t size)
{
    if (size < 0 || size > std::numeric_limits<int32_t>::max())
        return false;
    block.calloc ((size_t) juce::jmax<int64_t> (size, 1));
    return block != nullptr;
}
} // namespace

//==============================================================================
Crypter::Crypter (const uint8_t* keyBytes, int32_t length)
    : keyLength (juce::jmax (length, 0)),
      position (keyLength > 0 ? 4 % keyLength : 0)
{
    jassert (keyLength > 0); // an empty key would leave the file in plain text
    key.calloc ((size_t) keyLength + 1);
    if (keyLength > 0)
        std::memcpy (key.get(), keyBytes, (size_t) keyLength);
}

int Crypter::crypt (uint8_t* buffer, int length)
{
    if (keyLength <= 0)
        return length;
    for (int i = 0; i < length; ++i)
    {
        buffer[i] ^= key[position];
        if (++position == keyLength)
            position = 0;
    }
    return length;
}

//==============================================================================
DataFile::DataFile (const juce::File& f, const juce::String& keyText, juce::int64 largest, IfMissing missing)
    : file (f), largestFile (largest), ifMissing (missing)
{
    const auto utf8 = keyText.toUTF8();
    keyLength = (int32_t) utf8.sizeInBytes() - 1;
    key.calloc ((size_t) keyLength + 1);
    std::memcpy (key.get(), utf8.getAddress(), (size_t) keyLength);
    load();
}

DataFile::~DataFile()
{
    outputStream.reset();
    inputStream.reset();
    payload.reset();
}

const void* DataFile::getData() const
{
    return payload != nullptr ? payload->getData() : nullptr;
}

int32_t DataFile::getSize() const
{
    return payload != nullptr ? (int32_t) payload->getSize() : 0;
}

juce::MemoryInputStream* DataFile::getInputStream()
{
    if (payload == nullptr)
        return nullptr;
    if (inputStream == nullptr)
        inputStream = std::make_unique<juce::MemoryInputStream> (*payload, false);
    return inputStream.get();
}

juce::MemoryOutputStream* DataFile::getOutputStream()
{
    if (payload == nullptr)
        return nullptr;
    if (outputStream == nullptr)
        outputStream = std::make_unique<juce::MemoryOutputStream> (*payload, false);
    return outputStream.get();
}

void DataFile::load()
{
    if (! file.existsAsFile())
    {
        // Nothing is created here: a mistyped path must not leave an empty file behind.
        if (file.exists())
            loaded = Outcome::failure ("Loading error", unableToOpen); // a folder, or something else that is no file
        else if (ifMissing == IfMissing::refuse)
            loaded = Outcome::failure ("Loading error", "The file \"" + file.getFullPathName() + "\" does not exist.");
        else
            payload = std::make_unique<juce::MemoryBlock>();
        return;
    }

    // The size is known before anything is read: a huge file is never taken in.
    const int64_t n = file.getSize();
    if (n > largestFile)
    {
        loaded = Outcome::failure ("Loading error", "The file \"" + file.getFullPathName() + "\" is too large: it holds "
                                     + juce::String (n) + " bytes, and a file of its kind holds at most "
                                     + juce::String (largestFile) + ".");
        return;
    }

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
    {
        loaded = Outcome::failure ("Loading error", unableToOpen);
        return;
    }

    juce::HeapBlock<uint8_t> buffer;
    if (! allocate (buffer, n))
    {
        loaded = Outcome::failure ("Loading error", unableToAllocate);
        return;
    }
    // A short read leaves zeros, which fail the header check below.
    stream.read (buffer.get(), (int) n);
    Crypter (key.get(), keyLength).crypt (buffer.get(), (int) n);

    // A file too short to hold the key and the separator is no data file either.
    if (n < keyLength + 1 || std::memcmp (buffer.get(), key.get(), (size_t) keyLength) != 0)
    {
        loaded = Outcome::failure ("Checking error", "This file is not an ulverin crypted firmware file.");
        return;
    }
    // Byte K, the separator, is not examined.
    payload = std::make_unique<juce::MemoryBlock> (buffer.get() + keyLength + 1, (size_t) (n - keyLength - 1));
}

Outcome DataFile::save()
{
    if (payload == nullptr)
        return loaded; // nothing was loaded that could be saved
    if (outputStream != nullptr)
        outputStream->flush(); // trims the payload to what was written

    const int64_t total = (int64_t) payload->getSize() + keyLength + 1;
    juce::HeapBlock<uint8_t> buffer;
    if (! allocate (buffer, total))
        return Outcome::failure ("Storing error", unableToAllocate);
    std::memcpy (buffer.get(), key.get(), (size_t) keyLength);
    buffer[keyLength] = 0;
    if (payload->getSize() > 0)
        std::memcpy (buffer.get() + keyLength + 1, payload->getData(), payload->getSize());
    Crypter (key.get(), keyLength).crypt (buffer.get(), (int) total);

    // The new content goes to a temporary file beside the old one and replaces
    // it only when it is whole, so a failed store never loses the file. A new
    // file gets its folders.
    file.getParentDirectory().createDirectory();
    juce::TemporaryFile temporary (file);
    bool written = false;
    {
        juce::FileOutputStream out (temporary.getFile(), 32768);
        if (out.openedOk())
        {
            out.write (buffer.get(), (size_t) total);
            out.flush();
            written = out.getStatus().wasOk();
        }
    }
    // The stream reports a short write only sometimes (disk full, size limit):
    // the file's size tells for sure.
    written = written && temporary.getFile().getSize() == total;

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
        return Outcome::failure ("Storing error", unableToOpen);
    return Outcome::success();
}

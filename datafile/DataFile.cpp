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

Outcome decipher (const uint8_t* key, int32_t keyLength, const juce::MemoryBlock& fileBytes, juce::MemoryBlock& payload)
{
    juce::MemoryBlock plain (fileBytes);
    auto* bytes = static_cast<uint8_t*> (plain.getData());
    const auto n = plain.getSize();
    Crypter (key, keyLength).crypt (bytes, (int) n);

    // A file too short to hold the key and the separator is no data file either.
    if (n < (size_t) keyLength + 1 || std::memcmp (bytes, key, (size_t) keyLength) != 0)
        return Outcome::failure ("Checking error", "This file is not an ulverin crypted firmware file.");
    // Byte K, the separator, is not examined.
    payload.replaceAll (bytes + keyLength + 1, n - (size_t) keyLength - 1);
    return Outcome::success();
}
} // namespace

Outcome decipherDataFile (const juce::MemoryBlock& fileBytes, const juce::String& keyText, juce::MemoryBlock& payload)
{
    const auto utf8 = keyText.toUTF8();
    return decipher (reinterpret_cast<const uint8_t*> (utf8.getAddress()), (int32_t) utf8.sizeInBytes() - 1, fileBytes,
                     payload);
}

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
DataFile::DataFile (const juce::File& f, const juce::String& keyText, const FileKind& k, IfMissing missing)
    : file (f), kind (k), ifMissing (missing)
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
    // Nothing is created here: a mistyped path must not leave an empty file behind.
    const auto checked = readCheckedFile (file, kind);
    if (checked.problem == FileProblem::missing && ifMissing == IfMissing::startEmpty)
    {
        payload = std::make_unique<juce::MemoryBlock>();
        return;
    }
    if (! checked.wasRead())
    {
        loaded = Outcome::failure ("Loading error", checked.sentence);
        return;
    }
    auto deciphered = std::make_unique<juce::MemoryBlock>();
    loaded = decipher (key.get(), keyLength, checked.bytes, *deciphered);
    if (loaded)
        payload = std::move (deciphered);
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

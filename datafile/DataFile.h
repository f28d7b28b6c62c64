#pragma once

#include "platform/CheckedFile.h"
#include "platform/Outcome.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>

// The keyed data file: the firmware release file and the preset files share it.
// On disk every byte is XORed with a repeating key stream that starts at key
// byte 4; the plaintext is the key text itself (the file's magic), one
// separator byte, then the payload.

inline constexpr const char* firmwareKey = "BeychltuhqidNkkjTfgldozm";
inline constexpr const char* presetKey = "MtcdnlllmnmvVpybCtrunaQshc";

// The largest file of each kind; reading a larger one stops one byte past it.
// A preset file: the key, the separator and one preset of 87 bytes.
inline constexpr juce::int64 presetFileSize = (juce::int64) std::char_traits<char>::length (presetKey) + 1 + 87;
// A release file: the key, the separator and an image that the instrument's
// flash can hold (512 KiB, its LPC2368's).
inline constexpr juce::int64 instrumentFlashSize = 512 * 1024;
inline constexpr juce::int64 largestReleaseFile =
    (juce::int64) std::char_traits<char>::length (firmwareKey) + 1 + instrumentFlashSize;

inline constexpr FileKind presetFileKind { "preset file", (size_t) presetFileSize };
inline constexpr FileKind releaseFileKind { "firmware release file", (size_t) largestReleaseFile };

// A data file's own bytes deciphered: the payload after the key text and the
// separator, or a "Checking error" when they do not begin with the key text
// (a file too short to hold it included).
Outcome decipherDataFile (const juce::MemoryBlock& fileBytes, const juce::String& keyText, juce::MemoryBlock& payload);

// The key stream. Enciphering and deciphering are the same operation; a fresh
// Crypter starts every file at key byte 4.
class Crypter
{
public:
    Crypter (const uint8_t* key, int32_t keyLength);

    // XORs `length` bytes in place and moves along the key. Returns length.
    int crypt (uint8_t* buffer, int length);

private:
    juce::HeapBlock<uint8_t> key;
    int32_t keyLength;
    int32_t position;
};

// One use of one data file. Loads and deciphers in the constructor; writes
// only when save() is called. Problems are returned with their sentences
// (titled "Loading error", "Checking error" or "Storing error"), never shown
// here.
class DataFile
{
public:
    // What a missing file means: an error for a file to be read, a new empty
    // payload for a file about to be written (nothing is created on disk
    // until the file is stored).
    enum class IfMissing
    {
        refuse,
        startEmpty
    };

    // The file is read as a file of `kind` (platform/CheckedFile.h): a
    // regular file only, never more than one byte past the kind's bound.
    DataFile (const juce::File& file, const juce::String& keyText, const FileKind& kind,
              IfMissing ifMissing = IfMissing::refuse);
    ~DataFile();

    // How the load went: a failure, with its sentence, when there is no payload.
    const Outcome& loadOutcome() const noexcept { return loaded; }

    // Null and 0 when there is no payload (after any load error).
    const void* getData() const;
    int32_t getSize() const;

    // Created on the first call and owned here; null without a payload.
    juce::MemoryInputStream* getInputStream();
    // Writes from offset 0 and replaces the payload; nothing reaches the disk
    // before save().
    juce::MemoryOutputStream* getOutputStream();

    // Enciphers the payload and replaces the file with it through a temporary
    // file beside it (its folders made when missing): the file is either the
    // whole new one or left as it was (a "Storing error" when it could not be
    // written: a read-only folder, a full disk).
    Outcome save();

private:
    void load();

    juce::File file;
    FileKind kind;
    IfMissing ifMissing;
    std::unique_ptr<juce::MemoryBlock> payload;
    std::unique_ptr<juce::MemoryInputStream> inputStream;
    std::unique_ptr<juce::MemoryOutputStream> outputStream;
    juce::HeapBlock<uint8_t> key;
    int32_t keyLength = 0;
    Outcome loaded;

    JUCE_DECLARE_NON_COPYABLE (DataFile)
};

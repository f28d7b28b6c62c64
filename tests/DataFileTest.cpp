#include "datafile/DataFile.h"

#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
using Bytes = std::vector<uint8_t>;

// A kind whose bound the files of these tests stay within.
constexpr FileKind anyKind { "data file", 1 << 20 };

Bytes keyBytes (const char* key)
{
    return Bytes (key, key + std::strlen (key));
}

// The cipher written out from the file layout, independently of Crypter:
// byte i is XORed with key byte (4 + i) mod K.
Bytes encipher (const Bytes& plain, const char* key)
{
    const auto k = keyBytes (key);
    Bytes out (plain);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] ^= k[(4 + i) % k.size()];
    return out;
}

Bytes plainFile (const char* key, uint8_t separator, const Bytes& payload)
{
    Bytes plain = keyBytes (key);
    plain.push_back (separator);
    plain.insert (plain.end(), payload.begin(), payload.end());
    return plain;
}

Bytes readBytes (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    const auto* p = static_cast<const uint8_t*> (block.getData());
    return Bytes (p, p + block.getSize());
}

void writeBytes (const juce::File& f, const Bytes& bytes)
{
    f.deleteFile();
    juce::FileOutputStream out (f);
    ASSERT_TRUE (out.openedOk());
    if (! bytes.empty()) // an empty vector has no data to point at
    {
        ASSERT_TRUE (out.write (bytes.data(), bytes.size()));
    }
}

Bytes payloadOf (const DataFile& data)
{
    const auto* p = static_cast<const uint8_t*> (data.getData());
    return p == nullptr ? Bytes() : Bytes (p, p + data.getSize());
}

class DataFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("datafile", "");
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override
    {
        folder.deleteRecursively();
    }

    // Writes a payload through a DataFile, as the program stores one.
    void store (const juce::File& f, const char* key, const Bytes& payload)
    {
        DataFile data (f, key, anyKind, DataFile::IfMissing::startEmpty);
        auto* out = data.getOutputStream();
        ASSERT_NE (out, nullptr);
        out->write (payload.data(), payload.size());
        const auto saved = data.save();
        EXPECT_TRUE (saved) << saved.sentence;
    }

    static void expectFailure (const Outcome& outcome, const juce::String& title, const juce::String& sentence)
    {
        EXPECT_FALSE (outcome);
        EXPECT_EQ (outcome.title, title);
        EXPECT_EQ (outcome.sentence, sentence);
    }

    juce::File folder;
};

TEST_F (DataFileTest, KeyStreamStartsAtKeyByteFourAndWraps)
{
    for (const char* key : { firmwareKey, presetKey })
    {
        SCOPED_TRACE (key);
        const auto k = keyBytes (key);
        const int n = (int) k.size() + 6; // past the wrap, and once more round to byte 4
        Bytes buffer ((size_t) n, 0);

        Crypter crypter (k.data(), (int32_t) k.size());
        // In two pieces: the position carries over from one call to the next.
        EXPECT_EQ (crypter.crypt (buffer.data(), 3), 3);
        EXPECT_EQ (crypter.crypt (buffer.data() + 3, n - 3), n - 3);

        EXPECT_EQ (buffer[0], k[4]);
        EXPECT_EQ (buffer[k.size() - 5], k.back());
        EXPECT_EQ (buffer[k.size() - 4], k[0]);
        EXPECT_EQ (buffer[k.size()], k[4]);
        EXPECT_EQ (buffer, encipher (Bytes ((size_t) n, 0), key));

        // The same operation deciphers.
        Crypter (k.data(), (int32_t) k.size()).crypt (buffer.data(), n);
        EXPECT_EQ (buffer, Bytes ((size_t) n, 0));
    }
}

TEST_F (DataFileTest, StoredFileHasTheLayoutAndReadsBack)
{
    const auto f = folder.getChildFile ("release.qzf");
    Bytes payload;
    for (int i = 0; i < 300; ++i)
        payload.push_back ((uint8_t) (i * 7 + 3));

    store (f, firmwareKey, payload);
    EXPECT_EQ (readBytes (f), encipher (plainFile (firmwareKey, 0x00, payload), firmwareKey));

    {
        DataFile data (f, firmwareKey, anyKind);
        EXPECT_EQ (payloadOf (data), payload);
        auto* in = data.getInputStream();
        ASSERT_NE (in, nullptr);
        EXPECT_EQ (in, data.getInputStream());
        EXPECT_EQ (in->getPosition(), 0);
        EXPECT_EQ (in->readByte(), (char) payload[0]);
        EXPECT_TRUE (data.loadOutcome());
    }
    // Only reading: the file is left as it was, and no stray files appear.
    EXPECT_EQ (readBytes (f), encipher (plainFile (firmwareKey, 0x00, payload), firmwareKey));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (DataFileTest, RewritingReplacesThePayload)
{
    const auto f = folder.getChildFile ("x.preset");
    store (f, presetKey, Bytes (87, 0x5a));

    // A shorter write shortens the payload.
    store (f, presetKey, { 1, 2, 3 });
    EXPECT_EQ (payloadOf (DataFile (f, presetKey, anyKind)), (Bytes { 1, 2, 3 }));

    // Nothing reaches the disk before save(), whatever was written to the stream.
    {
        DataFile data (f, presetKey, anyKind);
        ASSERT_NE (data.getOutputStream(), nullptr);
        data.getOutputStream()->write (Bytes (87, 0x77).data(), 87);
    }
    EXPECT_EQ (payloadOf (DataFile (f, presetKey, anyKind)), (Bytes { 1, 2, 3 }));

    // Asking for the stream, writing nothing and saving leaves the key and separator alone.
    {
        DataFile data (f, presetKey, anyKind);
        ASSERT_NE (data.getOutputStream(), nullptr);
        EXPECT_EQ (data.getOutputStream(), data.getOutputStream());
        EXPECT_TRUE (data.save());
    }
    EXPECT_EQ (readBytes (f), encipher (plainFile (presetKey, 0x00, {}), presetKey));
    EXPECT_EQ (readBytes (f).size(), std::strlen (presetKey) + 1);
}

TEST_F (DataFileTest, LoadingFilesOnDisk)
{
    struct Case
    {
        const char* name;
        Bytes fileBytes;
        bool loads;
        Bytes payload;
    };
    const Case cases[] = {
        { "key and separator only: present, empty", encipher (plainFile (firmwareKey, 0, {}), firmwareKey), true, {} },
        { "separator not examined", encipher (plainFile (firmwareKey, 0x6b, { 9, 8 }), firmwareKey), true, { 9, 8 } },
        { "preset file opened with the firmware key", encipher (plainFile (presetKey, 0, { 1 }), presetKey), false, {} },
        { "not enciphered", plainFile (firmwareKey, 0, { 1 }), false, {} },
        { "key without separator", encipher (keyBytes (firmwareKey), firmwareKey), false, {} },
        { "a few bytes of the key", encipher (Bytes (firmwareKey, firmwareKey + 5), firmwareKey), false, {} },
        { "empty file", {}, false, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto f = folder.getChildFile ("case.qzf");
        writeBytes (f, c.fileBytes);
        {
            DataFile data (f, firmwareKey, anyKind);
            if (c.loads)
            {
                EXPECT_EQ (payloadOf (data), c.payload);
                ASSERT_NE (data.getInputStream(), nullptr);
                EXPECT_EQ (data.getInputStream()->getNumBytesRemaining(), (juce::int64) c.payload.size());
                EXPECT_TRUE (data.loadOutcome());
            }
            else
            {
                EXPECT_EQ (data.getData(), nullptr);
                EXPECT_EQ (data.getSize(), 0);
                EXPECT_EQ (data.getInputStream(), nullptr);
                EXPECT_EQ (data.getOutputStream(), nullptr);
                expectFailure (data.loadOutcome(), "Checking error", "This file is not an ulverin crypted firmware file.");
                // Saving what was never loaded writes nothing and says why.
                expectFailure (data.save(), "Checking error", "This file is not an ulverin crypted firmware file.");
            }
        }
        // Nothing is written on a load error, nor by a reader.
        EXPECT_EQ (readBytes (f), c.fileBytes);
    }
}

TEST_F (DataFileTest, AMissingFileIsNeverCreatedByALoad)
{
    const auto f = folder.getChildFile ("a/b/new.preset");
    {
        DataFile data (f, presetKey, anyKind);
        EXPECT_EQ (data.getInputStream(), nullptr);
        EXPECT_EQ (data.getOutputStream(), nullptr);
        expectFailure (data.loadOutcome(), "Loading error", "There is no file " + f.getFullPathName() + ".");
    }
    EXPECT_FALSE (f.exists());
    EXPECT_FALSE (folder.getChildFile ("a").exists());

    // A file about to be written starts empty; nothing is on disk until it is stored.
    {
        DataFile data (f, presetKey, anyKind, DataFile::IfMissing::startEmpty);
        ASSERT_NE (data.getInputStream(), nullptr);
        EXPECT_TRUE (data.getInputStream()->isExhausted());
        EXPECT_EQ (data.getSize(), 0);
    }
    EXPECT_FALSE (f.exists());
    store (f, presetKey, { 4, 5 });
    EXPECT_EQ (readBytes (f), encipher (plainFile (presetKey, 0x00, { 4, 5 }), presetKey)); // with its folders

    // Where it can't be written (a file stands where its folder should be).
    const auto blocked = f.getChildFile ("inside.preset");
    {
        DataFile data (blocked, presetKey, anyKind, DataFile::IfMissing::startEmpty);
        ASSERT_NE (data.getOutputStream(), nullptr);
        data.getOutputStream()->writeByte (1);
        expectFailure (data.save(), "Storing error", "Unable to open the data file.");
    }
    EXPECT_FALSE (blocked.exists());
}

TEST_F (DataFileTest, AFileLargerThanItsKindIsRefused)
{
    struct Case
    {
        const char* key;
        FileKind kind;
        juce::int64 size;
        bool loads;
    };
    const Case cases[] {
        { presetKey, presetFileKind, presetFileSize, true },
        { presetKey, presetFileKind, presetFileSize + 1, false },
        { presetKey, presetFileKind, juce::int64 (2) << 30, false },
        { firmwareKey, releaseFileKind, largestReleaseFile, true },
        { firmwareKey, releaseFileKind, largestReleaseFile + 1, false },
        { firmwareKey, releaseFileKind, juce::int64 (5) << 30, false },
    };
    EXPECT_EQ (presetFileSize, 114);
    EXPECT_EQ (largestReleaseFile, 24 + 1 + 512 * 1024);

    const auto f = folder.getChildFile ("big.data");
    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " " + juce::String (c.size));
        // A valid file of the key whose tail is a hole: nothing like its size is written.
        writeBytes (f, encipher (plainFile (c.key, 0x00, { 1, 2, 3 }), c.key));
        ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) c.size), 0);

        DataFile data (f, c.key, c.kind);
        if (c.loads)
        {
            EXPECT_EQ (data.getSize(), c.size - (juce::int64) std::strlen (c.key) - 1);
            EXPECT_TRUE (data.loadOutcome());
            continue;
        }
        EXPECT_EQ (data.getInputStream(), nullptr);
        expectFailure (data.loadOutcome(), "Loading error",
                       f.getFullPathName() + " is too large for a " + c.kind.name + ": a " + c.kind.name
                           + " holds at most " + juce::String ((juce::int64) c.kind.maxBytes) + " bytes.");
    }
}

// A store that can't complete must leave the old file whole and say so.
class FailingStoreTest : public DataFileTest
{
protected:
    void expectOldFileKept (const juce::File& f, const std::function<Outcome()>& storeThatFails)
    {
        const auto before = encipher (plainFile (presetKey, 0, Bytes (87, 0x11)), presetKey);
        writeBytes (f, before);

        expectFailure (storeThatFails(), "Storing error", "Unable to open the data file.");

        EXPECT_EQ (readBytes (f), before);
        // No half-written temporary file is left behind.
        EXPECT_EQ (f.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
    }
};

TEST_F (FailingStoreTest, DiskFullMidWrite)
{
    const auto f = folder.getChildFile ("full.preset");
    expectOldFileKept (f, [&] {
        DataFile data (f, presetKey, anyKind);
        EXPECT_NE (data.getOutputStream(), nullptr);
        data.getOutputStream()->write (Bytes (40000, 0x22).data(), 40000);
        const FileSizeLimit limit (1024);
        return data.save();
    });
}

TEST_F (FailingStoreTest, NoRoomForTheTemporaryFile)
{
    // The longest name the folder takes: the temporary name beside it is too long.
    const auto f = folder.getChildFile (juce::String::repeatedString ("p", 248) + ".preset");
    expectOldFileKept (f, [&] {
        DataFile data (f, presetKey, anyKind);
        EXPECT_NE (data.getOutputStream(), nullptr);
        data.getOutputStream()->writeByte (1);
        return data.save();
    });
}
} // namespace

#include "storage/DataFile.h"

#include <sys/stat.h>

juce::String DataFile::lineText (const char* bytes, size_t size)
{
    // Only ASCII is ever written to these files. Any other byte makes the line one replacement
    // character (still a line, which then reads as nothing valid): the framework's UTF-8 reading
    // is never handed bytes that may not be valid UTF-8, on which it can build a string that
    // lacks its terminator.
    for (size_t i = 0; i < size; ++i)
        if ((unsigned char) bytes[i] >= 0x80)
            return juce::String::charToString (0xfffd);

    return juce::String::fromUTF8 (bytes, (int) size);
}

juce::StringArray DataFile::readLines (const juce::File& file, juce::int64 maxBytesRead, int maxLineBytes)
{
    juce::StringArray lines;

    if (! file.existsAsFile())
        return lines;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return lines;

    juce::MemoryOutputStream line;
    bool tooLong = false;
    char buffer[8192];
    juce::int64 total = 0;

    auto finishLine = [&]
    {
        if (! tooLong)
            lines.add (lineText (static_cast<const char*> (line.getData()), line.getDataSize()));

        line.reset();
        tooLong = false;
    };

    while (total < maxBytesRead && ! in.isExhausted())
    {
        auto n = in.read (buffer, (int) juce::jmin ((juce::int64) sizeof (buffer), maxBytesRead - total));

        if (n <= 0)
            break;

        // A file saved by an editor that marks UTF-8 starts with the byte-order mark, which is
        // no part of its first line.
        const auto atStart = total == 0;
        const auto marked = atStart && n >= 3 && (unsigned char) buffer[0] == 0xef && (unsigned char) buffer[1] == 0xbb
            && (unsigned char) buffer[2] == 0xbf;

        total += n;

        for (int i = marked ? 3 : 0; i < n; ++i)
        {
            auto c = buffer[i];

            if (c == '\n' || c == '\r')
            {
                // CR LF, LF and a lone CR all end a line; the LF of CR LF then ends an empty one.
                finishLine();
            }
            else if (! tooLong)
            {
                if (line.getDataSize() >= (size_t) maxLineBytes)
                    tooLong = true;
                else
                    line.writeByte (c);
            }
        }
    }

    finishLine();
    return lines;
}

juce::Result DataFile::replace (const juce::File& target, const std::string& bytes, Access access)
{
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
        if (const auto made = folder.createDirectory(); made.failed())
            return juce::Result::fail ("cannot create " + folder.getFullPathName() + ": " + made.getErrorMessage());

    if (target.isDirectory())
        return juce::Result::fail (target.getFileName() + " is a folder, in " + folder.getFullPathName());

    // Written in full to a hidden temporary file beside the target, flushed to disk, and only
    // then moved over it: a reader, a crash or a full disk never leaves half a file behind.
    const juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk())
            return juce::Result::fail (
                "cannot write in " + folder.getFullPathName() + ": " + out.getStatus().getErrorMessage());

        if (! out.write (bytes.data(), bytes.size()))
            return juce::Result::fail (
                "cannot write " + target.getFileName() + ": " + out.getStatus().getErrorMessage());

        out.flush();

        if (out.getStatus().failed())
            return juce::Result::fail (
                "cannot write " + target.getFileName() + ": " + out.getStatus().getErrorMessage());
    }

    if (temporary.getFile().getSize() != (juce::int64) bytes.size())
        return juce::Result::fail ("cannot write " + target.getFileName() + ": the disk may be full");

    // Before the move: the target is never readable by others, not even for a moment.
    if (access == Access::userOnly && chmod (temporary.getFile().getFullPathName().toRawUTF8(), 0600) != 0)
        return juce::Result::fail ("cannot make " + target.getFileName() + " private");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("cannot replace " + target.getFullPathName());

    removeInterruptedSaves (target);
    return juce::Result::ok();
}

void DataFile::removeInterruptedSaves (const juce::File& target)
{
    // A save killed between writing its temporary file and moving it leaves that file behind.
    // Only old ones go: a younger one may belong to another copy of the program saving now.
    const auto pattern = "." + target.getFileNameWithoutExtension() + "_temp*";
    const auto cutOff = juce::Time::getCurrentTime() - juce::RelativeTime::seconds (60.0);

    for (auto& leftover : target.getParentDirectory().findChildFiles (juce::File::findFiles, false, pattern))
        if (leftover.getLastModificationTime() < cutOff)
            leftover.deleteFile();
}

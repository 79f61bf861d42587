/*
 * Tests StageViewLink, which makes, checks, stores and formats the share code. newCode must give
 * distinct codes that use all of a 31-letter set about evenly, and matches must compare exactly.
 * loadOrCreate must keep a code across calls in a file only the user can read. It must also
 * replace any content that isCode refuses, and renew must switch to a new code that later loads
 * return.
 */
#include "share/StageViewLink.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <set>

TEST (StageViewLink, CodesAreRandomReadableAndMatchedExactly)
{
    std::set<juce::String> seen;
    std::map<juce::juce_wchar, int> letters;

    for (int i = 0; i < 2000; ++i)
    {
        const auto code = StageViewLink::newCode();
        ASSERT_TRUE (StageViewLink::isCode (code)) << code;
        seen.insert (code);

        for (auto c : code)
            ++letters[c];
    }

    // No two of the 2000 codes are the same.
    EXPECT_EQ (seen.size(), 2000u);

    // Each of the 31 letters about 24000 / 31 = 774 times: none favoured.
    EXPECT_EQ (letters.size(), 31u);

    for (auto& [letter, count] : letters)
    {
        // The bounds 600 and 950 bracket the expected 774 per letter, so a letter drawn markedly
        // too often or too rarely fails.
        EXPECT_GT (count, 600) << (char) letter;
        EXPECT_LT (count, 950) << (char) letter;
    }

    const juce::String code = "k7m2p9x4w3ab";
    EXPECT_TRUE (StageViewLink::matches (code, "k7m2p9x4w3ab"));

    for (auto other : { "", "k7m2p9x4w3a", "k7m2p9x4w3abb", "K7M2P9X4W3AB", "k7m2p9x4w3ac", "k7m2p9x4w3ab/" })
        EXPECT_FALSE (StageViewLink::matches (code, other)) << other;

    // An empty stored code matches nothing, not even an empty request.
    EXPECT_FALSE (StageViewLink::matches ("", "")) << "no code at all opens nothing";
}

TEST (StageViewLink, TheCodeSurvivesARestartAndANewLinkReplacesIt)
{
    // TemporaryFile only gives an unused path; createDirectory makes it the data folder.
    juce::TemporaryFile folder;
    const auto dataFolder = folder.getFile();
    dataFolder.createDirectory();

    const auto first = StageViewLink::loadOrCreate (dataFolder);
    EXPECT_TRUE (StageViewLink::isCode (first));
    EXPECT_EQ (StageViewLink::loadOrCreate (dataFolder), first) << "a phone's bookmark survives a restart";

    struct stat info
    {};
    ASSERT_EQ (stat (StageViewLink::getFile (dataFolder).getFullPathName().toRawUTF8(), &info), 0);
    // Masking with 0777 keeps the permission bits, and 0600 is read and write for the owner only.
    EXPECT_EQ (info.st_mode & 0777, 0600u) << "the code is a secret: readable by the user alone";

    const auto renewed = StageViewLink::renew (dataFolder);
    EXPECT_NE (renewed, first);
    EXPECT_EQ (StageViewLink::loadOrCreate (dataFolder), renewed);

    // A damaged, crafted or huge file: a new code rather than whatever it holds.
    for (auto text : { "", "short\n", "k7m2p9x4w3a0\n", "../../etc/passwd\n", "k7m2p9x4w3ab<script>\n" })
    {
        SCOPED_TRACE (text);
        StageViewLink::getFile (dataFolder).replaceWithText (text, false, false, "\n");
        const auto code = StageViewLink::loadOrCreate (dataFolder);
        EXPECT_TRUE (StageViewLink::isCode (code)) << code;
        // Loading again returns the same code, so the replacement was written to the file and not
        // only returned.
        EXPECT_EQ (StageViewLink::loadOrCreate (dataFolder), code);
    }

    // 1 << 20 is 1048576 copies of k, far longer than a code, so the file is refused rather than
    // cut to length.
    StageViewLink::getFile (dataFolder).replaceWithText (juce::String::repeatedString ("k", 1 << 20));
    EXPECT_TRUE (StageViewLink::isCode (StageViewLink::loadOrCreate (dataFolder)));

    // The link is http, the address and port, then /s/, the code and a closing slash, which judge
    // requires.
    EXPECT_EQ (StageViewLink::address ("192.168.1.20", 9280, "k7m2p9x4w3ab"),
        "http://192.168.1.20:9280/s/k7m2p9x4w3ab/");
}

/*
 * Checks how lightbox definitions are listed, located and read below the host's application
 * folder. Before each test the fixture makes a temporary folder and sets it as the application
 * folder; Define then writes a lightbox.ini into a folder of the given name. Names come back from
 * ListLightboxNames, and a name goes through GetLightboxIniPath and ReadLightboxValue to reach its
 * values. A missing definition, section or key gives an empty text, not an error.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/Lightbox.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;

namespace
{
// A host folder with a lightbox directory; each definition gets the given lightbox.ini text.
class LightboxDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_app = MakeTempDir("host");
        // ListLightboxNames and ReadLightboxValue take no folder argument, so the application
        // folder has to be set before either is called.
        SetAppFolder(m_app);
    }
    void Define(const std::string& name, const std::string& ini)
    {
        // Paths are joined without adding a separator, so m_app has to end with one. The lightbox
        // directory comes into being only through such a write; a test that writes nothing runs
        // without it.
        WriteTextFile(m_app + "lightbox/" + name + "/lightbox.ini", ini);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> out;
        for (const CString& n : ListLightboxNames())
            out.push_back(n.ToUtf8());
        return out;
    }
    std::string m_app;
};
} // namespace

TEST_F(LightboxDir, ListingDropsOtherAddOnsFilesAndNamesThatNameNothing)
{
    // Ten of these fifteen folders are dropped. Cycle goes while cycle2 stays, and my-nivo-slider
    // goes while Nivo-Lightbox stays, so a shared beginning or word is not enough. fancy.box
    // stays, but is listed as "fancy", the part before its dot.
    for (const char* folder :
         {"magnificpopup", "Cycle", "PIKACHOOSE", "cycle2", "my-nivo-slider", "Nivo-Lightbox",
          "fancy.box", "jqFancyTransitions", "fluidbox", "jcarousel", "unitegallery", "prettyphoto",
          ".hidden", "...", "a\\b"})
        Define(folder, "");
    WriteTextFile(m_app + "lightbox/readme.txt", "not a lightbox");
    // A file without an extension looks like a definition's name, yet only folders are listed.
    WriteTextFile(m_app + "lightbox/plainfile", "");
    std::vector<std::string> names = Names();
    // Sorted so that the result does not depend on the listing order. The comparison is by byte,
    // which puts the capital N before the lower-case names.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Nivo-Lightbox", "cycle2", "fancy", "magnificpopup",
                                               "prettyphoto"}));
}

TEST_F(LightboxDir, MissingOrEmptyDirectoryListsNothing)
{
    EXPECT_TRUE(Names().empty());
    MakeTempDir("unused");
    // This write creates the lightbox directory with a file but no folder in it, the second of the
    // two empty cases.
    WriteTextFile(m_app + "lightbox/file.txt", "");
    EXPECT_TRUE(Names().empty());
}

TEST_F(LightboxDir, IniPathAndValues)
{
    // The values cover the quoting rules: a pair of double or single quotes around the whole value
    // is removed, while quotes inside it, the backslashes before them and the final semicolon of
    // the script are kept.
    Define("magnificpopup", "[attribute]\r\nrel = \"lightbox[$ID$]\"\r\n[init]\r\n"
                            "script=$(\"#$ID$\").magnificPopup({$SETTINGS$});\r\n"
                            "settings='delegate:\\'a\\''\r\n");
    EXPECT_EQ(GetLightboxIniPath(u"magnificpopup"),
              CString::FromUtf8(m_app + "lightbox/magnificpopup/lightbox.ini"));
    EXPECT_EQ(ReadLightboxValue(u"magnificpopup", u"attribute", u"rel", 256), u"lightbox[$ID$]");
    // Section and key are found whatever their case: the file has "init" and "script".
    EXPECT_EQ(ReadLightboxValue(u"magnificpopup", u"INIT", u"Script", 512),
              u"$(\"#$ID$\").magnificPopup({$SETTINGS$});");
    EXPECT_EQ(ReadLightboxValue(u"magnificpopup", u"init", u"settings", 512), u"delegate:\\'a\\'");
    EXPECT_EQ(ReadLightboxValue(u"magnificpopup", u"init", u"missing", 512), u"");
    EXPECT_EQ(ReadLightboxValue(u"magnificpopup", u"nosection", u"rel", 512), u"");
    EXPECT_EQ(ReadLightboxValue(u"notinstalled", u"attribute", u"rel", 256), u"");
    EXPECT_EQ(ReadLightboxValue(u"(none)", u"attribute", u"rel", 256), u"");
}

TEST_F(LightboxDir, LongValuesAreCutAtCapacity)
{
    const std::string settings(600, 's');
    const std::string rel(300, 'r');
    Define("box", "[attribute]\nrel=" + rel + "\n[init]\nsettings=" + settings + "\n");
    // The capacity counts a terminator, as a C buffer does: 512 leaves 511 characters and 256
    // leaves 255. A capacity of 1 therefore leaves none, and 0 gives an empty text too.
    EXPECT_EQ(ReadLightboxValue(u"box", u"init", u"settings", 512).ToUtf8(),
              settings.substr(0, 511));
    EXPECT_EQ(ReadLightboxValue(u"box", u"attribute", u"rel", 256).ToUtf8(), rel.substr(0, 255));
    EXPECT_EQ(ReadLightboxValue(u"box", u"attribute", u"rel", 1), u"");
    EXPECT_EQ(ReadLightboxValue(u"box", u"attribute", u"rel", 0), u"");
}

TEST_F(LightboxDir, ValuesAreReadAnewAtEveryCall)
{
    Define("box", "[attribute]\nrel=one\n");
    EXPECT_EQ(ReadLightboxValue(u"box", u"attribute", u"rel", 256), u"one");
    // Overwrites the same file. A value cached by the first read would still be "one".
    Define("box", "[attribute]\nrel=two\n");
    EXPECT_EQ(ReadLightboxValue(u"box", u"attribute", u"rel", 256), u"two");
}

TEST_F(LightboxDir, ListedDottedNameReadsTheTitlesFolder)
{
    Define("fancy.box", "[attribute]\nrel=fancy\n");
    ASSERT_EQ(Names(), std::vector<std::string>{"fancy"});
    // The read takes the listed title as the folder name. Only lightbox/fancy.box exists, not
    // lightbox/fancy, so the value is empty.
    EXPECT_EQ(ReadLightboxValue(u"fancy", u"attribute", u"rel", 256), u"");
}

// A project file is outside input: its lightbox name must not lead reads outside the directory.
TEST_F(LightboxDir, NamesThatCouldLeaveTheDirectoryReadAsNotInstalled)
{
    // Copies of this text lie where bad names would lead: ".." to the application folder, "." and
    // the empty name to the lightbox directory itself. A read that got there would return "leaked"
    // instead of nothing.
    const std::string ini = "[attribute]\nrel=leaked\n";
    WriteTextFile(m_app + "lightbox.ini", ini);
    WriteTextFile(m_app + "lightbox/lightbox.ini", ini);
    Define("sub/inner", ini);
    Define("back\\slash", ini);
    Define("good", ini);
    // The last two names carry a NUL, kept because the length is passed explicitly. Code that
    // stopped at the NUL would see ".." and "good".
    const CString names[] = {u"",
                             u".",
                             u"..",
                             u"sub/inner",
                             u"back\\slash",
                             u"../lightbox/good",
                             u"good/",
                             u"/good",
                             CString(std::u16string(u"..\0x", 4)),
                             CString(std::u16string(u"good\0", 5))};
    for (const CString& name : names)
    {
        SCOPED_TRACE(name.ToUtf8());
        EXPECT_FALSE(IsLightboxName(name));
        EXPECT_TRUE(GetLightboxIniPath(name).IsEmpty());
        EXPECT_TRUE(GetLightboxFolder(name).IsEmpty());
        EXPECT_EQ(ReadLightboxValue(name, u"attribute", u"rel", 256), u"");
    }
    // The counter-check: a plain name does reach such a file, so the empty results above come from
    // refusing the name.
    EXPECT_EQ(ReadLightboxValue(u"good", u"attribute", u"rel", 256), u"leaked");
    // "sub" is listed although it holds no lightbox.ini directly: listing goes by the folder and
    // does not look for the file.
    EXPECT_EQ(Names(), (std::vector<std::string>{"good", "sub"}));
}

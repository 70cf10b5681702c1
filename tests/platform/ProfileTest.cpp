/*
 * Checks how values are looked up in INI text, first through a function that works on bytes in
 * memory and then through the system-style call that reads a file into a caller's buffer. The
 * first group settles the grammar: sections, keys, quotes, encodings and line ends. The second
 * settles what the call adds: cutting to the buffer's capacity, the default value, and noticing
 * that a file changed after it was read. The last of these depends on a replaceable clock and on
 * modification times that the test sets itself.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Profile.h"
#include "tests/support/TestSupport.h"

using platform::FindIniValue;

namespace
{
// Turns an absent key into a visible marker, so that it cannot be mistaken for a key whose value
// is empty.
std::string Value(std::string_view ini, const char16_t* section, const char16_t* key)
{
    const auto v = FindIniValue(ini, section, key);
    return v ? v->ToUtf8() : "<missing>";
}

// Reads through the system-style call and checks on the way that the returned count is the text's
// length without its terminator. The buffer holds 255 characters and the terminator, which limits
// the values a test can read with it.
std::string Read(const std::string& path, const char16_t* section, const char16_t* key,
                 const char16_t* defaultValue = u"")
{
    WCHAR buffer[256];
    const DWORD n = GetPrivateProfileStringW(section, key, defaultValue, buffer, 256,
                                             CString::FromUtf8(path));
    EXPECT_EQ(n, DWORD(CString(buffer).GetLength()));
    return CString(buffer).ToUtf8();
}

// Gives a file the modification time t, seconds since 1970.
void SetModified(const std::string& path, std::time_t t)
{
    // The first entry is the access time and the second the modification time, both set to a whole
    // second.
    const timespec times[2] = {{t, 0}, {t, 0}};
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Builds the bytes of a little-endian UTF-16 file, starting with the byte order mark FF FE.
// U+03A9, for example, becomes A9 03.
std::string Utf16File(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text)
    {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}
} // namespace

TEST(IniReader, Lookup)
{
    const std::string ini = "; comment\r\n"
                            "top=before any section\r\n"
                            "[Attribute]\r\n"
                            "  REL  =   lightbox[gallery]   \r\n"
                            "empty=\r\n"
                            "dq=\"quoted value\"\r\n"
                            "sq='single'\r\n"
                            "mixed=\"open'\r\n"
                            "inner=a \"b\" c\r\n"
                            "twice=\"\"x\"\"\r\n"
                            "lonequote=\"\r\n"
                            "eq=a=b=c\r\n"
                            "tab=\tvalue\t\r\n"
                            "[ init ]\n"
                            "script=$(\"#$ID$\").x({$SETTINGS$});\n"
                            "[attribute]\n"
                            "late=from a second section of the same name\n";
    // The expected text is UTF-8 because Value returns UTF-8, while section and key are given in
    // UTF-16.
    struct Case
    {
        const char16_t* section;
        const char16_t* key;
        const char* expected;
    };
    // One pair of matching quotes is removed, so ""x"" keeps its inner pair, and "open' stays
    // whole because its ends differ. A lone quote is both first and last character and must not
    // count as a pair. The value starts after the first equals sign, so eq gives a=b=c. Names
    // match in any letter case, but the second section named attribute is not searched, so late is
    // missing, as is a key that stands before any section.
    const Case cases[] = {
        {u"attribute", u"rel", "lightbox[gallery]"},
        {u"ATTRIBUTE", u"Rel", "lightbox[gallery]"},
        {u"attribute", u"empty", ""},
        {u"attribute", u"dq", "quoted value"},
        {u"attribute", u"sq", "single"},
        {u"attribute", u"mixed", "\"open'"},
        {u"attribute", u"inner", "a \"b\" c"},
        {u"attribute", u"twice", "\"x\""},
        {u"attribute", u"lonequote", "\""},
        {u"attribute", u"eq", "a=b=c"},
        {u"attribute", u"tab", "value"},
        {u"init", u"script", "$(\"#$ID$\").x({$SETTINGS$});"},
        {u"attribute", u"script", "<missing>"},
        {u"attribute", u"late", "<missing>"},
        {u"attribute", u"top", "<missing>"},
        {u"missing", u"rel", "<missing>"},
        {u"attribute", u"nokey", "<missing>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(ini, c.section, c.key), c.expected)
            << CString(c.section).ToUtf8() << "/" << CString(c.key).ToUtf8();
}

TEST(IniReader, Encodings)
{
    const std::string utf8 = "[attribute]\nrel=gr\xc3\xbc\xc3\x9f \xe2\x82\xac\n";
    EXPECT_EQ(Value(utf8, u"attribute", u"rel"), "gr\u00fc\u00df \u20ac");
    EXPECT_EQ(Value("\xEF\xBB\xBF" + utf8, u"attribute", u"rel"), "gr\u00fc\u00df \u20ac");
    EXPECT_EQ(Value("\xEF\xBB\xBF[attribute]\nrel=x\n", u"attribute", u"rel"), "x")
        << "a BOM does not hide the first section";
    const std::string utf16 =
        Utf16File(u"[Attribute]\r\nrel=\"\u00e4\u03a9\"\r\n[init]\r\nsettings=s\r\n");
    EXPECT_EQ(Value(utf16, u"attribute", u"rel"), "\u00e4\u03a9");
    EXPECT_EQ(Value(utf16, u"init", u"settings"), "s");
    // One extra byte is half of a UTF-16 unit; it must not spoil the value before it.
    EXPECT_EQ(Value(utf16 + "\x41", u"init", u"settings"), "s") << "an odd last byte is ignored";
    EXPECT_EQ(Value("", u"attribute", u"rel"), "<missing>");
    EXPECT_EQ(Value("\xFF\xFE", u"attribute", u"rel"), "<missing>");
    // The length of 10 is given because the text contains a NUL, where a plain literal would end.
    // The value v, NUL, w keeps all three characters.
    EXPECT_EQ(Value(std::string("[a]\nk=v\0w\n", 10), u"a", u"k").size(), 3u);
}

TEST(IniReader, SystemCallCutsAtCapacityAndFallsBackToTheDefault)
{
    const std::string dir = testing_support::MakeTempDir("ini");
    const std::string path = dir + "lightbox.ini";
    testing_support::WriteTextFile(path,
                                   "[init]\nsettings=" + std::string(600, 's') + "\nshort=ab\n");
    const CString file = CString::FromUtf8(path);
    // The buffer is larger than the capacity passed below and filled with a marker, so a write
    // beyond the capacity shows.
    std::vector<WCHAR> buffer(1024, u'#');
    // The capacity counts the terminator: of 600 characters, 511 fit in 512 places, the terminator
    // takes index 511, and index 512 still holds the marker.
    EXPECT_EQ(GetPrivateProfileStringW(u"init", u"settings", u"", buffer.data(), 512, file), 511u);
    EXPECT_EQ(CString(buffer.data()), CString(u's', 511));
    EXPECT_EQ(buffer[512], u'#');
    // Capacity 3 just holds "ab" and its terminator; with 2 the value is cut to "a". The count
    // returned is what was stored, not the full length.
    EXPECT_EQ(GetPrivateProfileStringW(u"init", u"short", u"", buffer.data(), 3, file), 2u);
    EXPECT_EQ(CString(buffer.data()), u"ab");
    EXPECT_EQ(GetPrivateProfileStringW(u"init", u"short", u"", buffer.data(), 2, file), 1u);
    EXPECT_EQ(CString(buffer.data()), u"a");
    EXPECT_EQ(GetPrivateProfileStringW(u"init", u"missing", u"dflt", buffer.data(), 512, file), 4u);
    EXPECT_EQ(CString(buffer.data()), u"dflt");
    // A file that is not there gives the default, here an empty one, and the buffer is emptied of
    // the text from the call before.
    EXPECT_EQ(GetPrivateProfileStringW(u"init", u"short", u"", buffer.data(), 512,
                                       CString::FromUtf8(dir + "none.ini")),
              0u);
    EXPECT_EQ(CString(buffer.data()), u"");
    EXPECT_EQ(GetPrivateProfileStringW(u"init", u"short", u"", buffer.data(), 512,
                                       CString::FromUtf8(dir)),
              0u)
        << "a folder reads as a missing file";
    // With capacity 0 there is no room even for a terminator, so the buffer must stay as it is.
    buffer[0] = u'#';
    EXPECT_EQ(GetPrivateProfileStringW(u"init", u"short", u"", buffer.data(), 0, file), 0u);
    EXPECT_EQ(buffer[0], u'#');
}

TEST(IniReader, LinesEndAtCrAtLfAndAtCrLf)
{
    const std::string lines[] = {"[attribute]", "rel=first", "[init]", "script=s()",
                                 "settings='o'"};
    struct Case
    {
        const char* name;
        std::string ends[5];
    };
    // The CR LF row leaves its last line without an end, so the value at the end of the text must
    // still be read. In the mixed row, LF followed by CR is two line ends with an empty line
    // between them, which must do no harm.
    const Case cases[] = {
        {"CR", {"\r", "\r", "\r", "\r", "\r"}},
        {"LF", {"\n", "\n", "\n", "\n", "\n"}},
        {"CR LF", {"\r\n", "\r\n", "\r\n", "\r\n", ""}},
        {"mixed", {"\r", "\n", "\r\n", "\n\r", "\r"}},
    };
    for (const Case& c : cases)
    {
        std::string ini;
        for (int i = 0; i < 5; ++i)
            ini += lines[i] + c.ends[i];
        EXPECT_EQ(Value(ini, u"attribute", u"rel"), "first") << c.name;
        EXPECT_EQ(Value(ini, u"init", u"script"), "s()") << c.name;
        EXPECT_EQ(Value(ini, u"init", u"settings"), "o") << c.name;
        // If a line end were missed, the [init] header would be swallowed and its keys would fall
        // to the section before it.
        EXPECT_EQ(Value(ini, u"attribute", u"script"), "<missing>") << c.name;
    }
    EXPECT_EQ(Value(Utf16File(u"[a]\rk=v\r[b]\rk=w\r"), u"b", u"k"), "w");
}

TEST(IniReader, DefaultLosesItsTrailingBlanks)
{
    const std::string dir = testing_support::MakeTempDir("ini-default");
    const std::string path = dir + "lightbox.ini";
    testing_support::WriteTextFile(path, "[init]\nkept=value  \n");
    WCHAR buffer[64];
    const CString file = CString::FromUtf8(path);
    // The default has nine characters, two of them trailing blanks, so seven come back.
    EXPECT_EQ(GetPrivateProfileStringW(u"init", u"none", u"default  ", buffer, 64, file), 7u);
    EXPECT_EQ(CString(buffer), u"default");
    // Tabs go as well as blanks, but just at the end: the blank inside stays. A default of nothing
    // but blanks becomes empty.
    EXPECT_EQ(Read(dir + "none.ini", u"init", u"kept", u"de fault \t "), "de fault");
    EXPECT_EQ(Read(path, u"other", u"kept", u"   "), "");
    // The key exists, so the default plays no part, and the value from the file has lost its own
    // trailing blanks.
    EXPECT_EQ(Read(path, u"init", u"kept", u"default  "), "value");
}

// Kept in memory, a file is still read again whenever it changed. The clock is set far ahead so
// that every file counts as long settled and only its stamp tells a change.
TEST(IniReader, AChangedFileIsReadAgain)
{
    // Installs the clock when it is created and puts the previous one back when it is destroyed,
    // so the change ends with the test even if an ASSERT leaves it early.
    struct CClockAhead
    {
        platform::IniClock previous =
            platform::SetIniClock([] { return std::time(nullptr) + 3600; });
        ~CClockAhead() { platform::SetIniClock(previous); }
    } clockAhead;
    const std::string dir = testing_support::MakeTempDir("ini-cache");
    const std::string path = dir + "lightbox.ini";
    const std::string other = dir + "other.ini";
    testing_support::WriteTextFile(other, "[a]\nk=other\n");
    const std::time_t day = 86400, t = 1577836800;

    testing_support::WriteTextFile(path, "[a]\nk=111\n");
    SetModified(path, t);
    EXPECT_EQ(Read(path, u"a", u"k"), "111");
    // A second read with nothing changed must give the same value, whether it comes from memory or
    // from the disk.
    EXPECT_EQ(Read(path, u"a", u"k"), "111");

    // From here each step changes one thing about the file and holds the rest: first the time,
    // with the size equal, then the size, with the time equal.
    testing_support::WriteTextFile(path, "[a]\nk=222\n");
    SetModified(path, t + day);
    EXPECT_EQ(Read(path, u"a", u"k"), "222") << "same size, new time";

    testing_support::WriteTextFile(path, "[a]\nk=3333\n");
    SetModified(path, t + day);
    EXPECT_EQ(Read(path, u"a", u"k"), "3333") << "same time, new size";

    // The new file has the same size and time as the one it replaces, so those two cannot tell
    // them apart; something that belongs to the file itself, such as its inode, has to.
    testing_support::WriteTextFile(dir + "next.ini", "[a]\nk=4444\n");
    SetModified(dir + "next.ini", t + day);
    ASSERT_EQ(::rename((dir + "next.ini").c_str(), path.c_str()), 0);
    EXPECT_EQ(Read(path, u"a", u"k"), "4444") << "replaced by another file of the same stamp";

    // Reading another file in between must not mix up the two contents.
    EXPECT_EQ(Read(other, u"a", u"k"), "other");
    EXPECT_EQ(Read(path, u"a", u"k"), "4444");

    // Once the file is gone, its remembered content must not be used any more and the default
    // applies.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_EQ(Read(path, u"a", u"k", u"gone"), "gone");
}

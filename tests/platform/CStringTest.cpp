/*
 * Pins down the behaviour of a 16-bit string class, and of a function that cuts one field out of a
 * separated text, by comparing results with literal strings. Formatting and field extraction run
 * from tables, where each row holds an input and the exact text expected back. The other tests
 * call the string's methods directly, often on a copy so that later checks still see the first
 * value. The locale test changes state of the whole process and puts it back at its end, so
 * nothing that depends on the locale may run beside it.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "platform/CString.h"
#include "platform/CStringArray.h"
#include "tests/support/TestSupport.h"

TEST(CString, FormatFollowsPrintf)
{
    struct Case
    {
        CString got;
        const char16_t* expected;
    };
    // Wraps the in-place Format so that a table row can hold its result as a value. The arguments
    // are taken by value and passed on as they are, so each literal in a row must have the type
    // its conversion expects, hence the L and LL suffixes.
    auto f = [](LPCWSTR format, auto... args)
    {
        CString s;
        s.Format(format, args...);
        return s;
    };
    // %hd and %hu keep only the low 16 bits, so 70000 - 65536 gives 4464. %hs takes a narrow
    // string and reads it as UTF-8, so the two bytes c3 a4 become one letter. A star takes its
    // width or precision from the arguments: 4 and 7 give three blanks and a 7.
    const Case cases[] = {
        {f(u"%d|%5d|%-5d|%05d|%+d", 42, 42, 42, 42, 42), u"42|   42|42   |00042|+42"},
        {f(u"%u %x %X %o", 4294967295u, 255u, 255u, 8u), u"4294967295 ff FF 10"},
        {f(u"%x", -1), u"ffffffff"},
        {f(u"%ld %lld %I64d", -5L, -6LL, -7LL), u"-5 -6 -7"},
        {f(u"%zu", std::size_t(12)), u"12"},
        {f(u"%hd %hu", 70000, 70000), u"4464 4464"},
        {f(u"%.2f %g %e", 3.14159, 0.5, 1000.0), u"3.14 0.5 1.000000e+03"},
        {f(u"%s/%ls/%hs", u"wide", u"\u00e4", "n\xc3\xa4"), u"wide/\u00e4/n\u00e4"},
        {f(u"[%6s][%-6s][%.2s]", u"ab", u"ab", u"abcdef"), u"[    ab][ab    ][ab]"},
        {f(u"[%*d][%.*s]", 4, 7, 1, u"xyz"), u"[   7][x]"},
        {f(u"%c%c 100%%", u'O', u'\u00e9'), u"O\u00e9 100%"},
        {f(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)"},
        {f(u"no conversions"), u"no conversions"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
    CString s;
    // The width of 300 gives 299 zeros and a 1. Appending "-2" after it must keep that last digit,
    // which is why the final three characters read "1-2".
    s.Format(u"%0300d", 1);
    EXPECT_EQ(s.GetLength(), 300) << "long results are not cut";
    s.AppendFormat(u"-%d", 2);
    EXPECT_EQ(s.Right(3), u"1-2");
}

// Letter case follows Unicode's simple mapping, whatever the process locale says.
TEST(CString, CaseMappingIsUnicodeAndLocaleFree)
{
    // The string setlocale returns may be overwritten by the next setlocale call, so the name is
    // copied before the loop changes the locale.
    const char* before = std::setlocale(LC_ALL, nullptr);
    const std::string saved = before ? before : "C";
    for (const char* locale : {"C", "tr_TR.UTF-8", "de_DE.UTF-8"})
    {
        std::setlocale(LC_ALL, locale);
        SCOPED_TRACE(locale);
        CString s(u"\u00c4PFEL \u00d6L \u00dcBER STRA\u00dfE \u0391\u0392\u0393 \u03a3\u03a3 I "
                  u"\u0130 \u0401 K\u212a");
        // The simple mapping turns one character into one character: U+0130 becomes a plain i
        // without a combining dot, the Kelvin sign U+212A becomes k, and a capital sigma at the
        // end of a word does not take its final form.
        s.MakeLower();
        EXPECT_EQ(s, u"\u00e4pfel \u00f6l \u00fcber stra\u00dfe \u03b1\u03b2\u03b3 \u03c3\u03c3 i "
                     u"i \u0451 kk");
        // U+10428 takes two UTF-16 units, so the mapping has to work on whole surrogate pairs.
        // Sharp s has no single-character capital in this mapping and stays, where a full mapping
        // would give SS and lengthen the string.
        CString u(u"\u00e4\u03c9\u0451 i \U00010428 \u00df \u1f80\u1fb3 \u03c2");
        u.MakeUpper();
        EXPECT_EQ(u, u"\u00c4\u03a9\u0401 I \U00010400 \u00df \u1f88\u1fbc \u03a3");
        EXPECT_EQ(CString(u"MAGNIFICPOPUP").CompareNoCase(u"magnificPopup"), 0);
        EXPECT_EQ(CString(u"\u00c4rger").CompareNoCase(u"\u00e4RGER"), 0);
        EXPECT_NE(CString(u"a").CompareNoCase(u"b"), 0);
        // Ordering uses the folded letters: by raw code B (0x42) would come before a (0x61).
        EXPECT_LT(CString(u"a").CompareNoCase(u"B"), 0);
        EXPECT_TRUE(platform::EqualsNoCase(u"\u03a3\u039f\u03a6\u0399\u0391",
                                           u"\u03c3\u03bf\u03c6\u03b9\u03b1"));
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(CString, FindReplaceTrimAndCut)
{
    CString s(u"  a|b|c  ");
    // Trimming changes the string it is called on, so each call gets its own copy and s keeps its
    // blanks for the position checks below.
    EXPECT_EQ(CString(s).Trim(), u"a|b|c");
    EXPECT_EQ(CString(s).TrimLeft(), u"a|b|c  ");
    EXPECT_EQ(CString(s).TrimRight(), u"  a|b|c");
    // With two leading blanks, a is at 2, the bars are at 3 and 5, and the length is 9. A start
    // position beyond the end or below zero finds nothing and gives -1.
    EXPECT_EQ(s.Find(u'|'), 3);
    EXPECT_EQ(s.Find(u'|', 4), 5);
    EXPECT_EQ(s.Find(u'|', 100), -1);
    EXPECT_EQ(s.Find(u'|', -1), -1);
    EXPECT_EQ(s.Find(u"b|"), 4);
    EXPECT_EQ(s.ReverseFind(u'|'), 5);
    EXPECT_EQ(s.Left(3), u"  a");
    EXPECT_EQ(s.Left(-1), u"");
    EXPECT_EQ(s.Mid(7), u"  ");
    EXPECT_EQ(s.Mid(20), u"");
    EXPECT_EQ(s.Right(100), s);
    CString r(u"$ID$ and $ID$-loadmore and current_$ID$");
    EXPECT_EQ(r.Replace(u"$ID$", u"g1"), 3);
    EXPECT_EQ(r, u"g1 and g1-loadmore and current_g1");
    // An empty search text matches nothing. Treating it as a match at every position would leave
    // the replacing without an end.
    EXPECT_EQ(r.Replace(u"", u"x"), 0);
    CString q(u"\"'quoted'\"");
    // Trimming with a character removes just that character from the one end, so the single quotes
    // inside survive.
    q.TrimLeft(u'"');
    q.TrimRight(u'"');
    EXPECT_EQ(q, u"'quoted'");
}

TEST(CString, Utf8AtTheSystemBoundary)
{
    // The four characters need one, two, three and four bytes in UTF-8, and the last is a
    // surrogate pair in memory, so both directions have to join and split pairs.
    const CString s(u"a\u00e4\u20ac\U0001F600");
    EXPECT_EQ(s.ToUtf8(), "a\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(CString::FromUtf8(s.ToUtf8()), s);
    // Broken and overlong sequences become U+FFFD; none of them reads as "/" or NUL.
    EXPECT_EQ(CString::FromUtf8("\xc0\xaf"), u"\ufffd\ufffd");
    EXPECT_EQ(CString::FromUtf8("\xe0\x80\xaf"), u"\ufffd\ufffd\ufffd");
    EXPECT_EQ(CString::FromUtf8("\xc0\x80"), u"\ufffd\ufffd");
    EXPECT_EQ(CString::FromUtf8("a\xff"), u"a\ufffd");
    // A sequence cut short gives one U+FFFD for each of its bytes, not one for the whole.
    EXPECT_EQ(CString::FromUtf8("\xe2\x82"), u"\ufffd\ufffd");
    // These bytes would encode the surrogate U+D800, which UTF-8 does not allow, so they must not
    // turn into half a pair.
    EXPECT_EQ(CString::FromUtf8("\xed\xa0\x80"), u"\ufffd\ufffd\ufffd");
}

TEST(CStringArray, ExtractSubStringReadsFieldsBySkippingSeparators)
{
    struct Case
    {
        const char16_t* text;
        int index;
        BOOL found;
        const char16_t* field;
    };
    // An empty field counts as found: "a||||" has five fields, and number 3 is empty but present.
    // An empty text still has one field, number 0. An index past the last separator, or below
    // zero, is not found.
    const Case cases[] = {
        {u"a|b|c|d|e", 0, TRUE, u"a"}, {u"a|b|c|d|e", 4, TRUE, u"e"}, {u"a|b|c|d|e", 5, FALSE, u""},
        {u"a.jpg", 0, TRUE, u"a.jpg"}, {u"a.jpg", 1, FALSE, u""},     {u"a||||", 3, TRUE, u""},
        {u"", 0, TRUE, u""},           {u"|x", 1, TRUE, u"x"},        {u"a|b", -1, FALSE, u""},
    };
    for (const Case& c : cases)
    {
        // The old content shows that the output is emptied when no field is found, and not left as
        // it was.
        CString field(u"stale");
        EXPECT_EQ(AfxExtractSubString(field, c.text, c.index, u'|'), c.found) << c.index;
        EXPECT_EQ(field, c.field);
    }
    CString field(u"stale");
    EXPECT_FALSE(AfxExtractSubString(field, nullptr, 0, u'|'));
    EXPECT_EQ(field, u"");
}

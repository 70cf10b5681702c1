#include <gtest/gtest.h>

#include <string>

#include "output/CImageEntryFields.h"
#include "output/PageText.h"
#include "platform/CStringArray.h"

namespace
{
// Entries and descriptions are scanned several units a step; a bar or line end just before, on
// or after the edge of a step, or in the tail that is scanned one unit at a time, must be found
// like any other. Every length up to three steps and every position of the special units is
// compared with the plain rule.
TEST(EntryText, FieldsFollowTheBarRuleWhereverTheBarsFall)
{
    for (std::size_t length = 0; length <= 40; ++length)
        for (std::size_t first = 0; first <= length; ++first)
            for (const std::size_t gap : {std::size_t(1), std::size_t(3), std::size_t(9)})
            {
                std::u16string text(length, u'a');
                for (std::size_t k = 0; k < length; ++k)
                    text[k] = char16_t(u'a' + k % 26);
                // Up to six bars from first on, gap units apart: more than the five fields need.
                for (std::size_t at = first, n = 0; at < length && n < 6; at += gap, ++n)
                    text[at] = u'|';
                const CString entry(text);
                const CImageEntryFields fields(entry);
                const std::u16string_view got[] = {fields.Filename(), fields.Title(),
                                                   fields.Description(), fields.URL(),
                                                   fields.Target()};
                for (int k = 0; k < 5; ++k)
                {
                    CString expected;
                    AfxExtractSubString(expected, entry.GetString(), k, u'|');
                    ASSERT_EQ(std::u16string(got[k]), expected.Str())
                        << "field " << k << " of " << entry.ToUtf8();
                }
            }
}

// What the fragments note of the file name in the pass that splits the entry must equal what the
// name holds, wherever the bars and the noted units fall, and a unit counts only in the name.
TEST(EntryText, MarksAreThoseOfTheirOwnField)
{
    const std::u16string_view specials[] = {u":/", u"\\", u"/", u":"};
    for (std::size_t length = 0; length <= 40; ++length)
        for (std::size_t first = 0; first <= length; first += 3)
            for (std::size_t at = 0; at + 1 < length; ++at)
                for (const std::u16string_view special : specials)
                {
                    std::u16string text(length, u'a');
                    for (std::size_t k = 0; k < length; ++k)
                        text[k] = char16_t(u'a' + k % 26);
                    // The noted unit twice, so that the last one must be told from the first.
                    text.replace(at, special.size(), special);
                    if (at + 9 + special.size() <= length)
                        text.replace(at + 9, special.size(), special);
                    for (std::size_t bar = first, n = 0; bar < length && n < 5; bar += 5, ++n)
                        text[bar] = u'|';
                    const CString entry(text);
                    CImageEntryFields::CFileMarks marks;
                    const CImageEntryFields fields(entry, marks);

                    const std::u16string_view file = fields.Filename();
                    const std::string where = entry.ToUtf8();
                    ASSERT_EQ(marks.fileSeparator, file.find_last_of(u"\\/")) << where;
                    ASSERT_EQ(marks.fileColonSlash, file.find(u":/") != file.npos) << where;
                    // Noting the marks changes none of the fields.
                    const CImageEntryFields plain(entry);
                    const std::u16string_view got[] = {fields.Filename(), fields.Title(),
                                                       fields.Description(), fields.URL(),
                                                       fields.Target()};
                    const std::u16string_view expected[] = {plain.Filename(), plain.Title(),
                                                            plain.Description(), plain.URL(),
                                                            plain.Target()};
                    for (int k = 0; k < 5; ++k)
                        ASSERT_EQ(got[k], expected[k]) << "field " << k << " of " << where;
                }
}

TEST(EntryText, CaptionLineEndsAreWrittenWhereverTheyFall)
{
    for (std::size_t length = 0; length <= 40; ++length)
        for (std::size_t first = 0; first < length; ++first)
            for (const char16_t* ends : {u"\n", u"\r", u"\r\n", u"\n\n\r"})
            {
                std::u16string text(length, u'x');
                for (std::size_t at = first, k = 0; at < length; at += 7, ++k)
                    text[at] = ends[k % std::char_traits<char16_t>::length(ends)];
                std::u16string expected;
                for (const char16_t c : text)
                    if (c == u'\n')
                        expected += u"<br>";
                    else if (c != u'\r')
                        expected += c;
                std::u16string got = u"<";
                AppendCaptionDescription(got, text);
                ASSERT_EQ(got, u"<" + expected) << "length " << length << ", first " << first;
            }
}
} // namespace

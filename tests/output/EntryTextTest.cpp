#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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

// What the fragments note of an entry in the pass that splits it must equal what the fields hold,
// wherever the bars and the noted units fall, and a unit counts only in its own field.
TEST(EntryText, MarksAreThoseOfTheirOwnField)
{
    const std::u16string_view specials[] = {u"\"", u"\r", u"\n", u":/", u"\\", u"/", u":"};
    for (std::size_t length = 0; length <= 40; ++length)
        for (std::size_t first = 0; first <= length; first += 3)
            for (std::size_t at = 0; at + 1 < length; ++at)
                for (const std::u16string_view special : specials)
                {
                    std::u16string text(length, u'a');
                    for (std::size_t k = 0; k < length; ++k)
                        text[k] = char16_t(u'a' + k % 26);
                    // The noted unit twice, so that counts and kept positions are both tested.
                    text.replace(at, special.size(), special);
                    if (at + 9 + special.size() <= length)
                        text.replace(at + 9, special.size(), special);
                    for (std::size_t bar = first, n = 0; bar < length && n < 5; bar += 5, ++n)
                        text[bar] = u'|';
                    const CString entry(text);
                    CImageEntryFields::CMarks marks;
                    const CImageEntryFields fields(entry, marks);

                    const std::u16string_view file = fields.Filename();
                    const std::u16string_view title = fields.Title();
                    const std::u16string_view description = fields.Description();
                    const std::size_t separator = file.find_last_of(u"\\/");
                    std::vector<std::uint32_t> ends;
                    for (std::size_t k = 0; k < description.size(); ++k)
                        if (description[k] == u'\r' || description[k] == u'\n')
                            ends.push_back(std::uint32_t(k));
                    const std::string where = entry.ToUtf8();
                    auto count = [](std::u16string_view field, char16_t unit)
                    { return std::size_t(std::count(field.begin(), field.end(), unit)); };
                    ASSERT_EQ(marks.fileSeparator, separator) << where;
                    ASSERT_EQ(marks.fileColonSlash, file.find(u":/") != file.npos) << where;
                    ASSERT_EQ(marks.titleQuotes, count(title, u'"')) << where;
                    ASSERT_EQ(marks.descriptionLFs, count(description, u'\n')) << where;
                    ASSERT_EQ(marks.descriptionCRs, count(description, u'\r')) << where;
                    ASSERT_TRUE(marks.LineEndsKept());
                    const std::vector<std::uint32_t> kept(marks.lineEnds,
                                                          marks.lineEnds + marks.LineEnds());
                    ASSERT_EQ(kept, ends) << where;
                    CString url;
                    AfxExtractSubString(url, entry.GetString(), 3, u'|');
                    ASSERT_EQ(std::u16string(fields.URL()), url.Str()) << where;
                    ASSERT_EQ(marks.urlColon, url.Find(u':') >= 0) << where;
                    // The script's pass notes the file name's marks alone, and the same.
                    CImageEntryFields::CFileMarks fileMarks;
                    const CImageEntryFields listed(entry, fileMarks);
                    ASSERT_EQ(fileMarks.fileSeparator, separator) << where;
                    ASSERT_EQ(fileMarks.fileColonSlash, marks.fileColonSlash) << where;
                    ASSERT_EQ(std::u16string(listed.URL()), url.Str()) << where;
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

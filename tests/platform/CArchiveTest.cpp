#include <gtest/gtest.h>

#include "platform/CArchive.h"
#include "platform/CStringArray.h"
#include "tests/support/TestSupport.h"

namespace
{
using Bytes = std::vector<BYTE>;

template <typename Fn> Bytes Stored(Fn write)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    write(ar);
    // Close comes before Data so that the archive has handed everything over to the file. The
    // bytes are returned by value and outlive both local objects.
    ar.Close();
    return file.Data();
}

CString LoadText(const Bytes& bytes)
{
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    // Starting with old content shows that loading replaces the text and does not append to it,
    // even when the stored text is empty.
    CString s(u"stale");
    ar >> s;
    EXPECT_EQ(ar.GetPosition(), bytes.size()) << "reads exactly the stored bytes";
    return s;
}

Bytes Prefix(const Bytes& bytes, std::size_t n)
{
    // Clamping n keeps the end iterator in range. If a record is shorter than expected, the
    // comparison fails instead of reading past the end.
    return Bytes(bytes.begin(), bytes.begin() + long(std::min(n, bytes.size())));
}
} // namespace

// Each length form at its boundaries, as written and read back.
TEST(CArchive, TextLengthForms)
{
    struct Case
    {
        std::size_t length;
        Bytes prefix;
    };
    // After the mark FF FE FF comes the length in UTF-16 units: one byte up to 254, else FF and
    // two bytes, else FF FF FF and four bytes. The two-byte form ends at 0xFFFD, because FF
    // followed by 0xFFFE in little-endian order would be the mark itself.
    const Case cases[] = {
        {0, {0xFF, 0xFE, 0xFF, 0x00}},
        {1, {0xFF, 0xFE, 0xFF, 0x01}},
        {254, {0xFF, 0xFE, 0xFF, 0xFE}},
        {255, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00}},
        {256, {0xFF, 0xFE, 0xFF, 0xFF, 0x00, 0x01}},
        {0xFFFD, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        std::u16string text(c.length, u'x');
        // The highest unit is 0xD01F, below the surrogates that begin at 0xD800, so no unit is
        // half of a pair.
        for (std::size_t i = 0; i < text.size(); ++i)
            text[i] = char16_t(0x20 + i % 0xD000);
        const Bytes bytes = Stored([&](CArchive& ar) { ar << CString(text); });
        // Two bytes per unit and no terminator.
        ASSERT_EQ(bytes.size(), c.prefix.size() + 2 * c.length);
        EXPECT_EQ(Prefix(bytes, c.prefix.size()), c.prefix);
        if (!text.empty())
        {
            EXPECT_EQ(bytes[c.prefix.size()], BYTE(text[0]));
        }
        EXPECT_EQ(LoadText(bytes), CString(text));
    }
}

TEST(CArchive, ReadsEightBitTextsAsWindows1252)
{
    EXPECT_EQ(LoadText({0x05, 'A', 'r', 'i', 'a', 'l'}), u"Arial");
    EXPECT_EQ(LoadText({0x00}), u"");
    // 0x81 has no character in Windows-1252 and maps to U+0081. The last 0xFF is ordinary text,
    // since only the length position gives it a special meaning.
    EXPECT_EQ(LoadText({0x06, 0x80, 0x9F, 0xE4, 0x81, 0x8A, 0xFF}),
              u"\u20ac\u0178\u00e4\u0081\u0160\u00ff");
    // FF announces a two-byte length, low byte first: 00 01 is 256.
    Bytes longForm = {0xFF, 0x00, 0x01};
    longForm.resize(3 + 256, 'z');
    EXPECT_EQ(LoadText(longForm), CString(u'z', 256));
    EXPECT_EQ(LoadText({0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 'o', 'k'}), u"ok");
    // Seven FF bytes use up the one-, two- and four-byte lengths in turn, so the eight-byte length
    // 2 follows.
    EXPECT_EQ(
        LoadText({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 0, 'o', 'k'}),
        u"ok");
}

TEST(CArchive, ShortTextRaisesEndOfDataAndKeepsTheOldValue)
{
    const Bytes bytes = Stored([](CArchive& ar) { ar << CString(u"hello world"); });
    // The record is 4 + 2 * 11 = 26 bytes, so the cuts from 0 to 25 end inside the mark, the
    // length and the characters.
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        CMemFile file(Prefix(bytes, cut));
        CArchive ar(&file, CArchive::load);
        CString s(u"old");
        try
        {
            ar >> s;
            // Reached only if the read did not throw.
            ADD_FAILURE();
        }
        catch (const CArchiveException& e)
        {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        EXPECT_EQ(s, u"old");
    }
}

TEST(CArchive, CountForms)
{
    struct Case
    {
        ULONGLONG count;
        Bytes bytes;
    };
    // A count starts with two bytes. 0xFFFF there leads to four bytes, and 0xFFFFFFFF in those
    // leads to eight. Unlike a text length, 0xFFFE still fits the shortest form.
    const Case cases[] = {
        {0, {0, 0}},
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
        {0xFFFFFFFE, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}},
        {0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(Stored([&](CArchive& ar) { ar.WriteCount(c.count); }), c.bytes);
        CMemFile file(c.bytes);
        CArchive ar(&file, CArchive::load);
        EXPECT_EQ(ar.ReadCount(), c.count);
    }
}

TEST(CArchive, ListOfTheLongCountFormRoundTrips)
{
    CStringArray list;
    list.SetSize(0xFFFF);
    // Index 0xFFFE is the last of 0xFFFF entries, so a list that comes back one entry short cannot
    // compare equal.
    list.SetAt(0xFFFE, u"last");
    const Bytes bytes = Stored([&](CArchive& ar) { list.Serialize(ar); });
    EXPECT_EQ(Prefix(bytes, 6), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}));
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    CStringArray back;
    back.Add(u"dropped");
    back.Serialize(ar);
    EXPECT_EQ(back, list);
}

TEST(CArchive, ListLoadReplacesAndDropsEntries)
{
    CStringArray stored;
    stored.Add(u"one");
    stored.Add(u"two");
    const Bytes bytes = Stored([&](CArchive& ar) { stored.Serialize(ar); });
    // Four entries against two stored ones: loading has to shrink the list as well as overwrite
    // it.
    CStringArray list;
    for (const char16_t* s : {u"a", u"b", u"c", u"d"})
        list.Add(s);
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    list.Serialize(ar);
    EXPECT_EQ(list, stored);
}

TEST(CArchive, DirectionIsEnforced)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    BYTE b = 0;
    EXPECT_THROW(ar >> b, CArchiveException);
    CMemFile in(Bytes{1, 2});
    CArchive load(&in, CArchive::load);
    EXPECT_THROW(load << b, CArchiveException);
}

// A memory file lends its bytes to the archive, a file on disk goes through the archive's buffer:
// both give the same bytes and read them back the same, across the buffer's boundaries, and a
// memory file holds exactly what was written and is left where the record ends.
TEST(CArchive, MemoryAndDiskFilesGiveTheSameRecord)
{
    CStringArray list;
    for (int i = 0; i < 3000; ++i)
        list.Add(CString(char16_t(u'a' + i % 26), 1 + i % 300));
    // One text of 400000 bytes, next to many short ones of 1 to 300 units.
    list.Add(CString(u'L', 200000));
    auto write = [&](CArchive& ar)
    {
        list.Serialize(ar);
        // Flushing in the middle of the record must not change the bytes that follow or their
        // order.
        ar.Flush();
        ar << 7;
        ar << CString(u'M', 70000);
    };
    const Bytes bytes = Stored(write);

    const CString path = CString::FromUtf8(testing_support::MakeTempDir("archive") + "record");
    {
        // This scope ends the disk file's lifetime before the path is read back below.
        CFile disk;
        ASSERT_TRUE(disk.Open(path, CFile::modeCreate | CFile::modeReadWrite));
        CArchive ar(&disk, CArchive::store);
        write(ar);
        ar.Close();
    }
    EXPECT_EQ(testing_support::ReadBytes(path.ToUtf8()), bytes);

    auto check = [&](CArchive& ar)
    {
        CStringArray back;
        back.Serialize(ar);
        int tail = 0;
        CString last;
        ar >> tail >> last;
        EXPECT_EQ(back, list);
        EXPECT_EQ(tail, 7);
        EXPECT_EQ(last, CString(u'M', 70000));
        EXPECT_EQ(ar.GetPosition(), bytes.size());
    };
    Bytes withHostData = bytes;
    // Three bytes that belong to whoever owns the file. The archive must stop before them and
    // report them as remaining.
    withHostData.insert(withHostData.end(), {1, 2, 3});
    CMemFile memory(withHostData);
    {
        CArchive ar(&memory, CArchive::load);
        check(ar);
        EXPECT_EQ(ar.GetRemaining(), 3u);
    }
    // Checked after the archive is destroyed, since the file's own position is what the next
    // reader continues from.
    EXPECT_EQ(memory.GetPosition(), bytes.size());
    CFile disk;
    ASSERT_TRUE(disk.Open(path, CFile::modeRead));
    CArchive ar(&disk, CArchive::load);
    check(ar);
    EXPECT_EQ(ar.GetRemaining(), 0u);
}

// Room announced before or while storing, too little, too much or beyond any size, changes no
// byte of what a memory file ends up holding, whether it was new or held bytes already.
TEST(CArchive, AnnouncedRoomChangesNoByte)
{
    CStringArray list;
    for (int i = 0; i < 2000; ++i)
        list.Add(CString(char16_t(u'a' + i % 26), 1 + i % 90));
    auto write = [&](CArchive& ar, std::size_t room, bool midway)
    {
        if (!midway)
            ar.ReserveRoom(room);
        ar << 1 << CString(u"first");
        if (midway)
            ar.ReserveRoom(room);
        list.Serialize(ar);
        ar << 2;
    };
    const Bytes expected = Stored([&](CArchive& ar) { write(ar, 0, false); });
    const Bytes before = {9, 9, 9};
    const Bytes longer(expected.size() + 100, 7);
    for (const std::size_t room :
         {std::size_t(0), std::size_t(10), expected.size(), 3 * expected.size(), std::size_t(-1)})
        for (const bool midway : {false, true})
            for (const Bytes* held : {&before, &longer})
            {
                CMemFile file(*held);
                file.Seek(held == &before ? 3 : 0, CFile::begin);
                {
                    CArchive ar(&file, CArchive::store);
                    write(ar, room, midway);
                    ar.Close();
                }
                Bytes want = held == &before ? before : Bytes();
                want.insert(want.end(), expected.begin(), expected.end());
                if (held == &longer)
                    want.insert(want.end(), longer.begin() + long(expected.size()), longer.end());
                ASSERT_EQ(file.Data(), want) << room << " " << midway;
            }
}

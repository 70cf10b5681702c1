/*
 * Checks the binary record through which Serialize stores and loads a gallery's settings. Store
 * and Load run it over a memory file, and the results are compared as bytes or, through the probe,
 * as field texts. The expected bytes are put together by hand in Record, so a mistake made alike
 * in writing and reading cannot hide. Further tests load records that are in older text forms, cut
 * short, given false lengths or followed by other data. Loading fills the fields in record order,
 * which decides what an object holds after an error.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "platform/CArchive.h"
#include "platform/CException.h"
#include "tests/support/ExtensionProbe.h"
#include "tests/support/TestSupport.h"

namespace
{
using Bytes = std::vector<BYTE>;

// Builds expected records byte by byte, independently of the archive code.
struct Record
{
    Bytes b;
    // Takes ints because braces forbid narrowing: computed values such as c & 0xFF are ints and
    // could not be listed as BYTE. Like the other builders it returns the record, so that calls
    // can be chained.
    Record& Raw(std::initializer_list<int> bytes)
    {
        for (int v : bytes)
            b.push_back(BYTE(v));
        return *this;
    }
    // Writes the lowest byte first: 100 becomes 64 00 00 00 in hex. Negative numbers are passed as
    // their unsigned pattern, -1 as 0xFFFFFFFF.
    Record& I32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(BYTE(v >> (8 * i)));
        return *this;
    }
    // Writes the characters alone, low byte first and without a length, so that a test can put any
    // length form before them. U+20AC becomes AC 20.
    Record& Units(std::u16string_view s)
    {
        for (char16_t c : s)
            Raw({c & 0xFF, c >> 8});
        return *this;
    }
    // A short UTF-16 text as this system writes it.
    Record& Str(std::u16string_view s)
    {
        // FF FE FF marks a UTF-16 text, and the byte after it counts units, not bytes. "false"
        // takes 4 + 2 * 5 = 14 bytes. The text must stay below 255 units, because a length byte of
        // FF announces a longer length form.
        Raw({0xFF, 0xFE, 0xFF, int(s.size())});
        return Units(s);
    }
};

Bytes Store(CSitewrightExtension& x)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    x.Serialize(ar);
    // The archive may hold bytes back until it is closed, so the file's data are taken only
    // afterwards.
    ar.Close();
    return file.Data();
}

void Load(CSitewrightExtension& x, const Bytes& bytes)
{
    // Exceptions from Serialize pass through to the caller, which the tests of damaged records
    // rely on. The object then keeps whatever was loaded before the error.
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    x.Serialize(ar);
}

// Expects loading to stop with the end-of-data error.
void LoadExpectingEndOfData(CSitewrightExtension& x, const Bytes& bytes)
{
    try
    {
        Load(x, bytes);
        ADD_FAILURE() << "loaded without error";
    }
    catch (const CArchiveException& e)
    {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        // The number is checked along with the name, so renumbering the causes would fail here.
        EXPECT_EQ(e.m_cause, 3);
    }
}

// An array rather than a pointer, so that std::size can give its length, terminator included.
const char16_t kOptions[] =
    u"delegate:'a', type:'image', gallery: {enabled: true, navigateByImgClick: true}";

Record DefaultRecord()
{
    // The first number is the version word. The fields follow in record order, which is not the
    // order of the settings in the Options page; the two zero bytes are the 16-bit count of an
    // empty image list.
    Record r;
    r.I32(100).I32(1).Str(u"false").I32(6).I32(0).I32(120).I32(0xFFFFFFFF);
    r.Raw({0, 0}).Str(u"magnificpopup").Str(kOptions);
    r.I32(0).I32(0x00FFFFFF).I32(0).I32(10).I32(128).Str(u"Arial").I32(12).I32(10).I32(1).I32(1);
    r.I32(10).I32(0).I32(0x00FFFFFF).I32(10).I32(10).Str(u"Load More...").I32(10).I32(6).I32(0);
    return r;
}

// Every field different from the defaults, and three images.
void SetNonDefaults(CExtensionProbe& x)
{
    x.m_nLastRow = 4;
    x.m_strMaxRowHeight = u"50%";
    x.m_nMargins = 999;
    x.m_bRandomize = 1;
    x.m_nRowHeight = 9999;
    x.m_nBorder = 3;
    x.m_arrImages.RemoveAll();
    // The three entries bring a line break inside a field, a web address with its other fields
    // empty, and letters beyond ASCII.
    x.m_arrImages.Add(u"C:\\pics\\sea.jpg|Sea|two\r\nlines|page2.html|_blank");
    x.m_arrImages.Add(u"https://example.invalid/b.png||||");
    x.m_arrImages.Add(u"/home/u/\u00c4pfel.jpg|\u00c4pfel|||");
    x.m_strLightbox = u"(none)";
    // An empty text still takes four bytes in the record: the mark and a length of 0.
    x.m_strLightboxOptions = u"";
    x.m_nCaptionDisplay = 2;
    x.m_clrCaptionText = 0x00112233;
    x.m_clrCaptionBackground = 0x00445566;
    x.m_nCaptionPadding = 99;
    x.m_nCaptionAlpha = 255;
    x.m_strCaptionFont = u"Times New Roman";
    x.m_nTitleFontSize = 96;
    x.m_nDescriptionFontSize = 6;
    x.m_nCaptionHAlign = 3;
    x.m_nCaptionVAlign = 2;
    x.m_nImagesPerPage = 0;
    x.m_clrLoadMoreBackground = 0x00778899;
    x.m_clrLoadMoreText = 0x00AABBCC;
    x.m_nLoadMoreFontSize = 72;
    x.m_nLoadMoreMargin = 0;
    x.m_strLoadMoreLabel = u"Mehr \u2026";
    x.m_nLoadMorePaddingX = 1;
    x.m_nLoadMorePaddingY = 2;
    x.m_nFilter = 5;
}
} // namespace

TEST(SettingsArchive, NewObjectStoresTheExact340Bytes)
{
    CExtensionProbe x;
    const Bytes stored = Store(x);
    // The size is the sum of 38 bytes up to the border, 2 for the list count, 30 and 160 for the
    // lightbox texts, and 110 for the rest. ASSERT is needed because std::equal below reads from
    // stored without checking where it ends.
    ASSERT_EQ(stored.size(), 340u);
    // The first bytes written out in plain hex, as a check on Record itself. They run from the
    // version word into the lightbox name, whose length 0x0D is the 13 letters of "magnificpopup".
    const Bytes head = {0x64, 0,    0,   0, 0x01, 0,    0,    0,    0xFF, 0xFE, 0xFF, 0x05,
                        'f',  0,    'a', 0, 'l',  0,    's',  0,    'e',  0,    0x06, 0,
                        0,    0,    0,   0, 0,    0,    0x78, 0,    0,    0,    0xFF, 0xFF,
                        0xFF, 0xFF, 0,   0, 0xFF, 0xFE, 0xFF, 0x0D, 'm',  0};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), stored.begin()));
    EXPECT_EQ(std::size(kOptions) - 1, 78u);
    EXPECT_EQ(stored, DefaultRecord().b);
}

TEST(SettingsArchive, RoundTripKeepsEveryValueAndTheBytes)
{
    CExtensionProbe a;
    SetNonDefaults(a);
    const Bytes first = Store(a);
    CExtensionProbe b;
    // Four old entries against three stored ones: loading has to shorten the list, not just
    // overwrite or append.
    b.m_arrImages.Add(u"old entry that must go");
    b.m_arrImages.Add(u"old entry 2");
    b.m_arrImages.Add(u"old entry 3");
    b.m_arrImages.Add(u"old entry 4");
    Load(b, first);
    EXPECT_EQ(b.FieldTexts(), a.FieldTexts());
    EXPECT_EQ(b.m_arrImages, a.m_arrImages);
    // Storing the loaded object again must give the same bytes, which would also reveal a
    // difference that the printed field texts do not show.
    EXPECT_EQ(Store(b), first);
}

TEST(SettingsArchive, UnusualNumbersAreStoredUnchanged)
{
    CExtensionProbe a;
    // A flag other than 0 or 1 must come back as it is, not turned into 1. The next two values
    // test the sign and the top byte of a colour.
    a.m_bRandomize = 0x7FFFFFFF;
    a.m_nBorder = INT32_MIN;
    a.m_clrCaptionText = 0xFFFFFFFF;
    CExtensionProbe b;
    Load(b, Store(a));
    EXPECT_EQ(b.m_bRandomize, 0x7FFFFFFF);
    EXPECT_EQ(b.m_nBorder, INT32_MIN);
    EXPECT_EQ(b.m_clrCaptionText, 0xFFFFFFFFu);
    // A colour's bytes are red, green, blue, 0.
    a.m_clrCaptionText = RGB(1, 2, 3);
    const Bytes bytes = Store(a);
    // The offset of the caption text colour, 234: version, last row, "false", four numbers, list
    // count, lightbox name, options (4 + 2 * 78) and caption display. It holds only while this
    // object keeps its default texts and an empty image list.
    const std::size_t at = 4 + 4 + 14 + 16 + 2 + 30 + 160 + 4;
    EXPECT_EQ(Bytes(bytes.begin() + long(at), bytes.begin() + long(at) + 4), (Bytes{1, 2, 3, 0}));
}

TEST(SettingsArchive, AnyVersionWordLoadsWithTheOneLayout)
{
    CExtensionProbe a;
    SetNonDefaults(a);
    Bytes bytes = Store(a);
    // One version below, one above, the usual one and the largest value. All must load alike,
    // since the word does not select a layout.
    for (std::uint32_t version : {0u, 101u, 100u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(version);
        // Overwrites only the version word, lowest byte first, and leaves the fields behind it
        // untouched.
        for (int i = 0; i < 4; ++i)
            bytes[std::size_t(i)] = BYTE(version >> (8 * i));
        CExtensionProbe b;
        Load(b, bytes);
        EXPECT_EQ(b.FieldTexts(), a.FieldTexts());
    }
}

// Records written by older 8-bit builds and by other writers: every length form is read.
TEST(SettingsArchive, LoadsEightBitAndLongFormTexts)
{
    Record r;
    r.I32(100).I32(0);
    r.Raw({0x05, 'A', 'r', 'i', 'a', 'l'});                             // 8-bit, one-byte length
    r.I32(1).I32(0).I32(2).I32(3).Raw({0, 0});                          // no images
    // FF in place of the one-byte length says that a 16-bit length follows, here 03 00.
    r.Raw({0xFF, 0x03, 0x00, 'c', 'a', 't'});                           // 8-bit, 16-bit length
    // The same step after the UTF-16 mark: FF, then 02 00 for two units.
    r.Raw({0xFF, 0xFE, 0xFF, 0xFF, 0x02, 0x00}).Units(u"\u00e4\u20ac"); // UTF-16, 16-bit length
    r.I32(0).I32(0).I32(0).I32(0).I32(0);
    // FF and then FF FF lead on to a 32-bit length. Its two bytes 80 and E4 are read as the euro
    // sign and a-umlaut.
    r.Raw({0xFF, 0xFF, 0xFF, 0x02, 0, 0, 0, 0x80, 0xE4}); // 8-bit, 32-bit length
    // Nine numbers lie between the caption font and the load-more label, from the title font size
    // to the load-more margin.
    r.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0);
    // After the mark, each length made up of FF bytes leads to the next width: one byte, two,
    // four, and then the eight-byte length 2.
    r.Raw({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 0, 0, 0});
    r.Units(u"ok"); // UTF-16, 64-bit length
    r.I32(0).I32(0).I32(7);
    CExtensionProbe x;
    Load(x, r.b);
    EXPECT_EQ(x.m_strMaxRowHeight, u"Arial");
    EXPECT_EQ(x.m_strLightbox, u"cat");
    EXPECT_EQ(x.m_strLightboxOptions, u"\u00e4\u20ac");
    EXPECT_EQ(x.m_strCaptionFont, u"\u20ac\u00e4") << "8-bit texts are Windows-1252";
    EXPECT_EQ(x.m_strLoadMoreLabel, u"ok");
    // The filter is the last field. It reads 7 only if each text before it used up exactly its own
    // bytes.
    EXPECT_EQ(x.m_nFilter, 7);
}

// A record cut at any byte: the fields read before the cut hold the stored values, the rest keep
// what they held, and inside the image list the list already has the stored size.
TEST(SettingsArchive, RecordCutAtAnyByteKeepsEarlierNewAndLaterOldValues)
{
    CExtensionProbe stored;
    SetNonDefaults(stored);
    const Bytes full = Store(stored);

    // Where each field begins and ends, from the stored bytes of each field alone.
    std::vector<std::size_t> ends;
    std::vector<std::size_t> entryEnds; // inside the list
    {
        // Field 0 begins after the four-byte version word, which is not among the visited fields.
        std::size_t at = 4;
        // Writes one value to an archive of its own and returns its size, so that the offsets
        // follow the test's texts and need no numbers kept by hand.
        auto measure = [](auto&& write)
        {
            CMemFile f;
            CArchive ar(&f, CArchive::store);
            write(ar);
            ar.Close();
            return f.Data().size();
        };
        const auto addInt = [&](auto) { ends.push_back(at += 4); };
        const auto addText = [&](const CString& s)
        { ends.push_back(at += measure([&](CArchive& ar) { ar << s; })); };
        const auto addList = [&](const CStringArray& list)
        {
            // A list starts with a two-byte count, enough for the three entries here. The ends of
            // the entries are kept as offsets into the whole record, so they can be compared
            // directly with a cut.
            std::size_t inner = at + 2;
            for (const CString& e : list)
                entryEnds.push_back(inner += measure([&](CArchive& ar) { ar << e; }));
            ends.push_back(at = inner);
        };
        CExtensionProbe::VisitRecord(stored,
                                     [&](const auto& value)
                                     {
                                         using T = std::decay_t<decltype(value)>;
                                         // The visitor is instantiated for each field type. if
                                         // constexpr compiles only the matching branch, so a
                                         // number is never passed to addText.
                                         if constexpr (std::is_same_v<T, CString>)
                                             addText(value);
                                         else if constexpr (std::is_same_v<T, CStringArray>)
                                             addList(value);
                                         else
                                             addInt(value);
                                     });
        // The measured fields must add up to the real record. Otherwise the offsets are wrong and
        // the checks below mean nothing.
        ASSERT_EQ(at, full.size());
    }
    // The image list is the seventh field, after last row, maximum row height, margins, randomize,
    // row height and border.
    const std::size_t listField = 6;

    // Five old entries are more than the three stored, and the single one in fewOld is less, so
    // both shrinking and growing the list are tested.
    CExtensionProbe oldValues;
    oldValues.m_arrImages.Add(u"old 0");
    oldValues.m_arrImages.Add(u"old 1");
    oldValues.m_arrImages.Add(u"old 2");
    oldValues.m_arrImages.Add(u"old 3");
    oldValues.m_arrImages.Add(u"old 4");
    CExtensionProbe fewOld;
    fewOld.m_arrImages.Add(u"only old");

    const auto newTexts = stored.FieldTexts();
    for (CExtensionProbe* before : {&oldValues, &fewOld})
    {
        const auto oldTexts = before->FieldTexts();
        // The full size is left out, since a complete record loads without an error.
        for (std::size_t cut = 0; cut < full.size(); ++cut)
        {
            SCOPED_TRACE("cut at byte " + std::to_string(cut));
            CExtensionProbe x;
            // Both starting objects differ from a new one only in their images, so nothing else
            // has to be copied.
            x.m_arrImages = before->m_arrImages;
            LoadExpectingEndOfData(x, Bytes(full.begin(), full.begin() + long(cut)));
            const auto got = x.FieldTexts();
            for (std::size_t f = 0; f < got.size(); ++f)
            {
                const std::size_t begin = f == 0 ? 4 : ends[f - 1];
                // A field that ends exactly at the cut is complete and counts as new. The others
                // keep their old value, except the list once its two count bytes are there.
                if (ends[f] <= cut)
                    EXPECT_EQ(got[f], newTexts[f]) << "field " << f;
                else if (f != listField || cut < begin + 2)
                    EXPECT_EQ(got[f], oldTexts[f]) << "field " << f;
                else
                {
                    // For a cut right after the first entry, one old entry gives the new first
                    // entry and two empty ones. Five old entries give the new first entry, "old 1"
                    // and "old 2"; the last two are gone, as the list was resized before its
                    // entries were read.
                    CStringArray expected;
                    for (int k = 0; k < stored.m_arrImages.GetSize(); ++k)
                        expected.Add(entryEnds[std::size_t(k)] <= cut    ? stored.m_arrImages[k]
                                     : k < before->m_arrImages.GetSize() ? before->m_arrImages[k]
                                                                         : CString());
                    EXPECT_EQ(got[f], CExtensionProbe::Text(expected));
                }
            }
        }
    }
}

// The case named for this record: cut inside the lightbox options text.
TEST(SettingsArchive, CutInsideTheLightboxOptions)
{
    CExtensionProbe a;
    SetNonDefaults(a);
    // SetNonDefaults leaves this text empty, so it gets content that can be searched for and cut.
    a.m_strLightboxOptions = u"gallery: {enabled: true}";
    Bytes bytes = Store(a);
    // Find the options text by its bytes and cut in its middle.
    const Bytes marker = Record().Str(u"gallery: {enabled: true}").b;
    const auto pos = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
    // Without a match, pos + 10 would point past the end of the data.
    ASSERT_NE(pos, bytes.end());
    // The marker starts with the mark and length, so ten bytes keep those four and three of the 24
    // characters.
    bytes.erase(pos + 10, bytes.end());
    CExtensionProbe x;
    LoadExpectingEndOfData(x, bytes);
    EXPECT_EQ(x.m_nLastRow, 4);
    EXPECT_EQ(x.m_strMaxRowHeight, u"50%");
    EXPECT_EQ(x.m_nBorder, 3);
    EXPECT_EQ(x.m_arrImages, a.m_arrImages);
    EXPECT_EQ(x.m_strLightbox, u"(none)");
    // The half-read text is dropped and the default stays. The fields before it have the stored
    // values, those after it their defaults.
    EXPECT_EQ(x.m_strLightboxOptions, CExtensionProbe().m_strLightboxOptions);
    EXPECT_EQ(x.m_nCaptionDisplay, 0);
    EXPECT_EQ(x.m_strLoadMoreLabel, u"Load More...");
    EXPECT_EQ(x.m_nFilter, 0);
}

// Forged lengths and counts end as the end-of-data error, like any short record, without
// reserving memory for data that is not there (the sanitizer build fails on a huge allocation).
TEST(SettingsArchive, ForgedLengthsAndCountsEndAsEndOfData)
{
    // One prefix stops just before the first text and the other just before the image count, so
    // the forged bytes are read as that length or count.
    const Bytes prefix = Record().I32(100).I32(0).b;
    const Bytes listPrefix = Record().I32(100).I32(0).Str(u"x").I32(0).I32(0).I32(0).I32(0).b;
    struct Case
    {
        const char* what;
        Bytes start;
        Bytes forged;
    };
    // In the first case FF and FF FF lead on to the 32-bit length 0xFFFFFFFE, followed by a single
    // character. A list count has no one-byte form: its 16-bit FFFF leads to 32 bits, while FE FF
    // is an ordinary count of 65534, here followed by just two empty entries.
    const Case cases[] = {
        {"UTF-16 text, 32-bit length",
         prefix,
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'a', 0}},
        {"UTF-16 text, 32-bit length 0x7FFFFFFF",
         prefix,
         {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}},
        {"UTF-16 text, 64-bit length", prefix, {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 'a',  0}},
        {"UTF-16 text, 16-bit length", prefix, {0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF, 'a', 0}},
        {"8-bit text, 32-bit length", prefix, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 'a', 'b'}},
        {"8-bit text, 64-bit length",
         prefix,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0x80, 'a'}},
        {"list, 32-bit count", listPrefix, {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x01, 'a'}},
        {"list, 32-bit count 0x7FFFFFFF",
         listPrefix,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 'a'}},
        {"list, 64-bit count",
         listPrefix,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
          0x00}},
        {"list, 16-bit count", listPrefix, {0xFE, 0xFF, 0x00, 0x00}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.start;
        bytes.insert(bytes.end(), c.forged.begin(), c.forged.end());
        CExtensionProbe x;
        x.m_arrImages.Add(u"kept");
        LoadExpectingEndOfData(x, bytes);
        // Both prefixes stop before the lightbox name, so this field and the last one must still
        // hold their defaults.
        EXPECT_EQ(x.m_strLightbox, u"magnificpopup");
        EXPECT_EQ(x.m_nFilter, 0);
    }
}

TEST(SettingsArchive, RecordEndsWhereTheHostDataBegins)
{
    CExtensionProbe a;
    SetNonDefaults(a);
    Bytes bytes = Store(a);
    const std::size_t recordSize = bytes.size();
    for (BYTE b : {0xDE, 0xAD, 0xBE, 0xEF})
        bytes.push_back(b);
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    CExtensionProbe b;
    b.Serialize(ar);
    // The position counts the bytes taken by the record. Reading even one byte too many would
    // damage what the host stored behind it.
    EXPECT_EQ(ar.GetPosition(), recordSize);
    UINT host = 0;
    ar >> host;
    // The same archive goes on to read DE AD BE EF, lowest byte first, as 0xEFBEADDE.
    EXPECT_EQ(host, 0xEFBEADDEu);
}

TEST(SettingsArchive, StoresThroughAFileOnDisk)
{
    const std::string dir = testing_support::MakeTempDir("archive");
    const CString path = CString::FromUtf8(dir + "record.bin");
    CExtensionProbe a;
    SetNonDefaults(a);
    {
        // The inner block ends the life of the archive and then of the file, so the file is closed
        // before it is opened again for reading.
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        a.Serialize(ar);
        ar.Close();
    }
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    CExtensionProbe b;
    b.Serialize(ar);
    EXPECT_EQ(b.FieldTexts(), a.FieldTexts());
}

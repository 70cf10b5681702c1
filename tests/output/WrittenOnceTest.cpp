#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "output/CImageAddressWriter.h"
#include "output/PageText.h"
#include "output/TextScan.h"
#include "platform/CStringArray.h"
#include "tests/output/GalleryFixture.h"

namespace
{
// The load-more list's texts by the plain rule, one unit at a time: backslash, double quote and
// the line terminators escaped, "/" after "<" written "\/". A caption first becomes what the
// markup shows (LF as "<br>", no CR) and is escaped like any text.
std::u16string Escaped(std::u16string_view text, char16_t before = 0)
{
    std::u16string out;
    char16_t previous = before;
    for (const char16_t c : text)
    {
        switch (c)
        {
        case u'\\':
            out += u"\\\\";
            break;
        case u'"':
            out += u"\\\"";
            break;
        case u'\r':
            out += u"\\r";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\u2028':
            out += u"\\u2028";
            break;
        case u'\u2029':
            out += u"\\u2029";
            break;
        case u'/':
            out += previous == u'<' ? u"\\/" : u"/";
            break;
        default:
            out += c;
        }
        previous = c;
    }
    return out;
}

std::u16string Caption(std::u16string_view description)
{
    std::u16string shown;
    for (const char16_t c : description)
        if (c == u'\n')
            shown += u"<br>";
        else if (c != u'\r')
            shown += c;
    return Escaped(shown);
}

std::u16string Field(const CString& entry, int k)
{
    CString field;
    AfxExtractSubString(field, entry.GetString(), k, u'|');
    return field.Str();
}

// The list as the plain rule writes it, with the addresses of the gallery's own writer.
std::u16string PlainList(CTestGallery& gallery)
{
    CImageAddressWriter addresses(gallery.GetSharedFolder(),
                                  [&](LPCWSTR name) { return gallery.GetPublishSubFolder(name); });
    std::u16string list;
    const int count = gallery.m_arrImages.GetSize();
    for (int i = std::max(gallery.m_nImagesPerPage, 0); i < count; ++i)
    {
        const CString& entry = gallery.m_arrImages[i];
        const std::u16string file = Field(entry, 0);
        const CImageAddressWriter::CAddress address = addresses.Address(file);
        list += u"      { \"src\" : \"" + Escaped(address.folder) +
                Escaped(address.name, address.folder.empty() ? 0 : address.folder.back()) +
                u"\", \"href\" : \"" + Escaped(Field(entry, 3)) + u"\", \"title\" : \"" +
                Escaped(Field(entry, 1));
        if (gallery.m_nCaptionDisplay != 0)
            list += u"\", \"description\" : \"" + Caption(Field(entry, 2));
        list += i + 1 == count ? u"\"}" : u"\"},\r\n";
    }
    return list;
}

// The list between the line that opens it and the line that closes it.
std::u16string ListOf(const CString& script)
{
    const std::u16string& text = script.Str();
    const std::size_t open = text.find(u"[\r\n", text.find(u"var arrRowquilt"));
    const std::size_t close = text.rfind(u"   ];\r\n   $('#$ID$-loadmore')");
    if (open == text.npos || close == text.npos || close < open)
        return u"(no list)";
    return text.substr(open + 3, close - open - 3);
}

// The units a random text is made of besides plain letters, and how often it takes them: of a
// hundred picks, the first are letters and the next unusual units, the rest whole pieces.
struct STextUnits
{
    std::u16string_view unusual;
    std::vector<std::u16string_view> pieces;
    unsigned letters = 70;
    unsigned unusualUpTo = 95;
};

// Units of every kind the writers treat apart, with plain letters most likely, as real texts are.
const STextUnits kListUnits{u"|\"\\\r\n</:% #?&\u2028\u2029\u00e9\u0085.",
                            {u"http://", u"file://", u"C:\\Pictures\\", u"</", u"<\r/", u"\r\n"}};
// The same with more units of the markup's own (quote, brackets, back quote) and the addresses
// whose folders the writers look for, less often plain.
const STextUnits kPageUnits{u"|\"\\\r\n</:% #?&\u2028\u2029\u00e9\u0085.>'[]`",
                            {u"http://", u"file://", u"C:\\Pictures\\", u"</", u"<\r/", u"\r\n",
                             u"https://x.org/a b", u"file://C:\\x\\y.jpg"},
                            70,
                            93};

std::u16string RandomText(std::mt19937& random, std::size_t maxLength,
                          const STextUnits& units = kListUnits)
{
    std::u16string text;
    const std::size_t length = random() % (maxLength + 1);
    while (text.size() < length)
    {
        const unsigned pick = random() % 100;
        if (pick < units.letters)
            text += char16_t(u'a' + random() % 26);
        else if (pick < units.unusualUpTo)
            text += units.unusual[random() % units.unusual.size()];
        else
            text += units.pieces[random() % units.pieces.size()];
    }
    return text;
}

std::uint64_t Fnv1a(const CString& text, std::uint64_t hash)
{
    for (const char16_t c : text.View())
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

class WrittenOnceTest : public ::testing::Test
{
protected:
    void SetUp() override { MakeLightboxAppFolder(); }
};

// Texts are looked at once and written while they are at hand; seeded random galleries of every
// kind of unit give what the plain rule gives, whatever the lengths and wherever the units fall.
TEST_F(WrittenOnceTest, TheLoadMoreListIsWhatThePlainRuleWrites)
{
    std::mt19937 random(31);
    for (int round = 0; round < 3000; ++round)
    {
        CTestGallery gallery;
        gallery.SetMap({u"jpg|images", u"png|pictures/p&q"});
        gallery.m_strSharedFolder = round % 3 == 0 ? u"" : u"../shared folder/";
        gallery.m_nCaptionDisplay = int(random() % 3);
        gallery.m_nImagesPerPage = 1 + int(random() % 4);
        const int count = gallery.m_nImagesPerPage + 1 + int(random() % 12);
        for (int i = 0; i < count; ++i)
        {
            CString entry;
            for (int k = 0; k < 5; ++k)
            {
                std::u16string field = RandomText(random, k == 2 ? 60 : 30);
                if (k == 0 && random() % 2)
                    field += random() % 2 ? u".jpg" : u".png";
                if (k)
                    entry += u'|';
                entry += CString(field);
            }
            gallery.m_arrImages.Add(entry);
        }
        const std::u16string expected = PlainList(gallery);
        ASSERT_EQ(ListOf(gallery.GetDocumentReadyScript()), expected) << "round " << round;
    }
}

// The writers are tuned for speed again and again; the markup and the document-ready script of
// 6,000 seeded galleries (every lightbox kind, caption mode and paging, odd units, short entries)
// must stay the bytes that the plain writers of an earlier build gave. A change of the fragments
// that is meant changes this digest, and the new one is taken only with the change.
TEST_F(WrittenOnceTest, SeededGalleriesKeepTheBytesOfTheirFragments)
{
    std::mt19937 random(4711);
    std::uint64_t digest = 1469598103934665603ull;
    const char16_t* const lightboxes[] = {u"(none)",      u"magnificpopup", u"stripjs",
                                          u"prettyPhoto", u"nosettings",    u"fancybox"};
    for (int round = 0; round < 6000; ++round)
    {
        CTestGallery gallery;
        gallery.SetMap({u"jpg|images", u"png|pictures/p&q", u"gif|"});
        gallery.m_strSharedFolder = round % 3 == 0   ? u""
                                    : round % 3 == 1 ? u"../shared folder/"
                                                     : u"x&\"<y/";
        gallery.m_nCaptionDisplay = int(random() % 3);
        gallery.m_strLightbox = lightboxes[random() % std::size(lightboxes)];
        gallery.m_strLightboxOptions =
            random() % 2 ? CString(u"") : CString(RandomText(random, 20, kPageUnits));
        gallery.m_nImagesPerPage = int(random() % 7) - 1;
        const int count = int(random() % 14);
        for (int i = 0; i < count; ++i)
        {
            CString entry;
            const int fields = random() % 8 == 0 ? int(random() % 7) : 5;
            for (int k = 0; k < fields; ++k)
            {
                std::u16string field =
                    RandomText(random, k == 2 ? 60 : (k == 0 ? 50 : 30), kPageUnits);
                if (k == 0 && random() % 2)
                    field += random() % 3 ? u".jpg" : (random() % 2 ? u".png" : u".gif");
                if (k)
                    entry += u'|';
                entry += CString(field);
            }
            gallery.m_arrImages.Add(entry);
        }
        digest = Fnv1a(gallery.GetHtml(u""), digest);
        digest = Fnv1a(gallery.GetDocumentReadyScript(), digest);
    }
    EXPECT_EQ(digest, 0x627c701e3cbff938ull);
}

// The searches step eight units at a time and take the units left over in one more step; wherever
// the units they look for fall, and whatever the length, they find what the plain searches find.
TEST(TextScan, StepsFindWhatThePlainSearchesFind)
{
    for (std::size_t length = 0; length <= 40; ++length)
        for (std::size_t at = 0; at <= length; ++at)
            for (const std::size_t start : {std::size_t(0), at / 2, at})
            {
                std::u16string text(length, u'a');
                if (at < length)
                    text[at] = u':';
                if (at + 1 < length)
                    text[at + 1] = u'/';
                if (length > 3)
                    text[length / 3] = u'\\';
                const std::u16string_view view = text;
                ASSERT_EQ(FindUnitPair(view, u':', u'/', start), view.find(u":/", start))
                    << length << " " << at << " " << start;
                ASSERT_EQ(FindLastEitherUnit(view.substr(0, at), u'\\', u'/'),
                          view.substr(0, at).find_last_of(u"\\/"))
                    << length << " " << at;
            }
}

// A short text that ends where its page ends is tested without reading the next page, which is
// made unreadable here; every text of up to sixteen units that ends there is marked right.
TEST(ScriptSpecialBits, AShortTextAtTheEndOfItsPageIsReadWithinIt)
{
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    auto* pages = static_cast<char*>(
        ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    ASSERT_EQ(::mprotect(pages + page, page, PROT_NONE), 0);
    auto* end = reinterpret_cast<char16_t*>(pages + page);
    const std::u16string units = u"a\"b<\\\n\u2028x\r\u2029yz\u2027<\"\\\u202a\r\n";
    for (std::size_t length = 1; length <= 16; ++length)
        for (std::size_t from = 0; from + length <= units.size(); ++from)
        {
            std::copy_n(units.begin() + std::ptrdiff_t(from), length, end - length);
            const std::u16string_view text(end - length, length);
            for (std::size_t i = 0; i < length; ++i)
            {
                unsigned expected = 0;
                for (std::size_t k = i; k < length; ++k)
                    if (IsScriptSpecial(text[k]))
                        expected |= 1u << (k - i);
                ASSERT_EQ(ScriptSpecialBits(text, i), expected)
                    << length << " " << from << " " << i;
            }
        }
    ::munmap(pages, 2 * page);
}
} // namespace

#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

// The gallery's 27 settings, one row each, in the order the extension object declares them.
// Everything that names a setting is expanded from this list: the object's members and their
// defaults, the settings record's layout, the Options page's members and spin ranges, and the
// host's names and checks for `swhost set`. Adding a setting is one row here plus the code that
// uses it.
//
// X(member, kind, default, low, high, slot, label, words)
//   kind     Number    an int; the Options page's spin and `swhost set` keep it in low..high
//                      (the page's edit stores a number typed outside as typed, and the module
//                      keeps it; the host's image step takes one outside as the nearer end)
//            Choice    an int, the position of an item in a fixed drop-down list of
//                      high - low + 1 items, whose words the row gives
//            Flag      an int held as 0 or 1 by a check box
//            FontSize  an int, one of kFontSizes (low and high are the list's ends)
//            Colour    a COLORREF, 0x00BBGGRR
//            Text      a CString; low and high mean nothing
//   default  what SetDefaults gives a new gallery
//   slot     the value's place in the settings record, counted from 1 after the version word;
//            the image list takes kImageListRecordSlot. The record's order is older than this
//            list's and stored projects depend on it, so it is written here rather than implied.
//   label    the group of the Options page and the label of the setting's control there, which
//            the guide and `swhost set --help` name beside the member
//   words    for a Choice, the drop-down list's items from index low on, separated by "|",
//            which `swhost set` takes and `swhost show` prints; empty for the other kinds
#define ROWQUILT_GALLERY_SETTINGS(X)                                                               \
    X(m_nMargins, Number, 6, 0, 999, 3, "General: Margin", "")                                     \
    X(m_nLastRow, Choice, 1, 0, 4, 1, "General: Last row", "justify|left|center|right|hide")       \
    X(m_strMaxRowHeight, Text, u"false", 0, 0, 2, "General: Max row height", "")                   \
    X(m_bRandomize, Flag, 0, 0, 1, 4, "General: Randomize", "")                                    \
    X(m_nRowHeight, Number, 120, 0, 9999, 5, "General: Row height", "")                            \
    X(m_nBorder, Number, -1, -1, 999, 6, "General: Border", "") /* -1: the same as the margins */  \
    X(m_strLightbox, Text, u"magnificpopup", 0, 0, 8, "Lightbox: Lightbox", "")                    \
    X(m_strLightboxOptions, Text, kDefaultLightboxOptions, 0, 0, 9, "Lightbox: Options", "")       \
    X(m_nCaptionDisplay, Choice, 0, 0, 2, 10, "Caption: Display", "never|always|hover")            \
    X(m_clrCaptionText, Colour, 0x00FFFFFF, 0, 0, 11, "Caption: Text", "")                         \
    X(m_clrCaptionBackground, Colour, 0x00000000, 0, 0, 12, "Caption: Background", "")             \
    X(m_nCaptionPadding, Number, 10, 0, 99, 13, "Caption: Padding", "")                            \
    X(m_nCaptionAlpha, Number, 128, 0, 255, 14, "Caption: Alpha", "")                              \
    X(m_strCaptionFont, Text, u"Arial", 0, 0, 15, "Caption: Font family", "")                      \
    X(m_nTitleFontSize, FontSize, 12, 6, 96, 16, "Caption: Title size", "")                        \
    X(m_nDescriptionFontSize, FontSize, 10, 6, 96, 17, "Caption: Description size", "")            \
    X(m_nCaptionHAlign, Choice, 1, 0, 3, 18, "Caption: Horizontal alignment",                      \
      "left|center|right|justify")                                                                 \
    X(m_nCaptionVAlign, Choice, 1, 0, 2, 19, "Caption: Vertical alignment", "top|middle|bottom")   \
    X(m_clrLoadMoreBackground, Colour, 0x00000000, 0, 0, 21, "Load More: Background", "")          \
    X(m_clrLoadMoreText, Colour, 0x00FFFFFF, 0, 0, 22, "Load More: Text", "")                      \
    X(m_nLoadMoreFontSize, FontSize, 10, 6, 96, 23, "Load More: Font size", "")                    \
    X(m_nLoadMoreMargin, Number, 10, 0, 99, 24, "Load More: Margin", "")                           \
    /* 0 images per page shows every image at once */                                              \
    X(m_nImagesPerPage, Number, 10, 0, 99, 20, "Load More: Images per page", "")                   \
    X(m_strLoadMoreLabel, Text, u"Load More...", 0, 0, 25, "Load More: Label", "")                 \
    X(m_nLoadMorePaddingX, Number, 10, 0, 99, 26, "Load More: Padding (left and right)", "")       \
    X(m_nLoadMorePaddingY, Number, 6, 0, 99, 27, "Load More: Padding (top and bottom)", "")        \
    X(m_nFilter, Choice, 0, 0, 5, 28, "General: Filter",                                           \
      "none|sepia|grayscale|blur|opacity - light|opacity - dark")

// Too long for its row.
inline constexpr char16_t kDefaultLightboxOptions[] =
    u"delegate:'a', type:'image', gallery: {enabled: true, navigateByImgClick: true}";

// The image list is the one value of the record that is no setting of the Options page.
constexpr int kImageListRecordSlot = 7;

// The point sizes offered for the three font sizes, in the order the size lists show them.
inline constexpr int kFontSizes[] = {6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 18, 20,
                                     22, 24, 26, 28, 32, 36, 40, 48, 56, 64, 72, 80, 96};

// The C++ type of a member of each kind, for the classes that hold the settings.
#define ROWQUILT_SETTING_TYPE_Number int
#define ROWQUILT_SETTING_TYPE_Choice int
#define ROWQUILT_SETTING_TYPE_Flag int
#define ROWQUILT_SETTING_TYPE_FontSize int
#define ROWQUILT_SETTING_TYPE_Colour COLORREF
#define ROWQUILT_SETTING_TYPE_Text CString
#define ROWQUILT_SETTING_TYPE(kind) ROWQUILT_SETTING_TYPE_##kind

enum class SettingKind
{
    Number,
    Choice,
    Flag,
    FontSize,
    Colour,
    Text
};

struct GallerySetting
{
    const char* name;
    SettingKind kind;
    int low;
    int high;
    int slot;
    const char* label;
    const char* words;

    // Whether low..high bounds the value (for a font size the list decides).
    constexpr bool HasBounds() const
    {
        return kind == SettingKind::Number || kind == SettingKind::Choice ||
               kind == SettingKind::Flag;
    }
};

// One object per setting, named like its member, so that code about one setting can say which:
// setting::m_nRowHeight.high.
namespace setting
{
#define ROWQUILT_SETTING_INFO(member, kind, value, low, high, slot, label, words)                  \
    inline constexpr GallerySetting member{#member, SettingKind::kind, low, high, slot, label,     \
                                           words};
ROWQUILT_GALLERY_SETTINGS(ROWQUILT_SETTING_INFO)
#undef ROWQUILT_SETTING_INFO
} // namespace setting

#define ROWQUILT_SETTING_REF(member, kind, value, low, high, slot, ...) setting::member,
inline constexpr GallerySetting kGallerySettings[] = {
    ROWQUILT_GALLERY_SETTINGS(ROWQUILT_SETTING_REF)};
#undef ROWQUILT_SETTING_REF

constexpr std::size_t kGallerySettingCount = std::size(kGallerySettings);
static_assert(kGallerySettingCount == 27);

// The word of a Choice's item at index, or an empty view for an index outside the list.
constexpr std::string_view ChoiceWord(const GallerySetting& s, int index)
{
    std::string_view words = s.words;
    for (int i = s.low; !words.empty(); ++i)
    {
        const std::size_t bar = words.find('|');
        if (i == index)
            return words.substr(0, bar);
        words = bar == std::string_view::npos ? std::string_view() : words.substr(bar + 1);
    }
    return {};
}

// The index of a Choice's item by its word, ignoring the letter case of ASCII letters; low - 1
// when the list has no such word.
constexpr int ChoiceIndex(const GallerySetting& s, std::string_view word)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (int i = s.low; i <= s.high; ++i)
    {
        const std::string_view w = ChoiceWord(s, i);
        bool same = !w.empty() && w.size() == word.size();
        for (std::size_t k = 0; same && k < w.size(); ++k)
            same = lower(w[k]) == lower(word[k]);
        if (same)
            return i;
    }
    return s.low - 1;
}

// The setting of that name, or null.
constexpr const GallerySetting* FindGallerySetting(std::string_view name)
{
    for (const GallerySetting& s : kGallerySettings)
        if (name == s.name)
            return &s;
    return nullptr;
}

// A Choice row whose words do not fill its list would leave some index without a name.
constexpr bool ChoicesHaveTheirWords()
{
    for (const GallerySetting& s : kGallerySettings)
        if (s.kind == SettingKind::Choice &&
            (ChoiceWord(s, s.high).empty() || !ChoiceWord(s, s.high + 1).empty()))
            return false;
    return true;
}
static_assert(ChoicesHaveTheirWords());

/*
 * Checks the functions through which a host uses the extension: two texts copied into the caller's
 * buffer, the toolbar bitmap, and the creation and deletion of extension objects. The first tests
 * call the linked functions directly, one reads the picture from the module's resources, and the
 * last loads the built module and looks the functions up by name. What a call hands out, bitmap or
 * object, the caller gives back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>

#include "core/CSitewrightExtension.h"
#include "core/RowquiltModule.h"
#include "platform/Resources.h"
#include "tests/support/TestSupport.h"

namespace
{
constexpr char16_t kDescription[] = u"This is a responsive image gallery using rowquilt.js";
// Leaves out the terminating NUL, which std::size counts.
constexpr int kDescriptionLength = int(std::size(kDescription) - 1);
} // namespace

TEST(Exports, ToolbarTextIsCutLikeTheSystemCopy)
{
    WCHAR buffer[100];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    // The limit includes the NUL: 5 leaves room for the four letters Rowq, and the call returns 5.
    // When the text fits, the result is its length without the NUL, 12.
    EXPECT_EQ(GetToolbarText(buffer, 5), 5);
    EXPECT_EQ(CString(buffer), CString(u"Rowq"));
    EXPECT_EQ(GetToolbarText(buffer, 100), 12);
    EXPECT_EQ(CString(buffer), CString(u"Rowquilt Pro"));
}

TEST(Exports, DescriptionCutRules)
{
    struct Case
    {
        unsigned int maxLength;
        int result;
        int written; // characters before the NUL; -1 when nothing at all is written
    };
    // A limit of 1 writes just the NUL. A limit equal to the length loses the last character yet
    // returns the same number as the next higher one, so the result alone does not tell whether
    // the text was cut. The last two limits exceed the 200 characters of the buffer, so nothing
    // may be padded up to the limit.
    const Case cases[] = {
        {0, 0, -1},
        {1, 1, 0},
        {2, 2, 1},
        {unsigned(kDescriptionLength), kDescriptionLength, kDescriptionLength - 1},
        {unsigned(kDescriptionLength + 1), kDescriptionLength, kDescriptionLength},
        {1000, kDescriptionLength, kDescriptionLength},
        {0xFFFFFFFFu, kDescriptionLength, kDescriptionLength},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxLength);
        std::vector<WCHAR> buffer(200, u'#');
        EXPECT_EQ(GetDescription(buffer.data(), c.maxLength), c.result);
        if (c.written < 0)
        {
            EXPECT_EQ(buffer[0], u'#');
            continue;
        }
        EXPECT_EQ(CString(buffer.data()), CString(kDescription, c.written));
        // The NUL stands at index written, so the element after it must still hold the filler.
        EXPECT_EQ(buffer[std::size_t(c.written) + 1], u'#') << "wrote past the NUL";
    }
}

TEST(Exports, CreateAndDeleteObjects)
{
    CSitewrightExtension* a = CreateExtensionObject();
    CSitewrightExtension* b = CreateExtensionObject();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->GetVersion(), 9);
    // Objects go back through the module's own function, which must also accept a null pointer.
    DeleteExtensionObject(a);
    DeleteExtensionObject(b);
    DeleteExtensionObject(nullptr);
}

TEST(Exports, ToolbarBitmapIsANewSixteenBySixteenBitmapEachTime)
{
    HBITMAP first = GetToolbarBitmap();
    HBITMAP second = GetToolbarBitmap();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    for (HBITMAP h : {first, second})
    {
        BITMAP info;
        ASSERT_NE(GetBitmapInfo(h, &info), 0);
        EXPECT_EQ(info.bmWidth, 16);
        EXPECT_EQ(info.bmHeight, 16);
        EXPECT_EQ(info.bmBitsPixel, 24);
    }
    // Deleting one leaves the other usable.
    EXPECT_TRUE(DeleteObject(first));
    BITMAP info;
    EXPECT_NE(GetBitmapInfo(second, &info), 0);
    EXPECT_TRUE(DeleteObject(second));
}

// The picture itself: rows of blue blocks, two, three and two, on the button grey.
TEST(Exports, ToolbarBitmapShowsJustifiedRowsOfBlueBlocks)
{
    HRSRC res = FindResourceW(RowquiltModule(), MAKEINTRESOURCEW(32523), RT_BITMAP);
    ASSERT_NE(res, nullptr);
    const auto* bmp = static_cast<const BYTE*>(LockResource(LoadResource(RowquiltModule(), res)));
    // Two headers of 54 bytes in all, then 16 * 16 pixels of 3 bytes, make 822. The offsets read
    // below are those of a BMP file: 10 for the start of the pixels, 18 for the width, 22 for the
    // height and 28 for the bits per pixel.
    ASSERT_GE(SizeofResource(RowquiltModule(), res), 54u + 16 * 16 * 3);
    auto le32 = [&](int at)
    { return int(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 | bmp[at + 3] << 24); };
    const int offset = le32(10);
    const int height = le32(22);
    ASSERT_EQ(le32(18), 16);
    ASSERT_EQ(std::abs(height), 16);
    ASSERT_EQ(bmp[28], 24);
    auto pixel = [&](int x, int y)
    {
        // A positive height means that rows are stored from the bottom up, so y = 0 is row 15.
        // Sixteen pixels of 3 bytes make 48, already a multiple of 4, so the rows have no padding.
        const int row = height > 0 ? 15 - y : y;
        const BYTE* p = bmp + offset + row * 48 + x * 3;
        // The bytes of a pixel are stored as blue, green, red.
        return RGB(p[2], p[1], p[0]);
    };
    std::vector<int> blocksPerBand;
    bool inBand = false;
    for (int y = 0; y < 16; ++y)
    {
        int blocks = 0;
        bool inBlock = false;
        for (int x = 0; x < 16; ++x)
        {
            const COLORREF c = pixel(x, y);
            ASSERT_TRUE(c == RGB(23, 108, 179) || c == RGB(192, 192, 192)) << x << "," << y;
            const bool blue = c == RGB(23, 108, 179);
            // Counts the starts of blue runs: grey, blue, blue, grey, blue gives 2.
            blocks += blue && !inBlock;
            inBlock = blue;
        }
        // A band is a stack of neighbouring rows with blue in them. Only its first row is counted,
        // and a wholly grey row ends it.
        if (blocks && !inBand)
            blocksPerBand.push_back(blocks);
        inBand = blocks > 0;
    }
    EXPECT_EQ(blocksPerBand, (std::vector<int>{2, 3, 2}));
}

// The built module offers its five entry points by name to a host that loads it.
TEST(Exports, BuiltModuleExportsTheFiveFunctionsByName)
{
    const std::string path = testing_support::AppDir() + "/extensions/rowquilt.swx64";
    // RTLD_NOW resolves the module's symbols at loading, so an unresolved one fails here and not
    // at a later call. RTLD_LOCAL keeps its names out of the global scope.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    // Plain names are found only if the functions have C linkage; C++ linkage would give mangled
    // names like the one in the check below.
    for (const char* name : {"GetDescription", "GetToolbarText", "GetToolbarBitmap",
                             "CreateExtensionObject", "DeleteExtensionObject"})
        EXPECT_NE(::dlsym(module, name), nullptr) << name;
    EXPECT_EQ(::dlsym(module, "_Z14RowquiltModulev"), nullptr) << "internal symbols stay hidden";
    using Create = CSitewrightExtension* (*)();
    using Delete = void (*)(CSitewrightExtension*);
    auto create = reinterpret_cast<Create>(::dlsym(module, "CreateExtensionObject"));
    auto destroy = reinterpret_cast<Delete>(::dlsym(module, "DeleteExtensionObject"));
    ASSERT_TRUE(create && destroy);
    CSitewrightExtension* object = create();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetVersion(), 9);
    int cx = 0, cy = 0;
    object->GetMinimumSize(cx, cy);
    EXPECT_EQ(cx, 10);
    EXPECT_EQ(cy, 10);
    // The object's code lives in the module, so the object must go before the module is closed.
    destroy(object);
    ::dlclose(module);
}

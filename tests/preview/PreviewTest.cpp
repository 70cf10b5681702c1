/*
 * Draws the extension's preview into images in memory and judges it by its pixels. A device
 * context is made for an image, Draw paints a fill, a logo and a line of text into a rectangle,
 * and the tests then search for pixels of the logo's and the text's shades and compare the boxes
 * around them with the expected layout. The layout is worked out again here from the rectangle and
 * a measured text height, so a change to the drawing needs the same change in these formulas.
 * Other tests cover loading the logo, restoring the context and null arguments.
 */
#include <QImage>
#include <gtest/gtest.h>

#include "core/CSitewrightExtension.h"
#include "platform/ui/QtAccess.h"
#include "platform/ui/drawing/CFont.h"
#include "platform/ui/drawing/Gdi.h"
#include "tests/support/TestSupport.h"

namespace
{
constexpr QRgb kFill = 0xFFCDCDCD;

// The logo's own outline lies within x 2..29 and y 4..27 of its 32 by 32 picture.
constexpr int kOutlineLeft = 2, kOutlineTop = 4, kOutlineRight = 29, kOutlineBottom = 27;

// The smallest box around the points added, with all four edges inclusive. It starts inside out,
// left and top far beyond the images used here and right and bottom at -1, so the first point sets
// all four and a negative right means that nothing was found.
struct Box
{
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
    void Add(int x, int y)
    {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x);
        bottom = std::max(bottom, y);
    }
};

// Looks at the part of the area that lies within the image. The edges of a QRect are inclusive:
// one that starts at 84 and is 32 wide ends at 115, hence the <= in both loops.
Box Find(const QImage& image, const QRect& area, bool (*match)(QRgb))
{
    Box box;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (match(image.pixel(x, y)))
                box.Add(x, y);
    return box;
}

// Picks greys by their red value, 21 to 119. This leaves out the fill (0xCD is 205) and the
// near-black text, which stays below 20.
bool IsLogoInk(QRgb c)
{
    return qRed(c) < 120 && qRed(c) > 20;
}

bool IsText(QRgb c)
{
    return qRed(c) < 20 && qGreen(c) < 20 && qBlue(c) < 20;
}

// Measures the line height with the default GUI font on this system, because it depends on the
// fonts installed. The tiny image only serves to get a context.
int MeasuredTextHeight()
{
    QImage scratch(4, 4, QImage::Format_RGB32);
    HDC dc = AfxCreateImageDC(&scratch);
    LOGFONTW lf;
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size;
    GetTextExtentPoint32W(dc, u"Rowquilt", 8, &size);
    // A font must not be deleted while it is selected, so the previous one goes back first.
    SelectObject(dc, old);
    DeleteObject(static_cast<HGDIOBJ>(font));
    DeleteDC(dc);
    return size.cy;
}

struct Placement
{
    RECT rect;
    const char* name;
};

// googletest finds this function by the argument's type and prints the name in messages instead of
// the raw bytes of the structure.
void PrintTo(const Placement& p, std::ostream* os)
{
    *os << p.name;
}

class PreviewPlacement : public ::testing::TestWithParam<Placement>
{
};

TEST_P(PreviewPlacement, LogoAndTextSitAsTheRectangleAsks)
{
    const Placement p = GetParam();
    // Twenty pixels beyond the right and bottom edges leave room to check that nothing is painted
    // outside.
    QImage canvas(p.rect.right + 20, p.rect.bottom + 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    HDC dc = AfxCreateImageDC(&canvas);
    CSitewrightExtension gallery;
    gallery.Draw(dc, &p.rect);
    DeleteDC(dc);
    canvas.save(QString::fromStdString(testing_support::OutputDir() + p.name + ".png"));

    const int width = p.rect.right - p.rect.left;
    const int height = p.rect.bottom - p.rect.top;
    const int textHeight = MeasuredTextHeight();
    // The logo is centred, but does not start left of the rectangle. For 100 to 300 this gives 200
    // - 16 = 184; for a width of 20 it would be -6 and becomes 0.
    const int x = std::max(int(p.rect.left), (p.rect.left + p.rect.right) / 2 - 16);
    // Logo, a gap of 10 and the text are centred together as one block.
    const int y = p.rect.top + (height - (32 + textHeight + 10)) / 2;
    const int textTop = y + 32 + 10;

    EXPECT_EQ(canvas.pixel(p.rect.left, p.rect.top), kFill);
    // The right and bottom edges of a RECT are exclusive: the last painted pixel lies one before
    // them, and the pixel at the edges is still white.
    EXPECT_EQ(canvas.pixel(p.rect.right - 1, p.rect.bottom - 1), kFill);
    EXPECT_EQ(canvas.pixel(p.rect.right, p.rect.bottom), 0xFFFFFFFF)
        << "nothing outside the rectangle";

    const Box logo = Find(canvas, QRect(x, y, 32, 32), IsLogoInk);
    ASSERT_FALSE(logo.Empty());
    if (width >= 32)
    {
        EXPECT_EQ(logo.left, x + kOutlineLeft);
        EXPECT_EQ(logo.top, y + kOutlineTop);
        EXPECT_EQ(logo.right, x + kOutlineRight);
        EXPECT_EQ(logo.bottom, y + kOutlineBottom);
    }
    else
    {
        // Squeezed to the rectangle's width at its left edge.
        EXPECT_EQ(x, p.rect.left);
        EXPECT_GE(logo.left, p.rect.left);
        EXPECT_LT(logo.right, p.rect.left + width);
        // At width 20 the outline's right edge scales to 20 * 29 / 32 = 18. With two pixels
        // allowed for the scaling, the ink must end at 17, 18 or 19.
        EXPECT_GT(logo.right, p.rect.left + width * kOutlineRight / 32 - 2);
    }
    const Box text = Find(canvas, QRect(p.rect.left, p.rect.top, width, height), IsText);
    ASSERT_FALSE(text.Empty());
    EXPECT_GE(text.top, textTop);
    EXPECT_LT(text.bottom, textTop + textHeight) << "one line only";
    EXPECT_GE(text.left, p.rect.left);
    EXPECT_LT(text.right, p.rect.right);
    // Centring is checked just for the wide rectangles. Two pixels are allowed because the inked
    // part of a text need not fill its measured width evenly.
    if (width >= 120)
    {
        EXPECT_LE(std::abs((text.left + text.right) / 2 - (p.rect.left + p.rect.right) / 2), 2)
            << "centred";
    }
}

// The name serves both as the test's name and as the file name of the saved picture. googletest
// accepts letters, digits and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Rectangles, PreviewPlacement,
                         ::testing::Values(Placement{{0, 0, 200, 150}, "preview_200x150"},
                                           Placement{{100, 50, 300, 200}, "preview_offset"},
                                           Placement{{0, 0, 20, 150}, "preview_narrow20"},
                                           Placement{{10, 10, 60, 120}, "preview_ellipsis"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Preview, ExampleRectangleWithTheTextHeightOfThirteen)
{
    // The placement formula with the figures of the example: 32 by 32 logo and 13 pixels of text.
    const RECT r{0, 0, 200, 150};
    // The block is 55 high, so (150 - 55) / 2 is 47 with the half dropped, and the text starts 42
    // further down, at 89.
    const int y = r.top + ((r.bottom - r.top) - (32 + 13 + 10)) / 2;
    EXPECT_EQ((r.left + r.right) / 2 - 16, 84);
    EXPECT_EQ(y, 47);
    EXPECT_EQ(y + 32 + 10, 89);
}

TEST(Preview, LogoIsLoadedOnceWithItsSizeAndMask)
{
    // Deriving from the class gives the test a way to read its members and to load the logo a
    // second time.
    struct Probe : CSitewrightExtension
    {
        int Width() const { return m_nLogoWidth; }
        int Height() const { return m_nLogoHeight; }
        int Images() const { return m_ilLogo.GetImageCount(); }
        void Reload() { LoadLogo(); }
    } gallery;
    EXPECT_EQ(gallery.Width(), 32);
    EXPECT_EQ(gallery.Height(), 32);
    EXPECT_EQ(gallery.Images(), 1);
    gallery.Reload();
    EXPECT_EQ(gallery.Images(), 1) << "a second load replaces the list";
}

TEST(Preview, TextShortensWithAnEllipsisAndNeverWraps)
{
    QImage wide(300, 100, QImage::Format_RGB32);
    QImage narrow(50, 100, QImage::Format_RGB32);
    for (QImage* image : {&wide, &narrow})
    {
        HDC dc = AfxCreateImageDC(image);
        // The rectangle covers the whole image, so Draw's fill replaces the pixels, which were not
        // set beforehand.
        RECT r{0, 0, image->width(), image->height()};
        CSitewrightExtension gallery;
        gallery.Draw(dc, &r);
        DeleteDC(dc);
    }
    const Box full = Find(wide, wide.rect(), IsText);
    const Box cut = Find(narrow, narrow.rect(), IsText);
    EXPECT_LT(cut.right - cut.left, full.right - full.left);
    // A wrapped text would be taller in the narrow image; equal heights show a single line in
    // both.
    EXPECT_EQ(cut.bottom - cut.top, full.bottom - full.top) << "same single line";
}

TEST(Preview, DrawLeavesFontTextColourAndBackgroundModeAsItFoundThem)
{
    QImage canvas(200, 150, QImage::Format_RGB32);
    HDC dc = AfxCreateImageDC(&canvas);
    CFont own;
    own.CreatePointFont(120, u"Serif");
    // The font, colour and mode are set before Draw to values of the test's own, so that each one
    // left changed by Draw would show.
    SelectObject(dc, static_cast<HGDIOBJ>(own.GetSafeHandle()));
    SetTextColor(dc, RGB(200, 10, 10));
    SetBkMode(dc, OPAQUE);
    const RECT r{0, 0, 200, 150};
    CSitewrightExtension gallery;
    gallery.Draw(dc, &r);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), static_cast<HGDIOBJ>(own.GetSafeHandle()));
    EXPECT_EQ(GetTextColor(dc), RGB(200, 10, 10));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    // The context goes while its selected font still exists; own is destroyed only when the test
    // ends.
    DeleteDC(dc);
}

TEST(Preview, NullArgumentsDrawNothing)
{
    CSitewrightExtension gallery;
    // Both arguments are null here, and further down just the rectangle is, so Draw has to check
    // each one before using it.
    gallery.Draw(nullptr, nullptr);
    QImage canvas(10, 10, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    HDC dc = AfxCreateImageDC(&canvas);
    gallery.Draw(dc, nullptr);
    DeleteDC(dc);
    EXPECT_EQ(canvas.pixel(5, 5), 0xFFFFFFFF);
}
} // namespace

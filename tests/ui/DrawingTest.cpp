/*
 * Checks Windows-style drawing and metrics calls by the numbers they return and the pixels they
 * leave. The pixel tests wrap a QImage in a device context with AfxCreateImageDC, draw through the
 * context, delete it, and only then read or save the image. Screen resolution, screen size and
 * visual styles are not passed to the drawing calls: they are set beforehand by separate
 * functions, so the order of the setters and the calls they affect matters.
 */
#include <QImage>

#include "platform/CImageList.h"
#include "platform/ui/drawing/CDC.h"
#include "platform/ui/drawing/SystemMetrics.h"
#include "tests/ui/UiTestSupport.h"

namespace
{
using namespace ui_test;

class DrawingTest : public UiTest
{
};

// The rows trace the rounding: 10 * 3 / 4 is 7.5 and gives 8, -5 / 2 is -2.5 and gives -3, while 7
// / 3 is 2.33 and gives 2. A divisor of 0 has to give -1.
TEST_F(DrawingTest, MulDivRoundsHalvesAwayFromZero)
{
    struct Case
    {
        int a, b, c, expected;
    };
    for (const Case& k :
         {Case{10, 3, 4, 8}, Case{5, 1, 2, 3}, Case{-5, 1, 2, -3}, Case{5, -1, 2, -3},
          Case{7, 1, 3, 2}, Case{-7, 1, 3, -2}, Case{90, 300, 200, 135},
          Case{2000000000, 3, 2, -1294967296 + 0}, Case{1, 1, 0, -1}})
    {
        // The zero test must come first, because the division after it would be undefined for c at
        // 0. The row with c at 0 therefore goes on to MulDiv.
        if (k.c != 0 && std::llabs(static_cast<long long>(k.a) * k.b / k.c) > 2147483647LL)
            continue;
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.expected) << k.a << "*" << k.b << "/" << k.c;
    }
}

TEST_F(DrawingTest, MetricsAndTheStockFontFollowTheScreenDpi)
{
    struct Case
    {
        int dpi, edge, border, thumb, fontHeight;
    };
    // The numbers are the 96 dpi values scaled and rounded: an edge of 2 at 120 dpi is 2.5 and
    // becomes 3, a thumb of 17 at 144 dpi is 25.5 and becomes 26.
    for (const Case& k :
         {Case{96, 2, 1, 17, -11}, Case{120, 3, 1, 21, -13}, Case{144, 3, 2, 26, -16}})
    {
        SetScreenDpi(k.dpi);
        EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), k.dpi);
        EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), k.edge);
        EXPECT_EQ(GetSystemMetrics(SM_CYBORDER), k.border);
        EXPECT_EQ(GetSystemMetrics(SM_CXHTHUMB), k.thumb);
        LOGFONTW lf;
        ASSERT_EQ(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), int(sizeof lf));
        EXPECT_EQ(lf.lfHeight, k.fontHeight);
        NONCLIENTMETRICSW ncm;
        ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
        // The message font is 9 points high and a point is 1/72 inch, so 96 dpi gives -12 and 144
        // dpi gives -18. The negative sign asks for character height rather than cell height.
        EXPECT_EQ(ncm.lfMessageFont.lfHeight, -MulDiv(9, k.dpi, 72));
    }
    // The resolution is still 144 dpi here, so this also shows that the screen size is reported in
    // pixels without scaling.
    SetScreenSize(640, 480);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
}

TEST_F(DrawingTest, MaskedImagesBlitAndStretchOverWhatIsThere)
{
    // A 4 by 2 bitmap: red left half, the mask colour on the right.
    auto* source = CreateCompatibleBitmap(nullptr, 4, 2);
    HDC paint = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(paint, static_cast<HGDIOBJ>(source));
    CDC::FromHandle(paint)->FillSolidRect(0, 0, 2, 2, RGB(255, 0, 0));
    CDC::FromHandle(paint)->FillSolidRect(2, 0, 2, 2, RGB(192, 192, 192));
    // The bitmap has to leave the context before the image list reads it, and the context needs
    // its old object back before it is deleted.
    SelectObject(paint, old);
    DeleteDC(paint);
    CBitmap bitmap;
    bitmap.Attach(source);
    CImageList list;
    ASSERT_TRUE(list.Create(4, 2, ILC_COLOR32 | ILC_MASK, 0, 1));
    // The second argument names the colour that becomes transparent. The list was created with no
    // images, so the first one gets index 0.
    EXPECT_EQ(list.Add(&bitmap, RGB(192, 192, 192)), 0);

    QImage canvas(8, 4, QImage::Format_RGB32);
    canvas.fill(QColor(0, 0, 255));
    HDC dc = AfxCreateImageDC(&canvas);
    ImageList_Draw(list, 0, dc, 0, 0, ILD_TRANSPARENT);
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(CDC::FromHandle(dc)));
    CBitmap copy;
    copy.Attach(CreateCompatibleBitmap(dc, 4, 2));
    CBitmap* previous = memory.SelectObject(&copy);
    ASSERT_NE(previous, nullptr);
    // The copy is taken after the masked draw, so it holds red in columns 0 and 1 and the blue of
    // the canvas in columns 2 and 3.
    memory.BitBlt(0, 0, 4, 2, CDC::FromHandle(dc), 0, 0, SRCCOPY);
    CDC::FromHandle(dc)->StretchBlt(0, 2, 8, 2, &memory, 0, 0, 4, 2, SRCCOPY);
    memory.SelectObject(previous);
    DeleteDC(dc);

    EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(canvas.pixel(3, 0), qRgb(0, 0, 255)) << "the mask colour leaves the background";
    // Stretching 4 columns to 8 makes target column 3 come from source column 1, which is red, and
    // column 6 from column 3, which is blue.
    EXPECT_EQ(canvas.pixel(3, 2), qRgb(255, 0, 0)) << "stretched twice as wide";
    EXPECT_EQ(canvas.pixel(6, 3), qRgb(0, 0, 255));
    EXPECT_FALSE(DeleteObject(static_cast<HGDIOBJ>(nullptr)));
}

TEST_F(DrawingTest, ABitmapSelectedInAContextIsNotFreed)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 2, 2);
    HGDIOBJ old = SelectObject(dc, static_cast<HGDIOBJ>(bitmap));
    // The refused call must leave the bitmap intact, because the same handle is deleted
    // successfully once the old object is selected again.
    EXPECT_FALSE(DeleteObject(bitmap));
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(bitmap));
    DeleteDC(dc);
}

TEST_F(DrawingTest, DrawTextCentresOneLineAndEndsWithAnEllipsis)
{
    QImage canvas(300, 40, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    HDC dc = AfxCreateImageDC(&canvas);
    CDC* pDC = CDC::FromHandle(dc);
    pDC->SetBkMode(TRANSPARENT);
    RECT calc{0, 0, 0, 0};
    // DT_CALCRECT only measures: it writes the extent into calc and draws nothing, so the canvas
    // stays white for the checks below.
    pDC->DrawText(CString(u"Rowquilt Pro"), &calc, DT_SINGLELINE | DT_CALCRECT);
    const SIZE extent = pDC->GetTextExtent(u"Rowquilt Pro");
    EXPECT_EQ(calc.right, extent.cx);
    RECT narrow{0, 0, 40, 20};
    pDC->DrawText(CString(u"Rowquilt Pro and a long tail"), &narrow,
                  DT_SINGLELINE | DT_END_ELLIPSIS);
    RECT wide{0, 20, 300, 40};
    // The ampersand is a prefix that underlines the next letter and is not drawn itself. This text
    // uses rows 20 to 39, apart from the shortened one in rows 0 to 19.
    pDC->DrawText(CString(u"&Centre"), &wide, DT_CENTER | DT_SINGLELINE);
    DeleteDC(dc);
    canvas.save(QString::fromStdString(testing_support::OutputDir() + "draw_text.png"));
    for (int y = 0; y < 20; ++y)
        for (int x = 40; x < 300; ++x)
            ASSERT_EQ(canvas.pixel(x, y), qRgb(255, 255, 255)) << "clipped at " << x;
    int left = 300, right = 0;
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 300; ++x)
            if (qRed(canvas.pixel(x, y)) < 128)
            {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The rectangle runs from 0 to 300, so its middle is 150. Ink from column 128 to 171, for
    // example, has its middle at 149 and passes; the 2 pixels allow for uneven space beside the
    // letters.
    EXPECT_LE(std::abs((left + right) / 2 - 150), 2);
}

TEST_F(DrawingTest, IconsComeInTheSizeAskedFor)
{
    for (UINT id : {31718u, 31717u, 31013u})
        for (int size : {16, 24, 32})
        {
            HICON icon = LoadImageW(nullptr, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0);
            ASSERT_NE(icon, nullptr) << id;
            CImageList list;
            list.Create(size, size, ILC_COLOR32 | ILC_MASK, 1, 1);
            // The initial count of 1 given to Create only reserves room, so the first icon still
            // gets index 0.
            EXPECT_EQ(list.Add(icon), 0);
            QImage canvas(size, size, QImage::Format_RGB32);
            canvas.fill(Qt::white);
            HDC dc = AfxCreateImageDC(&canvas);
            ImageList_Draw(list, 0, dc, 0, 0, ILD_TRANSPARENT);
            DeleteDC(dc);
            EXPECT_EQ(canvas.pixel(0, 0), qRgb(255, 255, 255)) << "transparent corner of " << id;
            canvas.save(QString::fromStdString(testing_support::OutputDir() + "icon_" +
                                               std::to_string(id) + "_" + std::to_string(size) +
                                               ".png"));
            DestroyIcon(icon);
        }
    // An id without an icon has to give a null handle, not a substitute picture.
    EXPECT_EQ(LoadImageW(nullptr, MAKEINTRESOURCEW(4711), IMAGE_ICON, 16, 16, 0), nullptr);
}

TEST_F(DrawingTest, ArrowsAreThemedOrClassic)
{
    QImage canvas(40, 20, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    HDC dc = AfxCreateImageDC(&canvas);
    RECT left{0, 0, 20, 20};
    RECT right{20, 0, 40, 20};
    ASSERT_TRUE(IsAppThemed());
    HTHEME theme = OpenThemeData(nullptr, u"COMBOBOX");
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(DrawThemeBackground(theme, dc, CP_DROPDOWNBUTTON, CBXS_NORMAL, &left, nullptr), S_OK);
    CloseThemeData(theme);
    // From here on no theme can be opened, so the right arrow has to come from DrawFrameControl,
    // which needs no theme handle.
    SetVisualStylesEnabled(false);
    EXPECT_FALSE(IsAppThemed());
    EXPECT_EQ(OpenThemeData(nullptr, u"COMBOBOX"), nullptr);
    EXPECT_TRUE(DrawFrameControl(dc, &right, DFC_SCROLL, DFCS_SCROLLDOWN | DFCS_INACTIVE));
    DeleteDC(dc);
    canvas.save(QString::fromStdString(testing_support::OutputDir() + "arrows.png"));
    // Both points are the centres of their 20 by 20 rectangles on a canvas that began white, so
    // any other colour there means that something was drawn.
    EXPECT_NE(canvas.pixel(10, 10), qRgb(255, 255, 255));
    EXPECT_NE(canvas.pixel(30, 10), qRgb(255, 255, 255));
}
} // namespace

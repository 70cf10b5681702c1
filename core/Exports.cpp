// The module's five plain exports.
#include <algorithm>
#include <new>

#include "core/CSitewrightExtension.h"
#include "core/RowquiltModule.h"
#include "platform/CBitmap.h"
#include "platform/CException.h"

namespace
{
constexpr char16_t kDescription[] = u"This is a responsive image gallery using rowquilt.js";
constexpr char16_t kToolbarText[] = u"Rowquilt Pro";
constexpr int kToolbarBitmapId = 32523;

// Copies like lstrcpynW: at most maxLength - 1 characters and a NUL; nothing for 0. The result
// is the smaller of the text's length and maxLength, so maxLength itself means the text was cut.
int CopyText(const char16_t* text, std::size_t length, WCHAR* buffer, unsigned int maxLength)
{
    if (buffer && maxLength > 0)
    {
        const std::size_t n = std::min<std::size_t>(length, maxLength - 1);
        std::copy_n(text, n, buffer);
        buffer[n] = 0;
    }
    return int(std::min<std::size_t>(length, maxLength));
}

} // namespace

extern "C"
{
    int GetDescription(WCHAR* buffer, unsigned int maxLength)
    {
        return CopyText(kDescription, std::size(kDescription) - 1, buffer, maxLength);
    }

    int GetToolbarText(WCHAR* buffer, unsigned int maxLength)
    {
        return CopyText(kToolbarText, std::size(kToolbarText) - 1, buffer, maxLength);
    }

    HBITMAP GetToolbarBitmap()
    {
        return LoadBitmapW(RowquiltModule(), MAKEINTRESOURCEW(kToolbarBitmapId));
    }

    CSitewrightExtension* CreateExtensionObject()
    {
        try
        {
            return new CSitewrightExtension();
        }
        catch (const std::bad_alloc&)
        {
            AfxThrowMemoryException();
        }
    }

    void DeleteExtensionObject(CSitewrightExtension* object)
    {
        delete object;
    }
}

#include <gtest/gtest.h>

#include "core/CSitewrightExtension.h"

TEST(Exports, ToolbarTextIsCutLikeTheSystemCopy)
{
    WCHAR buffer[100];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(GetToolbarText(buffer, 5), 5);
    EXPECT_EQ(CString(buffer), CString(u"Rowq"));
    EXPECT_EQ(GetToolbarText(buffer, 100), 12);
    EXPECT_EQ(CString(buffer), CString(u"Rowquilt Pro"));
}

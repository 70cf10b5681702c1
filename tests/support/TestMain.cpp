// The main of every test program: a private HOME, the host's application object, the module's
// resources, and a Qt application on the offscreen platform for the tests that show widgets.
#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <gtest/gtest.h>

#include "core/RowquiltModule.h"
#include "platform/CWinApp.h"
#include "tests/support/TestSupport.h"

int main(int argc, char** argv)
{
    const std::string& root = testing_support::TempRoot();
    ::setenv("HOME", (root + "home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
    // swhost keeps what it knows of published sites there.
    ::setenv("XDG_CACHE_HOME", (root + "cache").c_str(), 1);
    std::filesystem::create_directories(root + "home");
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qt(argc, argv);
    CWinApp app(u"Sitewright", u"Designer");
    app.SetApplicationFolder(CString::FromUtf8(root + "app"));
    SetRowquiltModule(
        AfxRegisterModule(&RowquiltResources(), reinterpret_cast<const void*>(&main)));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    AfxUnregisterModule(RowquiltModule());
    std::filesystem::remove_all(root);
    return result;
}

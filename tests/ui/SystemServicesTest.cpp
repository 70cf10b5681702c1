/*
 * Checks file, colour and message dialogs, shell calls and registry functions without showing a
 * real dialog or starting a program. Handlers stand in for the user: a test installs one, makes
 * the Windows-style call, and compares both what the handler received and what came back to the
 * caller. The registry test needs no handler; it writes a value through a key and then reads the
 * settings file directly.
 */
#include <QSettings>

#include "platform/CWinApp.h"
#include "platform/ui/system/CColorDialog.h"
#include "platform/ui/system/CFileDialog.h"
#include "platform/ui/system/Registry.h"
#include "platform/ui/system/Shell.h"
#include "tests/ui/UiTestSupport.h"

namespace
{
using namespace ui_test;

class SystemServicesTest : public UiTest
{
};

// Each choice is a description and a pattern separated by bars, and a double bar ends the list.
// The ten parts make five choices.
constexpr const char16_t* kFilter =
    u"All Web Images (*.gif,*.jpg,*.jpeg,*.png,*.webp)|*.gif;*.jpg;*.jpeg;*.png;*.webp;|GIF Images "
    u"(*.gif)|*.gif|"
    u"JPG/JPEG Images (*.jpg,*jpeg)|*.jpg;*jpeg|PNG Images (*.png)|*.png|All Files (*.*)|*.*||";

TEST_F(SystemServicesTest, TheFilterFormGivesItsChoicesInOrder)
{
    const auto filters = ParseFileDialogFilter(kFilter);
    ASSERT_EQ(filters.size(), 5u);
    EXPECT_EQ(filters[0].first, u"All Web Images (*.gif,*.jpg,*.jpeg,*.png,*.webp)");
    // The pattern comes back exactly as written, including its last semicolon.
    EXPECT_EQ(filters[0].second, u"*.gif;*.jpg;*.jpeg;*.png;*.webp;");
    EXPECT_EQ(filters[4].second, u"*.*");
    EXPECT_TRUE(ParseFileDialogFilter(nullptr).empty());
    EXPECT_EQ(ParseFileDialogFilter(u"Only|*.x").size(), 1u) << "a missing final bar is forgiven";
}

TEST_F(SystemServicesTest, SeveralFilesComeBackAsFolderAndNames)
{
    // Keeps a copy of the request, so that it can be examined after the dialog has returned.
    FileDialogRequest seen;
    SetFileDialogHandler(
        [&seen](FileDialogRequest& r)
        {
            seen = r;
            // One name has two dots and the other no extension, so any code that adds or cuts
            // extensions would change the result.
            r.paths = {u"/pics/a.b.jpg", u"/pics/README"};
            return IDOK;
        });
    std::vector<WCHAR> buffer(6500, 0);
    CFileDialog dlg(TRUE, nullptr, nullptr,
                    OFN_HIDEREADONLY | OFN_NOVALIDATE | OFN_ALLOWMULTISELECT, kFilter);
    dlg.GetOFN().lpstrFile = buffer.data();
    // The size counts characters, not bytes.
    dlg.GetOFN().nMaxFile = DWORD(buffer.size());
    dlg.GetOFN().lpstrTitle = u"Select one or more images";
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_TRUE(seen.open);
    EXPECT_TRUE(seen.multiSelect);
    EXPECT_EQ(seen.title, u"Select one or more images");
    EXPECT_EQ(seen.filters.size(), 5u);
    // With several files from one folder the buffer holds the folder, a zero, and then the names,
    // each ended by a zero. Reading it as one string stops at the first zero and gives only the
    // folder.
    EXPECT_EQ(CString(buffer.data()), u"/pics");
    std::vector<CString> paths;
    // GetNextPathName moves pos on and sets it to null after the last file, which ends the loop.
    // It also joins folder and name into a full path again.
    for (POSITION pos = dlg.GetStartPosition(); pos;)
        paths.push_back(dlg.GetNextPathName(pos));
    EXPECT_EQ(paths, (std::vector<CString>{u"/pics/a.b.jpg", u"/pics/README"}));
}

TEST_F(SystemServicesTest, FilesFromSeveralFoldersAndSingleFilesKeepTheirPaths)
{
    SetFileDialogHandler(
        [](FileDialogRequest& r)
        {
            // The two files share no folder, so they cannot be given as one folder and bare names;
            // each has to keep its full path.
            r.paths = {u"/a/x.png", u"/b/y.png"};
            return IDOK;
        });
    CFileDialog multi(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, kFilter);
    ASSERT_EQ(multi.DoModal(), IDOK);
    std::vector<CString> paths;
    for (POSITION pos = multi.GetStartPosition(); pos;)
        paths.push_back(multi.GetNextPathName(pos));
    EXPECT_EQ(paths, (std::vector<CString>{u"/a/x.png", u"/b/y.png"}));

    // The handler still answers with two files. Without OFN_ALLOWMULTISELECT only the first may be
    // used.
    CFileDialog single(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter);
    ASSERT_EQ(single.DoModal(), IDOK);
    EXPECT_EQ(single.GetPathName(), u"/a/x.png") << "one file only";
}

TEST_F(SystemServicesTest, NamesThatDoNotFitAreReportedAsTooSmallABuffer)
{
    SetFileDialogHandler(
        [](FileDialogRequest& r)
        {
            // The letters start again after 26 names, which does not matter here: only the total
            // length counts. Each name takes 29 characters and a zero, so 50 of them need 1500
            // characters, far more than the 100 in the buffer.
            for (int i = 0; i < 50; ++i)
                r.paths.push_back(CString(u"/photos/a-rather-long-file-name-") +
                                  CString(char16_t(u'a' + i % 26)) + u".jpg");
            return IDOK;
        });
    // Filled with x and not with zeros, so the buffer holds no terminator unless the dialog writes
    // one.
    std::vector<WCHAR> buffer(100, u'x');
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT, kFilter);
    dlg.GetOFN().lpstrFile = buffer.data();
    dlg.GetOFN().nMaxFile = DWORD(buffer.size());
    // DoModal still gives IDOK, so a caller learns of the failure only from CommDlgExtendedError
    // and the null start position.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(dlg.GetStartPosition(), nullptr);

    // The same dialog is run again to show that a plain cancel clears the earlier error instead of
    // reporting it a second time.
    SetFileDialogHandler([](FileDialogRequest&) { return IDCANCEL; });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(SystemServicesTest, ColourDialogMessageBoxAndDesktopGoThroughTheirHandlers)
{
    SetColorDialogHandler(
        [](HWND, COLORREF initial, DWORD flags, COLORREF& chosen)
        {
            // The colour given to the constructor has to arrive as the starting colour, while the
            // answer goes back through chosen.
            EXPECT_EQ(initial, RGB(1, 2, 3));
            EXPECT_EQ(flags & CC_FULLOPEN, CC_FULLOPEN);
            chosen = RGB(9, 8, 7);
            return IDOK;
        });
    CColorDialog colour(RGB(1, 2, 3), CC_FULLOPEN | CC_ANYCOLOR | CC_RGBINIT);
    EXPECT_EQ(colour.DoModal(), IDOK);
    EXPECT_EQ(colour.GetColor(), RGB(9, 8, 7));

    UINT type = 0;
    SetMessageBoxHandler(
        [&type](HWND, const CString& text, const CString&, UINT t)
        {
            type = t;
            // The reply depends on the text, so IDOK below also proves that the message reached
            // the handler unchanged.
            return text == u"Too many files selected!" ? IDOK : IDCANCEL;
        });
    EXPECT_EQ(AfxMessageBox(u"Too many files selected!", MB_OK), IDOK);
    EXPECT_EQ(type, MB_OK);

    CString opened;
    SetShellOpenHandler(
        [&opened](const CString& verb, const CString& file)
        {
            opened = verb + u" " + file;
            return TRUE;
        });
    // ShellExecuteW reports success by a value above 32; 32 and below are errors.
    EXPECT_GT(ShellExecuteW(nullptr, u"open", u"/x/rowquilt.pdf", nullptr, nullptr, SW_SHOWNORMAL),
              32);
    EXPECT_EQ(opened, u"open /x/rowquilt.pdf");
    // The handler accepts every verb, so the refusal of "print" has to come from ShellExecuteW
    // itself.
    EXPECT_LE(ShellExecuteW(nullptr, u"print", u"/x/rowquilt.pdf", nullptr, nullptr, SW_SHOWNORMAL),
              32);
}

TEST_F(SystemServicesTest, RegistryKeysLiveInTheApplicationsSettingsFile)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Sitewright\\Designer\\Test_Values", 0,
                              nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                              &disposition),
              ERROR_SUCCESS);
    // This holds only if the settings have no Test_Values group when the test starts.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const CString value(u"x.html|extra, with a comma");
    ASSERT_EQ(RegSetValueExW(key, u"Value0", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(value.GetString()),
                             DWORD((value.GetLength() + 1) * 2)),
              ERROR_SUCCESS);
    WCHAR buffer[260] = {};
    DWORD size = sizeof buffer;
    ASSERT_EQ(
        RegQueryValueExW(key, u"Value0", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(CString(buffer), value);
    EXPECT_EQ(size, DWORD((value.GetLength() + 1) * 2));
    WCHAR tiny[4];
    // The size is both input and output, so it has to be set again before each query. Here it
    // offers 8 bytes for a value of 54.
    size = sizeof tiny;
    EXPECT_EQ(
        RegQueryValueExW(key, u"Value0", nullptr, nullptr, reinterpret_cast<BYTE*>(tiny), &size),
        ERROR_MORE_DATA);
    size = sizeof buffer;
    EXPECT_EQ(
        RegQueryValueExW(key, u"Missing", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // The key is closed before the file is opened a second time through QSettings. The last part
    // of the key path has become the group name.
    QSettings file(QString::fromStdString(AfxGetApp()->GetSettingsFilePath().ToUtf8()),
                   QSettings::IniFormat);
    // In an INI file an unquoted comma separates list entries, and a list of several entries
    // converts to an empty string. The value therefore has to be written in quotes to come back
    // whole.
    EXPECT_EQ(file.value("Test_Values/Value0").toString().toStdString(),
              "x.html|extra, with a comma");
    // A path with ".." in it has to be refused and not resolved to some other place.
    EXPECT_NE(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\..\\x\\y", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
}
} // namespace

/*
 * Reads three values of an installed lightbox's ini file through the profile call and returns one
 * sentence for each problem found, changing nothing in the file.
 */
#include "host/site/LightboxCheck.h"

#include "platform/CWinApp.h"
#include "platform/FileSystem.h"
#include "platform/Profile.h"

std::vector<std::string> LightboxProblems(const CString& name)
{
    std::vector<std::string> problems;
    const CString ini =
        AfxGetApp()->GetApplicationFolder() + u"lightbox/" + name + u"/lightbox.ini";
    // No lightbox chosen, or one without an ini file, counts as no problem and gives an empty
    // list.
    if (name == u"(none)" || !platform::FileExists(ini))
        return problems;
    // The values the gallery reads and the capacities it reads them with, terminator included.
    const struct
    {
        const char16_t* section;
        const char16_t* key;
        DWORD capacity;
    } values[] = {
        {u"attribute", u"rel", 256}, {u"init", u"script", 512}, {u"init", u"settings", 512}};
    const std::string file = ini.ToUtf8();
    for (const auto& v : values)
    {
        // Read with room to spare, so that a value the gallery would cut shows its whole length.
        std::vector<WCHAR> buffer(64 * 1024);
        // A missing key comes back as the empty default with length 0, which passes both checks
        // below.
        const DWORD length = GetPrivateProfileStringW(v.section, v.key, u"", buffer.data(),
                                                      DWORD(buffer.size()), ini);
        const CString value(std::u16string_view(buffer.data(), length));
        const std::string what =
            file + ": [" + CString(v.section).ToUtf8() + "] " + CString(v.key).ToUtf8();
        // The length leaves out the terminator, so with capacity 256 a value of 255 characters
        // still fits and one of 256 is reported.
        if (length >= v.capacity)
            problems.push_back(
                what + " is " + std::to_string(length) + " characters long; the gallery reads " +
                std::to_string(v.capacity - 1) + " of them, so its pages get the value cut");
        // Only rel is put into an attribute, so script and settings may hold these characters. A
        // rel that is also too long yields two problems.
        if (std::u16string_view(v.key) == u"rel" &&
            value.Str().find_first_of(u"\"<>") != std::u16string::npos)
            problems.push_back(what + " holds a double quote or an angle bracket, which ends the "
                                      "attribute of the gallery's links on its pages");
    }
    return problems;
}

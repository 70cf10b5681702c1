/*
 * Supplies what the output tests run on: image entries, publish folder maps, expected texts with
 * CR LF line ends, and a folder of lightbox definitions on disk. MakeLightboxAppFolder writes all
 * its files and then makes the folder the application folder, so it has to run before a gallery is
 * asked for output that depends on a definition.
 */
#include "tests/output/GalleryFixture.h"

#include "tests/support/TestSupport.h"

using namespace testing_support;

void CTestGallery::AddImage(const std::string& file, const std::string& title,
                            const std::string& description, const std::string& url,
                            const std::string& target)
{
    // The fields are joined without escaping, so a "|" inside one would shift the fields after it.
    // Empty fields keep their separators: AddImage("a.jpg") stores "a.jpg||||".
    m_arrImages.Add(
        CString::FromUtf8(file + "|" + title + "|" + description + "|" + url + "|" + target));
}

// An entry pairs an extension with a folder: with u"jpg|images" a file sea.jpg gets the address
// "images/sea.jpg".
void CTestGallery::SetMap(std::initializer_list<const char16_t*> entries)
{
    CStringArray map;
    for (const char16_t* entry : entries)
        map.Add(CString(entry));
    SetPublishFolders(map);
}

CString Crlf(const std::string& utf8)
{
    CString text = CString::FromUtf8(utf8);
    // Each LF gains a CR, even one that has a CR already, so the input must hold bare line feeds.
    text.Replace(u"\n", u"\r\n");
    return text;
}

std::string MakeLightboxAppFolder()
{
    const std::string app = MakeTempDir("app");
    // MakeTempDir's result is used as a prefix here and below, so it must end in a slash.
    const std::string lb = app + "lightbox/";
    WriteTextFile(lb + "magnificpopup/lightbox.ini",
                  "[attribute]\nrel=$ID$\n[init]\n"
                  "script=$('#$ID$').magnificPopup({$SETTINGS$});\n"
                  "settings=\"delegate:'a', type:'image'\"\n");
    WriteTextFile(lb + "magnificpopup/jquery.magnific-popup.min.js", "/* script */\n");
    WriteTextFile(lb + "magnificpopup/magnific-popup.css", "/* style */\n");
    WriteTextFile(lb + "magnificpopup/css/extra.css", "/* more style */\n");
    WriteTextFile(lb + "magnificpopup/css/lightbox.ini", "; kept: not the definition's own\n");
    WriteTextFile(lb + "magnificpopup/css/deeper/too-deep.js", "/* two levels down */\n");
    WriteTextFile(lb + "magnificpopup/data.json", "{}\n");
    WriteTextFile(lb + "magnificpopup/popup.css.map", "{}\n");
    WriteTextFile(lb + "magnificpopup/LOUD.JS", "/* capitals */\n");
    WriteTextFile(lb + "magnificpopup/both.js.css", "/* both */\n");
    WriteTextFile(lb + "magnificpopup/readme.txt", "text\n");
    WriteTextFile(lb + "stripjs/lightbox.ini",
                  "[attribute]\nrel=strip\n[init]\nscript=Strip.setDefaults({$SETTINGS$});\n"
                  "settings=side: 'top'\n");
    WriteTextFile(lb + "prettyPhoto/lightbox.ini",
                  "[attribute]\nrel=prettyPhoto_$ID$[$ID$]\n[init]\n"
                  "script=$(\"a[rel^='prettyPhoto']\").prettyPhoto({$SETTINGS$});\n"
                  "settings=theme: 'dark_square'\n");
    WriteTextFile(lb + "nosettings/lightbox.ini",
                  "[attribute]\nrel=plain\n[init]\nscript=start({$SETTINGS$});\n");
    WriteTextFile(app + "outside/lightbox.ini",
                  "[attribute]\nrel=ESCAPED\n[init]\nscript=escaped();\nsettings=escaped\n");
    WriteTextFile(app + "outside/escaped.js", "/* outside the lightbox directory */\n");
    SetAppFolder(app);
    return app;
}

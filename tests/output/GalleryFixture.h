#pragma once

#include <string>

#include "core/CSitewrightExtension.h"
#include "tests/support/ExtensionProbe.h"

// A gallery whose settings and helpers a test reaches directly.
class CTestGallery : public CExtensionProbe
{
public:
    // Adds an entry of the five fields, given in UTF-8.
    void AddImage(const std::string& file, const std::string& title = "",
                  const std::string& description = "", const std::string& url = "",
                  const std::string& target = "");
    void SetMap(std::initializer_list<const char16_t*> entries);
};

// A text in UTF-8 with "\n" line ends, as the fragments hold it: CR LF line ends, UTF-16.
CString Crlf(const std::string& utf8);

// A host application folder with a lightbox directory of fixture definitions, made the
// application folder of the test program:
//   magnificpopup: lightbox.ini, a script, a style sheet, a sub-folder css with one more style
//                  sheet and its own lightbox.ini, and files that only look like assets;
//   stripjs, prettyPhoto: lightbox.ini only; "fancybox" is not installed;
//   nosettings: a definition whose lightbox.ini has no settings key.
// Beside the lightbox directory, outside it, lies "outside/" with a lightbox.ini of its own.
std::string MakeLightboxAppFolder();

#pragma once

#include <string>

#include "core/CSitewrightExtension.h"

// A gallery whose settings and helpers a test reaches directly.
class CTestGallery : public CSitewrightExtension
{
public:
    using CSitewrightExtension::CopyFiles;
    using CSitewrightExtension::GetLightboxHeaderHtml;
    using CSitewrightExtension::GetLinkAddress;
    using CSitewrightExtension::PrepareImagesFolder;

    using CSitewrightExtension::m_arrImages;
    using CSitewrightExtension::m_bRandomize;
    using CSitewrightExtension::m_clrCaptionBackground;
    using CSitewrightExtension::m_clrCaptionText;
    using CSitewrightExtension::m_clrLoadMoreBackground;
    using CSitewrightExtension::m_clrLoadMoreText;
    using CSitewrightExtension::m_nBorder;
    using CSitewrightExtension::m_nCaptionAlpha;
    using CSitewrightExtension::m_nCaptionDisplay;
    using CSitewrightExtension::m_nCaptionHAlign;
    using CSitewrightExtension::m_nCaptionPadding;
    using CSitewrightExtension::m_nCaptionVAlign;
    using CSitewrightExtension::m_nDescriptionFontSize;
    using CSitewrightExtension::m_nFilter;
    using CSitewrightExtension::m_nImagesPerPage;
    using CSitewrightExtension::m_nLastRow;
    using CSitewrightExtension::m_nLoadMoreFontSize;
    using CSitewrightExtension::m_nLoadMoreMargin;
    using CSitewrightExtension::m_nLoadMorePaddingX;
    using CSitewrightExtension::m_nLoadMorePaddingY;
    using CSitewrightExtension::m_nMargins;
    using CSitewrightExtension::m_nRowHeight;
    using CSitewrightExtension::m_nTitleFontSize;
    using CSitewrightExtension::m_strCaptionFont;
    using CSitewrightExtension::m_strLightbox;
    using CSitewrightExtension::m_strLightboxOptions;
    using CSitewrightExtension::m_strLoadMoreLabel;
    using CSitewrightExtension::m_strMaxRowHeight;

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

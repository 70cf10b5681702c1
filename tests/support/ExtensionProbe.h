#pragma once

#include <string>
#include <vector>

#include "core/CSitewrightExtension.h"

// The extension object with its protected members and helpers opened to the tests; the fixtures
// of the subsystems derive from it.
class CExtensionProbe : public CSitewrightExtension
{
public:
#define ROWQUILT_EXPOSE_FIELD(member, kind, value, low, high, slot, ...)                           \
    using CSitewrightExtension::member;
    ROWQUILT_GALLERY_SETTINGS(ROWQUILT_EXPOSE_FIELD)
#undef ROWQUILT_EXPOSE_FIELD
    using CSitewrightExtension::GetLightboxHeaderHtml;
    using CSitewrightExtension::GetLinkAddress;
    using CSitewrightExtension::GetPublishRoot;
    using CSitewrightExtension::GetPublishSubFolder;
    using CSitewrightExtension::GetSharedFolder;
    using CSitewrightExtension::m_arrImages;
    using CSitewrightExtension::m_arrPublishFolders;
    using CSitewrightExtension::m_rcObject;
    using CSitewrightExtension::m_strRootFolder;
    using CSitewrightExtension::m_strSharedFolder;
    using CSitewrightExtension::m_xmlSiteStructure;
    using CSitewrightExtension::PrepareImagesFolder;
    using CSitewrightExtension::VisitRecord;

    // The record's values in stream order, each as readable text, for whole-record comparisons.
    std::vector<std::string> FieldTexts() const
    {
        std::vector<std::string> out;
        VisitRecord(*this, [&](const auto& value) { out.push_back(Text(value)); });
        return out;
    }

    static std::string Text(int v)
    {
        return std::to_string(v);
    }
    static std::string Text(COLORREF v)
    {
        return "#" + std::to_string(v);
    }
    static std::string Text(const CString& v)
    {
        return "\"" + v.ToUtf8() + "\"";
    }
    static std::string Text(const CStringArray& v)
    {
        std::string s = "[";
        for (const CString& e : v)
            s += Text(e) + ",";
        return s + "]";
    }
};

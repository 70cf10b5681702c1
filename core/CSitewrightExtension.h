#pragma once

#include "core/ExtensionApi.h"
#include "core/SettingsRecordLayout.h"
#include "platform/CArchive.h"
#include "platform/CBitmap.h"
#include "platform/CImageList.h"
#include "platform/CStringArray.h"
#include "sitexml/CXmlDocument.h"

// One gallery on a page. The host talks to it only through the virtual operations below, whose
// order is the host interface: hosts are built against this header and call through the table.
class ROWQUILT_API CSitewrightExtension
{
public:
    CSitewrightExtension();
    CSitewrightExtension(const CSitewrightExtension&) = delete;
    CSitewrightExtension& operator=(const CSitewrightExtension&) = delete;

    virtual ~CSitewrightExtension();                            // 0
    virtual int GetVersion();                                   // 1
    virtual void Draw(HDC dc, const RECT* rect);                // 2
    virtual void Properties(HWND parent);                       // 3
    virtual CString GetHtml(LPCWSTR unused);                    // 4
    virtual CString GetHeaderHtml();                            // 5
    virtual int CopyFiles(LPCWSTR folder, LPCWSTR unused);      // 6
    virtual void Move(const RECT* rect);                        // 7
    virtual void Serialize(CArchive& ar);                       // 8
    virtual int UseDIV();                                       // 9
    virtual void GetMinimumSize(int& cx, int& cy);              // 10
    virtual CString GetBeginOfBodyHTML();                       // 11
    virtual CString GetBkColor();                               // 12
    virtual CString GetBkImage();                               // 13
    virtual void IncludeFonts(CStringArray& fonts);             // 14
    virtual void SetSiteStructure(LPCWSTR xml);                 // 15
    virtual void SetID(int id);                                 // 16
    virtual int GetURLCount();                                  // 17
    virtual int IncludePngFix();                                // 18
    virtual CString GetEndOfBodyHTML();                         // 19
    virtual void SetStyleSheet(LPCWSTR styleSheet);             // 20
    virtual CString GetStartofPageHTML();                       // 21
    virtual int GetAssetCount();                                // 22
    virtual CString GetAssetFileName(int index);                // 23
    virtual void SetAssetFileName(int index, LPCWSTR fileName); // 24
    virtual CString GetDocumentReadyScript();                   // 25
    virtual void IncludeResource(CStringArray& resources);      // 26
    virtual CString GetTheme();                                 // 27
    virtual void SetPublishFolders(CStringArray& folders);      // 28
    virtual void SetURL(int index, LPCWSTR url);                // 29
    virtual void SetRootFolder(LPCWSTR folder);                 // 30
    virtual void SetSharedFolder(LPCWSTR folder);               // 31
    virtual CString GetUniqueName();                            // 32
    virtual CString GetURL(int index);                          // 33
    virtual CString GetCSS();                                   // 34
    virtual void SetUniqueName(LPCWSTR name);                   // 35
    virtual int GetDisplayMode();                               // 36

protected:
    void SetDefaults();

    // Calls visit(value) for each value of the settings record in stream order: the image list
    // and the settings, each where its slot puts it.
    template <class Self, class Visit> static void VisitRecord(Self& self, Visit&& visit)
    {
        for (std::size_t slot = 1; slot <= kSettingsRecordValueCount; ++slot)
            switch (slot)
            {
            case kImageListRecordSlot:
                visit(self.m_arrImages);
                break;
#define ROWQUILT_RECORD_CASE(member, kind, value, low, high, slot, ...)                            \
    case slot:                                                                                     \
        visit(self.member);                                                                        \
        break;
                ROWQUILT_GALLERY_SETTINGS(ROWQUILT_RECORD_CASE)
#undef ROWQUILT_RECORD_CASE
            default:
                break;
            }
    }

    void LoadLogo();
    CString GetPublishRoot(LPCWSTR fallback) const;
    CString GetPublishSubFolder(LPCWSTR fileName);
    CString GetSharedFolder() const;
    CString PrepareImagesFolder(LPCWSTR root, LPCWSTR fileName);

    // A link written as "file://" and a Windows path, pointed into the publish sub-folder.
    CString GetLinkAddress(const CString& url);
    // The script and style-sheet tags of one lightbox definition's files.
    CString GetLightboxHeaderHtml(const CString& name);

    int m_nLogoWidth = 0;
    int m_nLogoHeight = 0;
    CImageList m_ilLogo;
    CStringArray m_arrImages;
    RECT m_rcObject{};

#define ROWQUILT_SETTING_MEMBER(member, kind, value, low, high, slot, ...)                         \
    ROWQUILT_SETTING_TYPE(kind) member;
    ROWQUILT_GALLERY_SETTINGS(ROWQUILT_SETTING_MEMBER)
#undef ROWQUILT_SETTING_MEMBER

    CStringArray m_arrPublishFolders;
    CString m_strRootFolder;
    CString m_strSharedFolder;
    CXmlDocument m_xmlSiteStructure;

private:
    // The steps of the document-ready script: the plugin started with the layout options, the
    // lightbox wired up, and the images past the first page with the button that adds them.
    void AppendPluginStart(CString& script) const;
    void AppendLightboxStart(CString& script);
    void AppendLoadMore(CString& script, int firstListed);
    CString LoadMoreHandler() const;
};

extern "C"
{
    ROWQUILT_API int GetDescription(WCHAR* buffer, unsigned int maxLength);
    ROWQUILT_API int GetToolbarText(WCHAR* buffer, unsigned int maxLength);
    ROWQUILT_API HBITMAP GetToolbarBitmap();
    ROWQUILT_API CSitewrightExtension* CreateExtensionObject();
    ROWQUILT_API void DeleteExtensionObject(CSitewrightExtension* object);
}

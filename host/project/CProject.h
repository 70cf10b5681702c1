#pragma once

#include <string>
#include <vector>

#include "host/project/CExtensionModule.h"

// One page of the site, as the site structure names it.
struct CProjectPage
{
    CString m_strName;
    // The page's file in the published folder: a plain file name ending in ".html" or ".htm".
    CString m_strUrl;
};

// The host's project: the site and every gallery placed on its pages. The galleries' settings
// live only in their extension objects; the file keeps each one's record exactly as the object
// stored it.
class CProject
{
public:
    struct Gallery
    {
        CString m_strId;
        RECT m_rcObject{};
        // Host data kept after the record: the url of the page the gallery sits on.
        CString m_strPage;
        CExtensionModule::ObjectPtr m_pObject;
    };

    explicit CProject(const CExtensionModule& module);

    // The default folder map and an empty site, as "swhost new" starts from.
    void SetDefaults();

    // Reads a project; on failure error names the file and what is wrong with it, and the
    // project is left empty. Only a regular file is read, and only once its header and size
    // agree.
    bool Load(const std::string& path, std::string& error);
    // The reader behind Load, on the whole file's bytes; why says what is wrong, without the
    // file's name.
    bool Parse(const std::vector<BYTE>& bytes, std::string& why);
    // Writes the project atomically and durably: the file on disk is either the old or the new
    // one, never through a link, and keeps the old file's mode.
    bool Save(const std::string& path, std::string& error) const;
    // The same for a new project: an existing file of any kind at path is left alone.
    bool SaveAsNew(const std::string& path, std::string& error) const;
    std::vector<BYTE> ToBytes() const;

    // The pages of the site structure, in document order; false and error (naming the project's
    // file once it was loaded) when the structure is not well-formed or a page has no usable url.
    bool GetPages(std::vector<CProjectPage>& pages, std::string& error) const;

    // Adds a page at the end of the site structure, before the root's end tag; false and error
    // when its url is taken (letter case aside, as a server on another system may ignore it)
    // or the structure has no end tag to add it before. The url and name are checked first
    // with WhyNotPageUrl and WhyNotPageName.
    bool AddPage(const CProjectPage& page, std::string& error);
    // Removes the page element of that url with its line; false and error when there is none.
    bool RemovePage(const CString& url, std::string& error);

    // A gallery by its id, or by its number counted from 1; null when there is none.
    Gallery* FindGallery(const std::string& idOrNumber);
    Gallery& AddGallery(const CString& id, const CString& page, const RECT& rc);

    // Hands the object the site's folders and structure, as after creating or loading it.
    void Configure(CSitewrightExtension& object) const;

    // The publish sub-folder of a file's extension by the folder map (the last match wins),
    // in lower case; empty when the map names none.
    CString GetPublishSubFolder(const CString& fileName) const;

    CString m_strTitle;
    // The page's description for search results; empty means the title stands for it.
    CString m_strDescription;
    CString m_strSiteStructure;
    CStringArray m_arrPublishFolders;
    CString m_strSharedFolder;
    std::vector<Gallery> m_galleries;

private:
    std::string Named(const std::string& message) const;
    // The steps of Parse, in the order of the file; each throws what Parse turns into why.
    void ReadSite(CArchive& ar, bool described);
    void ReadPublishFolders(CArchive& ar);
    void ReadGallery(CArchive& ar, const std::string& number, std::string& where);

    const CExtensionModule& m_module;
    // The file the project was loaded from, which messages about it name.
    std::string m_strPath;
};

// The checksum that seals a project file: the CRC-32 of zlib.
UINT ProjectChecksum(const BYTE* data, std::size_t size);

// Why a text cannot be a page's url (a plain file name ending in ".html" or ".htm"), or null.
const char* WhyNotPageUrl(const std::string& url);
// Why a text cannot be a page's name in the site structure, or null: the galleries read the
// structure with a scanner that decodes no character reference, so the name must hold nothing
// that the structure would have to encode.
const char* WhyNotPageName(const CString& name);

// An id usable both as an element id and inside a jQuery selector.
bool IsValidObjectId(const std::string& id);

#include "host/project/CProject.h"

#include <QXmlStreamReader>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "host/project/CRegularFile.h"
#include "platform/CException.h"
#include "platform/FileSystem.h"
#include "platform/ReplacingFile.h"

namespace
{
// The file begins with these bytes; the control character at the end catches a text-mode copy.
constexpr BYTE kSignature[8] = {'S', 'W', 'H', 'O', 'S', 'T', 'P', 0x1A};
// Format 2 adds the site's description after the shared-folder text. A project without a
// description is still written in format 1, so that an older swhost keeps reading it.
constexpr UINT kFormat = 1;
constexpr UINT kFormatWithDescription = 2;
// Bytes before the first text: signature, format, declared file length.
constexpr std::size_t kHeaderSize = sizeof(kSignature) + 4 + 8;
constexpr std::size_t kChecksumSize = 4;
constexpr UINT kGalleryTag = 0x594C4147;    // "GALY"
constexpr UINT kGalleryEndTag = 0x444E4547; // "GEND"
// Far beyond any page the designer lays out, and small enough that no difference or sum of two
// edges overflows.
constexpr int kMaxCoordinate = 1000000;

UINT ReadLE32(const BYTE* p)
{
    return UINT(p[0]) | UINT(p[1]) << 8 | UINT(p[2]) << 16 | UINT(p[3]) << 24;
}

ULONGLONG ReadLE64(const BYTE* p)
{
    ULONGLONG v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Content that reads well but that the host does not accept; its text says what and why.
struct Refusal : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A count read from the file, refused when the bytes left could not hold that many items.
ULONGLONG ReadBoundedCount(CArchive& ar, const char* what)
{
    const ULONGLONG count = ar.ReadCount();
    if (count > ar.GetRemaining())
        throw std::runtime_error(std::string("the number of ") + what + " is impossibly large");
    return count;
}

// Texts inside the host's own framing: the archive's text form, with the same bound.
CString ReadText(CArchive& ar)
{
    CString text;
    ar >> text;
    return text;
}

std::string Describe(const CException& e)
{
    return e.GetErrorMessage().ToUtf8();
}

// What the header and the file's size tell before the rest is read: whether this is a project
// at all, in a format this host reads, and as long as it says it is.
bool CheckHeader(const BYTE* header, std::size_t available, ULONGLONG fileSize, std::string& why)
{
    if (available < sizeof(kSignature) || std::memcmp(header, kSignature, sizeof(kSignature)) != 0)
    {
        why = "not a swhost project (it does not begin with the project signature)";
        return false;
    }
    if (available < kHeaderSize || fileSize < kHeaderSize + kChecksumSize)
    {
        why = "the project is cut short (" + std::to_string(fileSize) +
              " bytes, too few for its header)";
        return false;
    }
    const UINT format = ReadLE32(header + sizeof(kSignature));
    if (format != kFormat && format != kFormatWithDescription)
    {
        // A single damaged byte gives a format number as surely as a newer host does.
        why = "the project's format field says " + std::to_string(format) +
              ", and this swhost reads only formats " + std::to_string(kFormat) + " and " +
              std::to_string(kFormatWithDescription) +
              ": either the file is damaged, or it was written by a newer swhost";
        return false;
    }
    const ULONGLONG length = ReadLE64(header + sizeof(kSignature) + 4);
    if (fileSize < length)
    {
        why = "the project is cut short (" + std::to_string(fileSize) + " of " +
              std::to_string(length) + " bytes)";
        return false;
    }
    if (fileSize > length)
    {
        why = "the project is damaged (" + std::to_string(fileSize - length) +
              " unexpected bytes after its end)";
        return false;
    }
    return true;
}

// Reads a project file: the header first, and the rest only when the file's size is the length
// the header gives, so that what is refused costs the same whatever its size.
bool ReadProjectFile(const std::string& path, std::vector<BYTE>& bytes, std::string& why)
{
    CRegularFile file;
    if (!file.Open(path, why))
        return false;
    BYTE header[kHeaderSize];
    std::size_t got = 0;
    if (!file.Read(header, sizeof(header), got, why) ||
        !CheckHeader(header, got, file.GetSize(), why))
        return false;
    const ULONGLONG length = file.GetSize();
    if (length > bytes.max_size())
    {
        why = "the project is too large to load (" + std::to_string(length) + " bytes)";
        return false;
    }
    try
    {
        bytes.resize(std::size_t(length));
    }
    catch (const std::bad_alloc&)
    {
        why = "the project is too large to load (" + std::to_string(length) + " bytes)";
        return false;
    }
    std::memcpy(bytes.data(), header, got);
    std::size_t rest = 0;
    if (!file.Read(bytes.data() + got, bytes.size() - got, rest, why))
        return false;
    // The file changed size since it was opened: what is read is not what the header described.
    BYTE more = 0;
    std::size_t extra = 0;
    if (got + rest < bytes.size())
    {
        why = "the project is cut short (" + std::to_string(got + rest) + " of " +
              std::to_string(length) + " bytes)";
        return false;
    }
    if (!file.Read(&more, 1, extra, why))
        return false;
    if (extra != 0)
    {
        why = "the project is damaged (it grew while it was read)";
        return false;
    }
    return true;
}
} // namespace

UINT ProjectChecksum(const BYTE* data, std::size_t size)
{
    // zlib takes at most 4 GB a call.
    uLong crc = ::crc32(0, nullptr, 0);
    for (std::size_t done = 0; done < size;)
    {
        const std::size_t n = std::min<std::size_t>(size - done, 1u << 30);
        crc = ::crc32(crc, data + done, uInt(n));
        done += n;
    }
    return UINT(crc);
}

CProject::CProject(const CExtensionModule& module) : m_module(module) {}

void CProject::SetDefaults()
{
    m_strTitle = u"Untitled site";
    m_strDescription.Empty();
    m_strSiteStructure = u"<site>\r\n</site>\r\n";
    m_arrPublishFolders.RemoveAll();
    for (LPCWSTR entry : {u"jpg|images", u"jpeg|images", u"png|images", u"gif|images",
                          u"webp|images", u"js|js", u"css|css"})
        m_arrPublishFolders.Add(CString(entry));
    m_strSharedFolder.Empty();
    m_galleries.clear();
}

void CProject::Configure(CSitewrightExtension& object) const
{
    object.SetSharedFolder(m_strSharedFolder);
    CStringArray map;
    map.Copy(m_arrPublishFolders);
    object.SetPublishFolders(map);
    object.SetSiteStructure(m_strSiteStructure);
}

CProject::Gallery& CProject::AddGallery(const CString& id, const CString& page, const RECT& rc)
{
    Gallery g;
    g.m_strId = id;
    g.m_strPage = page;
    g.m_rcObject = rc;
    g.m_pObject = m_module.CreateObject();
    if (!g.m_pObject)
        throw std::bad_alloc();
    Configure(*g.m_pObject);
    g.m_pObject->Move(&g.m_rcObject);
    m_galleries.push_back(std::move(g));
    return m_galleries.back();
}

CProject::Gallery* CProject::FindGallery(const std::string& idOrNumber)
{
    for (Gallery& g : m_galleries)
        if (g.m_strId.ToUtf8() == idOrNumber)
            return &g;
    if (!idOrNumber.empty() && idOrNumber.find_first_not_of("0123456789") == std::string::npos &&
        idOrNumber.size() < 9)
    {
        const std::size_t n = std::stoul(idOrNumber);
        if (n >= 1 && n <= m_galleries.size())
            return &m_galleries[n - 1];
    }
    return nullptr;
}

std::vector<BYTE> CProject::ToBytes() const
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.Write(kSignature, sizeof(kSignature));
        const bool described = !m_strDescription.IsEmpty();
        ar << (described ? kFormatWithDescription : kFormat);
        ar << ULONGLONG(0); // the file's length, filled in below
        ar << m_strTitle << m_strSiteStructure << m_strSharedFolder;
        if (described)
            ar << m_strDescription;
        ar.WriteCount(ULONGLONG(m_arrPublishFolders.GetSize()));
        for (const CString& entry : m_arrPublishFolders)
            ar << entry;
        ar.WriteCount(m_galleries.size());
        for (const Gallery& g : m_galleries)
        {
            ar << kGalleryTag << g.m_strId;
            ar << int(g.m_rcObject.left) << int(g.m_rcObject.top) << int(g.m_rcObject.right)
               << int(g.m_rcObject.bottom);
            g.m_pObject->Serialize(ar);
            ar << g.m_strPage;
            ar << kGalleryEndTag;
        }
        ar.Close();
    }
    std::vector<BYTE> bytes = file.Data();
    const ULONGLONG length = bytes.size() + kChecksumSize;
    for (int i = 0; i < 8; ++i)
        bytes[sizeof(kSignature) + 4 + std::size_t(i)] = BYTE(length >> (8 * i));
    const UINT crc = ProjectChecksum(bytes.data(), bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(BYTE(crc >> (8 * i)));
    return bytes;
}

bool CProject::Save(const std::string& path, std::string& error) const
{
    // Saving replaces the file through its folder, which would succeed over a file its user may
    // not write; editors refuse that, and so does swhost. A mode without any write permission
    // counts as read-only even for the superuser, whom access() lets write anything.
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) == 0 &&
        (::access(path.c_str(), W_OK) != 0 || (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0))
    {
        error = path + " is read-only; swhost does not change a project that you may not write";
        return false;
    }
    const std::vector<BYTE> bytes = ToBytes();
    return platform::WriteFileReplacing(path, bytes.data(), bytes.size(), true, &error);
}

bool CProject::SaveAsNew(const std::string& path, std::string& error) const
{
    const std::vector<BYTE> bytes = ToBytes();
    platform::CReplacingFile file(path);
    if (file.Open() && file.Write(bytes.data(), bytes.size()) && file.Commit(true, true))
        return true;
    error = file.Error() == EEXIST ? path + " already exists; swhost new does not replace a project"
                                   : file.ErrorText();
    return false;
}

bool CProject::Load(const std::string& path, std::string& error)
{
    m_galleries.clear();
    m_strPath = path;
    std::vector<BYTE> bytes;
    std::string why;
    if (ReadProjectFile(path, bytes, why) && Parse(bytes, why))
        return true;
    m_galleries.clear();
    error = path + ": " + why;
    return false;
}

// The site's texts after the header: title, structure, shared folder and, in the format that
// has it, the description.
void CProject::ReadSite(CArchive& ar, bool described)
{
    BYTE skip[kHeaderSize];
    ar.ReadExact(skip, kHeaderSize);
    m_strTitle = ReadText(ar);
    m_strSiteStructure = ReadText(ar);
    m_strSharedFolder = ReadText(ar);
    m_strDescription.Empty();
    if (described)
        m_strDescription = ReadText(ar);
}

// The folder map; a sub-folder that would lead out of the site refuses the project.
void CProject::ReadPublishFolders(CArchive& ar)
{
    m_arrPublishFolders.RemoveAll();
    for (ULONGLONG n = ReadBoundedCount(ar, "folder map entries"); n > 0; --n)
        m_arrPublishFolders.Add(ReadText(ar));
    for (const CString& entry : m_arrPublishFolders)
    {
        CString folder;
        AfxExtractSubString(folder, entry, 1, u'|');
        if (const char* problem = platform::WhyNotInsideFolder(folder.View()))
            throw Refusal("the publish folder map's entry \"" + entry.ToUtf8() +
                          "\" is refused: a sub-folder must be a relative path inside the "
                          "site, and " +
                          std::string(problem));
    }
}

namespace
{
// A gallery's rectangle, each edge within the page's range.
RECT ReadGalleryRectangle(CArchive& ar, const std::string& number)
{
    int edges[4];
    for (int& e : edges)
        ar >> e;
    static const char* const kEdgeNames[] = {"left", "top", "right", "bottom"};
    for (int k = 0; k < 4; ++k)
        if (edges[k] < -kMaxCoordinate || edges[k] > kMaxCoordinate)
            throw Refusal("gallery " + number + " has a rectangle whose " + kEdgeNames[k] +
                          " edge is " + std::to_string(edges[k]) +
                          ", outside the page's range of -" + std::to_string(kMaxCoordinate) +
                          " to " + std::to_string(kMaxCoordinate));
    return RECT{edges[0], edges[1], edges[2], edges[3]};
}
} // namespace

// One gallery between its start and end marks: id, rectangle, the module's settings record and
// the page it sits on. where follows the reading, for the message should it fail.
void CProject::ReadGallery(CArchive& ar, const std::string& number, std::string& where)
{
    where = "gallery " + number;
    UINT tag = 0;
    ar >> tag;
    if (tag != kGalleryTag)
        throw std::runtime_error("its start mark is missing");
    const CString id = ReadText(ar);
    if (!IsValidObjectId(id.ToUtf8()))
        throw Refusal("gallery " + number + " has the id \"" + id.ToUtf8() +
                      "\", which cannot name it on a page (a letter, then up to 63 "
                      "letters, digits, - or _)");
    const RECT rc = ReadGalleryRectangle(ar, number);
    Gallery& g = AddGallery(id, CString(), rc);
    where = "the settings record of gallery " + number;
    g.m_pObject->Serialize(ar);
    where = "gallery " + number;
    g.m_strPage = ReadText(ar);
    ar >> tag;
    if (tag != kGalleryEndTag)
        throw std::runtime_error("its data does not end where its settings record ends");
}

bool CProject::Parse(const std::vector<BYTE>& bytes, std::string& why)
{
    m_galleries.clear();
    if (!CheckHeader(bytes.data(), bytes.size(), bytes.size(), why))
        return false;
    const std::size_t body = bytes.size() - kChecksumSize;
    if (ProjectChecksum(bytes.data(), body) != ReadLE32(bytes.data() + body))
    {
        why = "the project is damaged (its checksum does not match its content)";
        return false;
    }

    CMemFile file(bytes.data(), body);
    CArchive ar(&file, CArchive::load);
    std::string where = "the site";
    try
    {
        ReadSite(ar, ReadLE32(bytes.data() + sizeof(kSignature)) == kFormatWithDescription);
        where = "the publish folder map";
        ReadPublishFolders(ar);
        where = "the gallery list";
        const ULONGLONG count = ReadBoundedCount(ar, "galleries");
        for (ULONGLONG i = 0; i < count; ++i)
            ReadGallery(ar, std::to_string(i + 1), where);
        if (ar.GetRemaining() != 0)
        {
            where = "the end of the project";
            throw std::runtime_error(std::to_string(ar.GetRemaining()) +
                                     " bytes follow the last gallery");
        }
    }
    catch (const CException& e)
    {
        why = "the project is damaged in " + where + ": " + Describe(e) + " (at byte " +
              std::to_string(ar.GetPosition()) + ")";
        return false;
    }
    catch (const std::bad_alloc&)
    {
        why = "the project is damaged in " + where + ": a length is too large to load";
        return false;
    }
    catch (const Refusal& e)
    {
        why = e.what();
        return false;
    }
    catch (const std::exception& e)
    {
        why = "the project is damaged in " + where + ": " + e.what() + " (at byte " +
              std::to_string(ar.GetPosition()) + ")";
        return false;
    }
    return true;
}

bool CProject::GetPages(std::vector<CProjectPage>& pages, std::string& error) const
{
    pages.clear();
    QXmlStreamReader xml(QString::fromStdU16String(m_strSiteStructure.Str()));
    while (!xml.atEnd())
    {
        if (xml.readNext() != QXmlStreamReader::StartElement ||
            xml.name().compare(QLatin1String("page"), Qt::CaseInsensitive) != 0)
            continue;
        CProjectPage page;
        page.m_strName = CString(xml.attributes().value("name").toString().toStdU16String());
        page.m_strUrl = CString(xml.attributes().value("url").toString().toStdU16String());
        const std::string url = page.m_strUrl.ToUtf8();
        if (WhyNotPageUrl(url))
        {
            error = Named("the page \"" + page.m_strName.ToUtf8() + "\" has the url \"" + url +
                          "\"; a page's url must be a plain file name ending in .html");
            return false;
        }
        for (const CProjectPage& other : pages)
            if (other.m_strUrl == page.m_strUrl)
            {
                error = Named("two pages have the url \"" + url + "\"");
                return false;
            }
        pages.push_back(page);
    }
    if (xml.hasError())
    {
        error =
            Named("the site structure is not well-formed XML (line " +
                  std::to_string(xml.lineNumber()) + ": " + xml.errorString().toStdString() + ")");
        return false;
    }
    return true;
}

const char* WhyNotPageUrl(const std::string& url)
{
    const bool plain =
        !url.empty() && url[0] != '.' &&
        url.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") == std::string::npos;
    const bool html = (url.size() > 5 && url.compare(url.size() - 5, 5, ".html") == 0) ||
                      (url.size() > 4 && url.compare(url.size() - 4, 4, ".htm") == 0);
    return plain && html ? nullptr
                         : "a page's url must be a plain file name (letters, digits, \".\", \"-\" "
                           "and \"_\", not beginning with \".\") ending in .html or .htm";
}

const char* WhyNotPageName(const CString& name)
{
    if (name.IsEmpty())
        return "a page needs a name";
    for (const char16_t c : name.View())
        if (c < 0x20 || c == u'"' || c == u'&' || c == u'<' || c == u'>')
            return "a page's name cannot hold a line break or another control character, nor "
                   "\", &, < or >: the galleries' page picker reads the site structure without "
                   "decoding them";
    return nullptr;
}

bool CProject::AddPage(const CProjectPage& page, std::string& error)
{
    std::vector<CProjectPage> pages;
    if (!GetPages(pages, error))
        return false;
    for (const CProjectPage& other : pages)
        if (platform::EqualsNoCase(other.m_strUrl.View(), page.m_strUrl.View()))
        {
            error = Named("the site has a page \"" + other.m_strUrl.ToUtf8() + "\" already");
            return false;
        }
    const int end = m_strSiteStructure.ReverseFind(u'<');
    if (end < 0 || m_strSiteStructure.Mid(end, 2) != u"</")
    {
        error = Named("the site structure has no end tag to add the page before");
        return false;
    }
    const CString line =
        u"   <page name=\"" + page.m_strName + u"\" url=\"" + page.m_strUrl + u"\" />\r\n";
    m_strSiteStructure.Str().insert(std::size_t(end), line.View());
    return true;
}

bool CProject::RemovePage(const CString& url, std::string& error)
{
    const QString text = QString::fromStdU16String(m_strSiteStructure.Str());
    QXmlStreamReader xml(text);
    while (!xml.atEnd())
    {
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.name().compare(QLatin1String("page"), Qt::CaseInsensitive) == 0 &&
            xml.attributes().value("url").toString().toStdU16String() == url.Str())
        {
            // The reader stands after the start tag, whose "<" is the last before it: no
            // attribute value holds one.
            qint64 start = text.lastIndexOf(u'<', xml.characterOffset() - 1);
            xml.skipCurrentElement();
            qint64 end = xml.characterOffset();
            // The page's own line goes with it: the spaces before it and the line end after.
            while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t'))
                --start;
            if (start == 0 || text[start - 1] == '\n')
                while (end < text.size() && (text[end] == '\r' || text[end] == '\n'))
                    if (text[end++] == '\n')
                        break;
            m_strSiteStructure = CString(text.left(start).append(text.mid(end)).toStdU16String());
            return true;
        }
    }
    error = Named("the site has no page \"" + url.ToUtf8() + "\"");
    return false;
}

std::string CProject::Named(const std::string& message) const
{
    return m_strPath.empty() ? message : m_strPath + ": " + message;
}

CString CProject::GetPublishSubFolder(const CString& fileName) const
{
    const CString name =
        fileName.Mid(std::max(fileName.ReverseFind(u'/'), fileName.ReverseFind(u'\\')) + 1);
    const int dot = name.ReverseFind(u'.');
    if (dot < 0)
        return CString();
    CString ext = name.Mid(dot + 1);
    ext.MakeLower();
    CString result;
    for (const CString& entry : m_arrPublishFolders)
    {
        CString lower = entry;
        lower.MakeLower();
        CString field;
        AfxExtractSubString(field, lower, 0, u'|');
        if (field == ext)
            AfxExtractSubString(result, lower, 1, u'|');
    }
    return result;
}

bool IsValidObjectId(const std::string& id)
{
    if (id.empty() || id.size() > 64 || !std::isalpha(static_cast<unsigned char>(id[0])))
        return false;
    return id.find_first_not_of(
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") ==
           std::string::npos;
}

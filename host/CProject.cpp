/*
 * Holds a web site project in memory and turns it into one sealed byte sequence and back. ToBytes
 * writes a header, the site's texts, the folder map and the galleries, then fills in the length
 * and appends a checksum. Parse checks that seal before it reads any content, and must read the
 * fields in the order ToBytes writes them. Each gallery owns an extension object that stores its
 * own settings record in the middle of the stream, so the site's data has to be in place before
 * the galleries are created. GetPages and GetPublishSubFolder answer questions from the stored
 * texts.
 */
#include "host/CProject.h"

#include <QXmlStreamReader>
#include <array>
#include <cstring>
#include <new>

#include "host/HostSupport.h"
#include "platform/CException.h"

namespace
{
// The file begins with these bytes; the control character at the end catches a text-mode copy.
constexpr BYTE kSignature[8] = {'S', 'W', 'H', 'O', 'S', 'T', 'P', 0x1A};
// Parse accepts this number only, so a change to the order or form of the fields needs a new one.
constexpr UINT kFormat = 1;
// Bytes before the first text: signature, format, declared file length.
constexpr std::size_t kHeaderSize = sizeof(kSignature) + 4 + 8;
// The checksum is the last thing in the file and is counted in the declared length. With the 20
// header bytes, anything under 24 bytes is refused.
constexpr std::size_t kChecksumSize = 4;
constexpr UINT kGalleryTag = 0x594C4147;    // "GALY"
constexpr UINT kGalleryEndTag = 0x444E4547; // "GEND"

// The usual reflected CRC-32, as zlib computes it, one table lookup per byte. The table is built
// on the first call. ToBytes and Parse both depend on it, so a change here makes existing projects
// unreadable.
UINT Crc32(const BYTE* data, std::size_t size)
{
    static const std::array<UINT, 256> table = []
    {
        std::array<UINT, 256> t{};
        for (UINT n = 0; n < 256; ++n)
        {
            UINT c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    UINT c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Starts at the highest byte, p[7], and shifts it up as the lower ones follow, the reverse of the
// loop in ToBytes.
ULONGLONG ReadLE64(const BYTE* p)
{
    ULONGLONG v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// A count read from the file, refused when the bytes left could not hold that many items.
ULONGLONG ReadBoundedCount(CArchive& ar, const char* what)
{
    // An item takes at least one byte, so a count above the bytes left must be wrong. Refusing it
    // here stops a damaged count before the loop starts; Parse turns the exception into its
    // message.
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

// For the platform's exceptions, whose text Parse reads through GetErrorMessage.
std::string Describe(const CException& e)
{
    return e.GetErrorMessage().ToUtf8();
}
} // namespace

CProject::CProject(const CExtensionModule& module) : m_module(module) {}

// Folder map entries have the form "extension|folder", which GetPublishSubFolder takes apart.
void CProject::SetDefaults()
{
    m_strTitle = u"Untitled site";
    m_strSiteStructure = u"<site>\r\n</site>\r\n";
    m_arrPublishFolders.RemoveAll();
    for (LPCWSTR entry : {u"jpg|images", u"jpeg|images", u"png|images", u"gif|images",
                          u"webp|images", u"js|js", u"css|css"})
        m_arrPublishFolders.Add(CString(entry));
    m_strSharedFolder.Empty();
    m_galleries.clear();
}

// Hands the site's data to one gallery object. The map goes over as a local copy, so the project's
// own array is not exposed to the call. Objects are given these values when they are created; a
// later change to the project's fields does not reach them by itself.
void CProject::Configure(CSitewrightExtension& object) const
{
    object.SetSharedFolder(m_strSharedFolder);
    CStringArray map;
    map.Copy(m_arrPublishFolders);
    object.SetPublishFolders(map);
    object.SetSiteStructure(m_strSiteStructure);
}

// Creates the object, gives it the site's data and its rectangle, and only then stores the
// gallery, so an exception on the way leaves the list as it was. The returned reference points
// into m_galleries and ends when that list is cleared.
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

// An exact id wins over a position. Otherwise a text of digits counts from 1: with three galleries
// "2" gives the second, while "0" and "4" give null.
CProject::Gallery* CProject::FindGallery(const std::string& idOrNumber)
{
    for (Gallery& g : m_galleries)
        if (g.m_strId.ToUtf8() == idOrNumber)
            return &g;
    // At most eight digits are let through, so std::stoul can neither overflow nor meet a
    // character it cannot read.
    if (!idOrNumber.empty() && idOrNumber.find_first_not_of("0123456789") == std::string::npos &&
        idOrNumber.size() < 9)
    {
        const std::size_t n = std::stoul(idOrNumber);
        if (n >= 1 && n <= m_galleries.size())
            return &m_galleries[n - 1];
    }
    return nullptr;
}

// The length is known only after everything is written, and the checksum covers the length. So the
// order is fixed: write with a zero length, patch the length, then compute and append the
// checksum.
std::vector<BYTE> CProject::ToBytes() const
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.Write(kSignature, sizeof(kSignature));
        ar << kFormat;
        ar << ULONGLONG(0); // the file's length, filled in below
        ar << m_strTitle << m_strSiteStructure << m_strSharedFolder;
        ar.WriteCount(ULONGLONG(m_arrPublishFolders.GetSize()));
        for (const CString& entry : m_arrPublishFolders)
            ar << entry;
        ar.WriteCount(m_galleries.size());
        for (const Gallery& g : m_galleries)
        {
            ar << kGalleryTag << g.m_strId;
            ar << int(g.m_rcObject.left) << int(g.m_rcObject.top) << int(g.m_rcObject.right)
               << int(g.m_rcObject.bottom);
            // The record's size is not stored in front of it, so its end is known only to the
            // object that reads it. The end mark written after the page lets Parse notice when the
            // two disagree.
            g.m_pObject->Serialize(ar);
            ar << g.m_strPage;
            ar << kGalleryEndTag;
        }
        ar.Close();
    }
    // Taken after the archive has been closed, so that everything written has reached the file.
    std::vector<BYTE> bytes = file.Data();
    // Counts the checksum that is still to come: 100 bytes written so far give a declared length
    // of 104.
    const ULONGLONG length = bytes.size() + kChecksumSize;
    for (int i = 0; i < 8; ++i)
        bytes[sizeof(kSignature) + 4 + std::size_t(i)] = BYTE(length >> (8 * i));
    const UINT crc = Crc32(bytes.data(), bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(BYTE(crc >> (8 * i)));
    return bytes;
}

bool CProject::Save(const std::string& path, std::string& error) const
{
    return WriteFileAtomically(path, ToBytes(), error);
}

// A file that cannot be read leaves the project untouched, because Parse has not run yet.
bool CProject::Load(const std::string& path, std::string& error)
{
    std::vector<BYTE> bytes;
    if (!ReadWholeFile(path, bytes, error))
        return false;
    std::string why;
    if (Parse(bytes, why))
        return true;
    // Parse adds galleries as it goes, so those read before the damage are dropped here and no
    // half-loaded list remains.
    m_galleries.clear();
    error = path + ": " + why;
    return false;
}

// The checks run from the outside in: signature, smallest size, format, length, checksum, then the
// content. Each one makes the next one's reads possible and gives a more exact message than a bare
// checksum error would.
bool CProject::Parse(const std::vector<BYTE>& bytes, std::string& why)
{
    m_galleries.clear();
    if (bytes.size() < sizeof(kSignature) ||
        std::memcmp(bytes.data(), kSignature, sizeof(kSignature)) != 0)
    {
        why = "not a swhost project (it does not begin with the project signature)";
        return false;
    }
    if (bytes.size() < kHeaderSize + kChecksumSize)
    {
        why = "the project is cut short (" + std::to_string(bytes.size()) +
              " bytes, too few for its header)";
        return false;
    }
    // Tested before length and checksum, so that a file in another format is reported as such and
    // not as damaged.
    const UINT format =
        UINT(bytes[8]) | UINT(bytes[9]) << 8 | UINT(bytes[10]) << 16 | UINT(bytes[11]) << 24;
    if (format != kFormat)
    {
        why = "the project is in format " + std::to_string(format) + ", this swhost reads format " +
              std::to_string(kFormat);
        return false;
    }
    // Follows the 8 signature bytes and 4 format bytes. Once both comparisons below have passed,
    // it equals the size of the data.
    const ULONGLONG length = ReadLE64(bytes.data() + 12);
    if (bytes.size() < length)
    {
        why = "the project is cut short (" + std::to_string(bytes.size()) + " of " +
              std::to_string(length) + " bytes)";
        return false;
    }
    if (bytes.size() > length)
    {
        why = "the project is damaged (" + std::to_string(bytes.size() - length) +
              " unexpected bytes after its end)";
        return false;
    }
    const std::size_t body = bytes.size() - kChecksumSize;
    const UINT stored = UINT(bytes[body]) | UINT(bytes[body + 1]) << 8 |
                        UINT(bytes[body + 2]) << 16 | UINT(bytes[body + 3]) << 24;
    if (Crc32(bytes.data(), body) != stored)
    {
        why = "the project is damaged (its checksum does not match its content)";
        return false;
    }

    // The archive sees only the bytes before the checksum, so no field can be read out of it and
    // GetRemaining reaches 0 exactly at the end of the content.
    CMemFile file(bytes.data(), body);
    // Declared outside the try block because the handlers report its position.
    CArchive ar(&file, CArchive::load);
    std::string where = "the site";
    try
    {
        // The header was checked above and is read again only to move past it, which makes the
        // reported positions count from the start of the file.
        BYTE skip[kHeaderSize];
        ar.ReadExact(skip, kHeaderSize);
        // The texts and the folder map must be read before the galleries: AddGallery passes them
        // on through Configure, and each object should have them before it loads its record.
        m_strTitle = ReadText(ar);
        m_strSiteStructure = ReadText(ar);
        m_strSharedFolder = ReadText(ar);
        where = "the publish folder map";
        m_arrPublishFolders.RemoveAll();
        for (ULONGLONG n = ReadBoundedCount(ar, "folder map entries"); n > 0; --n)
            m_arrPublishFolders.Add(ReadText(ar));
        where = "the gallery list";
        const ULONGLONG count = ReadBoundedCount(ar, "galleries");
        for (ULONGLONG i = 0; i < count; ++i)
        {
            where = "gallery " + std::to_string(i + 1);
            UINT tag = 0;
            ar >> tag;
            if (tag != kGalleryTag)
                throw std::runtime_error("its start mark is missing");
            const CString id = ReadText(ar);
            RECT rc{};
            int edges[4];
            for (int& e : edges)
                ar >> e;
            rc = {edges[0], edges[1], edges[2], edges[3]};
            // The page is stored behind the settings record, so it is left empty here and filled
            // in after Serialize.
            Gallery& g = AddGallery(id, CString(), rc);
            where = "the settings record of gallery " + std::to_string(i + 1);
            g.m_pObject->Serialize(ar);
            where = "gallery " + std::to_string(i + 1);
            g.m_strPage = ReadText(ar);
            ar >> tag;
            // Catches a record that read too little or too much, at the gallery where it happened
            // and not somewhere further on.
            if (tag != kGalleryEndTag)
                throw std::runtime_error("its data does not end where its settings record ends");
        }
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
        // This handler has to stand before the one for std::exception, from which bad_alloc is
        // derived. It also receives the bad_alloc that AddGallery throws when no object could be
        // created.
        why = "the project is damaged in " + where + ": a length is too large to load";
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

// Collects the page elements at any depth, in document order. It stops at the first bad or
// repeated url, so on false the list may hold the pages found before it.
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
        // Allows a single file name only: "index.html" passes, "../a.html" fails at the leading
        // dot and "a/b.html" at the slash. A missing url attribute reads as empty and is refused.
        const bool plain =
            !url.empty() && url[0] != '.' &&
            url.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") == std::string::npos;
        // The comparison is case-sensitive, so "a.html" and "a.htm" pass and "A.HTML" does not.
        const bool html = (url.size() > 5 && url.compare(url.size() - 5, 5, ".html") == 0) ||
                          (url.size() > 4 && url.compare(url.size() - 4, 4, ".htm") == 0);
        if (!plain || !html)
        {
            error = "the page \"" + page.m_strName.ToUtf8() + "\" has the url \"" + url +
                    "\"; a page's url must be a plain file name ending in .html";
            return false;
        }
        // Two pages with one url would claim the same file name.
        for (const CProjectPage& other : pages)
            if (other.m_strUrl == page.m_strUrl)
            {
                error = "two pages have the url \"" + url + "\"";
                return false;
            }
        pages.push_back(page);
    }
    // The reader also counts as being at its end after a syntax error, so leaving the loop does
    // not yet mean that the text was well-formed.
    if (xml.hasError())
    {
        error = "the site structure is not well-formed XML (line " +
                std::to_string(xml.lineNumber()) + ": " + xml.errorString().toStdString() + ")";
        return false;
    }
    return true;
}

// Gives the folder for a file by its extension, without regard to case, or an empty text if there
// is no extension or no entry. With the default map "photos/Cat.JPG" becomes "Cat.JPG", then
// "jpg", then "images".
CString CProject::GetPublishSubFolder(const CString& fileName) const
{
    // ReverseFind gives -1 for a separator that does not occur, so a name without a path starts at
    // 0. Cutting the path first keeps a dot in a folder name from being taken for the extension's.
    const CString name =
        fileName.Mid(std::max(fileName.ReverseFind(u'/'), fileName.ReverseFind(u'\\')) + 1);
    const int dot = name.ReverseFind(u'.');
    if (dot < 0)
        return CString();
    CString ext = name.Mid(dot + 1);
    ext.MakeLower();
    CString result;
    // The loop does not stop at a match, so the last of several entries for one extension decides.
    // The folder comes from the lowered entry and is therefore in lower case.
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

// Accepts 1 to 64 characters beginning with a letter, so a valid id can never be taken for a
// position by FindGallery.
bool IsValidObjectId(const std::string& id)
{
    // The cast is needed because std::isalpha is undefined for negative values, which a plain char
    // above 0x7F can have. The list below then limits the whole id, first letter included, to
    // ASCII.
    if (id.empty() || id.size() > 64 || !std::isalpha(static_cast<unsigned char>(id[0])))
        return false;
    return id.find_first_not_of(
               "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-") ==
           std::string::npos;
}

#include "publish/SiteFiles.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/RowquiltModule.h"
#include "core/SiteFolders.h"
#include "platform/CFileFind.h"
#include "platform/FileSystem.h"
#include "platform/ReplacingFile.h"
#include "platform/Resources.h"

namespace fs = std::filesystem;

namespace
{
// The source and target folders already on the way down: a folder that links back to one of them,
// or a target inside the source, would otherwise be copied into itself without end.
using FolderChain = std::vector<fs::path>;

fs::path RealFolder(const CString& path)
{
    std::error_code ec;
    fs::path real = fs::canonical(fs::path(path.ToUtf8()), ec);
    return ec ? fs::path() : real;
}

bool OnChain(const FolderChain& chain, const fs::path& folder)
{
    if (folder.empty())
        return false;
    for (const fs::path& seen : chain)
        if (seen == folder)
            return true;
    return false;
}

void CopyTree(const CString& source, const CString& name, const CString& parent, FolderChain& chain)
{
    const fs::path real = RealFolder(source);
    if (OnChain(chain, real))
        return;
    const CString target = parent + name + u"/";
    CreateFolderChain(target);
    chain.push_back(real);
    chain.push_back(RealFolder(target));
    CFileFind finder;
    BOOL more = finder.FindFile(source + u"/*.*");
    while (more)
    {
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        if (finder.IsDirectory())
            CopyTree(finder.GetFilePath(), finder.GetFileName(), target, chain);
        else
            CopyFileW(finder.GetFilePath(), target + finder.GetFileName(), FALSE);
    }
    chain.resize(chain.size() - 2);
}
} // namespace

void CreateFolderChain(const CString& path)
{
    const std::u16string& text = path.Str();
    for (std::size_t slash = text.find(u'/', 1); slash != text.npos;
         slash = text.find(u'/', slash + 1))
        CreateDirectoryW(CString(std::u16string_view(text).substr(0, slash)), nullptr);
    CreateDirectoryW(path, nullptr);
}

void CreateFolderChain(const CString& root, const CString& sub)
{
    if (!IsSubFolderInside(sub.View()))
        return;
    CreateFolderChain(root);
    // Only "/" separates folders here; the check above also splits at "\" so that a map written
    // on Windows cannot lead out either.
    const std::u16string& text = sub.Str();
    for (std::size_t slash = text.find(u'/'); slash != text.npos;
         slash = text.find(u'/', slash + 1))
        CreateDirectoryW(root + CString(std::u16string_view(text).substr(0, slash)), nullptr);
    if (!sub.IsEmpty())
        CreateDirectoryW(root + sub, nullptr);
}

void CopyLightboxFolder(const CString& pattern, const CString& destination)
{
    CFileFind finder;
    BOOL more = finder.FindFile(pattern);
    if (!more)
        return;
    const int slash = CString(pattern).ReverseFind(u'/');
    FolderChain chain{RealFolder(destination),
                      RealFolder(slash >= 0 ? CString(pattern).Left(slash) : CString(u"."))};
    while (more)
    {
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        const CString name = finder.GetFileName();
        if (finder.IsDirectory())
            CopyTree(finder.GetFilePath(), name, destination, chain);
        else if (name != u"lightbox.ini")
            CopyFileW(finder.GetFilePath(), destination + name, FALSE);
    }
}

void CopyFolderTree(const CString& source, const CString& name, const CString& parent)
{
    FolderChain chain;
    CopyTree(source, name, parent, chain);
}

int WriteResourceFile(LPCWSTR name, LPCWSTR type, const CString& folder)
{
    const HMODULE module = RowquiltModule();
    const HRSRC resource = FindResourceW(module, name, type);
    const HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    if (!bytes)
        return 1;
    const DWORD size = SizeofResource(module, resource);

    CString fileName(name);
    fileName.MakeLower();
    CString path(folder);
    path.TrimRight(u'/');
    path += u'/';
    path += fileName;
    // No fsync: the pictures published beside it are not synced either, and syncing one file
    // behind hundreds of megabytes of fresh copies stalls the host for longer than the whole copy.
    const bool written = platform::WriteFileIfChanged(path.ToUtf8(), bytes, size);
    FreeResource(loaded);
    return written ? 1 : 0;
}

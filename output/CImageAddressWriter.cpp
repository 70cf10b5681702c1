#include "output/CImageAddressWriter.h"

#include "core/SiteFolders.h"
#include "output/TextScan.h"

CImageAddressWriter::CImageAddressWriter(CString sharedFolder, SubFolderLookup lookup)
    : m_strSharedFolder(std::move(sharedFolder)), m_lookup(std::move(lookup))
{
}

CImageAddressWriter::CAddress CImageAddressWriter::Address(std::u16string_view fileName)
{
    // Every web address holds "://", and no letter-case mapping produces ':' or '/', so a name
    // without it needs no full test.
    for (std::size_t colon = FindUnit(fileName, u':'); colon != fileName.npos;
         colon = FindUnit(fileName, u':', colon + 1))
        if (fileName.substr(colon, 3) == u"://")
        {
            if (IsWebAddress(CString(fileName)))
                return {{}, fileName};
            break;
        }
    std::size_t cut = fileName.size();
    while (cut > 0 && fileName[cut - 1] != u'\\' && fileName[cut - 1] != u'/')
        --cut;
    const std::u16string_view name = fileName.substr(cut);
    return {FolderOf(name).View(), name};
}

const CString& CImageAddressWriter::FolderOf(std::u16string_view name)
{
    // The sub-folder depends only on the text from the last "." of the last path component on
    // (the lookup itself decides what that text means), so it is the key; galleries mostly hold
    // runs of one extension, so the previous key is tried first.
    std::size_t i = name.size();
    while (i > 0 && name[i - 1] != u'.' && name[i - 1] != u'\\' && name[i - 1] != u'/' &&
           name[i - 1] != u':')
        --i;
    const std::u16string_view key =
        i > 0 && name[i - 1] == u'.' ? name.substr(i - 1) : std::u16string_view();
    if (m_pLastFolder && key == m_strLastKey)
        return *m_pLastFolder;
    auto found = m_folders.find(std::u16string(key));
    if (found == m_folders.end())
    {
        CString folder = m_strSharedFolder;
        const CString sub = m_lookup(CString(name));
        if (!sub.IsEmpty())
        {
            folder += sub;
            folder += u'/';
        }
        found = m_folders.emplace(std::u16string(key), std::move(folder)).first;
    }
    m_strLastKey.assign(key);
    m_pLastFolder = &found->second;
    return found->second;
}

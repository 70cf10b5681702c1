#include "output/CImageAddressWriter.h"

#include "core/SiteFolders.h"
#include "output/TextScan.h"

CImageAddressWriter::CImageAddressWriter(CString sharedFolder, SubFolderLookup lookup)
    : m_strSharedFolder(std::move(sharedFolder)), m_lookup(std::move(lookup))
{
}

std::u16string_view CImageAddressWriter::Address(std::u16string_view fileName)
{
    // Every web address holds "://", and no letter-case mapping produces ':' or '/', so a name
    // without it needs no full test.
    for (std::size_t colon = FindUnit(fileName, u':'); colon != fileName.npos;
         colon = FindUnit(fileName, u':', colon + 1))
        if (fileName.substr(colon, 3) == u"://")
        {
            if (IsWebAddress(CString(fileName)))
                return fileName;
            break;
        }
    const std::size_t cut = fileName.find_last_of(u"\\/");
    const std::u16string_view name = cut == fileName.npos ? fileName : fileName.substr(cut + 1);
    m_address.assign(m_strSharedFolder.View());
    const CString& sub = SubFolderOf(name);
    if (!sub.IsEmpty())
    {
        m_address.append(sub.View());
        m_address.push_back(u'/');
    }
    m_address.append(name);
    return m_address;
}

const CString& CImageAddressWriter::SubFolderOf(std::u16string_view name)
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
    if (m_pLastSubFolder && key == m_strLastKey)
        return *m_pLastSubFolder;
    auto found = m_subFolders.find(std::u16string(key));
    if (found == m_subFolders.end())
        found = m_subFolders.emplace(std::u16string(key), m_lookup(CString(name))).first;
    m_strLastKey.assign(key);
    m_pLastSubFolder = &found->second;
    return found->second;
}

#include "output/CImageAddressWriter.h"

#include "core/SiteFolders.h"

CImageAddressWriter::CImageAddressWriter(CString sharedFolder, SubFolderLookup lookup)
    : m_strSharedFolder(std::move(sharedFolder)), m_lookup(std::move(lookup))
{
}

std::u16string_view CImageAddressWriter::Address(std::u16string_view fileName)
{
    // Every web address holds "://", and no letter-case mapping produces ':' or '/', so a name
    // without it needs no full test.
    if (fileName.find(u"://") != fileName.npos && IsWebAddress(CString(fileName)))
        return fileName;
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
    // The sub-folder depends only on the text from the last "." of the last path component on,
    // so that text is the key; the lookup itself decides what it means.
    const std::size_t cut = name.find_last_of(u"\\/:");
    const std::u16string_view last = cut == name.npos ? name : name.substr(cut + 1);
    const std::size_t dot = last.rfind(u'.');
    const std::u16string key(dot == last.npos ? std::u16string_view() : last.substr(dot));
    auto found = m_subFolders.find(key);
    if (found == m_subFolders.end())
        found = m_subFolders.emplace(key, m_lookup(CString(name))).first;
    return found->second;
}

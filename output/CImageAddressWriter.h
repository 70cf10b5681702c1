#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/CString.h"

// Writes image addresses for one page fragment: a web address as it is, any other file as the
// shared folder, the publish sub-folder for its extension and its name. The sub-folder of each
// distinct extension is asked for once per fragment, so that a large gallery costs no more per
// image than a small one.
class CImageAddressWriter
{
public:
    using SubFolderLookup = std::function<CString(LPCWSTR fileName)>;

    // An address as two pieces written one after the other: the folders (the shared folder and
    // the sub-folder with its "/", empty for a web address) and the rest. Both stay valid as
    // long as the writer and the entry do.
    struct CAddress
    {
        std::u16string_view folder;
        std::u16string_view name;
        std::size_t Length() const { return folder.size() + name.size(); }
    };

    CImageAddressWriter(CString sharedFolder, SubFolderLookup lookup);

    // The address of the file field of an entry.
    CAddress Address(std::u16string_view fileName);

private:
    const CString& FolderOf(std::u16string_view name);

    CString m_strSharedFolder;
    SubFolderLookup m_lookup;
    std::unordered_map<std::u16string, CString> m_folders;
    std::u16string m_strLastKey;
    const CString* m_pLastFolder = nullptr;
};

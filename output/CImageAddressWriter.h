#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/CString.h"

// Writes image addresses for one page fragment: a web address as the entry gives it, any other
// file as the shared folder, the publish sub-folder for its extension and its name. The sub-folder
// of each distinct extension is asked for once per fragment, so that a large gallery costs no more
// per image than a small one.
//
// Each address is the value of a double-quoted HTML attribute that must lead a browser to exactly
// that file. In the sub-folder and the name, what a browser would read as something else is
// percent-encoded: %, #, ?, control characters, what a URL may not hold (double quote, <, >, [,
// backslash, ], ^, `, {, |, }), a colon that would make the address begin with a scheme, and
// spaces at either end of the address, which a browser drops. Then & is written as a character
// reference, and so are the double quote, < and > in the shared folder and in a web address, which
// are addresses already. A name of letters, digits, -, _, ., spaces and non-ASCII letters keeps its
// exact text, and so does a folder or web address without those characters.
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
    // The same, for a caller that has found the last "\\" or "/" of the field (npos for none)
    // and whether a ":" in it is followed by "/".
    CAddress Address(std::u16string_view fileName, std::size_t lastSeparator, bool colonSlash);

private:
    const CString& FolderOf(std::u16string_view name);
    // The same, found from the name's key: out of line, so that the test of the previous key
    // stays small where it is made.
    __attribute__((noinline)) const CString& FolderOfKey(std::u16string_view name);
    // text itself when it needs no encoding, otherwise its encoded form, kept by the writer.
    std::u16string_view Encoded(std::u16string_view text, bool fileName, bool startsAddress,
                                bool endsAddress);

    CString m_strSharedFolder;
    SubFolderLookup m_lookup;
    std::unordered_map<std::u16string, CString> m_folders;
    std::u16string m_strLastKey;
    const CString* m_pLastFolder = nullptr;
    std::deque<std::u16string> m_encoded;
};

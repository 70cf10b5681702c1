/*
 * Keeps a combo box's texts in numbered registry values and, when item data is on, pairs each with
 * a second text. LoadHistory comes first: it opens the key and sets the section name under which
 * SaveHistory later writes. AddToHistory changes the list and then saves it whole. With item data,
 * stored values have the form text|second, split into the visible item and a heap CString held by
 * the item's data pointer until FreeItemData or a removal deletes it.
 */
#include "controls/CHistoryCombo.h"

#include "platform/CStringArray.h"
#include "platform/CWinApp.h"

namespace
{
constexpr int kValueLength = 260;

CString Field(const CString& text, int index)
{
    CString field;
    AfxExtractSubString(field, text, index, u'|');
    return field;
}
} // namespace

CHistoryCombo::~CHistoryCombo()
{
    FreeItemData();
}

CString* CHistoryCombo::ItemText(int index) const
{
    void* data = GetItemDataPtr(index);
    // CB_ERR, the answer for a bad index, arrives as a pointer of -1 and must not reach delete.
    if (!data || data == reinterpret_cast<void*>(static_cast<std::intptr_t>(-1)))
        return nullptr;
    return static_cast<CString*>(data);
}

void CHistoryCombo::FreeItemData()
{
    if (!m_hWnd || !m_bItemData)
        return;
    for (int i = 0; i < GetCount(); ++i)
    {
        delete ItemText(i);
        // Cleared so that a second pass, from the destructor after OnDestroy, deletes nothing
        // twice.
        SetItemDataPtr(i, nullptr);
    }
}

void CHistoryCombo::OnDestroy()
{
    CComboBox::OnDestroy();
    FreeItemData();
}

void CHistoryCombo::LoadHistory(const WCHAR* section)
{
    CWinApp* app = AfxGetApp();
    if (!app || !section)
        return;
    CString path;
    path.Format(u"Software\\%s\\%s\\%s", app->m_pszRegistryKey, app->m_pszProfileName, section);
    if (m_regKey.Create(HKEY_CURRENT_USER, path, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, nullptr) != ERROR_SUCCESS)
        return;
    m_strSection = section;
    for (int n = 0;; ++n)
    {
        CString name;
        name.Format(u"%s%d", section, n);
        WCHAR buffer[kValueLength] = {};
        // The size is in bytes: 260 characters make 520.
        DWORD size = sizeof buffer;
        // A value that is missing or does not fit reads as empty and ends the list.
        if (m_regKey.QueryValue(buffer, name, &size) != ERROR_SUCCESS)
            buffer[0] = 0;
        const CString value(buffer);
        if (value.IsEmpty())
            break;
        if (m_bItemData)
        {
            const int index = AddString(Field(value, 0));
            SetItemDataPtr(index, new CString(Field(value, 1)));
        }
        else
            AddString(value);
    }
}

int CHistoryCombo::AddToHistory(const WCHAR* text)
{
    CString candidate;
    if (text)
        candidate = Field(CString(text), 0);
    else
        GetWindowText(candidate);
    candidate.Trim();
    if (candidate.IsEmpty() || candidate.Find(u"./") >= 0 || candidate == u"http://" ||
        candidate.Find(u"file://") >= 0 || candidate.Find(u"mailto://") >= 0 ||
        candidate.Find(u"smartlink://") >= 0)
        return -1;
    const int found = FindStringExact(-1, candidate);
    if (found == CB_ERR)
    {
        if (GetCount() >= m_nMaxItems)
        {
            // The string is deleted while index 0 still leads to it; afterwards the next item has
            // that index.
            if (m_bItemData)
                delete ItemText(0);
            DeleteString(0);
        }
        CString* data = nullptr;
        if (m_bItemData)
        {
            data = new CString();
            if (text)
            {
                candidate = Field(CString(text), 0);
                *data = Field(CString(text), 1);
            }
        }
        const int index = AddString(candidate);
        if (data)
        {
            // A failed insertion leaves no item to hold the string.
            if (index < 0)
                delete data;
            else
                SetItemDataPtr(index, data);
        }
        SaveHistory();
        return index;
    }
    if (!m_bItemData)
        return found;
    // A known text keeps its place; its second text is replaced only when text was passed, not
    // when the edit text was read.
    CString* data = ItemText(found);
    if (!data)
        data = new CString();
    if (text)
        *data = Field(CString(text), 1);
    SetItemDataPtr(found, data);
    SaveHistory();
    return found;
}

void CHistoryCombo::SaveHistory()
{
    for (int n = 0; n < GetCount(); ++n)
    {
        CString value;
        GetLBText(n, value);
        // The separator is written even when the second text is empty, so "a" is stored as "a|".
        if (m_bItemData)
            if (const CString* data = ItemText(n))
                value += u"|" + *data;
        CString name;
        name.Format(u"%s%d", m_strSection.GetString(), n);
        m_regKey.SetValue(value, name);
    }
}

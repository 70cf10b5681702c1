/*
 * Publishes the application object through a global pointer and keeps its per-user profile in an
 * INI file. Each profile call works out the file path again from the environment and the names
 * given at construction, then opens its own QSettings with the section as group. The object itself
 * holds no profile values.
 */
#include "platform/CWinApp.h"

#include <QSettings>
#include <QString>

#include <cstdlib>
#include <unistd.h>

namespace
{
CWinApp* g_app = nullptr;

QString ToQ(LPCWSTR s)
{
    return QString::fromUtf16(s ? s : u"");
}
} // namespace

CWinApp::CWinApp(LPCWSTR registryKey, LPCWSTR profileName)
    : m_strRegistryKey(registryKey), m_strProfileName(profileName)
{
    // These point into the private copies, so they hold only while those strings stay unchanged.
    m_pszRegistryKey = m_strRegistryKey.GetString();
    m_pszProfileName = m_strProfileName.GetString();
    g_app = this;
}

CWinApp::~CWinApp()
{
    // A later object may have taken over the pointer; destroying an earlier one must not clear it.
    if (g_app == this)
        g_app = nullptr;
}

CString CWinApp::GetApplicationFolder() const
{
    return m_strAppFolder.IsEmpty() ? AfxGetExecutableFolder() : m_strAppFolder;
}

void CWinApp::SetApplicationFolder(const CString& folder)
{
    m_strAppFolder = folder;
    // An empty folder stays empty, so GetApplicationFolder falls back to the executable's folder.
    if (!m_strAppFolder.IsEmpty() && m_strAppFolder[m_strAppFolder.GetLength() - 1] != u'/')
        m_strAppFolder += u'/';
}

CString CWinApp::GetSettingsFilePath() const
{
    CString base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = CString::FromUtf8(xdg);
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = CString::FromUtf8(home) + u"/.config";
    else
        base = CString(u".");
    return base + u"/" + m_strRegistryKey + u"/" + m_strProfileName + u".ini";
}

CString CWinApp::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue) const
{
    QSettings s(QString::fromStdString(GetSettingsFilePath().ToUtf8()), QSettings::IniFormat);
    s.beginGroup(ToQ(section));
    const QVariant v = s.value(ToQ(entry));
    // Only a missing entry gives the default; a stored empty text is returned as empty.
    if (!v.isValid())
        return CString(defaultValue);
    const QString text = v.toString();
    return CString(
        std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())));
}

BOOL CWinApp::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value)
{
    QSettings s(QString::fromStdString(GetSettingsFilePath().ToUtf8()), QSettings::IniFormat);
    s.beginGroup(ToQ(section));
    if (value)
        s.setValue(ToQ(entry), ToQ(value));
    else
        s.remove(ToQ(entry));
    s.endGroup();
    // Writes the change out now, so that status() can report a failed write.
    s.sync();
    return s.status() == QSettings::NoError;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

CString AfxGetExecutableFolder()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return u"./";
    std::string path(buf, std::size_t(n));
    // Keeps the last slash: "/opt/app/run" becomes "/opt/app/".
    path.erase(path.rfind('/') + 1);
    return CString::FromUtf8(path);
}

#pragma once

#include "platform/CString.h"

// The application object: one per process, created by the host before it loads any module.
// Its registry key and profile name place the per-user settings, and its folder is where the
// host keeps what it installs (by default the folder of the executable).
class PLATFORM_API CWinApp
{
public:
    CWinApp(LPCWSTR registryKey, LPCWSTR profileName);
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp();

    LPCWSTR m_pszRegistryKey;
    LPCWSTR m_pszProfileName;

    // The application folder, ending with "/".
    CString GetApplicationFolder() const;
    void SetApplicationFolder(const CString& folder);

    // Values of the host's profile: per-user, section and entry as given.
    CString GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = u"") const;
    BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);

    // The per-user settings file of a key path below the application's key:
    // $XDG_CONFIG_HOME/<registry key>/<profile name>.ini.
    CString GetSettingsFilePath() const;

private:
    CString m_strRegistryKey;
    CString m_strProfileName;
    CString m_strAppFolder;
};

PLATFORM_API CWinApp* AfxGetApp();
// The folder of the running executable, ending with "/".
PLATFORM_API CString AfxGetExecutableFolder();

/*
 * Keeps registry-style values as text in INI files below the user's configuration folder.
 * RegCreateKeyExW turns a key path into a file and a group inside it and allocates the handle.
 * RegQueryValueExW and RegSetValueExW use that handle to reach a value by group and name, and
 * RegCloseKey frees it. Texts cross the interface as UTF-16 with sizes in bytes, and REG_SZ is the
 * one type handled.
 */
#include "platform/ui/system/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <cstring>
#include <memory>

#include "platform/ui/drawing/PlatformGdi.h"

// What an HKEY from RegCreateKeyExW points to: the open file and the group that its value names
// are relative to.
struct PlatformRegKey
{
    std::unique_ptr<QSettings> settings;
    QString group;
};

namespace
{
// XDG_CONFIG_HOME comes first, then .config in the home folder, and the current directory when
// neither variable is set.
QString ConfigRoot()
{
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return QString::fromLocal8Bit(xdg);
    const QByteArray home = qgetenv("HOME");
    return home.isEmpty() ? QStringLiteral(".")
                          : QString::fromLocal8Bit(home) + QStringLiteral("/.config");
}

// QSettings takes the slash as its group separator, so value v in group C/D is addressed as C/D/v.
QString FullName(HKEY key, LPCWSTR name)
{
    const QString n = ToQString(name);
    return key->group.isEmpty() ? n : key->group + u'/' + n;
}
} // namespace

LONG RegCreateKeyExW(HKEY parent, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, void*, HKEY* result,
                     DWORD* disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    if (parent != HKEY_CURRENT_USER || !subKey)
        return ERROR_BADKEY;
    // Software\A\B\C\D becomes file A/B.ini and group C/D. Empty parts are skipped, so doubled
    // backslashes make no difference.
    QStringList parts = ToQString(subKey).split(u'\\', Qt::SkipEmptyParts);
    // Software, the application's key, its profile and at least one group below them.
    if (parts.size() < 4 || parts[0].compare(u"Software", Qt::CaseInsensitive) != 0)
        return ERROR_ACCESS_DENIED;
    // Such a part would alter the folder or group structure built from the pieces below.
    for (const QString& p : parts)
        if (p.contains(u'/') || p == u"." || p == u"..")
            return ERROR_BADKEY;
    const QString folder = ConfigRoot() + u'/' + parts[1];
    if (!QDir().mkpath(folder))
        return ERROR_ACCESS_DENIED;
    const QString file = folder + u'/' + parts[2] + QStringLiteral(".ini");
    auto key = std::make_unique<PlatformRegKey>();
    key->settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    key->group = parts.mid(3).join(u'/');
    // Checked before the handle is given out; on failure the unique_ptr frees the key and the
    // result stays null.
    if (!key->settings->isWritable() || key->settings->status() != QSettings::NoError)
        return ERROR_ACCESS_DENIED;
    if (disposition)
    {
        // A group exists once it holds a value or a subgroup. Opening writes nothing, so a key
        // without values is reported as new each time.
        key->settings->beginGroup(key->group);
        const bool exists =
            !key->settings->childKeys().isEmpty() || !key->settings->childGroups().isEmpty();
        key->settings->endGroup();
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    }
    *result = key.release();
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    // HKEY_CURRENT_USER is a predefined handle, not one allocated here, so it is ruled out before
    // key->settings is read.
    if (!key || key == HKEY_CURRENT_USER || !key->settings)
        return ERROR_INVALID_HANDLE;
    const QVariant v = key->settings->value(FullName(key, name));
    if (!v.isValid())
        return ERROR_FILE_NOT_FOUND;
    // A hand-edited value with commas reads back as a list; it is still one text.
    const QString text = v.typeId() == QMetaType::QStringList
                             ? v.toStringList().join(QStringLiteral(", "))
                             : v.toString();
    if (type)
        *type = REG_SZ;
    // In bytes, with the terminator: "abc" needs (3 + 1) × 2 = 8.
    const DWORD needed = DWORD((text.size() + 1) * 2);
    // With neither size nor data the call just tells whether the value exists; data without a size
    // cannot be bounded.
    if (!size)
        return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    if (!data)
    {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed)
    {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, text.utf16(), std::size_t(text.size()) * 2);
    // The terminator is written as two single bytes, because data is a byte buffer; for "abc"
    // these are bytes 6 and 7.
    data[needed - 2] = 0;
    data[needed - 1] = 0;
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if (!key || key == HKEY_CURRENT_USER || !key->settings)
        return ERROR_INVALID_HANDLE;
    if (type != REG_SZ || (!data && size))
        return ERROR_INVALID_PARAMETER;
    // Counts whole UTF-16 units; an odd last byte is ignored.
    std::u16string text(size / 2, u'\0');
    if (size >= 2)
        std::memcpy(text.data(), data, (size / 2) * 2);
    // Callers may or may not count the terminator in size. Stripping it stores the same text
    // either way, and RegQueryValueExW adds one back.
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    key->settings->setValue(FullName(key, name),
                            QString::fromUtf16(text.data(), qsizetype(text.size())));
    // Writes to the file now, so that a failure shows in this call's result and not after the key
    // is closed.
    key->settings->sync();
    return key->settings->status() == QSettings::NoError ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LONG RegCloseKey(HKEY key)
{
    if (!key || key == HKEY_CURRENT_USER)
        return ERROR_INVALID_HANDLE;
    // Frees the settings object with the key; the handle must not be used afterwards.
    delete key;
    return ERROR_SUCCESS;
}

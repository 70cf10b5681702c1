/*
 * Supplies the texts of the exception kinds and the functions that throw them. Archive errors
 * choose a text by cause, while file errors build theirs from the file name and the system's error
 * number.
 */
#include "platform/CException.h"

#include <cstring>

CString CMemoryException::GetErrorMessage() const
{
    return u"Out of memory.";
}

CString CInvalidArgException::GetErrorMessage() const
{
    return u"Encountered an improper argument.";
}

CString CArchiveException::GetErrorMessage() const
{
    switch (m_cause)
    {
    case endOfFile:
        return u"Attempted to read past the end of the data.";
    case readOnly:
        return u"Attempted to write to an archive opened for loading.";
    case writeOnly:
        return u"Attempted to read from an archive opened for storing.";
    case badIndex:
        return u"Invalid file format.";
    case badClass:
    case badSchema:
        return u"Unexpected object in the archive.";
    // Both none and genericException end here, as does a cause outside the enum.
    default:
        return u"An unknown error occurred while accessing the archive.";
    }
}

CString CFileException::GetErrorMessage() const
{
    CString msg = m_strFileName;
    if (!msg.IsEmpty())
        msg += u": ";
    // The text follows the system error and not m_cause; for error number 0 strerror would
    // describe success, so a fixed text is used.
    msg += CString::FromUtf8(m_lOsError ? std::strerror(m_lOsError) : "file error");
    return msg;
}

void AfxThrowMemoryException()
{
    throw CMemoryException();
}

void AfxThrowInvalidArgException()
{
    throw CInvalidArgException();
}

void AfxThrowArchiveException(int cause)
{
    throw CArchiveException(cause);
}

void AfxThrowFileException(int cause, int osError, const CString& fileName)
{
    throw CFileException(cause, osError, fileName);
}

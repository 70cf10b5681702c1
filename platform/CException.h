/*
 * Declares exception types that describe themselves through GetErrorMessage. The AfxThrow
 * functions build an object and throw it by value; a handler for CException& catches all the
 * kinds, while a handler for one kind can also read its public fields.
 */
#pragma once

#include "platform/CString.h"

// The framework's exception kinds. They are thrown by value and caught by reference.
class PLATFORM_API CException
{
public:
    virtual ~CException() = default;
    virtual CString GetErrorMessage() const = 0;
};

class PLATFORM_API CMemoryException : public CException
{
public:
    CString GetErrorMessage() const override;
};

class PLATFORM_API CInvalidArgException : public CException
{
public:
    CString GetErrorMessage() const override;
};

class PLATFORM_API CArchiveException : public CException
{
public:
    enum
    {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7
    };
    explicit CArchiveException(int cause = none) : m_cause(cause) {}
    CString GetErrorMessage() const override;
    int m_cause;
};

class PLATFORM_API CFileException : public CException
{
public:
    // These numbers are separate from the archive causes: endOfFile is 15 here and 3 there, so a
    // cause has meaning only together with its type.
    enum
    {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        accessDenied = 5,
        diskFull = 14,
        endOfFile = 15
    };
    CFileException(int cause, int osError, CString fileName)
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName))
    {
    }
    CString GetErrorMessage() const override;
    int m_cause;
    // An errno value, or 0 when there is none.
    int m_lOsError;
    CString m_strFileName;
};

// With noreturn, code after an error check can rely on the check having passed, without a return
// in the error branch.
[[noreturn]] PLATFORM_API void AfxThrowMemoryException();
[[noreturn]] PLATFORM_API void AfxThrowInvalidArgException();
[[noreturn]] PLATFORM_API void AfxThrowArchiveException(int cause);
[[noreturn]] PLATFORM_API void AfxThrowFileException(int cause, int osError,
                                                     const CString& fileName);

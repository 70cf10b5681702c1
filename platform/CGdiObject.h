#pragma once

#include "platform/Types.h"

// What every drawing object (bitmap, font) does with its handle: it owns it and frees it with
// the handle kind's Free, unless Detach hands it on. Stock handles attached to one are never
// freed, because Free refuses them.
template <class Handle, auto Free> class CGdiObject
{
public:
    CGdiObject() = default;
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    ~CGdiObject() { DeleteObject(); }

    BOOL Attach(Handle handle)
    {
        DeleteObject();
        m_hObject = handle;
        return handle ? TRUE : FALSE;
    }
    Handle Detach()
    {
        Handle handle = m_hObject;
        m_hObject = nullptr;
        return handle;
    }
    BOOL DeleteObject()
    {
        if (!m_hObject)
            return FALSE;
        Free(m_hObject);
        m_hObject = nullptr;
        return TRUE;
    }
    Handle GetSafeHandle() const { return m_hObject; }
    operator Handle() const { return m_hObject; }

    Handle m_hObject = nullptr;
};

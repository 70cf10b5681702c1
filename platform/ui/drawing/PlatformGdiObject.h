#pragma once

// Inside the platform library only: the common head of every drawing object, so that a handle
// of unknown kind (HGDIOBJ) can be told apart.
enum class GdiKind
{
    Bitmap,
    Font,
    Pen,
    Brush,
    Palette,
};

struct PlatformGdiObject
{
    explicit PlatformGdiObject(GdiKind k) : kind(k) {}
    GdiKind kind;
    bool stock = false;
};

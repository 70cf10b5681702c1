#pragma once

#include <array>

#include "core/GallerySettings.h"

// The settings record of a gallery: the version word, then the image list and the 27 settings,
// each at the slot its row of the settings table gives. Storing, loading and the host's record
// tools all follow kSettingsRecordFields, so the layout of the bytes is decided in that table
// only.
//
//   Int32  a 32-bit little-endian number
//   Colour a 32-bit little-endian number holding the 0x00BBGGRR value
//   Text   a length-prefixed UTF-16 text
//   List   an element count followed by that many texts

// The version word that precedes the values; loading skips it.
constexpr int kSettingsRecordVersion = 100;

enum class RecordKind
{
    Int32,
    Colour,
    Text,
    List
};

struct RecordFieldInfo
{
    const char* name = nullptr;
    RecordKind kind = RecordKind::Int32;
};

constexpr RecordKind RecordKindOf(SettingKind kind)
{
    switch (kind)
    {
    case SettingKind::Colour:
        return RecordKind::Colour;
    case SettingKind::Text:
        return RecordKind::Text;
    default:
        return RecordKind::Int32;
    }
}

constexpr std::size_t kSettingsRecordValueCount = kGallerySettingCount + 1;

namespace detail
{
constexpr std::array<RecordFieldInfo, kSettingsRecordValueCount> RecordFieldsInStreamOrder()
{
    std::array<RecordFieldInfo, kSettingsRecordValueCount> fields{};
    fields[kImageListRecordSlot - 1] = {"m_arrImages", RecordKind::List};
    for (const GallerySetting& s : kGallerySettings)
        fields[std::size_t(s.slot - 1)] = {s.name, RecordKindOf(s.kind)};
    return fields;
}

// Every slot from 1 to the value count taken exactly once: a row given a slot already taken, or
// one past the end, would silently change the bytes of every stored project.
constexpr bool SlotsArePermutation()
{
    std::array<int, kSettingsRecordValueCount + 1> uses{};
    if (kImageListRecordSlot < 1 || std::size_t(kImageListRecordSlot) > kSettingsRecordValueCount)
        return false;
    ++uses[kImageListRecordSlot];
    for (const GallerySetting& s : kGallerySettings)
    {
        if (s.slot < 1 || std::size_t(s.slot) > kSettingsRecordValueCount)
            return false;
        ++uses[std::size_t(s.slot)];
    }
    for (std::size_t i = 1; i < uses.size(); ++i)
        if (uses[i] != 1)
            return false;
    return true;
}
} // namespace detail

static_assert(detail::SlotsArePermutation(), "each record slot must be taken exactly once");

// The record's values in stream order, each with its member's name and its encoding.
inline constexpr std::array<RecordFieldInfo, kSettingsRecordValueCount> kSettingsRecordFields =
    detail::RecordFieldsInStreamOrder();

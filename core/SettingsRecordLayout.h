#pragma once

// The settings record of a gallery, in stream order after the version word: each value's member
// and encoding. Storing, loading and the host's record tools all expand this one list, so the
// layout of the bytes is written down here only.
//
//   Int32  a 32-bit little-endian number (colours are stored as their 0x00BBGGRR value)
//   Text   a length-prefixed UTF-16 text
//   List   an element count followed by that many texts
#define ROWQUILT_SETTINGS_RECORD(X)                                                                \
    X(m_nLastRow, Int32)                                                                           \
    X(m_strMaxRowHeight, Text)                                                                     \
    X(m_nMargins, Int32)                                                                           \
    X(m_bRandomize, Int32)                                                                         \
    X(m_nRowHeight, Int32)                                                                         \
    X(m_nBorder, Int32)                                                                            \
    X(m_arrImages, List)                                                                           \
    X(m_strLightbox, Text)                                                                         \
    X(m_strLightboxOptions, Text)                                                                  \
    X(m_nCaptionDisplay, Int32)                                                                    \
    X(m_clrCaptionText, Colour)                                                                    \
    X(m_clrCaptionBackground, Colour)                                                              \
    X(m_nCaptionPadding, Int32)                                                                    \
    X(m_nCaptionAlpha, Int32)                                                                      \
    X(m_strCaptionFont, Text)                                                                      \
    X(m_nTitleFontSize, Int32)                                                                     \
    X(m_nDescriptionFontSize, Int32)                                                               \
    X(m_nCaptionHAlign, Int32)                                                                     \
    X(m_nCaptionVAlign, Int32)                                                                     \
    X(m_nImagesPerPage, Int32)                                                                     \
    X(m_clrLoadMoreBackground, Colour)                                                             \
    X(m_clrLoadMoreText, Colour)                                                                   \
    X(m_nLoadMoreFontSize, Int32)                                                                  \
    X(m_nLoadMoreMargin, Int32)                                                                    \
    X(m_strLoadMoreLabel, Text)                                                                    \
    X(m_nLoadMorePaddingX, Int32)                                                                  \
    X(m_nLoadMorePaddingY, Int32)                                                                  \
    X(m_nFilter, Int32)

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
    const char* name;
    RecordKind kind;
};

#define ROWQUILT_RECORD_INFO(member, kind) RecordFieldInfo{#member, RecordKind::kind},
inline constexpr RecordFieldInfo kSettingsRecordFields[] = {
    ROWQUILT_SETTINGS_RECORD(ROWQUILT_RECORD_INFO)};
#undef ROWQUILT_RECORD_INFO

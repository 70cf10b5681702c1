#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The image formats a web site carries, told apart by their first bytes (never by the name).
enum class EImageFormat
{
    Unknown,
    Jpeg,
    Png,
    Webp,
    Gif,
};

// Removes what a published picture must not carry (camera data, GPS position, XMP, IPTC,
// comments, embedded thumbnails, trailing data) without touching its pixels: the coded image
// data and everything a decoder needs (tables, frame headers, the colour profile) keep their
// bytes. Works on whole files in memory and never decodes.
class CMetadataStripper
{
public:
    static EImageFormat Sniff(const unsigned char* data, std::size_t size);

    // out gets the stripped file. False, with why, when the file's structure is damaged or
    // holds something this class cannot judge (out is then undefined).
    static bool Strip(EImageFormat format, const std::vector<unsigned char>& in,
                      std::vector<unsigned char>& out, std::string& why);

    // An animated PNG or WebP; GIFs are judged by the caller.
    static bool IsAnimated(EImageFormat format, const std::vector<unsigned char>& in);

private:
    static bool StripJpeg(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                          std::string& why);
    static bool StripPng(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                         std::string& why);
    static bool StripWebp(const std::vector<unsigned char>& in, std::vector<unsigned char>& out,
                          std::string& why);
};

// swhost publish writes the galleries' images web-sized and without private metadata: each test
// draws its pictures, publishes them with the built swhost and reads the published files back.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <vips/vips8>
#include <zlib.h>

#include "host/webimage/CImageRecord.h"
#include "host/webimage/CMetadataStripper.h"
#include "tests/support/PhotoMetadata.h"
#include "tests/support/TestSupport.h"

using namespace testing_support;
using vips::VImage;
namespace fs = std::filesystem;

namespace
{
using Result = SwhostResult;

Result Swhost(const std::vector<std::string>& args, const std::string& shell = "")
{
    return RunSwhost(args, shell);
}

void StartVips()
{
    static const bool started = VIPS_INIT("web_image_tests") == 0;
    ASSERT_TRUE(started);
}

Bytes Encode(const VImage& image, const char* suffix, int quality = 95)
{
    void* buffer = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(suffix, &buffer, &size,
                          std::string(suffix) == ".png" ? nullptr
                                                        : VImage::option()->set("Q", quality));
    Bytes bytes(static_cast<unsigned char*>(buffer), static_cast<unsigned char*>(buffer) + size);
    g_free(buffer);
    return bytes;
}

VImage Decode(const Bytes& bytes)
{
    // Decoded at once: the image must not refer to the vector once it is gone.
    return VImage::new_from_buffer(bytes.data(), bytes.size(), "").copy_memory();
}

// An RGB picture from a function of the position.
template <typename F> VImage Picture(int width, int height, F colour)
{
    std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const std::array<int, 3> c = colour(x, y);
            for (int i = 0; i < 3; ++i)
                pixels[(std::size_t(y) * std::size_t(width) + std::size_t(x)) * 3 +
                       std::size_t(i)] = static_cast<unsigned char>(c[std::size_t(i)]);
        }
    return VImage(vips_image_new_from_memory_copy(pixels.data(), pixels.size(), width, height, 3,
                                                  VIPS_FORMAT_UCHAR));
}

// Noise over a gradient compresses like a photo: a copy that is only re-encoded shows it.
VImage Photo(int width, int height, unsigned seed = 1)
{
    return Picture(width, height,
                   [&](int x, int y)
                   {
                       const unsigned n =
                           (unsigned(x) * 7919u + unsigned(y) * 104729u + seed) * 2654435761u;
                       const int noise = int((n >> 24) % 48);
                       return std::array<int, 3>{(x * 200 / width + noise) % 256,
                                                 (y * 200 / height + noise) % 256, 90 + noise};
                   });
}

Bytes SrgbProfile()
{
    VipsBlob* blob = nullptr;
    if (vips_profile_load("srgb", &blob, nullptr))
        return {};
    std::size_t size = 0;
    const void* data = vips_blob_get(blob, &size);
    Bytes bytes(static_cast<const unsigned char*>(data),
                static_cast<const unsigned char*>(data) + size);
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

// The JPEG's segments by marker, each with its payload (the coded data is not a segment).
std::vector<std::pair<unsigned char, Bytes>> JpegSegments(const Bytes& jpeg)
{
    std::vector<std::pair<unsigned char, Bytes>> segments;
    for (std::size_t pos = 2; pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF;)
    {
        const unsigned char marker = jpeg[pos + 1];
        const std::size_t length = std::size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
        segments.push_back(
            {marker, Bytes(jpeg.begin() + long(pos + 4),
                           jpeg.begin() + long(std::min(jpeg.size(), pos + 2 + length)))});
        if (marker == 0xDA)
            break;
        pos += 2 + length;
    }
    return segments;
}

// The bytes from the first scan on: what a lossless change must leave alone.
Bytes CodedData(const Bytes& jpeg)
{
    const unsigned char sos[2] = {0xFF, 0xDA};
    const auto at = std::search(jpeg.begin(), jpeg.end(), sos, sos + 2);
    return Bytes(at, jpeg.end());
}

bool Contains(const Bytes& hay, const std::string& needle)
{
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

Bytes PngChunk(const char* type, const Bytes& data)
{
    Bytes chunk;
    chunk.reserve(12 + data.size());
    for (int s = 24; s >= 0; s -= 8)
        chunk.push_back(uint8_t(data.size() >> s));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(0, chunk.data() + 4, uInt(4 + data.size())));
    for (int s = 24; s >= 0; s -= 8)
        chunk.push_back(uint8_t(crc >> s));
    return chunk;
}

// Chunks go right after the header chunk.
Bytes InsertIntoPng(const Bytes& png, const Bytes& chunks)
{
    Bytes out(png.begin(), png.begin() + 33);
    out.insert(out.end(), chunks.begin(), chunks.end());
    out.insert(out.end(), png.begin() + 33, png.end());
    return out;
}

class WebImagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StartVips();
        m_dir = MakeTempDir("web");
        fs::create_directories(m_dir + "photos");
        // A cache of the test's own, so that it sees only its own sites' records.
        ::setenv("XDG_CACHE_HOME", (m_dir + "cache").c_str(), 1);
    }

    std::string Add(const std::string& name, const Bytes& bytes)
    {
        const std::string path = m_dir + "photos/" + name;
        WriteBytes(path, bytes);
        m_images.push_back(path);
        return path;
    }

    // A project of the images added so far, published into site (extra options after OUTDIR).
    Result Publish(const std::vector<std::string>& options = {}, const std::string& site = "site",
                   const std::string& prefix = "")
    {
        const std::string project = m_dir + "p.swp";
        if (!Exists(project))
        {
            std::vector<std::string> args = {"new", project};
            args.insert(args.end(), m_images.begin(), m_images.end());
            const Result r = Swhost(args);
            EXPECT_EQ(r.code, 0) << r.err;
        }
        std::vector<std::string> args = {"publish", project, m_dir + site};
        args.insert(args.end(), options.begin(), options.end());
        return Swhost(args, prefix);
    }

    Bytes Published(const std::string& name, const std::string& site = "site")
    {
        return ReadBytes(m_dir + site + "/images/" + name);
    }

    // The one site's record in the test's cache, or empty.
    std::string RecordOf() const
    {
        const std::string folder = m_dir + "cache/swhost/sites";
        std::string found;
        if (fs::is_directory(folder))
            for (const auto& e : fs::directory_iterator(folder))
                if (e.path().extension() == ".images")
                    found = e.path().string();
        return found;
    }

    std::string m_dir;
    std::vector<std::string> m_images;
};

// The published picture shows what the camera saw, whichever way the sensor's rows were stored.
TEST_F(WebImagesTest, EveryOrientationIsTurnedUprightAndTheTagDropped)
{
    // Four coloured quarters: any turn or mirror moves at least two of them.
    const int w = 64, h = 48;
    const std::array<int, 3> colours[4] = {
        {230, 30, 30}, {30, 200, 30}, {30, 30, 230}, {240, 240, 240}};
    const auto upright = [&](int x, int y) { return colours[(y >= h / 2) * 2 + (x >= w / 2)]; };
    for (int o = 1; o <= 8; ++o)
    {
        // The stored picture that orientation o turns into the upright one: for each stored
        // position, the upright position it shows.
        const bool swap = o >= 5;
        const VImage stored = Picture(swap ? h : w, swap ? w : h,
                                      [&](int sx, int sy)
                                      {
                                          int x = sx, y = sy;
                                          switch (o)
                                          {
                                          case 2:
                                              x = w - 1 - sx;
                                              break;
                                          case 3:
                                              x = w - 1 - sx, y = h - 1 - sy;
                                              break;
                                          case 4:
                                              y = h - 1 - sy;
                                              break;
                                          case 5:
                                              x = sy, y = sx;
                                              break;
                                          case 6:
                                              x = w - 1 - sy, y = sx;
                                              break;
                                          case 7:
                                              x = w - 1 - sy, y = h - 1 - sx;
                                              break;
                                          case 8:
                                              x = sy, y = h - 1 - sx;
                                              break;
                                          }
                                          return upright(x, y);
                                      });
        Add("orientation" + std::to_string(o) + ".jpg",
            InsertIntoJpeg(Encode(stored, ".jpg"), ExifSegment(o)));
    }
    // Within the size limit (only turned) and above it (turned and scaled).
    for (const int size : {2560, 32})
    {
        const std::string site = "site" + std::to_string(size);
        const Result r = Publish({"--image-size", std::to_string(size)}, site);
        ASSERT_EQ(r.code, 0) << r.err;
        const int pw = std::min(w, size), ph = pw * h / w;
        for (int o = 1; o <= 8; ++o)
        {
            SCOPED_TRACE("orientation " + std::to_string(o) + ", size " + std::to_string(size));
            const Bytes file = Published("orientation" + std::to_string(o) + ".jpg", site);
            const VImage image = Decode(file);
            ASSERT_EQ(image.width(), pw);
            ASSERT_EQ(image.height(), ph);
            EXPECT_FALSE(image.get_typeof("orientation") && image.get_int("orientation") != 1);
            for (const auto& [x, y] : {std::pair{1, 1}, {3, 1}, {1, 3}, {3, 3}})
            {
                const std::vector<double> got = image.getpoint(pw * x / 4, ph * y / 4);
                const std::array<int, 3> want = upright(w * x / 4, h * y / 4);
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(got[std::size_t(i)], want[std::size_t(i)], 40)
                        << "at quarter " << x << "," << y;
            }
        }
    }
}

TEST_F(WebImagesTest, PrivateMetadataGoesAndTheColourProfileStays)
{
    const Bytes profile = SrgbProfile();
    ASSERT_FALSE(profile.empty());
    Bytes jpegMeta = ExifSegment(1);
    const Bytes others = OtherMetadataSegments();
    const Bytes icc =
        JpegSegment(0xE2, Prefixed(std::string("ICC_PROFILE\0\x01\x01", 14), profile));
    jpegMeta.insert(jpegMeta.end(), others.begin(), others.end());
    jpegMeta.insert(jpegMeta.end(), icc.begin(), icc.end());
    Add("camera.jpg", InsertIntoJpeg(Encode(Photo(120, 80), ".jpg"), jpegMeta));

    const Bytes exifChunk = ExifTiff(1);
    Bytes pngMeta = PngChunk("tEXt", Prefixed(std::string("Comment\0", 8), Text("COMMENT-SECRET")));
    const Bytes pngExif = PngChunk("eXIf", exifChunk);
    pngMeta.insert(pngMeta.end(), pngExif.begin(), pngExif.end());
    VImage withProfile = Photo(120, 80).copy();
    vips_image_set_blob_copy(withProfile.get_image(), "icc-profile-data", profile.data(),
                             profile.size());
    Add("screen.png", InsertIntoPng(Encode(withProfile, ".png"), pngMeta));

    VImage webp = withProfile.copy();
    const std::string xmp = "<x:xmpmeta>XMP-SECRET</x:xmpmeta>";
    const Bytes exifData = Prefixed(std::string("Exif\0\0", 6), exifChunk);
    vips_image_set_blob_copy(webp.get_image(), "exif-data", exifData.data(), exifData.size());
    vips_image_set_blob_copy(webp.get_image(), "xmp-data", xmp.data(), xmp.size());
    Add("phone.webp", Encode(webp, ".webp", 90));
    for (const std::string& path : m_images)
        ASSERT_TRUE(Contains(ReadBytes(path), "SECRET")) << path;

    for (const int size : {2560, 60})
    {
        const std::string site = "site" + std::to_string(size);
        const Result r = Publish({"--image-size", std::to_string(size)}, site);
        ASSERT_EQ(r.code, 0) << r.err;
        for (const char* name : {"camera.jpg", "screen.png", "phone.webp"})
        {
            SCOPED_TRACE(std::string(name) + ", size " + std::to_string(size));
            const Bytes file = Published(name, site);
            for (const char* secret : kPrivateTexts)
                EXPECT_FALSE(Contains(file, secret)) << secret;
            EXPECT_FALSE(Contains(file, "Exif")) << "an EXIF block is left";
            EXPECT_FALSE(Contains(file, "http://ns.adobe.com/xap")) << "an XMP block is left";
            const VImage image = Decode(file);
            EXPECT_EQ(image.width(), std::min(120, size));
            ASSERT_TRUE(image.get_typeof("icc-profile-data"));
            std::size_t length = 0;
            const void* data = image.get_blob("icc-profile-data", &length);
            EXPECT_EQ(Bytes(static_cast<const unsigned char*>(data),
                            static_cast<const unsigned char*>(data) + length),
                      profile);
        }
    }
}

TEST_F(WebImagesTest, AnImageWithinTheSizeKeepsItsPixelsExactly)
{
    Bytes meta = ExifSegment(1);
    const Bytes others = OtherMetadataSegments();
    meta.insert(meta.end(), others.begin(), others.end());
    const Bytes plain = Encode(Photo(300, 200), ".jpg", 80);
    const Bytes original = InsertIntoJpeg(plain, meta);
    Add("small.jpg", original);
    const Bytes png = Encode(Photo(200, 150, 9), ".png");
    Add("small.png", InsertIntoPng(png, PngChunk("tEXt", Prefixed(std::string("Author\0", 7),
                                                                  Text("IPTC-SECRET")))));

    const Result r = Publish();
    ASSERT_EQ(r.code, 0) << r.err;
    // The large copy is the original: within the size and upright. (The grid copy is smaller.)
    const Bytes file = Published("large/small.jpg");
    // Not encoded again: the coded data and the tables keep their bytes, only blocks went.
    EXPECT_LT(file.size(), original.size());
    EXPECT_EQ(CodedData(file), CodedData(original));
    // The encoder's own EXIF block aside, the published file has the plain file's segments.
    auto before = JpegSegments(plain);
    std::erase_if(before, [](const auto& s) { return s.first == 0xE1; });
    EXPECT_EQ(JpegSegments(file), before);
    const VImage a = Decode(file), b = Decode(original);
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ((a - b).abs().max(), 0.0);
    // Within every box: one file, at its own address.
    EXPECT_EQ(Published("small.png"), png);
    EXPECT_FALSE(Exists(m_dir + "site/images/large/small.png"));
}

// Every frame of an image, decoded: an animation's pages one under the other.
VImage Frames(const Bytes& bytes)
{
    return VImage::new_from_buffer(bytes.data(), bytes.size(), "", VImage::option()->set("n", -1))
        .copy_memory();
}

bool HasNoPrivateData(const Bytes& file)
{
    for (const char* secret : kPrivateTexts)
        if (Contains(file, secret))
            return false;
    return !Contains(file, "Exif") && !Contains(file, "XMP") && !Contains(file, "tIME");
}

// A GIF block of sub-blocks: an extension's label, then data in pieces of at most 255 bytes.
Bytes GifExtension(unsigned char label, const Bytes& data)
{
    Bytes block = {0x21, label};
    for (std::size_t at = 0; at < data.size(); at += 255)
    {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        block.push_back(uint8_t(n));
        block.insert(block.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    block.push_back(0);
    return block;
}

// An animated PNG of two frames: the first is the default image, the second an fdAT chunk made
// from another picture's data.
Bytes AnimatedPng(const Bytes& metadata)
{
    const Bytes first = Encode(Photo(40, 30, 1), ".png"), second = Encode(Photo(40, 30, 2), ".png");
    const auto idat = [](const Bytes& png)
    {
        Bytes data;
        for (std::size_t pos = 8; pos + 12 <= png.size();)
        {
            const std::size_t length = std::size_t(png[pos]) << 24 |
                                       std::size_t(png[pos + 1]) << 16 |
                                       std::size_t(png[pos + 2]) << 8 | png[pos + 3];
            if (std::memcmp(&png[pos + 4], "IDAT", 4) == 0)
                data.insert(data.end(), png.begin() + long(pos + 8),
                            png.begin() + long(pos + 8 + length));
            pos += 12 + length;
        }
        return data;
    };
    const auto be32 = [](uint32_t v) {
        return Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    };
    const auto frameControl = [&](uint32_t sequence)
    {
        Bytes fc = be32(sequence);
        for (const uint32_t v : {40u, 30u, 0u, 0u})
        {
            const Bytes b = be32(v);
            fc.insert(fc.end(), b.begin(), b.end());
        }
        fc.insert(fc.end(), {0, 1, 0, 10, 0, 0});
        return fc;
    };
    Bytes out(first.begin(), first.begin() + 33);
    for (const Bytes& chunk :
         {PngChunk("acTL", {0, 0, 0, 2, 0, 0, 0, 0}), metadata, PngChunk("fcTL", frameControl(0)),
          PngChunk("IDAT", idat(first)), PngChunk("fcTL", frameControl(1)),
          PngChunk("fdAT", Prefixed(std::string("\0\0\0\2", 4), idat(second))),
          PngChunk("IEND", {})})
        out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

// Damaged, cut and animated files: whatever can be walked loses its metadata and keeps its
// coded pixels; only a file with no picture in it goes out as it is, with a warning saying so.
TEST_F(WebImagesTest, DamagedAndAnimatedImagesLoseTheirMetadataAndKeepTheirPixels)
{
    Bytes metadata = ExifSegment(1);
    const Bytes others = OtherMetadataSegments();
    metadata.insert(metadata.end(), others.begin(), others.end());
    const Bytes jpeg = InsertIntoJpeg(Encode(Photo(200, 150), ".jpg"), metadata);
    const Bytes cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() * 2 / 3));
    const Bytes noEnd(jpeg.begin(), jpeg.end() - 2);

    VImage frames = Photo(40, 80).copy();
    frames.set("page-height", 40);
    const Bytes plainGif = Encode(frames, ".gif");
    const std::size_t afterTable =
        13 + ((plainGif[10] & 0x80) ? 3u << ((plainGif[10] & 7) + 1) : 0);
    Bytes gif(plainGif.begin(), plainGif.begin() + long(afterTable));
    for (const Bytes& block :
         {GifExtension(0xFE, Text("COMMENT-SECRET")),
          GifExtension(0xFF, Prefixed("XMP DataXMP", Text("<x:xmpmeta>XMP-SECRET</x:xmpmeta>")))})
        gif.insert(gif.end(), block.begin(), block.end());
    gif.insert(gif.end(), plainGif.begin() + long(afterTable), plainGif.end());

    Bytes pngMetadata = PngChunk("eXIf", ExifTiff(1));
    for (const Bytes& chunk :
         {PngChunk("tEXt", Prefixed(std::string("Comment\0", 8), Text("COMMENT-SECRET"))),
          PngChunk("tIME", {7, 234, 12, 25, 10, 0, 0})})
        pngMetadata.insert(pngMetadata.end(), chunk.begin(), chunk.end());
    const Bytes apng = AnimatedPng(pngMetadata);

    VImage webpFrames = frames.copy();
    const Bytes exifData = Prefixed(std::string("Exif\0\0", 6), ExifTiff(1));
    const std::string xmp = "<x:xmpmeta>XMP-SECRET</x:xmpmeta>";
    vips_image_set_blob_copy(webpFrames.get_image(), "exif-data", exifData.data(), exifData.size());
    vips_image_set_blob_copy(webpFrames.get_image(), "xmp-data", xmp.data(), xmp.size());
    const Bytes webp = Encode(webpFrames, ".webp", 90);

    Bytes badCrc =
        InsertIntoPng(Encode(Photo(50, 50), ".png"),
                      PngChunk("tEXt", Prefixed(std::string("Author\0", 7), Text("IPTC-SECRET"))));
    badCrc[badCrc.size() - 20] ^= 0x55; // inside the picture data
    // A few bytes that claim 400 megapixels; and a JPEG whose one scan is repeated hundreds of
    // times, which would keep a decoder busy for nothing.
    const Bytes header = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 2, 0, 0, 0};
    Bytes bomb = Encode(Photo(8, 8), ".png");
    std::copy(header.begin(), header.end(), bomb.begin() + 16);
    const uint32_t crc = uint32_t(crc32(0, bomb.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        bomb[std::size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
    const Bytes plain = Encode(Photo(64, 48), ".jpg");
    const Bytes scan = CodedData(plain);
    Bytes scans = InsertIntoJpeg(Bytes(plain.begin(), plain.end() - long(scan.size())), metadata);
    for (int i = 0; i < 300; ++i)
        scans.insert(scans.end(), scan.begin(), scan.end() - 2);
    scans.insert(scans.end(), {0xFF, 0xD9});
    Bytes garbage = Text("not a picture at all, CAMERA-MAKE");
    garbage.resize(4000, 'x');
    // A JPEG that breaks before its first scan holds no picture: nothing in it can be judged.
    Bytes early(jpeg.begin(), jpeg.begin() + 200);
    early.resize(400, 0x11);

    struct Case
    {
        const char* name;
        Bytes bytes;
        // Each run's warning for the image, by --image-size; empty for none.
        std::string warning2560, warning32;
        bool asIs = false;
    };
    const std::string stripped = "; it is published without its metadata, otherwise as it is";
    const std::vector<Case> cases = {
        {"moving.gif", gif, "", ""},
        {"moving.png", apng, "", ""},
        {"moving.webp", webp, "", ""},
        {"cut.jpg", cut, "is cut short" + stripped, "is cut short" + stripped},
        // Without its end marker alone the picture is whole: scaled like any other.
        {"noend.jpg", noEnd, "", ""},
        {"badcrc.png", badCrc, "is damaged: a chunk's checksum does not match" + stripped,
         "is damaged: a chunk's checksum does not match" + stripped},
        {"bomb.png", bomb, "claims 20000 x 20000 pixels, more than swhost decodes" + stripped,
         "claims 20000 x 20000 pixels, more than swhost decodes" + stripped},
        {"scans.jpg", scans, "", "holds more scans than any real picture" + stripped},
        {"garbage.jpg", garbage,
         "is not a JPEG, PNG, WebP or GIF image; it is published as it is and may carry private "
         "data",
         "is not a JPEG, PNG, WebP or GIF image; it is published as it is and may carry private "
         "data",
         true},
        {"early.jpg", early, "is damaged before its picture begins (damaged: a marker is missing)",
         "is damaged before its picture begins (damaged: a marker is missing)", true},
    };
    for (const Case& c : cases)
        Add(c.name, c.bytes);

    for (const int size : {2560, 32})
    {
        const std::string site = "site" + std::to_string(size);
        const Result r = Publish({"--image-size", std::to_string(size)}, site);
        ASSERT_EQ(r.code, 0) << r.err;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", size " + std::to_string(size));
            const Bytes file = Published(c.name, site);
            const std::string& warning = size == 32 ? c.warning32 : c.warning2560;
            const std::string named = "warning: the image " + m_dir + "photos/" + c.name + " ";
            if (warning.empty())
                EXPECT_EQ(r.err.find(named), std::string::npos) << r.err;
            else
                EXPECT_NE(r.err.find(named + warning), std::string::npos) << r.err;
            if (c.asIs)
            {
                EXPECT_EQ(file, c.bytes);
                continue;
            }
            EXPECT_TRUE(HasNoPrivateData(file));
            EXPECT_LE(file.size(), c.bytes.size() + 2);
        }
        // The frames are those of the source, every one.
        for (const auto& [name, source] : {std::pair{"moving.gif", gif}, {"moving.webp", webp}})
        {
            const VImage a = Frames(Published(name, site)), b = Frames(source);
            ASSERT_EQ(a.height(), 80) << name;
            EXPECT_EQ((a - b).abs().max(), 0.0) << name;
        }
        const Bytes movingPng = Published("moving.png", site);
        EXPECT_TRUE(Contains(movingPng, "acTL") && Contains(movingPng, "fdAT"));
        EXPECT_EQ((Decode(movingPng) - Decode(apng)).abs().max(), 0.0);
        // What arrived of the cut picture is all there, closed by an end marker.
        const Bytes cutFile = Published("cut.jpg", site);
        const Bytes cutData = CodedData(cut);
        EXPECT_EQ(CodedData(cutFile),
                  Prefixed(std::string(cutData.begin(), cutData.end()), {0xFF, 0xD9}));
        EXPECT_EQ(Published("bomb.png", site), bomb);
    }
    EXPECT_EQ(Decode(Published("noend.jpg", "site32")).width(), 32);
}

// swhost run on its own, for its peak memory (kilobytes); -1 when it fails.
long PeakKilobytes(const std::vector<std::string>& args, std::string& err)
{
    const std::string file = MakeTempDir("peak") + "kilobytes";
    const Result r = Swhost(args, ShellQuote(PEAK_MEMORY) + " " + ShellQuote(file) + " ");
    err = r.err;
    return r.code == 0 ? std::atol(ReadText(file).c_str()) : -1;
}

// An interlaced PNG of zeros, 16 bits a sample with transparency, made without holding its
// pixels: a decoder would have to hold them all (8 bytes a pixel).
Bytes InterlacedPng(int width, int height)
{
    Bytes ihdr;
    for (const int v : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            ihdr.push_back(uint8_t(v >> s));
    ihdr.insert(ihdr.end(), {16, 6, 0, 0, 1});
    std::size_t raw = 0;
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& p : passes)
    {
        const std::size_t w = std::size_t((width - p[0] + p[2] - 1) / p[2]);
        const std::size_t h = std::size_t((height - p[1] + p[3] - 1) / p[3]);
        if (w && h)
            raw += h * (1 + w * 8);
    }
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    const Bytes zeros(1 << 20, 0);
    Bytes data, out(1 << 16);
    for (std::size_t left = raw; left || z.avail_in;)
    {
        if (!z.avail_in && left)
        {
            const std::size_t n = std::min(left, zeros.size());
            z.next_in = const_cast<Bytef*>(zeros.data());
            z.avail_in = uInt(n);
            left -= n;
        }
        do
        {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, left ? Z_NO_FLUSH : Z_FINISH);
            data.insert(data.end(), out.data(), out.data() + (out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& chunk :
         {PngChunk("IHDR", ihdr), PngChunk("IDAT", data), PngChunk("IEND", {})})
        png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

// Pictures whose coding makes a decoder hold all of them cost a worker what a small one does;
// a large baseline one is decoded streaming. Each is published alone, its process measured.
TEST_F(WebImagesTest, AWorkersMemoryDoesNotGrowWithThePicture)
{
    const VImage flat =
        Photo(64, 64).resize(6000.0 / 64, VImage::option()->set("kernel", VIPS_KERNEL_NEAREST));
    const auto jpeg = [&](bool interlace)
    {
        void* buffer = nullptr;
        std::size_t size = 0;
        flat.write_to_buffer(".jpg", &buffer, &size,
                             VImage::option()->set("interlace", interlace)->set("Q", 80));
        Bytes bytes(static_cast<unsigned char*>(buffer),
                    static_cast<unsigned char*>(buffer) + size);
        g_free(buffer);
        return bytes;
    };
    const Bytes progressive = jpeg(true), baseline = jpeg(false);
    struct Case
    {
        const char* name;
        Bytes bytes;
        const char* warning; // null when the picture is scaled
    };
    const std::vector<Case> cases = {
        {"interlaced.png", InterlacedPng(6000, 6000),
         "is an interlaced PNG of 6000 x 6000 pixels, which takes 288 MB to decode"},
        {"progressive.jpg", progressive,
         "is a progressive JPEG of 6000 x 6000 pixels, which takes 108 MB to decode"},
        {"baseline.jpg", baseline, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string photo = m_dir + "photos/" + c.name, project = m_dir + c.name + ".swp";
        WriteBytes(photo, c.bytes);
        ASSERT_EQ(Swhost({"new", project, photo}).code, 0);
        std::string err;
        const long peak = PeakKilobytes({"publish", project, m_dir + "site-" + c.name}, err);
        ASSERT_GT(peak, 0) << err;
        // swhost itself (Qt, the module) holds about 48 MB before any image. Under
        // AddressSanitizer every allocation carries its shadow and quarantine: no figure to hold.
#ifndef __SANITIZE_ADDRESS__
        EXPECT_LT(peak, 100 * 1024) << err;
#endif
        // A picture that is not decoded has only its own address; one that is, all three copies.
        const std::string site = m_dir + "site-" + c.name + "/images/";
        const VImage published = Decode(ReadBytes(site + (c.warning ? "" : "large/") + c.name));
        if (c.warning)
        {
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
            EXPECT_EQ(published.width(), 6000);
        }
        else
            EXPECT_EQ(published.width(), 2560) << err;
    }
}

// A PNG has no reduced decoding, and libvips holds lines of its full width as it scales one: a
// wide one takes several workers' shares of memory on its own. The pool lets such pictures be
// decoded together only as far as the workers' shares hold them, so that four at once cost the
// process what one does, not four times as much.
TEST_F(WebImagesTest, WidePngsAreDecodedTogetherOnlyAsFarAsTheWorkersMemoryHolds)
{
    const Bytes wide =
        Encode(VImage::black(17000, 1000, VImage::option()->set("bands", 4)), ".png");
    std::vector<std::string> one = {"new", m_dir + "one.swp"}, four = {"new", m_dir + "four.swp"};
    for (int i = 0; i < 4; ++i)
    {
        const std::string path = m_dir + "photos/wide" + std::to_string(i) + ".png";
        WriteBytes(path, wide);
        if (i == 0)
            one.push_back(path);
        four.push_back(path);
    }
    ASSERT_EQ(Swhost(one).code, 0);
    ASSERT_EQ(Swhost(four).code, 0);
    std::string err;
    const long alone = PeakKilobytes({"publish", m_dir + "one.swp", m_dir + "site-one"}, err);
    ASSERT_GT(alone, 0) << err;
    const long together = PeakKilobytes({"publish", m_dir + "four.swp", m_dir + "site-four"}, err);
    ASSERT_GT(together, 0) << err;
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(together, alone * 13 / 10)
        << "four wide PNGs: " << together / 1024 << " MB, one: " << alone / 1024 << " MB";
#endif
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Decode(Published("large/wide" + std::to_string(i) + ".png", "site-four")).width(),
                  2560);
}

TEST_F(WebImagesTest, OriginalImagesGivesTheGallerysOwnCopies)
{
    Add("camera.jpg", InsertIntoJpeg(Encode(Photo(400, 300), ".jpg"), ExifSegment(6)));
    Add("screen.png", Encode(Photo(100, 100), ".png"));
    ASSERT_EQ(Publish({"--image-size", "100"}).code, 0);
    ASSERT_NE(Published("camera.jpg"), ReadBytes(m_images[0]));

    // Over the web-sized copies, and then web-sized again over the originals.
    Result r = Publish({"--original-images"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const std::string& path : m_images)
        EXPECT_EQ(Published(fs::path(path).filename().string()), ReadBytes(path)) << path;
    r = Publish({"--image-size", "100"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Decode(Published("camera.jpg")).width(), 75);
    EXPECT_NE(r.err.find("2 images"), std::string::npos) << r.err;
    // The screenshot's web-sized copy holds its original's bytes (nothing to strip), so the
    // originals' publish left that file in place and its record still holds.
    EXPECT_NE(r.err.find("; 1 skipped"), std::string::npos) << r.err;
}

TEST_F(WebImagesTest, PublishingAgainRedoesOnlyWhatChanged)
{
    for (int i = 0; i < 4; ++i)
        Add("photo" + std::to_string(i) + ".jpg",
            InsertIntoJpeg(Encode(Photo(300, 200, unsigned(i)), ".jpg"), ExifSegment(1)));
    const std::vector<std::string> options = {"--image-size", "200"};
    Result r = Publish(options);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("swhost: 4 images, "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("; 0 skipped"), std::string::npos) << r.err;
    const std::string site = m_dir + "site/";
    // The record lies in the user's cache, not in the site, where a server would hand out the
    // sources' paths; nothing on the site names them.
    const std::string record = RecordOf();
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(ReadText(record).rfind("swhost web images ", 0), 0u);
    for (const auto& e : fs::recursive_directory_iterator(site))
    {
        if (e.is_regular_file())
        {
            EXPECT_EQ(ReadText(e.path().string()).find(m_dir + "photos"), std::string::npos)
                << e.path();
        }
    }

    r = Publish(options);
    EXPECT_NE(r.err.find("; 4 skipped"), std::string::npos) << r.err;
    // A site an older swhost published holds the record itself: it is read once more, so that
    // nothing is made again, and taken off the site.
    fs::rename(record, site + ".swhost-images");
    r = Publish(options);
    EXPECT_NE(r.err.find("; 4 skipped"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(site + ".swhost-images"));
    EXPECT_TRUE(fs::exists(record));

    // A source touched, a copy changed on the site, a copy removed: each is made again.
    struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimes(m_images[0].c_str(), times), 0);
    WriteBytes(site + "images/photo1.jpg", Text("edited by hand"));
    fs::remove(site + "images/photo2.jpg");
    const Bytes untouched = Published("photo3.jpg");
    r = Publish(options);
    EXPECT_NE(r.err.find("; 1 skipped"), std::string::npos) << r.err;
    EXPECT_EQ(Decode(Published("photo1.jpg")).width(), 200);
    EXPECT_EQ(Decode(Published("photo2.jpg")).width(), 200);
    EXPECT_EQ(Published("photo3.jpg"), untouched);

    // Other settings make other copies; a damaged record only costs the work.
    r = Publish({"--image-size", "200", "--quality", "60"});
    EXPECT_NE(r.err.find("; 0 skipped"), std::string::npos) << r.err;
    WriteBytes(record, Text("swhost web images 1\nnonsense\t\n"));
    r = Publish({"--image-size", "200", "--quality", "60"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("; 0 skipped"), std::string::npos) << r.err;
    r = Publish({"--image-size", "200", "--quality", "60"});
    EXPECT_NE(r.err.find("; 4 skipped"), std::string::npos) << r.err;
}

// A picture named by several entries, in the markup and in the load-more list, is one file: the
// page line gives its size at each entry's place, and names no address.
TEST_F(WebImagesTest, ThePageLineGivesEachEntrysSizeInTheEntriesOrder)
{
    std::string sizes;
    for (int i = 0; i < 30; ++i)
    {
        Add("p" + std::to_string(100 + i) + ".jpg", Encode(Photo(240, 180, unsigned(i)), ".jpg"));
        sizes += std::string(i ? "," : "") + "200,150";
    }
    // Again at the end, so the load-more list names pictures the markup already shows.
    m_images.push_back(m_images[0]);
    m_images.push_back(m_images[1]);
    m_images.push_back(m_images[29]);
    sizes += ",200,150,200,150,200,150";
    ASSERT_EQ(Publish().code, 0);
    const std::string page = ReadText(m_dir + "site/index.html");
    EXPECT_NE(page.find("{ \"src\" : \"images/p100.jpg\""), std::string::npos) << page;
    const std::size_t line = page.find("\"sizes\":{\"gallery1\":[" + sizes + "]}}');</script>\r\n");
    EXPECT_NE(line, std::string::npos) << page;
    const std::size_t start = page.find("$.fn.rowquilt.defaults.copies");
    ASSERT_LT(start, line);
    EXPECT_EQ(page.substr(start, line - start).find("images/"), std::string::npos) << page;
}

// The summary gives the sources' bytes and the copies' by kind, each what the site's files hold,
// both when the copies are made and when the record finds them unchanged.
// A gallery of 100,000 pictures kept deep in the user's folders has a record of about 100 MB; it
// is read back whole, or every copy would be made again at each publish.
TEST_F(WebImagesTest, TheRecordOfAHundredThousandPicturesInADeepFolderIsReadBack)
{
    const std::string folder = "/home/someone/Pictures/Holidays and family/2024 Portugal, Spain "
                               "and the long way home by the coast/camera roll/";
    CImageRecord record;
    SImageStamp stamp;
    stamp.m_nSourceSize = 4'812'345;
    stamp.m_nSourceTime = stamp.m_nSourceChange = 1'735'689'600'123'456'789;
    stamp.m_nSourceDevice = 66'306;
    stamp.m_nMaxEdge = 1600;
    stamp.m_nQuality = 85;
    for (int i = 0; i < 100'000; ++i)
    {
        const std::string name = "DSC_" + std::to_string(100'000 + i) + ".jpg";
        stamp.m_strSource = folder + name;
        stamp.m_nSourceInode = 9'000'000 + i;
        for (const char* copy : {"", "2x/", "large/", "2x/.avif", ".avif"})
            record.Set(std::string("images/") + copy + name, stamp);
    }
    const std::string path = m_dir + "record";
    ASSERT_TRUE(record.Save(path));
    ASSERT_GT(fs::file_size(path), std::uintmax_t(64) << 20);
    CImageRecord read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_EQ(read.Size(), 500'000u);
    stamp.m_strSource = folder + "DSC_199999.jpg";
    stamp.m_nSourceInode = 9'099'999;
    const SImageStamp* last = read.Find("images/large/DSC_199999.jpg");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(*last, stamp);
}

TEST_F(WebImagesTest, TheSummaryCountsTheSourcesAndEachKindOfCopy)
{
    std::int64_t sources = 0;
    for (int i = 0; i < 4; ++i)
    {
        Add("photo" + std::to_string(i) + ".jpg", Encode(Photo(1200, 800, unsigned(i)), ".jpg"));
        sources += std::int64_t(fs::file_size(m_images.back()));
    }
    const auto megabytes = [](std::int64_t bytes)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / 1e6);
        return std::string(text);
    };
    // The JPEG copies of a folder, or its AVIF twins.
    const auto folderBytes = [&](const std::string& sub, bool avif = false)
    {
        std::int64_t bytes = 0;
        for (const auto& e : fs::directory_iterator(m_dir + "site/images/" + sub))
            if (e.is_regular_file() && (e.path().extension() == ".avif") == avif)
                bytes += std::int64_t(e.file_size());
        return bytes;
    };
    for (const char* skipped : {"; 0 skipped", "; 4 skipped"})
    {
        const Result r = Publish({"--image-size", "800"});
        ASSERT_EQ(r.code, 0) << r.err;
        const std::int64_t grid = folderBytes(""), sharp = folderBytes("2x"),
                           large = folderBytes("large"),
                           avif = folderBytes("", true) + folderBytes("2x", true);
        EXPECT_LT(grid, sharp);
        EXPECT_LT(sharp, large);
        EXPECT_GT(avif, 0);
        EXPECT_NE(r.err.find("swhost: 4 images, " + megabytes(sources) + "; copies: grid " +
                             megabytes(grid) + ", sharp " + megabytes(sharp) + ", large " +
                             megabytes(large) + ", AVIF " + megabytes(avif) + "; "),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find(skipped), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("saved"), std::string::npos) << r.err;
    }
}

// Copy tools may give a replacing photo the replaced one's size and times: the change time and
// the file's identity still tell it apart, whether it was written over or renamed into place.
TEST_F(WebImagesTest, AReplacedSourceIsRedoneWhateverItsSizeAndTime)
{
    const Bytes before = Encode(Photo(120, 80), ".jpg");
    // Another picture of the very same length: one value of the quantisation table changed.
    Bytes after = before;
    const unsigned char dqt[2] = {0xFF, 0xDB};
    const auto table = std::search(after.begin(), after.end(), dqt, dqt + 2);
    ASSERT_NE(table, after.end());
    *(table + 10) = uint8_t(*(table + 10) + 40);
    const std::string over = Add("over.jpg", before), renamed = Add("renamed.jpg", before);
    ASSERT_EQ(Publish().code, 0);
    const auto replace = [&](const std::string& path, bool rename)
    {
        struct stat old
        {
        };
        ASSERT_EQ(::stat(path.c_str(), &old), 0);
        if (rename)
        {
            WriteBytes(path + ".new", after);
            fs::rename(path + ".new", path);
        }
        else
            WriteBytes(path, after);
        const struct timespec times[2] = {old.st_atim, old.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    replace(over, false);
    replace(renamed, true);
    const Result r = Publish();
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("; 0 skipped"), std::string::npos) << r.err;
    for (const char* name : {"over.jpg", "renamed.jpg"})
        EXPECT_EQ(CodedData(Published(name)), CodedData(after)) << name;
}

// A copy never weighs more than the original without its metadata: scaling a palette picture
// makes it a full-colour one, larger than the original it stands for.
TEST_F(WebImagesTest, ACopyLargerThanItsOriginalIsNotPublished)
{
    void* buffer = nullptr;
    std::size_t size = 0;
    Picture(400, 300,
            [](int x, int y) {
                return std::array<int, 3>{(x / 50) % 2 * 200, (y / 50) % 2 * 200, 40};
            })
        .write_to_buffer(".png", &buffer, &size, VImage::option()->set("palette", true));
    const Bytes palette(static_cast<unsigned char*>(buffer),
                        static_cast<unsigned char*>(buffer) + size);
    g_free(buffer);
    Add("palette.png", palette);
    const Result r = Publish({"--image-size", "330"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* copy : {"palette.png", "2x/palette.png", "large/palette.png"})
        EXPECT_LE(Published(copy).size(), palette.size()) << copy;
    EXPECT_EQ(Decode(Published("large/palette.png")).width(), 400);
}

// A RIFF chunk of odd length needs a pad byte; a file whose last chunk lacks it is mended, one
// byte larger, and stays as it is when stripped again.
TEST(MetadataStripperTest, AnOddLastWebpChunkGetsItsPadByte)
{
    Bytes webp = Text("RIFF");
    webp.insert(webp.end(), {15, 0, 0, 0});
    for (const Bytes& part : {Text("WEBP"), Text("VP8L"), Bytes{3, 0, 0, 0, 0x2F, 0, 0}})
        webp.insert(webp.end(), part.begin(), part.end());
    ASSERT_EQ(webp.size(), 23u);
    Bytes out, again;
    std::string why;
    ASSERT_TRUE(CMetadataStripper::Strip(EImageFormat::Webp, webp, out, why)) << why;
    Bytes padded = webp;
    padded.push_back(0);
    padded[4] = 16;
    EXPECT_EQ(out, padded);
    ASSERT_TRUE(CMetadataStripper::Strip(EImageFormat::Webp, out, again, why)) << why;
    EXPECT_EQ(again, out);
}

// A site published into the photos' own folders: no picture of the gallery is ever written,
// at whichever copy's address it sits. An image whose sharp or large copy would replace one is
// published at its own address only, within --image-size, and a warning says why.
TEST_F(WebImagesTest, APictureAtACopysAddressIsNeverReplaced)
{
    const std::string images = m_dir + "site/images/";
    const struct
    {
        const char* at;
        const char* warning;
    } cases[] = {{"photo.jpg", "would be published over itself"},
                 {"2x/sharp.jpg", "is published without its sharp copy, since "},
                 {"large/large.jpg", "is published without its large copy, since "}};
    std::vector<Bytes> originals;
    for (const auto& c : cases)
    {
        originals.push_back(Encode(Photo(900, 600, unsigned(originals.size())), ".jpg"));
        fs::create_directories(fs::path(images + c.at).parent_path());
        WriteBytes(images + c.at, originals.back());
        m_images.push_back(images + c.at);
    }
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        const Result r = Publish({"--image-size", "500"});
        ASSERT_EQ(r.code, 0) << r.err;
        for (std::size_t i = 0; i < std::size(cases); ++i)
        {
            EXPECT_EQ(ReadBytes(images + cases[i].at), originals[i]) << cases[i].at;
            EXPECT_NE(r.err.find(images + cases[i].at + " " + cases[i].warning), std::string::npos)
                << r.err;
        }
        for (const char* name : {"sharp.jpg", "large.jpg"})
            EXPECT_EQ(Decode(Published(name)).width(), 500) << name;
        EXPECT_FALSE(Exists(images + "large/sharp.jpg"));
        EXPECT_FALSE(Exists(images + "2x/large.jpg"));
        // None of the three has copies the page could offer.
        EXPECT_NE(
            ReadText(m_dir + "site/index.html").find("\"sizes\":{\"gallery1\":[0,0,0,0,0,0]}"),
            std::string::npos);
        if (round == 1)
        {
            EXPECT_NE(r.err.find("; 3 skipped"), std::string::npos) << r.err;
        }
    }
}

// Each picture gets a grid copy at its address for the gallery's boxes, a sharp one at twice
// that in 2x/ and the large one in large/; the page's one line tells the plugin where they are
// and the grid copies' sizes, by the gallery and the entry's place, 0,0 for a picture without;
// those without AVIF twins among pictures that have them, with their width negative.
// Galleries of other row heights that show one picture share its copies; its grid copy is made
// for the tallest of their boxes, whichever gallery comes first, so that neither has to fetch its
// sharp copy at one device pixel to a CSS pixel.
TEST_F(WebImagesTest, APictureInTwoGalleriesGetsTheGridCopyOfTheTallerRows)
{
    Add("shared.jpg", Encode(Photo(900, 600), ".jpg"));
    for (const bool tallFirst : {false, true})
    {
        const std::string project = m_dir + (tallFirst ? "tall.swp" : "low.swp");
        ASSERT_EQ(Swhost({"new", project, m_images[0]}).code, 0);
        ASSERT_EQ(
            Swhost({"add-gallery", project, "index.html", "--id", "second", m_images[0]}).code, 0);
        // Rows at most 180 high, and rows of 240 that may grow a quarter: 300.
        const std::vector<std::string> low = {"m_nRowHeight=160", "m_strMaxRowHeight=180px"};
        const std::vector<std::string> tall = {"m_nRowHeight=240", "m_strMaxRowHeight=false"};
        for (const auto& [gallery, fields] :
             {std::pair{"gallery1", tallFirst ? tall : low}, {"second", tallFirst ? low : tall}})
        {
            std::vector<std::string> args = {"set", project, gallery};
            args.insert(args.end(), fields.begin(), fields.end());
            ASSERT_EQ(Swhost(args).code, 0) << gallery;
        }
        const std::string site = tallFirst ? "tall-site" : "low-site";
        const Result r = Swhost({"publish", project, m_dir + site, "--image-size", "1000"});
        ASSERT_EQ(r.code, 0) << r.err;
        const VImage grid = Decode(Published("shared.jpg", site));
        EXPECT_EQ(grid.width(), 450) << "tall rows first: " << tallFirst;
        EXPECT_EQ(grid.height(), 300) << "tall rows first: " << tallFirst;
        const std::string page = ReadText(m_dir + site + "/index.html");
        EXPECT_NE(page.find("\"gallery1\":[450,300],\"second\":[450,300]"), std::string::npos)
            << page;
    }
}

TEST_F(WebImagesTest, ThreeCopiesAndThePageLineThatNamesThem)
{
    Add("wide & far.jpg", InsertIntoJpeg(Encode(Photo(900, 600), ".jpg"), ExifSegment(6)));
    Add("small.png", Encode(Photo(90, 60), ".png"));
    Add("moving.gif",
        []
        {
            VImage frames = Photo(40, 80).copy();
            frames.set("page-height", 40);
            return Encode(frames, ".gif");
        }());
    Add("tall.webp", Encode(Photo(300, 600), ".webp", 80));
    // Within its sharp box as it is: the page could offer its grid copy's twin alone, so it has
    // none.
    Add("mid.jpg", Encode(Photo(200, 300), ".jpg"));
    Result r = Swhost(
        {"new", m_dir + "p.swp", m_images[0], m_images[1], m_images[2], m_images[3], m_images[4]});
    ASSERT_EQ(r.code, 0) << r.err;
    // Rows of 160 pixels at most 180 high: the grid copies stand within 180 pixels.
    ASSERT_EQ(
        Swhost({"set", m_dir + "p.swp", "1", "m_nRowHeight=160", "m_strMaxRowHeight=180px"}).code,
        0);
    r = Publish({"--image-size", "500"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Turned upright (600 x 900), then fitted: 120 x 180, 240 x 360, 333 x 500.
    // A JPEG's grid and sharp copies have AVIF twins of the same pixels.
    const std::pair<const char*, std::array<int, 2>> copies[] = {
        {"wide & far.jpg", {120, 180}},
        {"2x/wide & far.jpg", {240, 360}},
        {"large/wide & far.jpg", {333, 500}},
        {"wide & far.jpg.avif", {120, 180}},
        {"2x/wide & far.jpg.avif", {240, 360}}};
    for (const auto& [name, size] : copies)
    {
        const Bytes file = Published(name);
        EXPECT_TRUE(HasNoPrivateData(file)) << name;
        const VImage image = Decode(file);
        EXPECT_EQ(image.width(), size[0]) << name;
        EXPECT_EQ(image.height(), size[1]) << name;
    }
    // A picture within every box, and an animation, have only their own address; no format
    // but JPEG has AVIF twins.
    for (const char* name : {"small.png", "moving.gif"})
    {
        EXPECT_TRUE(Exists(m_dir + "site/images/" + name));
        EXPECT_FALSE(Exists(m_dir + "site/images/2x/" + name));
        EXPECT_FALSE(Exists(m_dir + "site/images/large/" + name));
    }
    for (const char* name :
         {"small.png.avif", "moving.gif.avif", "tall.webp.avif", "2x/tall.webp.avif",
          "large/wide & far.jpg.avif", "mid.jpg.avif", "2x/mid.jpg.avif"})
        EXPECT_FALSE(Exists(m_dir + "site/images/" + name)) << name;

    const std::string line =
        "<script>$.fn.rowquilt.defaults.copies = JSON.parse('{\"sharp\":\"2x/\",\"large\":"
        "\"large/\",\"avif\":\".avif\",\"sizes\":{\"gallery1\":[120,180,0,0,0,0,-90,180,-120,"
        "180]}}');</script>\r\n";
    const std::string page = ReadText(m_dir + "site/index.html");
    const std::size_t at = page.find(line);
    ASSERT_NE(at, std::string::npos) << page;
    // After the scripts' includes (the plugin's script), right before the ready block.
    EXPECT_LT(page.find("jquery.rowquilt.min.js"), at);
    EXPECT_EQ(page.find("<script type=\"text/javascript\">\r\n$(document).ready", at),
              at + line.size());
    // The img of each picture with copies names them and its size; the others are as they were.
    EXPECT_NE(
        page.find("<img src=\"images/wide &amp; far.jpg\" srcset=\"images/wide%20&amp;%20far.jpg "
                  "1x, images/2x/wide%20&amp;%20far.jpg 2x\" width=\"120\" height=\"180\""),
        std::string::npos)
        << page;
    EXPECT_NE(
        page.find(
            "\"><picture><source type=\"image/avif\" srcset=\"images/wide%20&amp;%20far.jpg.avif "
            "1x, images/2x/wide%20&amp;%20far.jpg.avif 2x\"><img src=\"images/wide &amp; "
            "far.jpg\""),
        std::string::npos);
    EXPECT_NE(page.find("title=\"wide &amp; far\"></picture></a>"), std::string::npos);
    EXPECT_NE(page.find("\"><img src=\"images/tall.webp\" srcset=\"images/tall.webp 1x, "
                        "images/2x/tall.webp 2x\" width=\"90\" height=\"180\""),
              std::string::npos);
    EXPECT_NE(page.find("<img src=\"images/small.png\" alt="), std::string::npos);
    EXPECT_NE(page.find("<img src=\"images/moving.gif\" alt="), std::string::npos);

    // Published again unchanged, the line is the same; with the originals there is none.
    r = Publish({"--image-size", "500"});
    EXPECT_NE(r.err.find("; 5 skipped"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(m_dir + "site/index.html"), page);
    r = Publish({"--original-images"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(ReadText(m_dir + "site/index.html").find("rowquilt.defaults.copies"),
              std::string::npos);
}

TEST_F(WebImagesTest, AFullDiskLeavesNoCutImageAndIsReported)
{
    // A file-size limit plays the full disk: writes beyond it fail (the signal that would end
    // swhost is ignored, as a full disk sends none). The page and scripts fit; the image does not.
    Add("noise.jpg", Encode(Photo(1600, 1200), ".jpg", 98));
    const std::string limit = "trap '' XFSZ; exec prlimit --fsize=400000 ";
    const std::string large = m_dir + "site/images/large/noise.jpg";
    Result r = Publish({"--quality", "100"}, "site", limit);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write " + large + ": File too large"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("published with 1 file missing"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("published as it is"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(large));

    // Over an earlier copy, the earlier copy stays whole; the next publish makes the new one.
    ASSERT_EQ(Publish({"--quality", "50"}).code, 0);
    const Bytes earlier = Published("large/noise.jpg");
    r = Publish({"--quality", "100"}, "site", limit);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(Published("large/noise.jpg"), earlier);
    for (const char* folder : {"images", "images/2x", "images/large"})
        for (const auto& e : fs::directory_iterator(m_dir + "site/" + folder))
            EXPECT_TRUE(e.path().filename() == "noise.jpg" ||
                        e.path().filename() == "noise.jpg.avif" || e.is_directory())
                << "a temporary file is left: " << e.path();
    r = Publish({"--quality", "100"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("; 0 skipped"), std::string::npos) << r.err;
}

TEST(WebImageOptionsTest, WrongValuesAreRefused)
{
    const std::string dir = MakeTempDir("options");
    for (const auto& [option, value] : {std::pair{"--image-size", "0"},
                                        {"--image-size", "2k"},
                                        {"--quality", "101"},
                                        {"--quality", ""}})
    {
        const Result r = Swhost({"publish", dir + "p.swp", dir + "out", option, value});
        EXPECT_EQ(r.code, 2) << option << " " << value;
        EXPECT_NE(r.err.find(std::string(option) + " takes a whole number"), std::string::npos)
            << r.err;
        EXPECT_FALSE(Exists(dir + "out"));
    }
}
} // namespace

// swhost publish writes the galleries' images web-sized and without private metadata: each test
// draws its pictures, publishes them with the built swhost and reads the published files back.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <vips/vips8>
#include <zlib.h>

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
    const Bytes file = Published("small.jpg");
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
    EXPECT_EQ(Published("small.png"), png);
}

TEST_F(WebImagesTest, AnimationsAndUnreadableFilesArePublishedAsTheyAre)
{
    // Two frames of 40 x 40 stacked, saved as one animated GIF.
    VImage frames = Photo(40, 80).copy();
    frames.set("page-height", 40);
    const Bytes gif = Encode(frames, ".gif");
    Add("moving.gif", gif);
    const Bytes jpeg = InsertIntoJpeg(Encode(Photo(200, 150), ".jpg"), ExifSegment(1));
    const Bytes cut(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2));
    Add("cut.jpg", cut);
    Bytes garbage = Text("not a picture at all");
    garbage.resize(4000, 'x');
    Add("garbage.jpg", garbage);
    Bytes badCrc = Encode(Photo(50, 50), ".png");
    badCrc[40] ^= 0x55;
    Add("badcrc.png", badCrc);
    // A few bytes that claim 400 megapixels; and a JPEG whose one scan is repeated hundreds of
    // times, which would keep a decoder busy for nothing.
    const Bytes header = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 2, 0, 0, 0};
    Bytes bomb = Encode(Photo(8, 8), ".png");
    std::copy(header.begin(), header.end(), bomb.begin() + 16);
    const uint32_t crc = uint32_t(crc32(0, bomb.data() + 12, 17));
    for (int i = 0; i < 4; ++i)
        bomb[std::size_t(29 + i)] = uint8_t(crc >> (24 - 8 * i));
    Add("bomb.png", bomb);
    const Bytes plain = Encode(Photo(64, 48), ".jpg");
    const Bytes scan = CodedData(plain);
    Bytes scans(plain.begin(), plain.end() - long(scan.size()));
    for (int i = 0; i < 300; ++i)
        scans.insert(scans.end(), scan.begin(), scan.end() - 2);
    scans.insert(scans.end(), {0xFF, 0xD9});
    Add("scans.jpg", scans);

    // Within the size limit the damage shows in the file's structure, above it in decoding.
    for (const int size : {2560, 32})
    {
        SCOPED_TRACE(size);
        const std::string site = "site" + std::to_string(size);
        const Result r = Publish({"--image-size", std::to_string(size)}, site);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(Published("moving.gif", site), gif);
        EXPECT_EQ(Published("cut.jpg", site), cut);
        EXPECT_EQ(Published("garbage.jpg", site), garbage);
        EXPECT_EQ(Published("badcrc.png", site), badCrc);
        EXPECT_EQ(Published("bomb.png", site), bomb);
        EXPECT_EQ(Published("scans.jpg", site), scans);
        for (const char* name : {"cut.jpg", "garbage.jpg", "badcrc.png", "bomb.png", "scans.jpg"})
            EXPECT_NE(r.err.find("warning: the image " + m_dir + "photos/" + name),
                      std::string::npos)
                << name << "\n"
                << r.err;
        EXPECT_NE(r.err.find("bomb.png claims 20000 x 20000 pixels"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("cut.jpg is damaged: cut short; it is published as it is"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("moving.gif"), std::string::npos) << r.err;
    }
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
    EXPECT_TRUE(Exists(site + ".swhost-images"));

    r = Publish(options);
    EXPECT_NE(r.err.find("; 4 skipped"), std::string::npos) << r.err;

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
    WriteBytes(site + ".swhost-images", Text("swhost web images 1\nnonsense\t\n"));
    r = Publish({"--image-size", "200", "--quality", "60"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("; 0 skipped"), std::string::npos) << r.err;
    r = Publish({"--image-size", "200", "--quality", "60"});
    EXPECT_NE(r.err.find("; 4 skipped"), std::string::npos) << r.err;
}

TEST_F(WebImagesTest, AFullDiskLeavesNoCutImageAndIsReported)
{
    // A file-size limit plays the full disk: writes beyond it fail (the signal that would end
    // swhost is ignored, as a full disk sends none). The page and scripts fit; the image does not.
    Add("noise.jpg", Encode(Photo(1600, 1200), ".jpg", 98));
    const std::string limit = "trap '' XFSZ; exec prlimit --fsize=400000 ";
    Result r = Publish({"--quality", "100"}, "site", limit);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("cannot write " + m_dir + "site/images/noise.jpg: File too large"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("published with 1 file missing"), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(m_dir + "site/images/noise.jpg"));

    // Over an earlier copy, the earlier copy stays whole; the next publish makes the new one.
    ASSERT_EQ(Publish({"--quality", "50"}).code, 0);
    const Bytes earlier = Published("noise.jpg");
    r = Publish({"--quality", "100"}, "site", limit);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(Published("noise.jpg"), earlier);
    for (const auto& e : fs::directory_iterator(m_dir + "site/images"))
        EXPECT_EQ(e.path().filename(), "noise.jpg") << "a temporary file is left";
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
        EXPECT_EQ(r.code, 1) << option << " " << value;
        EXPECT_NE(r.err.find(std::string(option) + " takes a whole number"), std::string::npos)
            << r.err;
        EXPECT_FALSE(Exists(dir + "out"));
    }
}
} // namespace

// swhost samples: pictures to build a demo gallery from, drawn here so that nothing is
// downloaded: varied sizes and shapes, each showing its title and size.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/cli/HostCommand.h"
#include "host/project/HostSupport.h"
#include "host/project/QtSession.h"

namespace
{
// RunSamples indexes this table by picture number, so its length, 35, is the largest --count. Each
// title also becomes a file name: a repeated title would make two pictures share one file.
const char* const kTitles[] = {
    "Amber Dunes",  "Blue Harbour",  "Copper Hills", "Dawn Meadow",    "Evening Tide",
    "Fern Valley",  "Granite Peak",  "Hazel Woods",  "Indigo Lake",    "Jade Terraces",
    "Kelp Forest",  "Lavender Road", "Misty Ridge",  "Northern Light", "Olive Grove",
    "Pine Shore",   "Quiet Bay",     "Rust Canyon",  "Saffron Fields", "Tidal Flats",
    "Umber Cliffs", "Violet Dusk",   "Willow Creek", "Xeric Plain",    "Yellow Birch",
    "Zinc Skyline", "Autumn Rain",   "Birch Island", "Coral Reef",     "Desert Moon",
    "Ember Sunset", "Frost Garden",  "Golden Marsh", "Harvest Moon",   "Iron Bridge",
};
// Width and height: landscape, portrait, square, panoramas and tall strips.
const int kSizes[][2] = {{1200, 800}, {800, 1200}, {1000, 1000}, {1600, 600}, {900, 1350},
                         {1280, 720}, {720, 1280}, {1400, 1050}, {600, 900},  {2000, 700},
                         {1024, 768}, {768, 1024}, {1500, 1000}, {640, 1280}, {1800, 1200}};

// Paints from back to front: sky, disc, three layers of hills, then the text. Nothing is random,
// so the same size, title and seed give the same picture.
void DrawSample(QImage& image, const QString& title, int seed)
{
    const int w = image.width(), h = image.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // 47 and 360 share no factor, so neighbouring pictures differ clearly and no hue returns
    // within 360 seeds: seed 8 gives 376 % 360 = 16.
    const int hue = (seed * 47) % 360;
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 240));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 200, 150));
    p.fillRect(image.rect(), sky);

    // This pen also holds for the hills below; with a pen set, each shape would get an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv((hue + 180) % 360, 90, 255, 220));
    // An eighth of the shorter side keeps the disc inside the picture: at 1200 by 800 and seed 0
    // the radius is 100 and the centre (300, 200).
    const int r = std::min(w, h) / 8;
    p.drawEllipse(QPoint(w * (2 + seed % 5) / 8, h / 4), r, r);

    for (int layer = 0; layer < 3; ++layer)
    {
        QPainterPath hills;
        // Each layer starts lower and is painted over the one before: at a height of 800 the bases
        // are 440, 544 and 648, and the ridge swings 64 either way.
        const double base = h * (0.55 + 0.13 * layer);
        hills.moveTo(0, h);
        const auto ridge = [&](int x) {
            return base -
                   h * 0.08 * std::sin((x / double(w)) * (3 + layer + seed % 3) + seed + layer);
        };
        for (int x = 0; x < w; x += std::max(4, w / 60))
            hills.lineTo(x, ridge(x));
        // The loop stops short of w, so the right edge needs its own point: at width 1000 the step
        // is 16 and the last x is 992.
        hills.lineTo(w, ridge(w));
        hills.lineTo(w, h);
        hills.closeSubpath();
        p.setBrush(QColor::fromHsv((hue + 90 + 25 * layer) % 360, 150, 170 - 45 * layer));
        p.drawPath(hills);
    }

    QFont font("DejaVu Sans");
    // The tighter side decides, so a panorama's title does not outgrow its height: 2000 by 700
    // gives min(166, 87) = 87 pixels.
    font.setPixelSize(std::max(18, std::min(w / 12, h / 8)));
    font.setBold(true);
    p.setFont(font);
    const QRect band(0, h / 2 - font.pixelSize(), w, font.pixelSize() * 2);
    // The dark copy, shifted by 3 pixels, must come first, so that the white title lies on top of
    // its shadow.
    p.setPen(QColor(0, 0, 0, 140));
    p.drawText(band.translated(3, 3), Qt::AlignCenter, title);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, title);
    font.setBold(false);
    // The font still has the title's size here, so the second line gets a third of it: 100 becomes
    // 33.
    font.setPixelSize(std::max(12, font.pixelSize() / 3));
    p.setFont(font);
    p.drawText(QRect(0, band.bottom(), w, font.pixelSize() * 2), Qt::AlignCenter,
               QString("%1 \u00d7 %2").arg(w).arg(h));
}

int RunSamples(const HostArgs& args)
{
    if (args.positional.size() != 1)
        return HostUsage(args, "samples needs one folder");
    int count = 30;
    if (const std::string* n = args.Get("--count");
        n && !ReadWholeNumberOption(*n, 1, int(std::size(kTitles)), count))
        return HostUsage(args, "--count takes a whole number from 1 to " +
                                   std::to_string(std::size(kTitles)));
    const QString dir = QString::fromStdString(args.positional[0]);
    std::error_code ec;
    std::filesystem::create_directories(args.positional[0], ec);
    if (ec)
        return HostFail("cannot create the folder " + args.positional[0] + ": " + ec.message());

    // Drawing text needs the font system of a GUI application, but never a screen.
    const auto qt = StartQtSession(QtNeed::Drawing);
    const bool haveJpeg = QImageWriter::supportedImageFormats().contains("jpg");
    for (int i = 0; i < count; ++i)
    {
        // 7 shares no factor with the 15 sizes, so the first 15 pictures use each size once:
        // picture 2 takes entry 14, picture 3 entry 21 % 15 = 6.
        const int* size = kSizes[(i * 7) % std::size(kSizes)];
        QImage image(size[0], size[1], QImage::Format_RGB32);
        const QString title = kTitles[i];
        DrawSample(image, title, i);
        // Every fourth picture is a PNG, so that the site holds more than one kind of image.
        const bool png = !haveJpeg || i % 4 == 3;
        const QString file = QDir(dir).filePath(title + (png ? ".png" : ".jpg"));
        std::string error;
        // The first failure ends the run; pictures written before it stay in the folder.
        if (!WriteImageFile(image, file.toStdString(), png ? "PNG" : "JPG", png ? -1 : 85, error))
            return HostFail(error);
    }
    std::printf("%d sample images in %s\n", count, args.positional[0].c_str());
    return 0;
}

const HostCommandRegistration
    kSamples({"samples",
              "samples DIR [--count N]   draw N (30) sample pictures into DIR",
              {},
              {"--count"},
              RunSamples});
} // namespace

// Turns the user guide (an HTML page with pictures) into the PDF that the property sheet's Help
// button opens. It runs at build time with Qt's own PDF writer, on the offscreen platform.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: %s GUIDE.html OUT.pdf\n", argv[0]);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The toolkit's uncategorised warnings speak to its programmer, not to whoever builds.
    QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false"));
    QGuiApplication app(argc, argv);

    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly))
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(source).absolutePath() + "/"));
    document.setDefaultStyleSheet("body { font-family: 'DejaVu Sans'; font-size: 10pt; }"
                                  "h1 { font-size: 20pt; color: #176CB3; }"
                                  "h2 { font-size: 14pt; color: #176CB3; margin-top: 14pt; }"
                                  "h3 { font-size: 11pt; margin-top: 10pt; }"
                                  "td, th { padding: 3px; } th { background: #E8EEF6; }"
                                  "code { font-family: 'DejaVu Sans Mono'; }");
    document.setHtml(QString::fromUtf8(source.readAll()));

    // Written beside the target and renamed, so that a failed build leaves no half document.
    const QString target = QString::fromLocal8Bit(argv[2]);
    const QString temporary = target + ".tmp";
    {
        QPdfWriter writer(temporary);
        writer.setTitle("Rowquilt Pro user guide");
        writer.setCreator("Rowquilt Pro");
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter));
        writer.setResolution(150);
        // Laid out at the page's size in screen pixels (96 per inch), the unit of the style sheet's
        // point sizes; print() scales that to the writer. Without a page size the layout of the
        // pictures never settles.
        document.setPageSize(writer.pageLayout().paintRect(QPageLayout::Point).size() *
                             (96.0 / 72.0));
        document.print(&writer);
    }
    QFile::remove(target);
    if (!QFile::rename(temporary, target))
    {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

/*
 * File, option and record helpers that report failure by returning false, most with a message for
 * the user in error. Files are written through platform::WriteFileReplacing, with the content
 * complete in memory beforehand. Records pass between an extension object and raw bytes through
 * the object's own Serialize, over an in-memory file.
 */
#include "host/project/HostSupport.h"

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <charconv>
#include <filesystem>

#include "host/project/CRegularFile.h"
#include "platform/ReplacingFile.h"

bool ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes, std::string& error)
{
    CRegularFile file;
    std::string why;
    bytes.clear();
    if (file.Open(path, why))
    {
        // The size when opened sizes the first read; a file that grows meanwhile is read on.
        std::size_t chunk = std::size_t(std::min<ULONGLONG>(file.GetSize(), 1u << 30)) + 1;
        // The first chunk is one byte larger than the file, so a short read proves the end: 10
        // bytes are asked for as 11, and getting 10 finishes in one pass. Later passes take 1 MiB
        // each.
        for (;;)
        {
            const std::size_t done = bytes.size();
            bytes.resize(done + chunk);
            std::size_t read = 0;
            if (!file.Read(bytes.data() + done, chunk, read, why))
                break;
            bytes.resize(done + read);
            if (read < chunk)
                return true;
            chunk = std::size_t(1) << 20;
        }
    }
    // Reached when opening or reading fails; the part already read is dropped, so the caller sees
    // either the whole file or nothing.
    bytes.clear();
    error = path + ": " + why;
    return false;
}

bool WriteFileAtomically(const std::string& path, const std::vector<BYTE>& bytes,
                         std::string& error)
{
    return platform::WriteFileReplacing(path, bytes.data(), bytes.size(), true, &error);
}

bool WriteImageFile(const QImage& image, const std::string& path, const char* format, int quality,
                    std::string& error)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    // Encoding into memory first means that a picture that cannot be encoded leaves an existing
    // file at path untouched.
    if (!image.save(&buffer, format, quality))
    {
        error = "cannot write " + path + ": the picture cannot be encoded as " + format;
        return false;
    }
    return platform::WriteFileReplacing(path, encoded.constData(), std::size_t(encoded.size()),
                                        false, &error);
}

bool CreateFolders(const std::string& path, std::string& error)
{
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!ec && std::filesystem::is_directory(path, ec))
        return true;
    // A file in the way ends the making without a cause of its own.
    if (!ec)
        ec = std::make_error_code(std::errc::not_a_directory);
    error = "cannot create the folder " + path + ": " + ec.message();
    return false;
}

bool ReadWholeNumberOption(const std::string& text, int low, int high, int& value)
{
    int parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars takes no leading space or plus sign and reports overflow in ec. Comparing end
    // with the text's end refuses "12px"; value changes only on success.
    if (ec != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

std::vector<BYTE> StoreRecord(CSitewrightExtension& object)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    object.Serialize(ar);
    // Closing flushes the archive's buffer into the file, so it must come before Data.
    ar.Close();
    return file.Data();
}

bool LoadRecord(CSitewrightExtension& object, const std::vector<BYTE>& bytes,
                const std::string& name, std::string& error)
{
    CMemFile file(bytes);
    // Declared outside the try block, so that the handler can still ask the archive for its
    // position.
    CArchive ar(&file, CArchive::load);
    try
    {
        object.Serialize(ar);
        return true;
    }
    catch (const CException& e)
    {
        error = "cannot load settings record " + name + ": " + e.GetErrorMessage().ToUtf8() +
                " (at byte offset " + std::to_string(ar.GetPosition()) + ")";
        return false;
    }
}

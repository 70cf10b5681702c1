#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/project/CExtensionModule.h"

class QImage;

// Reads a whole regular file; a folder, FIFO or device is refused. On failure error names the
// file and the cause.
bool ReadWholeFile(const std::string& path, std::vector<BYTE>& bytes, std::string& error);
// Writes a file atomically and durably: a fresh temporary file beside it (never through a link),
// synced, then renamed over it; the new file keeps the old one's mode.
bool WriteFileAtomically(const std::string& path, const std::vector<BYTE>& bytes,
                         std::string& error);
// Encodes a picture (format "PNG" or "JPG", quality as QImage takes it) and writes it the same
// way, without the sync: a picture can be made again.
bool WriteImageFile(const QImage& image, const std::string& path, const char* format, int quality,
                    std::string& error);

// Makes a folder, and the folders above it, where they are missing. False when the path is no
// folder then, with error "cannot create the folder PATH: " and the system's cause.
bool CreateFolders(const std::string& path, std::string& error);

// The value of a numeric option: a whole number from low to high, nothing else in the text.
bool ReadWholeNumberOption(const std::string& text, int low, int high, int& value);

std::vector<BYTE> StoreRecord(CSitewrightExtension& object);
// Loads a raw record into the object; on failure error tells why and at which byte offset.
bool LoadRecord(CSitewrightExtension& object, const std::vector<BYTE>& bytes,
                const std::string& name, std::string& error);

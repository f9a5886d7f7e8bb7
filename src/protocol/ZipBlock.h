#pragma once

// The one-entry ZIP archive that carries every protocol document.

#include <QByteArray>
#include <QString>
#include <string>

namespace protocol {

// Builds an archive in memory holding one entry (Deflate, level 6) with the text.
// The archive starts at offset `reserve` of the result; the bytes before it are
// left for the caller (the block's length prefix), so the block needs no copy.
QByteArray PackZipEntry(const QString& entryName, const std::string& data, int reserve = 0);

struct UnpackedEntry {
    QString name;
    void* data = nullptr; // from malloc; the receiver takes it over
    size_t size = 0;
};

// Reads entry 0 of an archive in memory (stored or deflated). Fails with a
// BlockError for a damaged archive, one without entries, or an entry larger than
// maxEntrySize. Nothing is left allocated on failure.
UnpackedEntry UnpackFirstZipEntry(const char* archive, qint64 size, qint64 maxEntrySize);

} // namespace protocol

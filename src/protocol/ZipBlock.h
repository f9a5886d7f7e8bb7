#pragma once

// The one-entry ZIP archive that carries every protocol document.

#include <QByteArray>
#include <QString>
#include <string>

struct zip_source;

namespace protocol {

// An archive built in memory holding one entry (Deflate, level 6). It is read out
// in pieces, so that a large archive is never held twice.
class PackedArchive {
public:
    PackedArchive(const QString& entryName, const std::string& data);
    ~PackedArchive();
    PackedArchive(const PackedArchive&) = delete;
    PackedArchive& operator=(const PackedArchive&) = delete;

    qint64 size() const { return m_size; }
    // The next bytes of the archive, at most max; 0 at the end.
    qint64 read(char* dest, qint64 max);

private:
    ::zip_source* m_source = nullptr;
    qint64 m_size = 0;
};

// The whole archive at once (small documents, tests).
QByteArray PackZipEntry(const QString& entryName, const std::string& data);

struct UnpackedEntry {
    QString name;
    void* data = nullptr; // from malloc; the receiver takes it over
    size_t size = 0;
};

// Real documents compress a few times to a few dozen times; an archive whose entry
// claims to inflate far beyond that is refused before anything is inflated. Small
// entries are read whatever their ratio: they cannot exhaust memory.
inline constexpr qint64 MaxCompressionRatio = 200;
inline constexpr qint64 CompressionRatioFloor = qint64(4) << 20;

// Reads entry 0 of an archive in memory (stored or deflated). Fails with a
// BlockError for a damaged archive, one without entries, an entry larger than
// maxEntrySize, or one above CompressionRatioFloor whose size is more than
// MaxCompressionRatio times its compressed size. Nothing is left allocated on failure.
// An entry named limitedName (when given) must not exceed limitedSize either.
UnpackedEntry UnpackFirstZipEntry(const char* archive, qint64 size, qint64 maxEntrySize,
                                  const QString& limitedName = QString(), qint64 limitedSize = 0);

} // namespace protocol

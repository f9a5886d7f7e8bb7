/*
 * Builds and reads the one-entry ZIP archives with libzip over memory buffers. PackedArchive
 * writes the entry into a growing in-memory source, closes the archive so that the source holds
 * the finished bytes, then opens that source for sequential reading; PackZipEntry drains it into
 * one QByteArray. UnpackFirstZipEntry opens a caller's buffer read-only with consistency checks,
 * refuses entry 0 by its declared sizes before inflating anything, then reads exactly that size
 * into malloc'd memory. Every failure throws BlockError, and the unique_ptr deleters release
 * whatever libzip objects were made.
 */
#include "protocol/ZipBlock.h"

#include "protocol/ProtocolError.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <zip.h>

namespace protocol {

namespace {

QString zipErrorText(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

struct ArchiveCloser {
    // zip_discard closes without writing, which is what unwinding after a failure needs; the
    // successful pack path releases the pointer once zip_close has freed the archive.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct SourceFreer {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct MallocFreer {
    void operator()(void* data) const { std::free(data); }
};

[[noreturn]] void packFailed(const QString& detail) {
    throw BlockError(QStringLiteral("Dokument nelze zabalit: %1").arg(detail));
}

[[noreturn]] void unpackFailed(const QString& detail) {
    throw BlockError(
        QStringLiteral("Přijatý blok není čitelný archiv ZIP: %1").arg(detail));
}

} // namespace

PackedArchive::PackedArchive(const QString& entryName, const std::string& data) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFreer> target(
        zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!target)
        packFailed(zipErrorText(&error));
    zip_t* raw = zip_open_from_source(target.get(), ZIP_TRUNCATE, &error);
    if (!raw)
        packFailed(zipErrorText(&error));
    std::unique_ptr<zip_t, ArchiveCloser> archive(raw);
    // The archive now holds a reference and drops it when closed; keep one of our
    // own to read the result.
    zip_source_keep(target.get());

    // With freep 0 the source does not own `data`, so `data` must stay alive until zip_close
    // below, which the constructor's reference guarantees.
    zip_source_t* content = zip_source_buffer(archive.get(), data.data(), data.size(), 0);
    if (!content)
        packFailed(QString::fromUtf8(zip_strerror(archive.get())));
    const QByteArray name = entryName.toUtf8();
    zip_int64_t index = zip_file_add(archive.get(), name.constData(), content, ZIP_FL_ENC_GUESS);
    if (index < 0) {
        // On failure zip_file_add leaves the content source with the caller, so it is freed here;
        // on success the archive owns it.
        zip_source_free(content);
        packFailed(QString::fromUtf8(zip_strerror(archive.get())));
    }
    if (zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 6) != 0)
        packFailed(QString::fromUtf8(zip_strerror(archive.get())));
    // This writes the whole archive into `target`; if it fails the archive stays open and the
    // unique_ptr discards it.
    if (zip_close(archive.get()) != 0)
        packFailed(QString::fromUtf8(zip_strerror(archive.get())));
    archive.release(); // closed

    zip_stat_t stat;
    // The written size becomes size(), which PackZipEntry uses to allocate its result in one go.
    if (zip_source_stat(target.get(), &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        packFailed(zipErrorText(zip_source_error(target.get())));
    // Left open from the start of the bytes; the destructor closes and frees it.
    if (zip_source_open(target.get()) != 0)
        packFailed(zipErrorText(zip_source_error(target.get())));
    m_size = qint64(stat.size);
    m_source = target.release();
}

PackedArchive::~PackedArchive() {
    zip_source_close(m_source);
    zip_source_free(m_source);
}

qint64 PackedArchive::read(char* dest, qint64 max) {
    // Returns 0 once the end of the buffer is reached.
    zip_int64_t got = zip_source_read(m_source, dest, zip_uint64_t(max));
    if (got < 0)
        packFailed(zipErrorText(zip_source_error(m_source)));
    return got;
}

QByteArray PackZipEntry(const QString& entryName, const std::string& data) {
    PackedArchive archive(entryName, data);
    QByteArray bytes(archive.size(), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 got = archive.read(bytes.data() + done, bytes.size() - done);
        // A short read before `size()` bytes would leave part of `bytes` uninitialised, so it
        // fails instead.
        if (got <= 0)
            packFailed(QStringLiteral("the archive ends early."));
        done += got;
    }
    return bytes;
}

UnpackedEntry UnpackFirstZipEntry(const char* data, qint64 size, qint64 maxEntrySize,
                                  const QString& limitedName, qint64 limitedSize) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFreer> source(
        zip_source_buffer_create(data, zip_uint64_t(size), 0, &error));
    if (!source)
        unpackFailed(zipErrorText(&error));
    zip_t* raw = zip_open_from_source(source.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!raw)
        unpackFailed(zipErrorText(&error));
    // Only after a successful open does the archive take the source over; on failure above it is
    // still freed by `source`.
    source.release(); // the archive owns it now
    std::unique_ptr<zip_t, ArchiveCloser> archive(raw);

    // Only entry 0 is read; any further entries are ignored.
    if (zip_get_num_entries(archive.get(), 0) < 1)
        unpackFailed(QStringLiteral("the archive holds no entry."));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), 0, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        !(stat.valid & ZIP_STAT_COMP_SIZE) || !(stat.valid & ZIP_STAT_NAME))
        unpackFailed(QString::fromUtf8(zip_strerror(archive.get())));
    // The name's limit only ever tightens the general one: with maxEntrySize 100 MB and
    // limitedSize 10 MB, an entry named limitedName may be at most 10 MB; a limitedSize at or
    // above maxEntrySize changes nothing.
    if (!limitedName.isEmpty() && limitedSize < maxEntrySize &&
        QString::fromUtf8(stat.name) == limitedName)
        maxEntrySize = limitedSize;
    if (stat.size > zip_uint64_t(maxEntrySize)) {
        throw BlockError(
            QStringLiteral("Přijatý dokument o %1 bajtech překračuje mez %2 bajtů.")
                .arg(stat.size)
                .arg(maxEntrySize));
    }
    if (stat.comp_size > zip_uint64_t(size))
        unpackFailed(
            QStringLiteral("the entry claims more compressed bytes than the archive holds."));
    // The compressed size lies within the archive now, so the product cannot overflow.
    if (stat.size > zip_uint64_t(CompressionRatioFloor) &&
        stat.size > stat.comp_size * zip_uint64_t(MaxCompressionRatio)) {
        // Reached, for example, by an entry claiming 10485760 bytes from 40960 compressed ones:
        // 40960 × 200 = 8192000 is less than 10485760. An entry of 4 MiB or less never gets here,
        // whatever its ratio.
        throw BlockError(QStringLiteral("Přijatý archiv tvrdí, že se %1 komprimovaných bajtů "
                                        "rozbalí na %2 bajtů, víc než %3krát tolik; "
                                        "program ho odmítá.")
                             .arg(stat.comp_size)
                             .arg(stat.size)
                             .arg(MaxCompressionRatio));
    }
    UnpackedEntry entry;
    entry.name = QString::fromUtf8(stat.name);

    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(archive.get(), 0, 0));
    if (!file)
        unpackFailed(QString::fromUtf8(zip_strerror(archive.get())));
    // At least one byte is asked for, so that an empty entry is not mistaken for a failed
    // allocation.
    std::unique_ptr<void, MallocFreer> buffer(std::malloc(stat.size ? stat.size : 1));
    if (!buffer)
        throw BlockError(QStringLiteral("Na přijatý dokument nestačí paměť."));
    char* out = static_cast<char*>(buffer.get());
    zip_uint64_t done = 0;
    while (done < stat.size) {
        // zip_fread may return fewer bytes than asked, hence the loop until the declared size is
        // filled.
        zip_int64_t got = zip_fread(file.get(), out + done, stat.size - done);
        if (got < 0)
            unpackFailed(QString::fromUtf8(zip_file_strerror(file.get())));
        if (got == 0)
            unpackFailed(QStringLiteral("the entry ends before its declared size."));
        done += zip_uint64_t(got);
    }
    // Reading past the declared size shows an entry that inflates beyond it, and
    // lets the library check the CRC.
    char extra;
    zip_int64_t more = zip_fread(file.get(), &extra, 1);
    if (more < 0)
        unpackFailed(QString::fromUtf8(zip_file_strerror(file.get())));
    if (more > 0)
        throw BlockError(
            QStringLiteral("Přijatý dokument se rozbaluje nad svou udanou velikost."));
    // Ownership passes to the caller only after every check, so each failure above frees the
    // buffer.
    entry.data = buffer.release();
    entry.size = stat.size;
    return entry;
}

} // namespace protocol

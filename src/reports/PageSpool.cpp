/*
 * Keeps a report's pages in one temporary chunk file as they are made, and draws them back on any
 * device. The producer appends each body document's HTML, then each page's picture bytes followed
 * by its encoded rows, and records their offsets under the mutex. Consumers read those byte ranges
 * back by offset. A PagePainter, one per thread, draws a page's header and footer, then either
 * plays the stored picture or lays the page's body documents out again through a small cache, and
 * finally draws the fast rows over it from their shared looks.
 */
#include "PageSpool.h"

#include "ReportError.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMutexLocker>
#include <QPainter>
#include <QPicture>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>

#include <cstring>

namespace reports {

namespace {

// The paint device the body documents are laid out on: fonts measured at
// LayoutDpi, as on the PDF export's writer.
QImage& layoutDevice() {
    // One image per thread, so layouts on different threads never share a paint device; the layout
    // measures fonts against its resolution, so a 1×1 size serves.
    thread_local QImage device = BlankPicture(QSize(1, 1), LayoutDpi);
    return device;
}

// How many laid-out body documents a PagePainter keeps. A new one evicts the oldest added (first
// in, first out: a lookup that hits does not move the entry).
constexpr int CachedChunks = 4;

// A page's rows in the temporary file: per row its look, top, cell count, and
// per cell the width and the text's UTF-16 code units. Written and read by
// this process alone.
template <typename T> void put(QByteArray& out, T value) {
    // Copies the value's bytes as they lie in memory, with no byte order conversion, so T must be
    // trivially copyable.
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads sizeof(T) bytes at `at` and advances it; a remainder too short throws instead of reading
// past the end. memcpy is used because a double may sit at an offset that is not a multiple of its
// alignment.
template <typename T> T take(const QByteArray& in, qsizetype& at) {
    T value{};
    if (at + qsizetype(sizeof value) > in.size())
        throw ReportError(QStringLiteral("A temporary file of a report cannot be read."));
    std::memcpy(&value, in.constData() + at, sizeof value);
    at += sizeof value;
    return value;
}

// Indexes row.advances by cell, so each row needs at least as many advances as texts. Example: a
// row with look 2 and texts "ab" and "" takes 4+8+4 + (8+4+4) + (8+4+0) = 44 bytes.
QByteArray encodeRows(const std::vector<SpoolRow>& rows) {
    QByteArray out;
    for (const SpoolRow& row : rows) {
        put<qint32>(out, row.look);
        put<double>(out, row.y);
        put<qint32>(out, qint32(row.texts.size()));
        for (qsizetype c = 0; c < row.texts.size(); ++c) {
            const QString& text = row.texts[c];
            put<double>(out, row.advances[size_t(c)]);
            put<qint32>(out, qint32(text.size()));
            out.append(reinterpret_cast<const char*>(text.constData()),
                       text.size() * qsizetype(sizeof(QChar)));
        }
    }
    return out;
}

std::vector<SpoolRow> decodeRows(const QByteArray& in) {
    std::vector<SpoolRow> rows;
    qsizetype at = 0;
    // Reads rows until the bytes run out; any truncation inside a row throws through take.
    while (at < in.size()) {
        SpoolRow row;
        row.look = take<qint32>(in, at);
        row.y = take<double>(in, at);
        const qint32 cells = take<qint32>(in, at);
        // Each cell needs at least 12 bytes, so a count above the data size can only come from
        // damaged data; checking it keeps reserve from allocating a huge vector.
        if (cells < 0 || cells > in.size())
            throw ReportError(QStringLiteral("A temporary file of a report cannot be read."));
        row.texts.reserve(cells);
        row.advances.reserve(size_t(cells));
        for (qint32 c = 0; c < cells; ++c) {
            row.advances.push_back(take<double>(in, at));
            const qint32 length = take<qint32>(in, at);
            // The length is widened before multiplying so that a large value cannot overflow; a
            // negative length or one running past the end throws before the string is built.
            const qsizetype bytes = qsizetype(length) * qsizetype(sizeof(QChar));
            if (length < 0 || at + bytes > in.size())
                throw ReportError(QStringLiteral("A temporary file of a report cannot be read."));
            // The QString copies the UTF-16 units, so the rows outlive `in`.
            row.texts.append(QString(reinterpret_cast<const QChar*>(in.constData() + at), length));
            at += bytes;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace

// Every place that lays a chunk out (the pages' producer, PagePainter::chunk and text) must use
// these same settings: device, font, no margin and the body's width. Otherwise the slice tops and
// bottoms would no longer fall between the same lines.
std::unique_ptr<QTextDocument> LayOutChunk(const QString& html, qreal width) {
    auto document = std::make_unique<QTextDocument>();
    document->documentLayout()->setPaintDevice(&layoutDevice());
    document->setDefaultFont(ReportBodyFont());
    document->setDocumentMargin(0);
    document->setHtml(html);
    document->setTextWidth(width);
    document->documentLayout()->documentSize(); // lays it out now
    return document;
}

PageSpool::PageSpool(QString title, bool landscape)
    : m_title(std::move(title)), m_landscape(landscape) {
    const QRect paint = pageLayout().paintRectPixels(LayoutDpi);
    m_area = QSizeF(paint.size());
    const QFontMetricsF metrics(ReportEdgeFont(), &layoutDevice());
    // The printable area in LayoutDpi pixels is split into a header and a footer, each two lines
    // of the edge font high, with the body between them. Example: an area 2400×3300 and a font 50
    // px high give a header of 0..100, a body of 100..3200 and a footer of 3200..3300.
    const qreal edge = metrics.height() * 2.0;
    m_header = QRectF(0, 0, m_area.width(), edge);
    m_footer = QRectF(0, m_area.height() - edge, m_area.width(), edge);
    m_body = QRectF(0, edge, m_area.width(), m_area.height() - 2 * edge);
    // All three files are opened here, so later writes can assume an open file; a failure names
    // the report and the file's error.
    for (QTemporaryFile* file : {&m_chunkFile, &m_htmlFile, &m_csvFile})
        if (!file->open())
            throw ReportError(QStringLiteral("The report %1 cannot keep its pages in a temporary "
                                             "file: %2")
                                  .arg(m_title, file->errorString()));
}

PageSpool::~PageSpool() = default;

void PageSpool::appendTo(QTemporaryFile& file, const QByteArray& bytes) {
    // Seeks to the end first because reads move the file position; a short write counts as a
    // failure.
    if (!file.seek(file.size()) || file.write(bytes) != bytes.size())
        throw ReportError(QStringLiteral("A temporary file of a report cannot be written: %1")
                              .arg(file.errorString()));
}

// Flushes buffered writes so that the read sees them, reads from the start and puts the position
// back at the end for the next append. Both callers hold the mutex.
QByteArray PageSpool::readAll(QTemporaryFile& file) {
    file.flush();
    file.seek(0);
    QByteArray bytes = file.readAll();
    file.seek(file.size());
    return bytes;
}

void PageSpool::setPageTexts(RenderedReport::PageTexts texts) {
    QMutexLocker lock(&m_mutex);
    m_texts = std::move(texts);
}

int PageSpool::addChunk(const QString& html, bool continuesTable) {
    // Kept as it is: packing it cost more than writing it, and it is read
    // back only for the text export and for pages without a picture.
    const QByteArray packed = html.toUtf8();
    // The chunk was encoded before the lock, so readers wait only for the file write. Its place is
    // the file's current end, because appendTo always appends; the returned number is its index in
    // m_chunks.
    QMutexLocker lock(&m_mutex);
    ChunkPlace place;
    place.offset = m_chunkFile.size();
    place.length = packed.size();
    place.continuesTable = continuesTable;
    appendTo(m_chunkFile, packed);
    m_chunks.push_back(place);
    return int(m_chunks.size()) - 1;
}

int PageSpool::addLook(std::shared_ptr<const RowLook> look) {
    QMutexLocker lock(&m_mutex);
    // Only the last look is compared, and only by pointer: the same look added again after another
    // one gets a second number.
    if (!m_looks.empty() && m_looks.back() == look)
        return int(m_looks.size()) - 1;
    m_looks.push_back(std::move(look));
    return int(m_looks.size()) - 1;
}

std::shared_ptr<const RowLook> PageSpool::look(int number) const {
    QMutexLocker lock(&m_mutex);
    // The number comes from the decoded temporary file, so it is range-checked. Returning a
    // shared_ptr copy keeps the look alive for the caller while m_looks grows.
    if (number < 0 || number >= int(m_looks.size()))
        throw ReportError(QStringLiteral("A temporary file of a report cannot be read."));
    return m_looks[size_t(number)];
}

void PageSpool::addPage(std::vector<PageSlice> slices, const QByteArray& body,
                        const std::vector<SpoolRow>& rows) {
    // Rows are encoded outside the lock. Under it, the picture and then the rows are written back
    // to back, so a page's rows start at offset + length (see pageRows). An empty body records
    // length 0, which paint reads as drawing from the slices.
    const QByteArray encoded = encodeRows(rows);
    QMutexLocker lock(&m_mutex);
    Page page;
    page.slices = std::move(slices);
    page.offset = m_chunkFile.size();
    page.length = body.size();
    page.rowsLength = encoded.size();
    appendTo(m_chunkFile, body);
    appendTo(m_chunkFile, encoded);
    m_pages.push_back(std::move(page));
}

// Caller holds the mutex: the seeks and the read share the file position with the appends. The
// position goes back to the end, and a short read throws.
QByteArray PageSpool::readBack(qint64 offset, qint64 length) const {
    m_chunkFile.flush();
    if (!m_chunkFile.seek(offset))
        throw ReportError(QStringLiteral("A temporary file of a report cannot be read."));
    QByteArray bytes = m_chunkFile.read(length);
    m_chunkFile.seek(m_chunkFile.size());
    if (bytes.size() != length)
        throw ReportError(QStringLiteral("A temporary file of a report cannot be read."));
    return bytes;
}

QByteArray PageSpool::pageBody(int page) const {
    QMutexLocker lock(&m_mutex);
    // Pages are numbered from 1; a number outside 1..pageCount() throws.
    if (page < 1 || page > int(m_pages.size()))
        throw ReportError(QStringLiteral("The report %1 has no page %2.").arg(m_title).arg(page));
    const Page& p = m_pages[size_t(page - 1)];
    return readBack(p.offset, p.length);
}

std::vector<SpoolRow> PageSpool::pageRows(int page) const {
    QByteArray encoded;
    {
        QMutexLocker lock(&m_mutex);
        if (page < 1 || page > int(m_pages.size()))
            throw ReportError(
                QStringLiteral("The report %1 has no page %2.").arg(m_title).arg(page));
        const Page& p = m_pages[size_t(page - 1)];
        encoded = readBack(p.offset + p.length, p.rowsLength);
    }
    return decodeRows(encoded);
}

void PageSpool::appendHtml(const QString& html) {
    QMutexLocker lock(&m_mutex);
    appendTo(m_htmlFile, html.toUtf8());
}

void PageSpool::appendCsv(const QString& text) {
    QMutexLocker lock(&m_mutex);
    appendTo(m_csvFile, text.toUtf8());
}

void PageSpool::finish(qint64 rows) {
    QMutexLocker lock(&m_mutex);
    // Flushed so the chunk file is complete. From here on, edge texts show the final page count.
    m_chunkFile.flush();
    m_finished = true;
    m_rows = rows;
}

int PageSpool::pageCount() const {
    QMutexLocker lock(&m_mutex);
    return int(m_pages.size());
}

bool PageSpool::finished() const {
    QMutexLocker lock(&m_mutex);
    return m_finished;
}

qint64 PageSpool::rows() const {
    QMutexLocker lock(&m_mutex);
    return m_rows;
}

std::vector<PageSlice> PageSpool::page(int page) const {
    QMutexLocker lock(&m_mutex);
    if (page < 1 || page > int(m_pages.size()))
        throw ReportError(QStringLiteral("The report %1 has no page %2.").arg(m_title).arg(page));
    return m_pages[size_t(page - 1)].slices;
}

int PageSpool::chunkCount() const {
    QMutexLocker lock(&m_mutex);
    return int(m_chunks.size());
}

QString PageSpool::chunkHtml(int chunk) const {
    QMutexLocker lock(&m_mutex);
    // at() throws std::out_of_range, not ReportError, for a chunk number out of range.
    const ChunkPlace& place = m_chunks.at(size_t(chunk));
    return QString::fromUtf8(readBack(place.offset, place.length));
}

bool PageSpool::chunkContinuesTable(int chunk) const {
    QMutexLocker lock(&m_mutex);
    return m_chunks.at(size_t(chunk)).continuesTable;
}

QString PageSpool::edgeText(const QString& tmpl, int page) const {
    QMutexLocker lock(&m_mutex);
    // Before finish the total is unknown, so "…" stands for the page count; page 3 of an
    // unfinished report gets "…" as its pages.
    const QString pages = m_finished ? QString::number(m_pages.size()) : QStringLiteral("…");
    return PageEdgeText(m_texts, tmpl, page, pages);
}

QString PageSpool::headerText(int page) const {
    return edgeText(m_texts.headerTemplate, page);
}

QString PageSpool::footerText(int page) const {
    return edgeText(m_texts.footerTemplate, page);
}

QByteArray PageSpool::htmlBytes() const {
    QMutexLocker lock(&m_mutex);
    return readAll(m_htmlFile);
}

QByteArray PageSpool::csvBytes() const {
    QMutexLocker lock(&m_mutex);
    return readAll(m_csvFile);
}

PagePainter::PagePainter(const PageSpool& spool) : m_spool(spool) {}

PagePainter::~PagePainter() = default;

const QTextDocument& PagePainter::chunk(int number) {
    // A hit returns the cached document. A miss lays the chunk out again from its HTML, first
    // evicting the oldest entry when CachedChunks are kept. The reference stays valid only until a
    // later call evicts it.
    for (auto& [n, document] : m_cache)
        if (n == number)
            return *document;
    if (m_cache.size() >= CachedChunks)
        m_cache.pop_front();
    m_cache.emplace_back(number,
                         LayOutChunk(m_spool.chunkHtml(number), m_spool.bodyRect().width()));
    return *m_cache.back().second;
}

void PagePainter::keep(int chunk, std::unique_ptr<QTextDocument> document) {
    // Lets the producer hand over a document it just laid out, so that drawing its pages does not
    // lay it out again; eviction works as in chunk.
    if (m_cache.size() >= CachedChunks)
        m_cache.pop_front();
    m_cache.emplace_back(chunk, std::move(document));
}

void PagePainter::paintBody(QPainter& painter, const std::vector<PageSlice>& slices) {
    const qreal width = m_spool.bodyRect().width();
    for (const PageSlice& slice : slices) {
        const QTextDocument& document = chunk(slice.chunk);
        painter.save();
        painter.translate(0, slice.y - slice.top);
        const QRectF band(0, slice.top, width, slice.bottom - slice.top);
        painter.setClipRect(band, Qt::IntersectClip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = band;
        // Text is drawn black whatever the application palette says.
        context.palette.setColor(QPalette::Text, Qt::black);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
}

void PagePainter::paint(QPainter& painter, int page) {
    // The painter is scaled from LayoutDpi to its device's resolution; a font
    // in points would be scaled twice.
    QFont edgeFont = ReportEdgeFont();
    // Example: a 12 pt font on a 96 dpi image becomes 12 × 300 / 96 = 37.5 pt, or 50 px. The
    // painter's 96/300 scale brings that to 16 px, which is 12 pt at 96 dpi.
    if (const QPaintDevice* device = painter.device())
        edgeFont.setPointSizeF(edgeFont.pointSizeF() * LayoutDpi / device->logicalDpiY());
    PaintPageEdges(painter, edgeFont, m_spool.headerRect(), m_spool.footerRect(),
                   m_spool.headerText(page), m_spool.footerText(page));
    const QRectF body = m_spool.bodyRect();
    const QByteArray data = m_spool.pageBody(page);
    const std::vector<PageSlice> slices = m_spool.page(page);
    painter.save();
    painter.translate(body.topLeft());
    // An empty picture means the page was stored without one, so its body is drawn from the
    // slices' documents.
    if (data.isEmpty()) {
        paintBody(painter, slices);
    } else {
        QPicture picture;
        picture.setData(data.constData(), uint(data.size()));
        painter.save();
        // Playing scales by the device's resolution over the picture's own;
        // the painter is scaled already.
        if (const QPaintDevice* device = painter.device())
            painter.scale(qreal(picture.logicalDpiX()) / device->logicalDpiX(),
                          qreal(picture.logicalDpiY()) / device->logicalDpiY());
        painter.drawPicture(0, 0, picture);
        painter.restore();
    }
    // The edges and the picture set fonts on the painter, so RowPainter's record of the font it
    // last set no longer holds.
    m_rows.forgetFont();
    std::shared_ptr<const RowLook> look;
    int lookNumber = -1;
    for (const SpoolRow& row : m_spool.pageRows(page)) {
        // A look is fetched only when the number changes, so a run of rows with one look takes one
        // lookup.
        if (row.look != lookNumber) {
            look = m_spool.look(row.look);
            lookNumber = row.look;
        }
        // A decoded row must have exactly one text and one width per cell of its look; anything
        // else means the file is damaged, and the row is not drawn.
        if (size_t(row.texts.size()) != look->cells.size() ||
            row.advances.size() != look->cells.size())
            throw ReportError(QStringLiteral("A temporary file of a report cannot be read."));
        m_rows.draw(painter, *look, row.y, row.texts, row.advances);
    }
    painter.restore();
}

QImage PagePainter::image(int page, int dpi) {
    const QPageLayout layout = m_spool.pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paintRect = layout.paintRectPixels(dpi);
    QImage picture = BlankPicture(full.size(), dpi);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The origin moves to the printable area's corner in device pixels, then the scale maps
    // LayoutDpi pixels onto dpi pixels. Example: at 150 dpi the scale is 0.5, so a body 2400 px
    // wide covers 1200 image pixels.
    painter.translate(paintRect.topLeft());
    painter.scale(qreal(dpi) / LayoutDpi, qreal(dpi) / LayoutDpi);
    paint(painter, page);
    return picture;
}

QString PagePainter::text() {
    QString out;
    const int chunks = m_spool.chunkCount();
    for (int c = 0; c < chunks; ++c) {
        // Every chunk is laid out afresh rather than through the cache, and each document is freed
        // once its text is taken.
        const std::unique_ptr<QTextDocument> document =
            LayOutChunk(m_spool.chunkHtml(c), m_spool.bodyRect().width());
        QString part;
        // The flag tells AppendFrameText whether this chunk starts with the head of a table that
        // the previous chunk began.
        AppendFrameText(document->rootFrame(), part, m_spool.chunkContinuesTable(c));
        // A document cut inside a table ends with the empty paragraph the
        // layout puts after a table; the body has none there.
        if (c + 1 < chunks && m_spool.chunkContinuesTable(c + 1) &&
            document->lastBlock().text().isEmpty() && part.endsWith(QLatin1Char('\n')))
            part.chop(1);
        out += part;
    }
    return out;
}

} // namespace reports

#include "ReportStream.h"

#include "BodyParts.h"
#include "FastRows.h"
#include "ReportError.h"
#include "ReportValues.h"
#include "db/Cursor.h"
#include "db/Database.h"
#include "db/DbError.h"
#include "db/Transaction.h"
#include "db/TransactionScope.h"
#include "util/ProgramValues.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace reports {

namespace mstch = kainjow::mustache;

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

// The "<style>" blocks of the body's head: every body document needs them.
QString documentPrefix(const QString& head) {
    static const QRegularExpression style(QStringLiteral("<style[^>]*>.*?</style>"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    QString prefix = QStringLiteral("<html><head><meta charset=\"utf-8\">");
    for (auto it = style.globalMatch(head); it.hasNext();)
        prefix += it.next().captured();
    return prefix + QStringLiteral("</head><body>");
}

// Cuts the body's HTML, given piece by piece, into documents of about a block
// of rows. A cut inside a table closes it, and the next document opens it
// again with its head, so that each document is whole.
class Chunker {
public:
    using Emit = std::function<void(const QString& html, bool continuesTable, bool last)>;
    Chunker(int blockRows, Emit sink) : m_blockRows(blockRows), m_emit(std::move(sink)) {}

    void setPrefix(const QString& prefix) { m_prefix = prefix; }
    // A document also ends after this many rows of a table (0: never), so
    // that the rest of the table can go on from the measure of its rows.
    void setTableCut(int rows) { m_tableCut = rows; }

    // `isRow`: a row of the list, after which a document may end.
    void add(const QString& html, bool isRow) {
        const qsizetype base = m_text.size();
        m_text += html;
        m_restart = false;
        trackTables(html, base);
        if (isRow)
            ++m_rows;
        if (isRow && m_depth == 1)
            ++m_tableRows;
        if (isRow && m_depth <= 1 &&
            (m_rows >= m_blockRows || (m_depth == 1 && m_tableCut > 0 && m_tableRows >= m_tableCut)))
            cut();
    }

    // Just cut inside a table: what follows continues it in a new document.
    bool atTableRestart() const { return m_restart; }
    bool insideTable() const { return m_depth > 0; }
    // The document that a cut inside a table begins the next one with.
    const QString& text() const { return m_text; }

    void finish() {
        if (m_rows > 0 || !m_emitted || m_text.size() > m_prefix.size() + m_openText.size())
            emitText(m_text, true);
    }

private:
    void trackTables(const QString& html, qsizetype base) {
        static const QRegularExpression tag(QStringLiteral("<(/?)table\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
        for (auto it = tag.globalMatch(html); it.hasNext();) {
            const auto match = it.next();
            if (match.captured(1).isEmpty()) {
                if (m_depth++ == 0) {
                    m_tableRows = 0;
                    m_tableStart = base + match.capturedStart();
                    m_openText.clear();
                }
            } else if (m_depth > 0 && --m_depth == 0) {
                m_openText.clear();
            }
        }
    }

    // The table's start tag with its head rows: what opens it again.
    QString openText() {
        if (!m_openText.isEmpty())
            return m_openText;
        const QString rest = m_text.mid(m_tableStart);
        const qsizetype head = rest.indexOf(QLatin1String("</thead>"), 0, Qt::CaseInsensitive);
        const qsizetype firstRow = rest.indexOf(QLatin1String("<tr"), 0, Qt::CaseInsensitive);
        const qsizetype headStart = rest.indexOf(QLatin1String("<thead"), 0, Qt::CaseInsensitive);
        if (head >= 0 && headStart >= 0 && (firstRow < 0 || headStart < firstRow))
            m_openText = rest.left(head + 8);
        else
            m_openText = rest.left(rest.indexOf(QLatin1Char('>')) + 1);
        return m_openText;
    }

    void cut() {
        if (m_depth == 0) {
            emitText(m_text, false);
            m_text = m_prefix;
            m_continues = false;
        } else {
            const QString open = openText();
            emitText(m_text + QStringLiteral("</table>"), false);
            m_text = m_prefix + open;
            m_tableStart = m_prefix.size();
            m_continues = true;
            m_restart = true;
        }
        m_rows = 0;
        m_tableRows = 0;
    }

    void emitText(const QString& text, bool last) {
        m_emit(text, m_continues, last);
        m_emitted = true;
    }

    int m_blockRows;
    Emit m_emit;
    QString m_prefix;
    QString m_text;
    int m_rows = 0;
    int m_tableCut = 0;
    int m_tableRows = 0; // of the open table in this document
    int m_depth = 0;
    qsizetype m_tableStart = 0;
    QString m_openText;
    bool m_continues = false;
    bool m_emitted = false;
    bool m_restart = false;
};

// Where a page may break in a laid-out body document: before a top-level
// paragraph or frame, or before a row of a top-level table.
struct Break {
    qreal top = 0;
    int table = -1; // index into the document's table heads; -1 outside tables
    bool header = false;
    bool emptyBlock = false;
};

struct TableHead {
    qreal top = 0;
    qreal bottom = 0; // equal to top: the table has no header rows
    // Kept free below a row at the foot of a page, as the text layout's own
    // page breaks do: the table's bottom margin and border.
    qreal footRoom = 0;
};

void collectBreaks(const QTextDocument& document, std::vector<Break>& breaks,
                   std::vector<TableHead>& heads) {
    const QAbstractTextDocumentLayout& layout = *document.documentLayout();
    // The paragraph after a frame tells a top inside the frame's last line;
    // it starts where the frame ends.
    qreal frameEnd = 0;
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it) {
        QTextFrame* frame = it.currentFrame();
        if (!frame) {
            const QTextBlock block = it.currentBlock();
            breaks.push_back({std::max(frameEnd, layout.blockBoundingRect(block).top()), -1, false,
                              block.text().isEmpty()});
            continue;
        }
        const QRectF rect = layout.frameBoundingRect(frame);
        frameEnd = rect.bottom();
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table || table->rows() == 0) {
            breaks.push_back({rect.top(), -1, false});
            continue;
        }
        const int index = int(heads.size());
        const int headerRows = std::min(table->format().headerRowCount(), table->rows());
        std::vector<qreal> tops(size_t(table->rows()) + 1);
        qreal previous = rect.top();
        for (int r = 0; r < table->rows(); ++r) {
            const qreal top = r == 0 ? rect.top() : TableRowTop(layout, *table, r);
            previous = std::max(previous, std::min(top, rect.bottom()));
            tops[size_t(r)] = previous;
            breaks.push_back({previous, index, r < headerRows});
        }
        tops.back() = rect.bottom();
        const QTextTableFormat format = table->format();
        heads.push_back({tops[0], tops[size_t(headerRows)],
                         format.bottomMargin() + format.border() + format.cellSpacing()});
    }
}

// Puts the bands of laid-out body documents on pages: a band that does not
// fit below the page's content starts the next page, and a table that goes
// on over a page break gets its header rows again at the top of the page.
class Paginator {
public:
    Paginator(PageSpool& spool, std::function<void(int pages)> pageDone)
        : m_spool(spool), m_height(spool.bodyRect().height()), m_pageDone(std::move(pageDone)),
          m_painter(spool) {}

    // The painter that draws the finished pages' pictures; it keeps the body
    // documents they show.
    PagePainter& painter() { return m_painter; }

    // The table the last document placed ends with, for rows drawn without
    // a document (placeRow): the document's number and the table's head.
    struct LastTable {
        int chunk = -1;
        TableHead head;
    };
    // The last band placed ends `gap` higher: what a table puts below its
    // last row where a document was cut inside it.
    void pullBack(qreal gap) {
        if (m_slices.empty() || gap <= 0)
            return;
        PageSlice& last = m_slices.back();
        const qreal cut = std::min(gap, last.bottom - last.top);
        last.bottom -= cut;
        m_y -= cut;
    }

    // A row of the last table drawn by its measured geometry, placed as the
    // document's rows are: on the next page with the head when it does not fit.
    void placeRow(const std::shared_ptr<const RowGeometry>& geometry, const SimpleRow& row,
                  std::vector<qreal> advances) {
        const qreal height = geometry->height();
        const TableHead& head = m_lastTable.head;
        if (m_y > 0 && m_y + height + head.footRoom > m_height + 0.5)
            newPage();
        if (m_y == 0 && head.bottom > head.top)
            add(m_lastTable.chunk, head.top, head.bottom);
        m_rows.push_back({m_y, geometry, row.texts, std::move(advances)});
        m_y += height;
    }

    // `last`: the body's last document; any other was cut from the body.
    void place(int chunk, const QTextDocument& document, bool continuesTable, bool last) {
        std::vector<Break> breaks;
        std::vector<TableHead> heads;
        collectBreaks(document, breaks, heads);
        m_lastTable = {};
        if (!heads.empty())
            m_lastTable = {chunk, heads.back()};
        qreal end = document.documentLayout()->documentSize().height();
        // The empty paragraph the text layout puts after a table that ends a
        // document is not in the body where the document was cut from it.
        if (!last && breaks.size() >= 2 && breaks.back().emptyBlock &&
            breaks[breaks.size() - 2].table >= 0) {
            end = breaks.back().top;
            breaks.pop_back();
        }
        size_t first = 0;
        if (continuesTable) {
            // The table's start and head repeat what the page already shows.
            while (first < breaks.size() && breaks[first].table < 0)
                ++first;
            while (first < breaks.size() && breaks[first].table == 0 && breaks[first].header)
                ++first;
            // A table that ends before another row: its end is still its own.
            if (!heads.empty() && (first == breaks.size() || breaks[first].table != 0) &&
                first > 0 && breaks[first - 1].table == 0)
                breaks.insert(breaks.begin() + qsizetype(first),
                              Break{heads[0].bottom - heads[0].footRoom, 0, false});
        } else if (!breaks.empty()) {
            breaks.front().top = 0; // what stands above the first paragraph
        }
        for (size_t i = first; i < breaks.size(); ++i) {
            const Break& b = breaks[i];
            const qreal bottom = i + 1 < breaks.size() ? breaks[i + 1].top : end;
            if (bottom <= b.top)
                continue;
            const qreal footRoom = b.table >= 0 ? heads[size_t(b.table)].footRoom : 0;
            if (m_y > 0 && m_y + (bottom - b.top) + footRoom > m_height + 0.5)
                newPage();
            if (m_y == 0 && b.table >= 0 && !b.header) {
                const TableHead& head = heads[size_t(b.table)];
                if (head.bottom > head.top)
                    add(chunk, head.top, head.bottom);
            }
            qreal top = b.top;
            while (bottom - top > m_height - m_y + 0.5 && m_y == 0) {
                add(chunk, top, top + m_height); // taller than a page: cut anywhere
                top += m_height;
                newPage();
            }
            add(chunk, top, bottom);
        }
    }

    void finish() {
        if (!m_slices.empty() || !m_rows.empty() || m_spool.pageCount() == 0)
            newPage();
    }

private:
    void add(int chunk, qreal top, qreal bottom) {
        if (!m_slices.empty()) {
            PageSlice& last = m_slices.back();
            if (last.chunk == chunk && qAbs(last.bottom - top) < 0.01 &&
                qAbs(last.y + (last.bottom - last.top) - m_y) < 0.01) {
                last.bottom = bottom;
                m_y += bottom - top;
                return;
            }
        }
        m_slices.push_back({chunk, top, bottom, m_y});
        m_y += bottom - top;
    }

    void newPage() {
        // The bands of body documents as a picture: drawing them again
        // (preview, PDF) needs no layout. The rows drawn from a measure go
        // as their texts and are drawn straight onto each device.
        QByteArray body;
        if (!m_slices.empty()) {
            QPicture picture;
            {
                QPainter painter(&picture);
                m_painter.paintBody(painter, m_slices);
            }
            body = QByteArray(picture.data(), int(picture.size()));
        }
        std::vector<SpoolRow> rows;
        rows.reserve(m_rows.size());
        for (FastRow& row : m_rows) {
            if (row.geometry != m_lookOf) {
                m_lookOf = row.geometry;
                m_look = m_spool.addLook(row.geometry->look());
            }
            rows.push_back({m_look, row.y, std::move(row.texts), std::move(row.advances)});
        }
        m_rows.clear();
        m_spool.addPage(std::move(m_slices), body, rows);
        m_slices.clear();
        m_y = 0;
        if (m_pageDone)
            m_pageDone(m_spool.pageCount());
    }

    PageSpool& m_spool;
    qreal m_height;
    std::function<void(int)> m_pageDone;
    PagePainter m_painter;
    std::vector<PageSlice> m_slices;
    struct FastRow {
        qreal y = 0;
        std::shared_ptr<const RowGeometry> geometry;
        QStringList texts;
        std::vector<qreal> advances;
    };
    std::vector<FastRow> m_rows; // the page's rows drawn without a document
    std::shared_ptr<const RowGeometry> m_lookOf; // the geometry whose look is m_look
    int m_look = -1;
    LastTable m_lastTable;
    qreal m_y = 0;
};

QString csvLine(const std::vector<QVariant>& row) {
    QStringList cells;
    for (const QVariant& value : row)
        cells.append(CsvField(CsvText(value)));
    return cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

QString csvHead(const QStringList& fields) {
    QStringList cells;
    for (const QString& field : fields)
        cells.append(CsvField(field));
    return cells.join(QLatin1Char(';')) + QStringLiteral("\r\n");
}

// The long list: the first grouped query, else the first.
size_t listQueryIndex(const ReportTemplate& t) {
    for (size_t i = 0; i < t.queries.size(); ++i)
        if (!t.queries[i].groupField.isEmpty())
            return i;
    return 0;
}


// The rows of the table a document ends in, measured on its last but one
// row (the last one tells where it ends), whose HTML was `row`.
std::shared_ptr<const RowGeometry> measureLastRows(const QTextDocument& document,
                                                   const QString& row) {
    QTextTable* table = nullptr;
    for (auto it = document.rootFrame()->begin(); !it.atEnd(); ++it)
        if (QTextFrame* frame = it.currentFrame())
            table = qobject_cast<QTextTable*>(frame);
    const std::optional<SimpleRow> simple = ParseSimpleRow(row);
    if (!table || !simple || table->rows() < 2)
        return nullptr;
    return RowGeometry::measure(document, *table, table->rows() - 2, *simple);
}

} // namespace

ReportStream::ReportStream(const Report& report, std::shared_ptr<PageSpool> spool)
    : m_report(report), m_spool(std::move(spool)) {}

bool ReportStream::run(db::Database& database, const std::atomic<bool>& cancel) {
    const ReportTemplate& t = m_report.reportTemplate();
    qint64 rows = 0;
    m_fastRowCount = 0;
    Paginator paginator(*m_spool, [&](int pages) {
        if (m_progress)
            m_progress(pages, rows);
    });
    const qreal width = m_spool->bodyRect().width();
    // How the rows of the table a document was cut in go on, measured on its
    // last rows; null when they need the document's layout.
    std::shared_ptr<const RowGeometry> geometry;
    bool freshGeometry = false; // no row drawn from it yet
    int failedMeasures = 0;     // in a row
    QString rowBefore; // the last two rows laid out in documents
    QString lastRow;
    Chunker* cutter = nullptr;
    Chunker chunker(m_blockRows, [&](const QString& html, bool continuesTable, bool last) {
        const int chunk = m_spool->addChunk(html, continuesTable);
        std::unique_ptr<QTextDocument> document = LayOutChunk(html, width);
        const QTextDocument& laidOut = *document;
        paginator.painter().keep(chunk, std::move(document));
        paginator.place(chunk, laidOut, continuesTable, last);
        geometry.reset();
        if (m_fastRows && !last && cutter->insideTable()) {
            geometry = measureLastRows(laidOut, rowBefore);
            freshGeometry = true;
            // Where the measure fails again and again (a template whose rows
            // it cannot draw), tables are laid out in whole blocks again
            // until a block's rows can be measured.
            failedMeasures = geometry ? 0 : failedMeasures + 1;
            cutter->setTableCut(failedMeasures < 3 ? TableMeasureRows : 0);
        }
        if (m_progress)
            m_progress(m_spool->pageCount(), rows);
    });
    cutter = &chunker;
    if (m_fastRows)
        chunker.setTableCut(TableMeasureRows);

    const size_t listIndex = listQueryIndex(t);
    const TemplateQuery* list = t.queries.empty() ? nullptr : &t.queries[listIndex];
    const BodyParts parts = list ? SplitBody(t.body, list->name, !list->groupField.isEmpty())
                                 : BodyParts();
    if (!parts.found) {
        // A body that does not walk its list at its top: laid out as a whole.
        const RenderedReport whole = m_report.run(database);
        m_spool->setPageTexts(whole.pageTexts());
        m_spool->appendHtml(whole.html());
        m_spool->appendCsv(whole.csvText());
        chunker.add(whole.html(), false);
        chunker.finish();
        paginator.finish();
        m_spool->finish(whole.queries().empty() ? 0 : qint64(whole.queries().front().rows.size()));
        return true;
    }

    // One snapshot for the whole run: a list read over minutes stays one list.
    db::Transaction transaction(database, db::TransactionKind::ReadOnlyConsistency);
    db::TransactionScope scope(transaction);
    RenderedReport::PageTexts texts;
    mstch::data data = m_report.baseData(texts);
    for (size_t i = 0; i < t.queries.size(); ++i) {
        if (i == listIndex)
            continue;
        const QueryRows small = m_report.read(database, transaction, t.queries[i]);
        m_report.addQueryData(data, small, t.queries[i], texts);
        if (i == 0) {
            QString csv = csvHead(small.fields);
            for (const auto& row : small.rows)
                csv += csvLine(row);
            m_spool->appendCsv(csv);
        }
    }

    db::Cursor cursor(database, transaction);
    cursor.setSql(m_report.queryText(*list));
    bool more = false;
    try {
        m_report.bind(cursor, *list);
        cursor.open();
        more = cursor.next();
    } catch (const db::DbError& e) {
        throw m_report.queryError(*list, e);
    }
    const QStringList fields = cursor.fieldNames();
    const int groupIndex = parts.grouped ? m_report.groupFieldIndex(*list, fields) : -1;
    std::vector<QVariant> row(size_t(fields.size()));
    auto readRow = [&] {
        for (int f = 0; f < fields.size(); ++f)
            row[size_t(f)] = cursor.value(f);
    };
    // The head, the tail and the page texts see the list's first row only
    // (enough for "{{^list}}" and "{{#list}}{{FIELD}}{{/list}}").
    QueryRows firstRow{list->name, fields, {}};
    if (more) {
        readRow();
        firstRow.rows.push_back(row);
    }
    m_report.addQueryData(data, firstRow, *list, texts);
    m_spool->setPageTexts(texts);
    QString csv = listIndex == 0 ? csvHead(fields) : QString();

    auto compile = [&](const QString& text) {
        auto part = std::make_unique<mstch::mustache>(utf8(text));
        if (!part->is_valid())
            throw ReportError(QStringLiteral("%1, line %2: the body cannot be rendered: %3")
                                  .arg(t.source)
                                  .arg(t.bodyLine)
                                  .arg(QString::fromStdString(part->error_message())));
        return part;
    };
    const auto head = compile(parts.head);
    const auto groupOpen = compile(parts.groupOpen);
    const auto rowPart = compile(parts.row);
    const auto groupClose = compile(parts.groupClose);
    const auto tail = compile(parts.tail);
    mstch::context<std::string> context(&data);
    auto render = [&](mstch::mustache& part) {
        std::string out = part.render(context);
        if (!part.is_valid())
            throw ReportError(QStringLiteral("%1, line %2: the body cannot be rendered: %3")
                                  .arg(t.source)
                                  .arg(t.bodyLine)
                                  .arg(QString::fromStdString(part.error_message())));
        return QString::fromStdString(out);
    };
    QString raw;
    // Rows drawn by the measured geometry since the last document: their
    // HTML is kept as a document of its own for the exports.
    QString fastHtml;
    int fastCount = 0;
    auto flushFast = [&] {
        if (fastCount == 0)
            return;
        m_spool->addChunk(chunker.text() + fastHtml + QStringLiteral("</table>"), true);
        fastHtml.clear();
        fastCount = 0;
        if (m_progress)
            m_progress(m_spool->pageCount(), rows);
    };
    auto keepHtml = [&](const QString& html) {
        raw += html;
        if (raw.size() > 65536) {
            m_spool->appendHtml(raw);
            raw.clear();
        }
    };
    auto add = [&](const QString& html, bool isRow) {
        flushFast();
        if (isRow) {
            rowBefore = lastRow;
            lastRow = html;
        }
        chunker.add(html, isRow);
        keepHtml(html);
    };
    std::vector<qreal> advances;
    auto addRow = [&](const QString& html) {
        if (geometry && chunker.atTableRestart()) {
            const std::optional<SimpleRow> simple = ParseSimpleRow(html);
            if (simple && geometry->accepts(*simple, advances)) {
                if (freshGeometry)
                    paginator.pullBack(geometry->endGap());
                freshGeometry = false;
                paginator.placeRow(geometry, *simple, advances);
                ++m_fastRowCount;
                fastHtml += html;
                keepHtml(html);
                if (++fastCount >= m_blockRows)
                    flushFast();
                return;
            }
        }
        add(html, true);
    };

    const QString headHtml = render(*head);
    chunker.setPrefix(documentPrefix(headHtml));
    add(headHtml, false);
    mstch::data group;
    bool inGroup = false;
    QVariant groupValue;
    while (more) {
        if (cancel.load())
            return false;
        if (parts.grouped && (!inGroup || row[size_t(groupIndex)] != groupValue)) {
            if (inGroup) {
                add(render(*groupClose), false);
                context.pop();
            }
            group = RowData(fields, row);
            groupValue = row[size_t(groupIndex)];
            context.push(&group);
            inGroup = true;
            add(render(*groupOpen), false);
        }
        const mstch::data rowData = RowData(fields, row);
        context.push(&rowData);
        const QString html = render(*rowPart);
        context.pop();
        ++rows;
        if (listIndex == 0)
            csv += csvLine(row);
        addRow(html);
        if (csv.size() > 65536) {
            m_spool->appendCsv(csv);
            csv.clear();
        }
        try {
            more = cursor.next();
            if (more)
                readRow();
        } catch (const db::DbError& e) {
            throw m_report.queryError(*list, e);
        }
    }
    if (inGroup) {
        add(render(*groupClose), false);
        context.pop();
    }
    add(render(*tail), false);
    flushFast();
    m_spool->appendHtml(raw);
    m_spool->appendCsv(csv);
    if (cancel.load())
        return false;
    chunker.finish();
    paginator.finish();
    m_spool->finish(rows);
    if (m_progress)
        m_progress(m_spool->pageCount(), rows);
    return true;
}

bool PrintPages(const PageSpool& spool, QPagedPaintDevice& device, QPainter& painter,
                const std::atomic<bool>& cancel,
                const std::function<void(int page, int pages)>& progress) {
    const int pages = spool.pageCount();
    const qreal scale = qreal(device.logicalDpiX()) / LayoutDpi;
    PagePainter pagePainter(spool);
    for (int page = 1; page <= pages; ++page) {
        if (cancel.load())
            return false;
        if (page > 1)
            device.newPage();
        painter.save();
        painter.scale(scale, scale);
        pagePainter.paint(painter, page);
        painter.restore();
        if (progress)
            progress(page, pages);
    }
    return true;
}

bool WritePdf(const PageSpool& spool, const QString& path, const std::atomic<bool>& cancel,
              const std::function<void(int page, int pages)>& progress) {
    // Written beside its place and renamed into it at the end: a file of that
    // name is always a whole report.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setPageLayout(spool.pageLayout());
        writer.setResolution(LayoutDpi);
        writer.setTitle(spool.title());
        writer.setCreator(util::ProductCaption());
        QPainter painter(&writer);
        if (!painter.isActive())
            throw ReportError(QStringLiteral("The file %1 cannot be written.").arg(path));
        if (!PrintPages(spool, writer, painter, cancel, progress)) {
            painter.end();
            file.cancelWriting();
            return false;
        }
    }
    if (!file.commit())
        throw ReportError(
            QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
    return true;
}

void WriteSpoolHtml(const PageSpool& spool, const QString& path) {
    WriteReportFile(path, spool.htmlBytes());
}

void WriteSpoolText(const PageSpool& spool, const QString& path) {
    PagePainter painter(spool);
    WriteReportFile(path, painter.text().toUtf8());
}

void WriteSpoolCsv(const PageSpool& spool, const QString& path) {
    WriteReportFile(path, QByteArray("\xEF\xBB\xBF") + spool.csvBytes());
}

void WriteSpoolImage(const PageSpool& spool, const QString& path, int page, int dpi) {
    PagePainter painter(spool);
    if (!painter.image(page, dpi).save(path))
        throw ReportError(QStringLiteral("The file %1 cannot be written.").arg(path));
}

} // namespace reports

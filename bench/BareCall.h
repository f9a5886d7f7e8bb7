/*
 * Prepares one statement through the client library and lays out its input message in a buffer.
 * The input metadata is rebuilt so that every parameter can be null and fixed text becomes varying
 * text, and each parameter's value offset, null-indicator offset and base type are cached. Setters
 * write straight into the buffer at those offsets, and execute sends the buffer as it stands.
 * Values therefore stay set from one execute to the next, and the transaction given at
 * construction must stay open while the object is used.
 */
#pragma once

// The benchmarks' floor for procedure calls: a prepared "execute procedure"
// whose input message is laid out by the client library and filled straight
// into its buffer, with none of the program's parameter handling.

#include "db/Database.h"
#include "db/FbApi.h"
#include "db/Transaction.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

class BareCall {
public:
    BareCall(db::Database& database, db::Transaction& transaction, const char* sql)
        : m_attachment(database.attachment()), m_st(db::fb::master()->getStatus()) {
        using namespace Firebird;
        m_tra = transaction.handle();
        m_stmt =
            m_attachment->prepare(&m_st, m_tra, 0, sql, 1, IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* in = m_stmt->getInputMetadata(&m_st);
        IMetadataBuilder* b = in->getBuilder(&m_st);
        for (unsigned i = 0; i < in->getCount(&m_st); ++i) {
            // Clearing the low bit gives the base type, and the +1 below sets it again, so every
            // parameter gets a null indicator.
            const unsigned t = in->getType(&m_st, i) & ~1u;
            b->setType(&m_st, i, (t == SQL_TEXT ? SQL_VARYING : t) + 1);
        }
        m_meta = b->getMetadata(&m_st);
        b->release();
        in->release();
        // The zeroed buffer means every indicator starts at zero, which reads as not null with a
        // zero value.
        m_buf.assign(m_meta->getMessageLength(&m_st), 0);
        for (unsigned i = 0; i < m_meta->getCount(&m_st); ++i) {
            m_off.push_back(m_meta->getOffset(&m_st, i));
            m_nul.push_back(m_meta->getNullOffset(&m_st, i));
            m_typ.push_back(m_meta->getType(&m_st, i) & ~1u);
        }
    }
    ~BareCall() {
        m_meta->release();
        m_stmt->free(&m_st);
        m_st.dispose();
    }

    void setNull(unsigned i) {
        const short minus = -1;
        std::memcpy(&m_buf[m_nul[i]], &minus, 2);
    }
    void setInt(unsigned i, int v) {
        notNull(i);
        // A short parameter keeps only the low 16 bits of v, and every other type gets 4 bytes.
        if (m_typ[i] == SQL_SHORT) {
            const short s = short(v);
            std::memcpy(&m_buf[m_off[i]], &s, 2);
        } else {
            std::memcpy(&m_buf[m_off[i]], &v, 4);
        }
    }
    void setText(unsigned i, const char* utf8) {
        const QByteArray w = db::fb::toWire(QString::fromUtf8(utf8));
        notNull(i);
        const auto len = static_cast<unsigned short>(w.size());
        // The varying layout is a 2-byte length followed by the bytes.
        std::memcpy(&m_buf[m_off[i]], &len, 2);
        std::memcpy(&m_buf[m_off[i] + 2], w.constData(), len);
    }
    // "dd.mm.yyyy", or null when empty.
    void setDate(unsigned i, const char* text) {
        int d = 0, m = 0, y = 0;
        // Text that does not match, including an empty string, makes the parameter null.
        if (std::sscanf(text, "%d.%d.%d", &d, &m, &y) != 3) {
            setNull(i);
            return;
        }
        notNull(i);
        // Only the date half is set, so the time of day stays zero.
        ISC_TIMESTAMP stamp{};
        stamp.timestamp_date =
            db::fb::master()->getUtilInterface()->encodeDate(unsigned(y), unsigned(m), unsigned(d));
        std::memcpy(&m_buf[m_off[i]], &stamp, sizeof stamp);
    }
    void setDouble(unsigned i, double v) {
        notNull(i);
        std::memcpy(&m_buf[m_off[i]], &v, 8);
    }
    void setBlob(unsigned i, const QByteArray& data) {
        ISC_QUAD id{};
        Firebird::IBlob* blob = m_attachment->createBlob(&m_st, m_tra, &id, 0, nullptr);
        // The data goes in segments of at most 32768 bytes, so 70000 bytes become 32768, 32768 and
        // 4464. Empty data writes no segment but still creates a blob.
        for (qsizetype at = 0; at < data.size(); at += 32768) {
            const unsigned length = unsigned(std::min<qsizetype>(32768, data.size() - at));
            blob->putSegment(&m_st, length, data.constData() + at);
        }
        blob->close(&m_st);
        notNull(i);
        std::memcpy(&m_buf[m_off[i]], &id, sizeof id);
    }
    void execute() { m_stmt->execute(&m_st, m_tra, m_meta, m_buf.data(), nullptr, nullptr); }

private:
    void notNull(unsigned i) { std::memset(&m_buf[m_nul[i]], 0, 2); }

    Firebird::IAttachment* m_attachment;
    Firebird::ThrowStatusWrapper m_st;
    Firebird::ITransaction* m_tra = nullptr;
    Firebird::IStatement* m_stmt = nullptr;
    Firebird::IMessageMetadata* m_meta = nullptr;
    std::vector<unsigned char> m_buf;
    std::vector<unsigned> m_off, m_nul, m_typ;
};

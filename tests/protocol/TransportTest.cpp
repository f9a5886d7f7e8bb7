/*
 * Exercises the wire format over a real loopback TCP connection. Each block is a 4-byte big-endian
 * length followed by a zip archive whose first entry holds the XML text. Tests send through
 * TIMessage or TISendXML on one end and receive with TIMessage or TIXML on the other, inspect
 * archives with libzip, and feed hand-made or fixture archives to check that bad lengths,
 * oversized or over-compressed entries, damaged data and bad XML each end in BlockError. Other
 * cases cover line reads, write buffering, timeouts, connect failures, default limits and progress
 * events. Where a payload is large, the sender runs on its own thread so the reader can drain the
 * socket while it writes.
 */
#include "protocol/Message.h"
#include "protocol/ProtocolError.h"
#include "protocol/TcpConnection.h"
#include "protocol/ZipBlock.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <thread>
#include <zip.h>

using namespace protocol;

namespace {

// Both ends of one loopback connection.
struct LoopbackPair {
    TcpListener listener;
    TcpConnection client;
    std::unique_ptr<TcpConnection> server;

    LoopbackPair() {
        // Port 0 lets the system choose a free port, which the client then reads back from the
        // listener.
        listener.listen(QStringLiteral("127.0.0.1"), 0);
        client.setHost(QStringLiteral("127.0.0.1"));
        client.setPort(listener.port());
        client.connect();
        // accept yields null if no client arrives within its wait, and that null fails the
        // expectation below.
        server = listener.accept(5000);
        EXPECT_TRUE(server);
    }
};

// Lays the value out most significant byte first, as the length prefix is: 300 becomes 00 00 01
// 2C.
QByteArray bigEndian(qint32 value) {
    QByteArray raw(4, Qt::Uninitialized);
    qToBigEndian(value, raw.data());
    return raw;
}

// Frames an archive the way a sender does: its length prefix, then the archive bytes.
QByteArray block(const QByteArray& archive) {
    return bigEndian(qint32(archive.size())) + archive;
}

// A fixture that cannot be opened fails the test and yields an empty array.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(VITRANT_PROTOCOL_FIXTURES "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray archiveOf(const char* entryName, const std::string& text) {
    return PackZipEntry(QLatin1String(entryName), text);
}

// The entries of an archive as libzip reads them: name, method and data.
struct ZipEntry {
    std::string name;
    int method;
    std::string data;
};

// Opens the archive from memory with consistency checks and reads every entry whole. A buffer that
// libzip refuses fails the test and yields no entries. A free flag of 0 leaves the QByteArray's
// buffer with its owner, and zip_discard releases the handle without writing anything back.
std::vector<ZipEntry> readArchive(const QByteArray& archive) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.constData(), archive.size(), 0, &error);
    zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_TRUE(zip);
    std::vector<ZipEntry> entries;
    // The zip check keeps a failed open from being used.
    for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, zip_uint64_t(i), 0, &stat);
        // stat.size is the uncompressed size, so the string is sized to hold the inflated data
        // exactly.
        std::string data(stat.size, '\0');
        zip_file_t* file = zip_fopen_index(zip, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(file, data.data(), stat.size), zip_int64_t(stat.size));
        zip_fclose(file);
        entries.push_back({stat.name, stat.comp_method, data});
    }
    if (zip)
        zip_discard(zip);
    return entries;
}

TEST(TransportTest, MessageBlockIsBigEndianLengthAndOneDeflatedEntry) {
    LoopbackPair pair;
    // Ten repetitions make the document at least 300 bytes, as the ASSERT checks, before the
    // compression method of its entry is tested.
    const QString text = QStringLiteral("Odeslání objednávky č.%1 ").arg(12).repeated(10);
    TIMessage message(50, QStringList{QStringLiteral("obj_id=12")}, text);
    ASSERT_GE(message.Document()->toText().size(), 300u);
    message.Send(pair.client);

    // The server end reads the prefix and archive by hand, so the framing is checked independently
    // of the Receive path.
    const qint32 length = pair.server->readInt32();
    const QByteArray archive = pair.server->readBytes(length);
    const std::vector<ZipEntry> entries = readArchive(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "message.xml");
    EXPECT_EQ(entries[0].method, ZIP_CM_DEFLATE);
    // rfind from position 0 is a starts-with test: it yields 0 only if the entry begins with the
    // declaration and root.
    EXPECT_EQ(entries[0].data.rfind("<?xml version=\"1.0\"?><Message>", 0), 0u);
    EXPECT_EQ(entries[0].data.find("encoding"), std::string::npos);
    EXPECT_EQ(entries[0].data, message.Document()->toText());
}

TEST(TransportTest, SentMessageArrivesWhole) {
    LoopbackPair pair;
    TIMessage(20, QStringList{QStringLiteral("datum='01.02.2024 10:00:00'")},
              QStringLiteral("Akt. statistik"))
        .Send(pair.client);
    TIMessage reply;
    // Receive returns the parsed document, and IsMessage then reports that the entry was
    // message.xml.
    TXMLMessage received = BindMessage(reply.Receive(*pair.server));
    EXPECT_TRUE(reply.IsMessage());
    EXPECT_EQ(received.ID(), 20);
    EXPECT_EQ(received.TEXT(), QStringLiteral("Akt. statistik"));
    EXPECT_EQ(received.Param()[0].VALUE(), QStringLiteral("'01.02.2024 10:00:00'"));
}

TEST(TransportTest, ArchivesOfAnotherZipToolAreRead) {
    // The stored and deflated archives made by another tool are framed here and fed to TIXML. Both
    // must decode to the same greeting Message.
    for (const char* name : {"stored.zip", "deflated.zip"}) {
        LoopbackPair pair;
        pair.server->write(block(fixture(name)));
        TIXML data;
        TXMLMessage message = BindMessage(data.Receive(pair.client));
        EXPECT_TRUE(data.IsMessage()) << name;
        EXPECT_EQ(message.TEXT(), QStringLiteral("Vítejte")) << name;
    }
}

TEST(TransportTest, OnlyTheFirstOfTwoEntriesIsRead) {
    LoopbackPair pair;
    pair.server->write(block(fixture("two-entries.zip")));
    TIXML data;
    XmlDocumentPtr document = data.Receive(pair.client);
    // The archive's first entry is obj.xml, so IsMessage is false and the document is the
    // OrderInfo one. The second entry is never read.
    EXPECT_EQ(data.ReceivedEntryName(), QStringLiteral("obj.xml"));
    EXPECT_FALSE(data.IsMessage());
    EXPECT_STREQ(document->root().name(), "OrderInfo");
}

TEST(TransportTest, IsMessageComparesTheEntryNameExactly) {
    const struct {
        const char* entryName;
        bool isMessage;
    } cases[] = {{"message.xml", true}, {"obj.xml", false}, {"Message.xml", false}};
    for (const auto& c : cases) {
        LoopbackPair pair;
        pair.server->write(block(archiveOf(c.entryName, "<Message><ID>0</ID></Message>")));
        TIXML data;
        data.Receive(pair.client);
        EXPECT_EQ(data.IsMessage(), c.isMessage) << c.entryName;
    }
}

TEST(TransportTest, SendXmlNamesItsEntryAfterTheDocumentsFileName) {
    const struct {
        const char* fileName;
        const char* entryName;
    } cases[] = {{"", "file.xml"}, {"obj.xml", "obj.xml"}};
    for (const auto& c : cases) {
        XmlDocumentPtr document = NewXmlDocument("Order");
        document->setFileName(QLatin1String(c.fileName));
        TISendXML send(document);
        EXPECT_EQ(send.EntryName(), QLatin1String(c.entryName));
        LoopbackPair pair;
        send.Send(pair.client);
        TIXML data;
        data.Receive(*pair.server);
        EXPECT_EQ(data.ReceivedEntryName(), QLatin1String(c.entryName));
    }
}

TEST(TransportTest, ProgressCountsDataBlocksInReceiveBufferChunks) {
    LoopbackPair pair;
    std::string text = "<Faktury>";
    for (int i = 0; i < 2000; ++i)
        text += "<DFaktura ID_FAKTURA=\"" + std::to_string(i * 7919 % 100003) + "\"/>";
    text += "</Faktury>";
    const QByteArray archive = archiveOf("file.xml", text);
    ASSERT_GT(archive.size(), 2 * 512);
    pair.server->write(block(archive));

    std::vector<qint64> totals, counts;
    bool messageTransfer = true;
    pair.client.events().workBegin = [&](qint64 total) { totals.push_back(total); };
    pair.client.events().work = [&](qint64 count) {
        counts.push_back(count);
        // isMessageTransfer is sampled while the transfer is in progress and must stay false for a
        // data document.
        messageTransfer = pair.client.isMessageTransfer();
    };
    TIXML data;
    data.Receive(pair.client);
    EXPECT_FALSE(messageTransfer);
    // The prefix is read before the total is known; then the archive in chunks.
    ASSERT_FALSE(totals.empty());
    EXPECT_EQ(totals.back(), archive.size());
    EXPECT_EQ(counts.back(), archive.size());
    // counts are running totals, so each step's difference is one chunk of at most 512 bytes, and
    // the last total is the full archive length.
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_LE(counts[i] - counts[i - 1], 512);
}

TEST(TransportTest, PeerClosingAfterThePrefixFailsTheReceive) {
    LoopbackPair pair;
    // The prefix announces 100 bytes but only 10 arrive before the peer closes. The read must end
    // in ConnectionClosedError rather than wait out the timeout.
    pair.server->write(bigEndian(100) + QByteArray(10, 'x'));
    pair.server->disconnect();
    TIXML data;
    EXPECT_THROW(data.Receive(pair.client), ConnectionClosedError);
}

TEST(TransportTest, SilentPeerRunsIntoTheReadTimeout) {
    LoopbackPair pair;
    // Nothing is ever written, so the short read timeout expires while waiting for the prefix.
    pair.client.setReadTimeout(50);
    TIMessage reply;
    EXPECT_THROW(reply.Receive(pair.client), ReadTimeoutError);
}

TEST(TransportTest, UnreadableBlocksFailWithABlockError) {
    // good carries over 400 bytes of text, so its entry alone exceeds the 100-byte entry limit of
    // one case, and cutting 30 bytes off its end leaves a truncated archive. The cases fail at
    // different stages: the prefix (-5, 0, or 5000 against a block limit of 4096), the entry size,
    // the archive structure, the stored data, or the XML.
    const QByteArray good = archiveOf(
        "message.xml", "<Message><ID>0</ID><TEXT>" + std::string(400, 'a') + "</TEXT></Message>");
    QByteArray badCrc = fixture("stored.zip");
    // Flipping the lowest bit changes the data but leaves the archive's structure intact.
    badCrc[30 + 11 + 40] = badCrc[30 + 11 + 40] ^ 0x01; // a byte of the stored entry's data
    const struct {
        const char* what;
        QByteArray bytes; // written as they are
        qint64 maxBlock;
        qint64 maxEntry;
    } cases[] = {
        {"negative length", bigEndian(-5), 1 << 30, 1 << 30},
        {"zero length", bigEndian(0), 1 << 30, 1 << 30},
        {"length above the block limit", bigEndian(5000), 4096, 1 << 30},
        {"entry above the entry limit", block(good), 1 << 30, 100},
        {"no entry", block(fixture("empty.zip")), 1 << 30, 1 << 30},
        {"not an archive", block(QByteArray(64, 'z')), 1 << 30, 1 << 30},
        {"truncated archive", block(good.left(good.size() - 30)), 1 << 30, 1 << 30},
        {"damaged data", block(badCrc), 1 << 30, 1 << 30},
        {"not well-formed XML", block(archiveOf("message.xml", "<Message><ID>0</Message>")),
         1 << 30, 1 << 30},
        {"not XML at all", block(archiveOf("message.xml", "plain text")), 1 << 30, 1 << 30},
    };
    for (const auto& c : cases) {
        LoopbackPair pair;
        // A reader that waited for the announced bytes would time out instead.
        pair.client.setReadTimeout(2000);
        // 1 << 30 is large enough to keep that limit out of play, so only the limit the case sets
        // can trigger.
        pair.client.setMaxBlockSize(c.maxBlock);
        pair.client.setMaxEntrySize(c.maxEntry);
        pair.server->write(c.bytes);
        TIMessage reply;
        EXPECT_THROW(reply.Receive(pair.client), BlockError) << c.what;
    }
}

// A Message is a few lines: one that would inflate beyond a mebibyte is refused
// before it is inflated, as a reply and in place of a data document alike,
// while a data document of that size is read.
TEST(TransportTest, AMessageHasItsOwnSmallLimit) {
    // bigText inflates past a mebibyte (1 << 20 = 1048576 letters plus tags), while smallText
    // stays about a kilobyte.
    const std::string bigText = "<Message><ID>0</ID><TEXT>" + std::string(1 << 20, 'a') + "</TEXT></Message>";
    const std::string smallText = "<Message><ID>0</ID><TEXT>" + std::string(1000, 'a') + "</TEXT></Message>";
    const struct {
        const char* what;
        const char* entry;
        std::string text;
        bool asMessage; // received as a reply Message, else as a data document
        bool refused;
    } cases[] = {
        {"a reply Message above the limit", "message.xml", bigText, true, true},
        {"a Message in place of data above the limit", "message.xml", bigText, false, true},
        {"a data document of that size", "file.xml", "<Cenik>" + std::string(1 << 20, 'a') + "</Cenik>",
         false, false},
        {"a small reply Message", "message.xml", smallText, true, false},
    };
    for (const auto& c : cases) {
        LoopbackPair pair;
        pair.client.setReadTimeout(5000);
        const QByteArray archive = archiveOf(c.entry, c.text);
        // The write runs on its own thread so it does not depend on the reader, and join waits for
        // it before the pair is destroyed.
        std::thread sender([&] { pair.server->write(block(archive)); });
        std::unique_ptr<TXMLData> data;
        // The same archive goes either to a reply receiver or to a data receiver, and the Message
        // limit must apply to both whenever the entry is message.xml.
        if (c.asMessage)
            data = std::make_unique<TIMessage>();
        else
            data = std::make_unique<TIXML>();
        if (c.refused)
            EXPECT_THROW(data->Receive(pair.client), BlockError) << c.what;
        else
            EXPECT_NO_THROW(data->Receive(pair.client)) << c.what;
        sender.join();
    }
    // The block of a reply Message is refused by its announced length alone.
    LoopbackPair pair;
    pair.client.setReadTimeout(2000);
    // Only a prefix one above MaxMessageBlockSize is sent, with no archive after it. The refusal
    // must come from the length alone, or the read would wait until the timeout.
    pair.server->write(bigEndian(qint32(MaxMessageBlockSize + 1)));
    TIMessage reply;
    EXPECT_THROW(reply.Receive(pair.client), BlockError);
}

TEST(TransportTest, LinesEndAtLineFeedWithoutTheCarriageReturn) {
    LoopbackPair pair;
    // A line of 16384 bytes is accepted and one of 16385 is a ProtocolError. \r before \n is
    // dropped, and a bare \n also ends a line.
    const QByteArray longest(16384, 'g');
    pair.server->write("VITRANT server\r\nsecond\n" + longest + "\n" + longest + "g\n");
    EXPECT_EQ(pair.client.readLn(), QByteArray("VITRANT server"));
    EXPECT_EQ(pair.client.readLn(), QByteArray("second"));
    EXPECT_EQ(pair.client.readLn(), longest);
    EXPECT_THROW(pair.client.readLn(), ProtocolError);
}

TEST(TransportTest, BytesAfterALineBelongToTheNextBlock) {
    LoopbackPair pair;
    TIMessage welcome(0, QStringLiteral("Vítejte"));
    // The greeting and the framed Message arrive in the same stream, so readLn must leave the
    // bytes after the line for the block read.
    pair.server->write(QByteArray("greeting\r\n"));
    welcome.Send(*pair.server);
    EXPECT_EQ(pair.client.readLn(), QByteArray("greeting"));
    TIMessage reply;
    EXPECT_EQ(BindMessage(reply.Receive(pair.client)).TEXT(), QStringLiteral("Vítejte"));
}

TEST(TransportTest, BufferedWritesLeaveTogetherWhenTheBufferCloses) {
    LoopbackPair pair;
    pair.server->setReadTimeout(100);
    // While the buffer is open, nothing reaches the peer: the server's read times out. Closing the
    // buffer sends the int32 and the three bytes together, in order.
    pair.client.openWriteBuffer();
    pair.client.writeInt32(-2);
    pair.client.write(QByteArray("abc"));
    EXPECT_THROW(pair.server->readBytes(1), ReadTimeoutError);
    pair.client.closeWriteBuffer();
    EXPECT_EQ(pair.server->readInt32(), -2);
    EXPECT_EQ(pair.server->readBytes(3), QByteArray("abc"));
}

TEST(TransportTest, LargeDocumentsTravelBothWays) {
    LoopbackPair pair;
    XmlDocumentPtr document = NewXmlDocument("Cenik");
    // 50000 price entries make a large document in both directions: the server packs it and the
    // client inflates and parses it.
    for (int i = 0; i < 50000; ++i) {
        pugi::xml_node ceny = document->root().append_child("Ceny");
        ceny.append_attribute("KOD_ZBO") = i;
        ceny.append_child("CENA").text() = (std::to_string(i) + ".50").c_str();
    }
    // The sender runs on its own thread so the client can read while the server is still writing.
    std::thread sender([&] { TISendXML(document).Send(*pair.server); });
    TIXML data;
    XmlDocumentPtr received = data.Receive(pair.client);
    sender.join();
    // Comparing the serialised texts checks that every element and attribute arrived unchanged.
    EXPECT_EQ(received->toText(), document->toText());
}

TEST(TransportTest, ConnectFailuresAreSocketErrors) {
    TcpListener closed;
    // The port comes from a listener that is then closed, so nothing listens there. The .invalid
    // domain never resolves.
    closed.listen(QStringLiteral("127.0.0.1"), 0);
    const int port = closed.port();
    closed.close();
    for (const QString& host :
         {QStringLiteral("127.0.0.1"), QStringLiteral("no-such-host.invalid")}) {
        TcpConnection connection;
        connection.setHost(host);
        connection.setPort(port);
        // Both a refused connection and a failed name lookup must surface as SocketError and leave
        // the connection unconnected.
        EXPECT_THROW(connection.connect(), SocketError) << host.toStdString();
        EXPECT_FALSE(connection.connected());
    }
}

TEST(TransportTest, DefaultLimitsFitTheLargestCatalogWithRoom) {
    TcpConnection connection;
    // The largest catalog document measured is about 207 MB of XML text.
    EXPECT_GE(connection.maxEntrySize(), 2 * qint64(207'000'000));
    EXPECT_LE(connection.maxEntrySize(), qint64(1) << 30);
    // An entry at the limit, stored without compression, still fits the block limit,
    // which stays within what the 4-byte length prefix can announce.
    EXPECT_GT(connection.maxBlockSize(), connection.maxEntrySize() + 64 * 1024);
    EXPECT_LE(connection.maxBlockSize(), qint64(INT32_MAX));
}

TEST(TransportTest, ArchivesThatInflateAbsurdlyAreRefusedBeforeInflating) {
    std::string varied; // text that compresses like a real document, a few times
    // 6u << 20 is 6 MiB. Whole elements are appended until the text reaches it, with numbers
    // varied so it compresses only moderately.
    for (int i = 0; varied.size() < 6u << 20; ++i)
        varied += "<Ceny KOD_ZBO=\"" + std::to_string(i * 7919 % 1000003) + "\"><CENA>" +
                  std::to_string(i % 977) + ".50</CENA></Ceny>";
    const struct {
        const char* what;
        std::string text;
        bool refused;
    } cases[] = {
        {"6 MiB of ordinary text", "<Cenik>" + varied + "</Cenik>", false},
        {"1 MiB of blanks, below the floor", "<Cenik>" + std::string(1 << 20, ' ') + "</Cenik>",
         false},
        {"8 MiB of blanks", "<Cenik>" + std::string(8 << 20, ' ') + "</Cenik>", true},
    };
    for (const auto& c : cases) {
        LoopbackPair pair;
        pair.client.setReadTimeout(5000);
        const QByteArray archive = archiveOf("file.xml", c.text);
        std::thread sender([&] { pair.server->write(block(archive)); });
        TIXML data;
        if (c.refused) {
            try {
                data.Receive(pair.client);
                ADD_FAILURE() << c.what << ": read";
            } catch (const BlockError& error) {
                // Checking the message fragment tells the ratio refusal apart from the other
                // BlockErrors.
                EXPECT_TRUE(error.message().contains(QStringLiteral("krát tolik")))
                    << error.message().toStdString();
            }
        } else {
            EXPECT_NO_THROW(data.Receive(pair.client)) << c.what;
        }
        sender.join();
    }
}

// A type of its own shows that the exception reaching the caller is the one the progress handler
// threw.
struct ProgressStopped : std::runtime_error {
    ProgressStopped() : std::runtime_error("progress display failed") {}
};

TEST(TransportTest, AFailingProgressDisplayFailsTheTransferWithoutEndingTheProgram) {
    const QByteArray archive =
        archiveOf("file.xml", "<Faktury>" + std::string(4000, ' ') + "</Faktury>");
    // Which progress events fail: the end only, or every step and then the end too.
    for (const bool stepsFail : {false, true}) {
        SCOPED_TRACE(stepsFail ? "steps and end fail" : "end fails");
        LoopbackPair pair;
        // Handlers go on both ends. The server's run while it writes the block, and the client's
        // run while it receives and then sends.
        for (TcpConnection* connection : {&pair.client, pair.server.get()}) {
            connection->events().workEnd = [] { throw ProgressStopped(); };
            if (stepsFail)
                connection->events().work = [](qint64) { throw ProgressStopped(); };
        }
        pair.server->write(block(archive));
        TIXML data;
        // The exception from workEnd, or from work when steps fail, must leave Receive and Send
        // unchanged instead of being swallowed or ending the program.
        EXPECT_THROW(data.Receive(pair.client), ProgressStopped);
        // The client that just failed a receive is used again to send, and the send fails the same
        // way.
        EXPECT_THROW(TISendXML(NewXmlDocument("Faktury")).Send(pair.client), ProgressStopped);
    }
}

} // namespace

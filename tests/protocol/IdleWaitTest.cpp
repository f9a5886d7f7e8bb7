// The connection's idle notification: while it waits for the peer and while a
// large received document is unpacked and parsed, it keeps calling it, and
// every outcome of the wait stays what it is without one.

#include "protocol/Message.h"
#include "protocol/ProtocolError.h"
#include "protocol/TcpConnection.h"
#include "protocol/ZipBlock.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace protocol;

namespace {

// Both ends of one loopback connection; the client calls back while it waits.
struct IdlePair {
    // Bound to port 0 in the constructor, so the system picks a free port that the client reads
    // back with port().
    TcpListener listener;
    TcpConnection client;
    std::unique_ptr<TcpConnection> server;
    // Counts every idle call; onIdle receives the running count, so a test can act on, say, the
    // third call.
    int idleCalls = 0;
    std::function<void(int call)> onIdle;

    IdlePair() {
        // The hook is installed before connect(), so every idle call from connecting onward is
        // counted.
        client.events().idle = [this] {
            ++idleCalls;
            if (onIdle)
                onIdle(idleCalls);
        };
        listener.listen(QStringLiteral("127.0.0.1"), 0);
        client.setHost(QStringLiteral("127.0.0.1"));
        client.setPort(listener.port());
        client.connect();
        server = listener.accept(5000);
        // EXPECT rather than ASSERT, because a constructor cannot return from the test body.
        EXPECT_TRUE(server);
    }
};

// Frames an archive as a 4-byte big-endian length followed by the archive; a 100-byte archive
// gives 00 00 00 64 and 104 bytes in all.
QByteArray block(const QByteArray& archive) {
    QByteArray prefix(4, Qt::Uninitialized);
    qToBigEndian(qint32(archive.size()), prefix.data());
    return prefix + archive;
}

// Text of random hexadecimal digits compresses to about half: its archive is
// large enough to be unpacked on the worker.
std::string randomHex(size_t length) {
    // The fixed seed makes every call return the same text, so each run sends identical data.
    std::mt19937 random(7);
    std::string text(length, '0');
    for (char& c : text)
        c = "0123456789abcdef"[random() % 16];
    return text;
}

TEST(IdleWaitTest, SilentPeerCallsTheIdleNotificationUntilTheWholeTimeoutHasPassed) {
    IdlePair pair;
    // Ten slices long; since the peer sends nothing, the receive must end in ReadTimeoutError.
    const int timeoutMs = 10 * TcpConnection::IdleSliceMs;
    pair.client.setReadTimeout(timeoutMs);
    TIMessage reply;
    EXPECT_THROW(reply.Receive(pair.client), ReadTimeoutError);
    // Every slice lasts its full length unless data come, so the silence took
    // several slices and the timeout did not start again with each of them.
    EXPECT_GE(pair.idleCalls, 3);
    // With each slice running its full length, ten slices of timeout allow at most ten idle calls.
    EXPECT_LE(pair.idleCalls, timeoutMs / TcpConnection::IdleSliceMs);
}

TEST(IdleWaitTest, AReplyAfterSomeIdleSlicesIsReadWhole) {
    IdlePair pair;
    pair.client.setReadTimeout(20000);
    // The server answers during the third idle call, so the data are already waiting before a
    // fourth slice can end.
    pair.onIdle = [&](int call) {
        if (call == 3)
            TIMessage(0, QStringLiteral("Hotovo")).Send(*pair.server);
    };
    TIMessage reply;
    EXPECT_EQ(BindMessage(reply.Receive(pair.client)).TEXT(), QStringLiteral("Hotovo"));
    EXPECT_EQ(pair.idleCalls, 3);
}

TEST(IdleWaitTest, APeerClosingDuringTheWaitStillFailsTheReceive) {
    const struct {
        const char* what;
        QByteArray sentFirst; // before the peer goes
    } cases[] = {
        {"before the first byte", QByteArray()},
        {"after the prefix", block(QByteArray(100, 'x')).left(10)},
    };
    for (const auto& c : cases) {
        IdlePair pair;
        pair.client.setReadTimeout(20000);
        if (!c.sentFirst.isEmpty())
            pair.server->write(c.sentFirst);
        pair.onIdle = [&](int call) {
            // Closing on the second call means at least two idle calls must have happened before
            // the receive fails.
            if (call == 2)
                pair.server->disconnect();
        };
        TIXML data;
        EXPECT_THROW(data.Receive(pair.client), ConnectionClosedError) << c.what;
        EXPECT_GE(pair.idleCalls, 2) << c.what;
    }
}

TEST(IdleWaitTest, ConnectingWithAnIdleNotificationFailsAsWithout) {
    TcpListener closed;
    closed.listen(QStringLiteral("127.0.0.1"), 0);
    const int port = closed.port();
    // Listening on a system-chosen port and closing it again leaves a local port with no listener,
    // so connecting is refused.
    closed.close();
    // The .invalid top-level domain is reserved and never resolves, which covers a failed name
    // lookup.
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("no-such-host.invalid")}) {
        TcpConnection connection;
        connection.events().idle = [] {};
        connection.setHost(host);
        connection.setPort(port);
        EXPECT_THROW(connection.connect(), SocketError) << host.toStdString();
        // After the failure the connection must not report itself as connected.
        EXPECT_FALSE(connection.connected());
    }
}

TEST(IdleWaitTest, LargeDocumentsUnpackedAlongsideTheIdleNotificationArriveUnchanged) {
    IdlePair pair;
    pair.client.setReadTimeout(20000);
    XmlDocumentPtr document = NewXmlDocument("Cenik");
    for (int i = 0; i < 20000; ++i) {
        pugi::xml_node ceny = document->root().append_child("Ceny");
        ceny.append_attribute("KOD_ZBO") = i;
        // The price is i*7919 % 100003 plus ".50"; for i = 2 this gives "15838.50".
        ceny.append_child("CENA").text() = (std::to_string(i * 7919 % 100003) + ".50").c_str();
        // i % 23 ranges over 0..22, so each note holds 8 to 30 hex digits.
        ceny.append_child("POZN").text() = randomHex(8 + i % 23).c_str();
    }
    document->setFileName(QStringLiteral("cenik.xml"));
    // Sending runs on its own thread, so writing the large document cannot stall while the client
    // is not yet reading.
    std::thread sender([&] { TISendXML(document).Send(*pair.server); });
    TIXML data;
    XmlDocumentPtr received = data.Receive(pair.client);
    sender.join();
    EXPECT_EQ(data.ReceivedEntryName(), QStringLiteral("cenik.xml"));
    EXPECT_EQ(received->toText(), document->toText());
}

TEST(IdleWaitTest, LargeUnreadableBlocksFailWithABlockErrorAlongsideTheIdleNotification) {
    const std::string hex = randomHex(400 * 1024);
    const QByteArray good = PackZipEntry(QStringLiteral("file.xml"), "<Cenik><A>" + hex + "</A></Cenik>");
    // Guards that the archive is still large enough to be unpacked on the worker.
    ASSERT_GT(good.size(), 128 * 1024);
    QByteArray damaged = good;
    // XOR with a nonzero mask always changes the middle byte, which damages the compressed data.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x5a);
    const struct {
        const char* what;
        QByteArray archive;
        qint64 maxEntry;
    } cases[] = {
        {"entry above the entry limit", good, 100 * 1024},
        {"damaged data", damaged, 1 << 30},
        {"not well-formed XML", PackZipEntry(QStringLiteral("file.xml"), "<Cenik><A>" + hex + "</Cenik>"),
         1 << 30},
    };
    for (const auto& c : cases) {
        IdlePair pair;
        pair.client.setReadTimeout(20000);
        pair.client.setMaxEntrySize(c.maxEntry);
        std::thread sender([&] { pair.server->write(block(c.archive)); });
        TIXML data;
        EXPECT_THROW(data.Receive(pair.client), BlockError) << c.what;
        sender.join();
    }
}

} // namespace

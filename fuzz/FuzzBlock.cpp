// The block reader: what arrives on the socket of a server session (4-byte
// length prefix, one-entry ZIP archive, XML document), read by the same
// connection class the client uses, over a socket pair. Every document that
// arrives whole is then read through its typed view.

#include "DocumentWalk.h"
#include "protocol/Message.h"
#include "protocol/ProtocolError.h"
#include "protocol/TcpConnection.h"

#include <cstddef>
#include <cstdint>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Sends what the socket takes without waiting; the rest, if any, is left for a
// thread that waits for the reader.
size_t sendAvailable(int socket, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t sent = ::send(socket, data + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent <= 0)
            break;
        done += size_t(sent);
    }
    return done;
}

void sendAll(int socket, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t sent = ::send(socket, data + done, size - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return; // the reader stopped and closed its end
        done += size_t(sent);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    const size_t sent = sendAvailable(ends[1], data, size);
    std::thread peer;
    if (sent < size) {
        peer = std::thread([&] {
            sendAll(ends[1], data + sent, size - sent);
            ::close(ends[1]);
        });
    } else {
        ::close(ends[1]);
    }
    {
        protocol::TcpConnection connection(ends[0]);
        connection.setReadTimeout(30000);
        // Small limits keep each run quick: a mutated length prefix easily announces
        // hundreds of megabytes, and the reader sizes its buffer from it. The checks
        // are the same whatever the limits.
        connection.setMaxBlockSize(1 << 20);
        connection.setMaxEntrySize(8 << 20);
        try {
            // A session reads Message and document after one another.
            for (int block = 0; block < 4; ++block) {
                protocol::TIXML received;
                const protocol::XmlDocumentPtr document = received.Receive(connection);
                fuzzing::WalkDocument(document);
                fuzzing::CheckFitted(received.ReceivedEntryName());
            }
        } catch (const protocol::ProtocolError&) {
        }
    } // closes the reader's end, which releases a peer still writing
    if (peer.joinable())
        peer.join();
    return 0;
}

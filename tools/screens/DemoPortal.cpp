/*
 * Serves a tiny HTTP endpoint on the loopback address, at a port the system picks. The bytes of
 * each accepted socket gather in m_buffers until a complete request with its body has arrived; it
 * is then answered once and closed. Only a POST to the login page gets a page, which shows the
 * posted userName and sets m_loginAnswered. Every other request gets 404 with an empty body.
 */
#include "DemoPortal.h"

#include <QTcpSocket>
#include <QUrlQuery>

DemoPortal::DemoPortal() {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(*socket); });
            // Each socket deletes itself once its peer disconnects.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Port 0 lets the system pick a free port, which BaseUrl reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString DemoPortal::BaseUrl() const {
    if (!m_server.isListening())
        return QString();
    return QStringLiteral("http://127.0.0.1:%1/portal/").arg(m_server.serverPort());
}

void DemoPortal::read(QTcpSocket& socket) {
    QByteArray& data = m_buffers[&socket];
    data += socket.readAll();
    // Nothing is answered until the blank line that ends the headers has arrived; partial data
    // stays buffered.
    const qsizetype end = data.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = data.left(end);
    qsizetype length = 0;
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    // Headers ending at offset 100 with Content-Length 20 need 124 buffered bytes before an
    // answer.
    if (data.size() < end + 4 + length)
        return;
    const QByteArray body = data.mid(end + 4, length);
    m_buffers.remove(&socket);

    // The request line is split on blanks into the method and the path.
    const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
    const bool login = requestLine.value(0) == "POST" &&
                       requestLine.value(1) == "/portal/LoginPage.jsp";
    QByteArray page;
    if (login) {
        const QString user = QUrlQuery(QString::fromLatin1(body))
                                 .queryItemValue(QStringLiteral("userName"), QUrl::FullyDecoded);
        // The user name is HTML-escaped before it goes into the page.
        page = QStringLiteral(
                   "<html><head><meta charset='utf-8'><title>Online služby</title></head>"
                   "<body style='font-family: sans-serif; margin: 24px'>"
                   "<h2 style='color: #1d5a8c'>VITRANT – online služby</h2>"
                   "<p>Přihlášen: <b>%1</b></p>"
                   "<ul><li>Stav objednávek</li><li>Faktury a dodací listy</li>"
                   "<li>Ceníky ke stažení</li></ul></body></html>")
                   .arg(user.toHtmlEscaped())
                   .toUtf8();
        m_loginAnswered = true;
    }
    socket.write(QByteArray(login ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                 "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                 QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
    // Disconnecting after the write keeps the promised "Connection: close".
    socket.disconnectFromHost();
}

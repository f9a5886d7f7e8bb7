#pragma once

// A stand-in for the distributor's web portal on 127.0.0.1, so that the online
// services window has a page to show: its login page greets the user named in
// the posted form, every other address is not found.

#include <QHash>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

class DemoPortal : public QObject {
public:
    DemoPortal();

    // The portal's address, as an account's online address; empty when it
    // could not listen.
    QString BaseUrl() const;
    // The login page has been answered.
    bool LoginAnswered() const { return m_loginAnswered; }

private:
    void read(QTcpSocket& socket);

    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    bool m_loginAnswered = false;
};

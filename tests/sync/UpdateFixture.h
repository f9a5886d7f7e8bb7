#pragma once

// A data-update handler in a real queue run: the simulator serves either its demo
// data or documents written into a folder, the handler runs from the queue, and
// the tests read what the database holds afterwards.

#include "protocol/XmlDocument.h"
#include "sync/Akce.h"
#include "sync/QueueRunner.h"
#include "support/QtPrinters.h"
#include "sync/SessionFixture.h"

#include <QDir>
#include <functional>

namespace synctest {

class UpdateTest : public SessionTest {
protected:
    UpdateTest() {
        QObject::connect(&notifications, &util::ChangeNotifications::updateDatesChanged,
                         [this] { ++updateDatesAnnounced; });
    }

    // Serves the documents of the data folder instead of demo data.
    void startFolderServer(const QString& faults = QString()) {
        distributor::Options options = SimulatorOptions();
        options.demoGoods = 0;
        options.dataDir = dataDir();
        if (!faults.isEmpty()) {
            QString error;
            EXPECT_TRUE(distributor::ParseFaults(faults, &options.faults, &error)) << error.toStdString();
        }
        startServer(options);
    }

    QString dataDir() const {
        const QString path = folder.path(QStringLiteral("data"));
        QDir().mkpath(path);
        return path;
    }

    void writeDocument(const QString& root, const protocol::XmlDocumentPtr& document) {
        QFile file(QDir(dataDir()).filePath(root + QStringLiteral(".xml")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const std::string text = document->toText();
        file.write(text.data(), qint64(text.size()));
    }

    // Queues one request (with "datum" as the main window queues it) and runs the
    // queue with the handler; sentDates gets the "datum" the handler sent.
    bool runRequest(qint32 kind, const QString& caption, const synchro::RequestHandler& handler) {
        auto message = std::make_unique<protocol::TIMessage>(kind, caption);
        protocol::SetParam(message->Message(), QStringLiteral("datum"), QStringLiteral("null"));
        queue.Add(std::move(message));
        synchro::QueueRunner runner(context, makeSession(), queue);
        runner.SetHandler(kind, [this, handler](synchro::HandlerContext& c, synchro::ServerSession& s,
                                                protocol::TIMessage& request) {
            struct Record {
                UpdateTest* test;
                protocol::TIMessage& request;
                ~Record() { test->sentDates << datumOf(request); }
            } record{this, request};
            handler(c, s, request);
        });
        return runner.Run();
    }

    static QString datumOf(protocol::TIMessage& request) {
        const protocol::TXMLParamList params = request.Message().Param();
        for (int i = 0; i < params.Count(); ++i)
            if (params[i].NAME() == QLatin1String("datum"))
                return params[i].VALUE();
        return QString();
    }

    // One value of the first row of a query, read in a transaction of its own.
    QVariant scalar(const QString& sql) {
        db::Transaction transaction(*database);
        db::TransactionScope scope(transaction);
        db::Statement query(*database, transaction);
        query.setSql(sql);
        query.execute();
        return query.eof() ? QVariant() : query.value(0);
    }

    void execute(const QString& sql) {
        db::Transaction transaction(*database);
        db::TransactionScope scope(transaction);
        db::Statement statement(*database, transaction);
        statement.setSql(sql);
        statement.execute();
    }

    // A stored date as a request sends it: quoted "dd.mm.yyyy hh:nn:ss", the
    // time left out at midnight.
    static QString quotedDate(const QDateTime& date) {
        const QString text = date.time() == QTime(0, 0)
                                 ? date.toString(QStringLiteral("dd.MM.yyyy"))
                                 : date.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }

    QVariant storedDate(int kind) {
        return scalar(QStringLiteral("select DATUM_REMOTE from AKTUALIZACE where ID_UR = 1 and "
                                     "ID_CIS_AKT = %1").arg(kind));
    }


    synchro::TAkce queue;
    QStringList sentDates;
    int updateDatesAnnounced = 0;
};

} // namespace synctest

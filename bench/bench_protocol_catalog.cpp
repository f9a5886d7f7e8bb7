// A catalog document of 100 000 goods (pictures for a tenth of them) sent and
// received through the protocol classes over loopback, against zlib level-6
// deflate plus inflate of the same XML bytes (the floor).
//
// The exchange and the floor take turns over several rounds (see Rounds.h); each
// round prints both times and their ratio, the summary the median ratio and its
// spread. The peak memory of one exchange, as a multiple of the XML size, is
// measured before the rounds in a child process of its own (growth of the peak
// resident size over the state before the exchange, in which only the sender's
// document exists), so that memory left over from earlier rounds cannot hide it.
//
// Arguments: [--rounds N] [--quick] [goods count] [picture bytes].

#include "Rounds.h"
#include "protocol/Message.h"
#include "protocol/TcpConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <random>
#include <string>
#include <thread>
#include <zlib.h>

using namespace protocol;

namespace {

std::string base64(const std::string& bytes) {
    return QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString();
}

// Pictures do not compress: random bytes behind a JPEG header stand in for them.
std::vector<std::string> picturePool(int count, int bytes) {
    std::mt19937 random(7);
    std::vector<std::string> pool;
    for (int p = 0; p < count; ++p) {
        std::string picture("\xFF\xD8\xFF\xE0", 4);
        while (int(picture.size()) < bytes)
            picture.push_back(char(random()));
        pool.push_back(base64(picture));
    }
    return pool;
}

void text(pugi::xml_node parent, const char* name, const std::string& value) {
    parent.append_child(name).text().set(value.c_str());
}

void integer(pugi::xml_node parent, const char* name, long long value) {
    parent.append_child(name).text().set(value);
}

XmlDocumentPtr catalog(int goods, int pictureBytes) {
    const std::vector<std::string> pictures = picturePool(64, pictureBytes);
    std::mt19937 random(42);
    XmlDocumentPtr document = NewXmlDocument("Aktualizace");
    pugi::xml_node root = document->root();
    root.append_attribute("Datum") = "15.12.2026 08:00:00";
    pugi::xml_node vyrobci = root.append_child("Vyrobci");
    for (int v = 1; v <= 300; ++v) {
        pugi::xml_node item = vyrobci.append_child("IVyrobce");
        item.append_attribute("KOD_VYR") = v;
        text(item, "NAZEV", "Výrobce dentálních potřeb " + std::to_string(v));
        integer(item, "AKTIVA", 1);
    }
    pugi::xml_node zbozi = root.append_child("Zbozi");
    pugi::xml_node karty = zbozi.append_child("Karty");
    for (int g = 1; g <= goods; ++g) {
        pugi::xml_node karta = karty.append_child("IKarta");
        karta.append_attribute("KOD_ZBO") = g;
        text(karta, "NAZEV",
             "Kompozitní materiál světlé tuhnutí A" + std::to_string(random() % 9) +
                 " stříkačka 4 g č. " + std::to_string(g));
        integer(karta, "VOLNO", random() % 500);
        text(karta, "CENA", std::to_string(random() % 90000 / 10.0).substr(0, 8));
        integer(karta, "AKTIV", 1);
        integer(karta, "KOD_VYR", 1 + random() % 300);
        text(karta, "KOD_CEN", "C" + std::to_string(random() % 40));
        integer(karta, "KOD_DRU", 1 + random() % 120);
        text(karta, "KOD_CSK", std::to_string(100000 + g));
        integer(karta, "DPH", 2);
        integer(karta, "VOLNE", 1);
        integer(karta, "BALENI1", 1 + random() % 10);
        text(karta, "KOD_OBJTYP", "S");
        text(karta, "KOD_PRI", "");
        text(karta, "NAZEV_DOPL", "balení po " + std::to_string(1 + random() % 50) + " ks");
        const bool hasPicture = g % 10 == 0;
        integer(karta, "IS_FOTO", hasPicture ? 1 : 0);
        if (hasPicture)
            text(karta, "FOTO", pictures[size_t(g / 10) % pictures.size()]);
    }
    pugi::xml_node stavy = zbozi.append_child("Stavy");
    for (int g = 1; g <= goods; ++g) {
        pugi::xml_node stav = stavy.append_child("StavZbozi");
        stav.append_attribute("KOD_ZBO") = g;
        integer(stav, "VOLNO", random() % 500);
    }
    return document;
}

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return 0;
}

void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

double floorSeconds(const std::string& xml) {
    QElapsedTimer timer;
    timer.start();
    z_stream deflater{};
    deflateInit2(&deflater, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&deflater, uLong(xml.size())), '\0');
    deflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(xml.data()));
    deflater.avail_in = uInt(xml.size());
    deflater.next_out = reinterpret_cast<Bytef*>(packed.data());
    deflater.avail_out = uInt(packed.size());
    deflate(&deflater, Z_FINISH);
    packed.resize(deflater.total_out);
    deflateEnd(&deflater);

    z_stream inflater{};
    inflateInit2(&inflater, -MAX_WBITS);
    std::string unpacked(xml.size(), '\0');
    inflater.next_in = reinterpret_cast<Bytef*>(packed.data());
    inflater.avail_in = uInt(packed.size());
    inflater.next_out = reinterpret_cast<Bytef*>(unpacked.data());
    inflater.avail_out = uInt(unpacked.size());
    inflate(&inflater, Z_FINISH);
    inflateEnd(&inflater);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (unpacked != xml) {
        std::fprintf(stderr, "floor round trip differs\n");
        std::exit(1);
    }
    return seconds;
}

constexpr double RatioGoal = 1.5;
constexpr double PeakMemoryGoal = 3.0; // times the XML size
const char* const MemoryPassOption = "--memory-pass";

// A connected pair of loopback connections for the exchanges.
class Loopback {
public:
    Loopback() {
        m_listener.listen(QStringLiteral("127.0.0.1"), 0);
        m_client.setHost(QStringLiteral("127.0.0.1"));
        m_client.setPort(m_listener.port());
        m_client.connect();
        m_server = m_listener.accept(5000);
        if (!m_server) {
            std::fprintf(stderr, "loopback connection not accepted\n");
            std::exit(1);
        }
    }

    // Sends the document from the server side on a thread of its own while the
    // client side receives it; returns the seconds the whole exchange took.
    double exchange(const XmlDocumentPtr& document, int goods) {
        QElapsedTimer timer;
        timer.start();
        std::thread sender([&] { TISendXML(document).Send(*m_server); });
        size_t receivedGoods = 0;
        {
            TIXML data;
            XmlDocumentPtr received = data.Receive(m_client);
            sender.join();
            for (pugi::xml_node karta :
                 received->root().child("Zbozi").child("Karty").children("IKarta")) {
                (void)karta;
                ++receivedGoods;
            }
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (receivedGoods != size_t(goods)) {
            std::fprintf(stderr, "received %zu goods of %d\n", receivedGoods, goods);
            std::exit(1);
        }
        return seconds;
    }

private:
    TcpListener m_listener;
    TcpConnection m_client;
    std::unique_ptr<TcpConnection> m_server;
};

XmlDocumentPtr preparedCatalog(int goods, int pictureBytes, size_t& xmlSize) {
    // As in the programs: large buffers come from and go back to the system at once.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    XmlDocumentPtr document = catalog(goods, pictureBytes);
    xmlSize = document->toText().size();
    malloc_trim(0);
    return document;
}

// One exchange in a fresh process; prints the peak memory growth as a multiple
// of the XML size on a line of its own.
int memoryPass(int goods, int pictureBytes) {
    size_t xmlSize = 0;
    XmlDocumentPtr document = preparedCatalog(goods, pictureBytes, xmlSize);
    Loopback loopback;
    const long baselineKb = statusKb("VmRSS:");
    resetPeak();
    loopback.exchange(document, goods);
    const long peakKb = statusKb("VmHWM:");
    std::printf("peak-multiple %.4f\n", double(peakKb - baselineKb) * 1024.0 / double(xmlSize));
    return 0;
}

// Runs the memory pass as a child process; a negative result when it failed.
double measurePeakMultiple(int goods, int pictureBytes) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(MemoryPassOption), QString::number(goods),
                 QString::number(pictureBytes)});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return -1;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("peak-multiple "))
            return line.mid(14).toDouble();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const bool isMemoryPass = argc > 1 && std::strcmp(argv[1], MemoryPassOption) == 0;
    const bench::RoundOptions options = bench::takeRoundOptions(argc, argv);
    QCoreApplication app(argc, argv);
    const int first = isMemoryPass ? 2 : 1;
    const int goods = argc > first ? std::atoi(argv[first]) : options.quick ? 5000 : 100000;
    const int pictureBytes = argc > first + 1 ? std::atoi(argv[first + 1]) : 12000;
    if (goods < 1 || pictureBytes < 4) {
        std::fprintf(stderr, "usage: %s [--rounds N] [--quick] [goods count] [picture bytes]\n",
                     argv[0]);
        return 2;
    }
    if (isMemoryPass)
        return memoryPass(goods, pictureBytes);

    // Memory first, alone, while nothing else of this benchmark runs.
    const double peakMultiple = measurePeakMultiple(goods, pictureBytes);
    if (peakMultiple < 0) {
        std::fprintf(stderr, "memory pass failed\n");
        return 1;
    }

    size_t xmlSize = 0;
    XmlDocumentPtr document = preparedCatalog(goods, pictureBytes, xmlSize);
    const std::string xml = document->toText();
    Loopback loopback;
    std::printf("goods %d, XML %zu bytes, %d round%s\n", goods, xmlSize, options.rounds,
                options.rounds == 1 ? "" : "s");
    std::fflush(stdout);

    bench::RoundTable table("protocol send+receive", "zlib deflate+inflate (floor)");
    for (int round = 0; round < options.rounds; ++round) {
        double protocolSeconds = 0, floor = 0;
        if (bench::programFirst(round)) {
            protocolSeconds = loopback.exchange(document, goods);
            floor = floorSeconds(xml);
        } else {
            floor = floorSeconds(xml);
            protocolSeconds = loopback.exchange(document, goods);
        }
        table.add(protocolSeconds, floor);
    }
    table.printSummary(RatioGoal);
    std::printf("peak memory %.2f x XML size (goal <= %.0f: %s; one exchange, own process)\n",
                peakMultiple, PeakMemoryGoal, peakMultiple <= PeakMemoryGoal ? "met" : "NOT met");
    return 0;
}

// A catalog document of 100 000 goods (pictures for a tenth of them) sent and
// received through the protocol classes over loopback, against zlib level-6
// deflate plus inflate of the same XML bytes (the floor). Prints the XML size,
// both times, their ratio, and the peak memory of the exchange as a multiple of
// the XML size (growth of the peak resident size over the state before the
// exchange, in which only the sender's document exists).
//
// Arguments: [goods count] [picture bytes].

#include "protocol/Message.h"
#include "protocol/TcpConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int goods = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int pictureBytes = argc > 2 ? std::atoi(argv[2]) : 12000;

    // As in the programs: large buffers come from and go back to the system at once.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    XmlDocumentPtr document = catalog(goods, pictureBytes);
    const size_t xmlSize = document->toText().size();
    malloc_trim(0);

    TcpListener listener;
    listener.listen(QStringLiteral("127.0.0.1"), 0);
    TcpConnection client;
    client.setHost(QStringLiteral("127.0.0.1"));
    client.setPort(listener.port());
    client.connect();
    std::unique_ptr<TcpConnection> server = listener.accept(5000);

    const long baselineKb = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    std::thread sender([&] { TISendXML(document).Send(*server); });
    size_t receivedGoods = 0;
    {
        TIXML data;
        XmlDocumentPtr received = data.Receive(client);
        sender.join();
        for (pugi::xml_node karta :
             received->root().child("Zbozi").child("Karty").children("IKarta")) {
            (void)karta;
            ++receivedGoods;
        }
    }
    const double protocolSeconds = timer.nsecsElapsed() / 1e9;
    const long peakKb = statusKb("VmHWM:");
    if (receivedGoods != size_t(goods)) {
        std::fprintf(stderr, "received %zu goods of %d\n", receivedGoods, goods);
        return 1;
    }

    const double floor = floorSeconds(document->toText());
    const double peakMultiple = double(peakKb - baselineKb) * 1024.0 / double(xmlSize);
    std::printf("goods %d, XML %zu bytes\n", goods, xmlSize);
    std::printf("protocol send+receive  %.3f s\n", protocolSeconds);
    std::printf("zlib deflate+inflate   %.3f s (floor)\n", floor);
    std::printf("ratio %.2f (goal <= 1.5)\n", protocolSeconds / floor);
    std::printf("peak memory %.2f x XML size (goal <= 3)\n", peakMultiple);
    return 0;
}

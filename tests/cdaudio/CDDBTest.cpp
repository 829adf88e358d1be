// The CDDB client against a loopback server that answers like a CDDB-over-HTTP server, and
// against the ones that misbehave.
#include "CDDBConnect.h"
#include "CdImages.h"
#include "CddbLoopbackServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QUrl>

#include <map>

#include <zlib.h>

namespace {

using cdtest::Answer;
using cdtest::CddbServer;

const char* const Entry = "210 rock 0c012a02 CD database entry follows (until terminating `.')\r\n"
                          "# xmcd\r\n"
                          "# Track frame offsets:\r\n"
                          "#\t150\r\n"
                          "DISCID=0c012a02\r\n"
                          "DTITLE=Les Rita Mitsouko / Marc et Robert, \xE9\r\n"
                          "DTITLE=dition remasteris\xE9\x65\r\n"
                          "DYEAR=1988\r\n"
                          "ttitle0=Le petit train\r\n"
                          "TTITLE1=a=b, the first part of a long title \r\n"
                          "TTITLE1=and its continuation\r\n"
                          "TTITLE2=\r\n"
                          "EXTT0=extended\r\n"
                          "EXTD=\r\n"
                          ".\r\n";

struct CDDB : ::testing::Test {
    static cdtest::DiscSet& discs()
    {
        static cdtest::DiscSet set;
        return set;
    }
    CddbServer server;
    TCDDBConnect cddb;
    std::vector<std::string> sent;
    std::vector<std::pair<int32_t, std::string>> received;
    CDDB()
    {
        cddb.Server = server.base().toStdString();
        cddb.OnSendData = [this](TCDDBConnect*, const std::string& url) { sent.push_back(url); };
        cddb.OnReceiveData = [this](TCDDBConnect*, int32_t code, const std::string& text) {
            received.emplace_back(code, text);
        };
    }
    std::string error(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }
};

TEST_F(CDDB, QueryAndReadSendTheProtocolsRequests)
{
    const char letter = discs().letter(0);  // three tracks at 150, 450 and 901 frames
    const std::string hello = "&hello=Jean%20Dupont%26Co+Unknown+Sonoverne+1.0&proto=4";
    cddb.UserName = "Jean Dupont&Co";
    cddb.ClientName = "Sonoverne";
    struct Case {
        const char* query;  // the query's reply
        int32_t code;
        const char* read;    // the read command expected, or none
        const char* result;  // start of what Query returns
    } cases[] = {
        {"200 rock 0c012a02 Artist / Title\r\n", 200, "cddb+read+rock+0c012a02+", "210 rock"},
        {"211 close matches found\r\nrock 0c012a02 A / B\r\njazz 0c012a03 C / D\r\n.\r\n", 211, nullptr,
         "211 close matches found\r\nrock 0c012a02 A / B\r\njazz 0c012a03 C / D\r\n."},
        {"210 exact matches\r\nrock 0c012a02 A / B\r\n.\r\n", 210, nullptr, "210 exact matches"},
        {"202 No match for disc ID 0c012a02.\r\n", 202, nullptr, "202 No match"},
        {"403 Database entry is corrupt.\r\n", 403, nullptr, "403 Database"},
        {"409 No handshake.\r\n", 409, nullptr, "409"},
        {"500 Command syntax error.\r\n", 500, nullptr, "500"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.query);
        server.targets.clear();
        server.answers["query"] = {CddbServer::http(c.query)};
        server.answers["read"] = {CddbServer::http(Entry)};
        int32_t code = 0;
        std::string result = cddb.Query(letter, code);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(result.rfind(c.result, 0), 0u) << result;
        EXPECT_EQ(cddb.TrackCount, 3);
        ASSERT_GE(server.targets.size(), 1u);
        const std::string expectedQuery = "/~cddb/cddb.cgi?cmd=cddb+query+" + cddb.DiscId + "+3+150+450+901+" +
                                          std::to_string(cddb.DiscSeconds) + hello;
        EXPECT_EQ(server.targets[0], expectedQuery);
        EXPECT_EQ(sent[0], cddb.Server + expectedQuery.substr(6));
        ASSERT_EQ(server.targets.size(), c.read ? 2u : 1u);
        if (c.read) { EXPECT_EQ(server.targets[1], std::string("/~cddb/cddb.cgi?cmd=") + c.read + hello); }
        EXPECT_EQ(received.size(), server.targets.size()) << "one report per request";
        sent.clear();
        received.clear();
    }
    // Match lines as the chooser gives them back (their parts: cdaudio_rules_test).
    server.answers["read"] = {CddbServer::http(Entry)};
    struct {
        const char* line;
        const char* command;
    } reads[] = {
        {"210 rock 0c012a02 Artist / Title", "cddb+read+rock+0c012a02+"},
        {"rock", "cddb+read+++"},
        {"r&b 0c012a02 x", "cddb+read+r%26b+0c012a02+"},
    };
    for (auto& r : reads) {
        server.targets.clear();
        cddb.Read(r.line);
        ASSERT_EQ(server.targets.size(), 1u);
        EXPECT_EQ(server.targets[0], std::string("/~cddb/cddb.cgi?cmd=") + r.command + hello) << r.line;
    }
}

// The server's ISO-8859-1 reaches the parsers as UTF-8.
TEST_F(CDDB, EntryParsers)
{
    EXPECT_THROW(cddb.GetCategory(), std::out_of_range);
    // The same entry with its length, in chunks, and up to where the server closes.
    const QByteArray entry(Entry);
    const QByteArray shapes[] = {
        CddbServer::http(entry),
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n20\r\n" + entry.left(32) + "\r\n" +
            QByteArray::number(entry.size() - 32, 16) + "\r\n" + entry.mid(32) + "\r\n0\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + entry,
    };
    for (const QByteArray& shape : shapes) {
        SCOPED_TRACE(shape.left(60).toStdString());
        server.answers["read"] = {shape};
        cddb.EntryText.clear();
        cddb.Read("rock 0c012a02 x");
        std::vector<std::string> titles{"stale"};
        cddb.GetTrackTitles(titles);
        EXPECT_EQ(titles, (std::vector<std::string>{"Le petit train",
                                                    "a=b, the first part of a long title and its continuation", ""}));
        EXPECT_EQ(cddb.GetArtist(), "Les Rita Mitsouko");
        EXPECT_EQ(cddb.GetAlbumTitle(), "Marc et Robert, édition remasterisée");
        EXPECT_EQ(cddb.GetCategory(), "rock");
        EXPECT_EQ(cddb.LastCode, 210);
    }

    // A read that gives no whole entry fails and keeps the last one: the window and the cache
    // are made of it.
    const QByteArray noEnd = entry.left(entry.indexOf(".\r\n"));
    const struct {
        QByteArray answer;
        const char* error;
    } failed[] = {
        {CddbServer::http("401 No such CD entry.\r\n"),
         "Le serveur CDDB n'a pas donné l'entrée de ce disque : 401 No such CD entry."},
        {CddbServer::http("210 rock 0c012a02 CD database entry follows\r\n.\r\n"), "incomplète"},
        {CddbServer::http(QByteArray(Entry).replace("TTITLE", "XTITLE").replace("ttitle", "xtitle")), "incomplète"},
        {CddbServer::http(QByteArray(Entry).replace("DTITLE", "XTITLE")), "incomplète"},
        // Cut where the server closed, its length unannounced.
        {"HTTP/1.0 200 OK\r\n\r\n" + noEnd, "incomplète"},
    };
    for (const auto& f : failed) {
        SCOPED_TRACE(f.answer.toStdString());
        server.answers["read"] = {f.answer};
        const std::string what = error([&] { cddb.Read("jazz 0c012a03 y"); });
        EXPECT_NE(what.find(f.error), std::string::npos) << what;
        EXPECT_EQ(cddb.GetArtist(), "Les Rita Mitsouko");
        EXPECT_EQ(cddb.GetCategory(), "rock");
    }
    // The other entries: cdaudio_rules_test.
}

// What a server that compresses though asked not to sends: 16 MiB of zeros in gzip.
QByteArray gzipBomb()
{
    const QByteArray zeros(16 << 20, '0');
    QByteArray out(int(compressBound(uLong(zeros.size()))) + 64, '\0');
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = uInt(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(out.size()) +
           "\r\nConnection: close\r\n\r\n" + out;
}

TEST_F(CDDB, MisbehavingServersEndInErrors)
{
    cddb.MaxReplyBytes = 64 * 1024;
    QByteArray huge = "210 rock 0c012a02 x\r\n" + QByteArray(200 * 1024, 'x');
    struct Case {
        const char* name;
        Answer answer;
        const char* error;  // part of the message
    } cases[] = {
        {"http 500", {CddbServer::http("oops", 500, "Internal Server Error")}, "HTTP/1.1 500 Internal Server Error"},
        {"http 404", {CddbServer::http("", 404, "Not Found")}, "404"},
        {"http 401", {CddbServer::http("", 401, "Unauthorized")}, "401"},
        {"malformed", {CddbServer::http("hello world\r\n")}, "'hel' n'est pas une valeur entière correcte"},
        {"empty", {CddbServer::http("")}, "'' n'est pas une valeur entière correcte"},
        {"over-long", {CddbServer::http(huge)}, "dépasse 64 Kio"},
        {"over-long, no length", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + huge}, "dépasse 64 Kio"},
        {"cut mid-way", {CddbServer::http(Entry).left(150)}, ""},
        {"not http", {"garbage\r\n\r\n"}, ""},
        {"closed unanswered", {""}, "Échec de la requête CDDB : Connexion fermée par le serveur"},
        // What the server says reaches the message without its control bytes.
        {"control bytes", {CddbServer::http("\x1b\r\n")}, "'?\?\?' n'est pas une valeur entière correcte"},
        {"control bytes in the reason", {CddbServer::http("", 503, "Busy\x01\x7f now")}, "HTTP/1.1 503 Busy?? now"},
        {"never answers", {"", true}, "n'a pas répondu"},
        {"compressed", {gzipBomb()}, "compressée alors qu'elle a été demandée telle quelle"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.answers["read"] = c.answer;
        received.clear();
        cddb.LastCode = 0;
        // Only the silent server waits for the timeout; the others get far more time than a
        // loaded (or sanitized) machine needs, so that their own error is the one seen.
        cddb.TimeoutMs = c.answer.hang ? 300 : 60000;
        std::string what = error([&] { cddb.Read("rock 0c012a02 x"); });
        EXPECT_NE(what, "no error");
        EXPECT_NE(what.find(c.error), std::string::npos) << what;
        ASSERT_EQ(received.size(), 1u) << "one report, also for a failed request";
        EXPECT_EQ(received[0].first, 0);
        EXPECT_TRUE(server.heads.back().contains("\r\nAccept-Encoding: identity\r\n"));
    }
    {
        // One chunk announced as 0x7fffffff, and not a byte of it: refused as announced,
        // where a client that holds a chunk before reading it waits for it.
        cdtest::FloodServer flood("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffff\r\n", 0);
        cddb.Server = flood.base().toStdString();
        cddb.TimeoutMs = 60000;
        EXPECT_EQ(error([&] { cddb.Read("rock 0c012a02 x"); }),
                  "La réponse du serveur CDDB dépasse 64 Kio : elle est refusée.");
    }
    // Failures before any reply, each in French, whatever Qt's own text. An address that is not
    // valid is refused as the update wizard refuses it, before any connection: the Port setting
    // (the loopback server's) never makes it valid.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const std::string port = std::to_string(closed.serverPort());
    closed.close();
    const char* const invalid = "Échec de la requête CDDB : adresse non valide : ";
    struct Failure {
        std::string server;
        std::string error;
    } failures[] = {
        {"http://127.0.0.1:" + port + "/~cddb", "Échec de la requête CDDB : Connexion refusée"},
        {"gopher://127.0.0.1:" + port + "/~cddb", invalid + std::string("gopher://127.0.0.1:") + port + "/~cddb"},
        {"http://cddb.invalid/~cddb", "Échec de la requête CDDB : Serveur introuvable"},
        {"http://127.0.0.1:99999/~cddb", invalid + std::string("http://127.0.0.1:99999/~cddb")},
        {"http://127.0.0.1:65536/~cddb", invalid + std::string("http://127.0.0.1:65536/~cddb")},
        {"http://127.0.0.1:80a/~cddb", invalid + std::string("http://127.0.0.1:80a/~cddb")},
        {"http://127.0.0.1:-5/~cddb", invalid + std::string("http://127.0.0.1:-5/~cddb")},
        {"http://127.0.0 .1/~cddb", invalid + std::string("http://127.0.0 .1/~cddb")},
    };
    cddb.TimeoutMs = 60000;
    cddb.Port = QUrl(server.base()).port();
    server.targets.clear();
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.server);
        cddb.Server = f.server;
        received.clear();
        EXPECT_EQ(error([&] { cddb.Read("rock 0c012a02 x"); }), f.error);
        EXPECT_EQ(received.size(), 1u);
        EXPECT_TRUE(server.targets.empty());
    }
}

// A redirect is followed on the server asked only: same scheme, host and port.
TEST_F(CDDB, RedirectsStayOnTheServerAsked)
{
    CddbServer other;
    const QByteArray here = server.base().toLatin1();
    const QByteArray port = QByteArray::number(QUrl(server.base()).port());
    auto moved = [](const QByteArray& location) {
        return Answer{"HTTP/1.1 302 Found\r\nLocation: " + location +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"};
    };
    const char* const away = "renvoie vers un autre serveur";
    struct Case {
        const char* name;
        QByteArray location;
        const char* error;  // part of the message, or none when followed
        bool loop = false;  // the target moves to itself
    } cases[] = {
        {"same server", here + "/moved", nullptr},
        {"same server, relative", "/~cddb/moved", nullptr},
        {"another port", other.base().toLatin1() + "/moved", away},
        {"another host", "http://localhost:" + port + "/~cddb/moved", away},
        {"another scheme", "https://127.0.0.1:" + port + "/~cddb/moved", away},
        {"a loop on the same server", "/~cddb/moved", "Échec de la requête CDDB : Trop de redirections", true},
        {"not valid", here + "/a b", "Échec de la requête CDDB : le serveur renvoie vers une adresse non valide"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.targets.clear();
        other.targets.clear();
        server.answers["read"] = moved(c.location);
        server.answers["moved"] = c.loop ? moved(c.location) : Answer{CddbServer::http(Entry)};
        other.answers["moved"] = {CddbServer::http(Entry)};
        cddb.LastCode = 0;
        const std::string what = error([&] { cddb.Read("rock 0c012a02 x"); });
        EXPECT_TRUE(other.targets.empty());
        if (!c.error) {
            EXPECT_EQ(what, "no error");
            EXPECT_EQ(cddb.LastCode, 210);
            EXPECT_EQ(server.targets.size(), 2u);
        } else {
            EXPECT_NE(what.find(c.error), std::string::npos) << what;
            if (!c.loop) { EXPECT_EQ(server.targets.size(), 1u); }
        }
    }
}

// Port applies where the address names none; a proxy is given the address whole, with Basic
// credentials, and its answer is the reply.
TEST_F(CDDB, PortAndProxy)
{
    const std::string hello = "&hello=Unknown+Unknown+Unknown+1.0&proto=4";
    const QByteArray port = QByteArray::number(QUrl(server.base()).port());
    cddb.Server = "http://127.0.0.1/~cddb";
    cddb.Port = QUrl(server.base()).port();
    server.answers["read"] = {CddbServer::http(Entry)};
    EXPECT_EQ(error([&] { cddb.Read("rock 0c012a02 x"); }), "no error");
    ASSERT_EQ(server.heads.size(), 1u);
    EXPECT_TRUE(
        server.heads[0].startsWith("GET /~cddb/cddb.cgi?cmd=cddb+read+rock+0c012a02+" + hello + " HTTP/1.1\r\n"))
        << server.heads[0].toStdString();
    EXPECT_TRUE(server.heads[0].contains("\r\nHost: 127.0.0.1:" + port + "\r\n"));

    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const int closedPort = closed.serverPort();
    closed.close();
    struct Case {
        const char* name;
        std::string user, password;
        Answer answer;
        int proxyPort;      // 0: the loopback proxy's
        const char* error;  // part of the message, or none
        const char* authorization;
    } cases[] = {
        // The example of the Basic scheme's own definition.
        {"credentials",
         "Aladdin",
         "open sesame",
         {CddbServer::http(Entry)},
         0,
         nullptr,
         "Proxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"},
        {"no user name", "", "ignored", {CddbServer::http(Entry)}, 0, nullptr, nullptr},
        {"credentials refused",
         "Aladdin",
         "wrong",
         {CddbServer::http("", 407, "Proxy Authentication Required")},
         0,
         "Échec de la requête CDDB : Le serveur mandataire demande une authentification",
         nullptr},
        {"proxy down",
         "",
         "",
         {},
         closedPort,
         "Échec de la requête CDDB : Connexion au serveur mandataire refusée",
         nullptr},
        {"port out of range", "", "", {}, 65536, "Échec de la requête CDDB : le port 65536 n'est pas valable", nullptr},
    };
    CddbServer proxy;
    cddb.Server = "http://cddb.invalid/~cddb";  // never looked up: the proxy is
    cddb.Port = 8880;
    cddb.ProxyServer = "127.0.0.1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        proxy.heads.clear();
        proxy.answers["read"] = c.answer;
        cddb.ProxyPort = c.proxyPort ? c.proxyPort : QUrl(proxy.base()).port();
        cddb.ProxyUsername = c.user;
        cddb.ProxyPassword = c.password;
        cddb.LastCode = 0;
        const std::string what = error([&] { cddb.Read("rock 0c012a02 x"); });
        if (c.error) {
            EXPECT_EQ(what, c.error);
            continue;
        }
        EXPECT_EQ(what, "no error");
        EXPECT_EQ(cddb.LastCode, 210);
        EXPECT_EQ(cddb.GetArtist(), "Les Rita Mitsouko");
        ASSERT_EQ(proxy.heads.size(), 1u);
        const QByteArray& head = proxy.heads[0];
        EXPECT_TRUE(head.startsWith("GET http://cddb.invalid:8880/~cddb/cddb.cgi?cmd=cddb+read+rock+0c012a02+" + hello +
                                    " HTTP/1.1\r\n"))
            << head.toStdString();
        EXPECT_TRUE(head.contains("\r\nHost: cddb.invalid:8880\r\n"));
        EXPECT_EQ(head.contains("Proxy-Authorization:"), c.authorization != nullptr);
        if (c.authorization) { EXPECT_TRUE(head.contains(c.authorization)) << head.toStdString(); }
    }
    EXPECT_EQ(server.heads.size(), 1u) << "nothing went past the proxy";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

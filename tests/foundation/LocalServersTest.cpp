// The shared test servers are what every network test stands on, so their own behaviour is
// checked here with plain sockets, independent of the transfer code.
#include "support/LocalFtpServer.h"
#include "support/LocalHttpServer.h"
#include "support/LocalSmtpServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testsupport;

namespace
{

class RawClient
{
public:
    explicit RawClient(int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ADD_FAILURE() << "cannot connect to port " << port;
    }
    ~RawClient() { ::close(m_fd); }

    void send(const std::string& text)
    {
        ASSERT_EQ(::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL), (ssize_t)text.size());
    }

    // Reads until `marker` has arrived (or, with an empty marker, until the peer closes).
    std::string readUntil(const std::string& marker)
    {
        for (int slices = 0; slices < 500; ++slices)
        {
            if (!marker.empty() && m_received.find(marker) != std::string::npos)
                break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0)
                continue;
            char chunk[4096];
            ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (got <= 0)
                break;
            m_received.append(chunk, static_cast<std::size_t>(got));
        }
        std::size_t end = marker.empty() ? std::string::npos : m_received.find(marker);
        std::string taken = end == std::string::npos ? m_received : m_received.substr(0, end + marker.size());
        m_received.erase(0, taken.size());
        return taken;
    }

    std::string command(const std::string& line)
    {
        send(line + "\r\n");
        return readUntil("\r\n");
    }

private:
    int m_fd = -1;
    std::string m_received;
};

} // namespace

TEST(LocalHttpServerTest, RecordsRequestsAndAnswersFromRoutes)
{
    LocalHttpServer server;
    server.route("/echo",
                 [](const HttpRequest& request)
                 {
                     return TextResponse(201, request.method + " " + request.query + " " + request.body)
                         .header("X-Seen", request.header("x-custom"));
                 });

    RawClient client(server.port());
    client.send("POST /echo?a=1 HTTP/1.1\r\nHost: x\r\nX-Custom:  value \r\nCookie: s=1; t=two\r\n"
                "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n");
    std::string reply = client.readUntil("");
    EXPECT_EQ(reply.rfind("HTTP/1.1 201 ", 0), 0u) << reply;
    EXPECT_NE(reply.find("X-Seen: value\r\n"), std::string::npos);
    EXPECT_NE(reply.find("Connection: close\r\n"), std::string::npos);
    EXPECT_EQ(reply.substr(reply.find("\r\n\r\n") + 4), "POST a=1 abcde");

    RawClient other(server.port());
    other.send("GET http://example.test/feed?x HTTP/1.1\r\nHost: example.test\r\n\r\n");
    EXPECT_NE(other.readUntil("").find(" 404 "), std::string::npos);

    auto log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/echo");
    EXPECT_EQ(log[0].cookie("t"), "two");
    EXPECT_EQ(log[0].body, "abcde");
    EXPECT_EQ(log[1].path, "/feed");
    EXPECT_EQ(log[1].target, "http://example.test/feed?x");
    EXPECT_EQ(server.connectionCount(), 2u);
}

TEST(LocalHttpServerTest, ServesRangesAndScriptedBreakOffs)
{
    LocalHttpServer server;
    server.serveContent("/file", "0123456789");
    server.serveContent("/norange", "0123456789", "text/plain", /*honourRange=*/false);
    HttpResponse broken = TextResponse(200, "0123456789");
    broken.breakAfter = 4;
    broken.chunked = true;
    server.serve("/broken", broken);

    auto fetch = [&](const std::string& path, const std::string& range)
    {
        RawClient client(server.port());
        client.send("GET " + path + " HTTP/1.1\r\nHost: x\r\n" + range + "\r\n");
        return client.readUntil("");
    };
    std::string partial = fetch("/file", "Range: bytes=4-\r\n");
    EXPECT_NE(partial.find("206 Partial Content"), std::string::npos);
    EXPECT_NE(partial.find("Content-Range: bytes 4-9/10\r\n"), std::string::npos);
    EXPECT_EQ(partial.substr(partial.find("\r\n\r\n") + 4), "456789");
    EXPECT_NE(fetch("/file", "Range: bytes=10-\r\n").find("Content-Range: bytes */10"), std::string::npos);
    std::string ignored = fetch("/norange", "Range: bytes=4-\r\n");
    EXPECT_EQ(ignored.substr(ignored.find("\r\n\r\n") + 4), "0123456789");
    std::string cut = fetch("/broken", "");
    EXPECT_EQ(cut.substr(cut.find("\r\n\r\n") + 4), "4\r\n0123\r\n") << "no final chunk after a break-off";
}

TEST(LocalHttpServerTest, KeepAliveReusesOneConnectionAndStopEndsAStall)
{
    LocalHttpServer server;
    server.setKeepAlive(true);
    server.serve("/a", TextResponse(200, "first"));
    HttpResponse stall = TextResponse(200, "never sent");
    stall.stallAfterHeaders = true;
    server.serve("/stall", stall);

    RawClient client(server.port());
    client.send("GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(client.readUntil("first").find("Connection: keep-alive"), std::string::npos);
    client.send("HEAD /a HTTP/1.1\r\nHost: x\r\n\r\n");
    std::string head = client.readUntil("\r\n\r\n");
    EXPECT_NE(head.find("Content-Length: 5"), std::string::npos);
    client.send("GET /stall HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_NE(client.readUntil("\r\n\r\n").find("200 OK"), std::string::npos);

    server.stop(); // must not wait for the stall's full length
    EXPECT_EQ(client.readUntil(""), "") << "the stalled body is never sent";
    EXPECT_EQ(server.connectionCount(), 1u);
    auto log = server.requests();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].connection, 1u);
    EXPECT_EQ(log[1].method, "HEAD");
}

TEST(LocalFtpServerTest, ServesFilesFromItsRootToTheConfiguredUser)
{
    if (!LocalFtpServer::available())
        GTEST_SKIP() << "pyftpdlib is not installed";
    LocalFtpServer server("reader", "secret");
    server.write("pub/episode.mp3", std::string(1234, 'x'));

    RawClient client(server.port());
    EXPECT_EQ(client.readUntil("\r\n").substr(0, 3), "220");
    EXPECT_EQ(client.command("USER reader").substr(0, 3), "331");
    EXPECT_EQ(client.command("PASS secret").substr(0, 3), "230");
    EXPECT_EQ(client.command("TYPE I").substr(0, 3), "200");
    EXPECT_EQ(client.command("SIZE /pub/episode.mp3"), "213 1234\r\n");
    EXPECT_EQ(server.urlWithLogin("/a"),
              "ftp://reader:secret@127.0.0.1:" + std::to_string(server.port()) + "/a");
}

TEST(LocalSmtpServerTest, CapturesEnvelopeAndRawMessage)
{
    if (!LocalSmtpServer::available())
        GTEST_SKIP() << "aiosmtpd is not installed";
    LocalSmtpServer server;

    RawClient client(server.port());
    EXPECT_EQ(client.readUntil("\r\n").substr(0, 3), "220");
    client.send("HELO test\r\n");
    EXPECT_EQ(client.readUntil("\r\n").substr(0, 3), "250");
    EXPECT_EQ(client.command("MAIL FROM:<a@example.test>").substr(0, 3), "250");
    EXPECT_EQ(client.command("RCPT TO:<b@example.test>").substr(0, 3), "250");
    EXPECT_EQ(client.command("RCPT TO:<c@example.test>").substr(0, 3), "250");
    EXPECT_EQ(client.command("DATA").substr(0, 3), "354");
    EXPECT_EQ(client.command("Subject: hi\r\n\r\nline one\r\n..dot\r\n.").substr(0, 3), "250");
    client.command("QUIT");

    ASSERT_TRUE(server.waitForMessages(1));
    auto messages = server.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].mailFrom, "a@example.test");
    EXPECT_EQ(messages[0].recipients, (std::vector<std::string>{"b@example.test", "c@example.test"}));
    EXPECT_EQ(messages[0].data, "Subject: hi\r\n\r\nline one\r\n.dot\r\n");
}

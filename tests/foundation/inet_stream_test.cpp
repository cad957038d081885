// Downloads from real servers on 127.0.0.1: scripted HTTP and FTP servers
// with faults, python's http.server and pyftpdlib.
#include "foundation/inet_stream.h"

#include "foundation/abort.h"
#include "foundation/program_state.h"
#include "support/corpus_fixture.h"
#include "search/search_fixture.h"
#include "support/net_servers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using testsupport::ScriptedServer;
using testsupport::ServerConnection;

namespace {

struct Outcome {
  std::string body;
  std::string error;  // raised by the constructor or recorded afterwards
  bool complete = false;
  std::string url;
  bool constructed = false;
};

class DownloadTest : public testsupport::SearchFixture {
protected:
  void SetUp() override
  {
    SearchFixture::SetUp();
    saved_ = InetTimeouts;
    InetTimeouts.Header = 10s;
    InetTimeouts.DataConnection = 10s;
    InetTimeouts.Idle = 10s;
  }
  void TearDown() override
  {
    InetTimeouts = saved_;
    SearchFixture::TearDown();
  }

  // Lets hand-overs run until the download has ended (at most 20 s).
  void drain(TInetSynchroStream& s)
  {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!s.Done() && std::chrono::steady_clock::now() < until) {
      bridge.processMessages();
      std::this_thread::sleep_for(1ms);
    }
    bridge.processMessages();  // posted messages
  }

  static std::string bytesOf(TInetSynchroStream& s)
  {
    std::string out(size_t(s.ReceivedBytes()), '\0');
    int32_t pos = 0;
    out.resize(size_t(s.ReadAt(pos, out.data(), int32_t(out.size()))));
    return out;
  }

  Outcome fetch(const std::string& url)
  {
    Outcome o;
    try {
      TInetSynchroStream s(url);
      o.constructed = true;
      drain(s);
      o.body = bytesOf(s);
      o.error = s.ErrorMessage();
      o.complete = s.Complete();
      o.url = s.URL();
    } catch (const EAbort&) {
      o.error = "abort";
    } catch (const std::exception& e) {
      o.error = e.what();
    }
    return o;
  }

  TInetTimeouts saved_;
};

// Answers every connection with the next reply (the last one repeats).
ScriptedServer::Script replies(std::vector<std::string> answers, bool keepOpen = false)
{
  return [answers = std::move(answers), keepOpen](ServerConnection& c, int n) {
    if (c.ReadRequest().empty())
      return;
    c.Send(answers[std::min<size_t>(size_t(n), answers.size()) - 1]);
    if (keepOpen)
      c.WaitForClose();
  };
}

struct HttpCase {
  const char* name;
  std::string reply;
  bool keepOpen;
  std::string body;
  std::string error;  // "%u" stands for the URL
};

class HttpReplyTest : public DownloadTest, public testing::WithParamInterface<HttpCase> {};

TEST_P(HttpReplyTest, EndsAsTheReplyDemands)
{
  const HttpCase& c = GetParam();
  ScriptedServer server(replies({c.reply}, c.keepOpen));
  const std::string url = server.Url("http", "/f");
  std::string error = c.error;
  if (const size_t at = error.find("%u"); at != std::string::npos)
    error.replace(at, 2, url);
  const Outcome o = fetch(url);
  EXPECT_EQ(o.error, error);
  // An error may come before or after the constructor returned.
  if (o.constructed || error.empty()) {
    EXPECT_EQ(o.body, c.body);
  }
  EXPECT_EQ(o.complete, error.empty());
  EXPECT_EQ(PendingURLCount, 0);
  // An error after the constructor is shown once; the constructor's own
  // errors are its caller's to show.
  EXPECT_EQ(errors(), o.constructed && !error.empty() ? std::vector<std::string>{error} : std::vector<std::string>{});
}

const std::string ok = "HTTP/1.1 200 OK\r\n";
const std::string cutShort = "HTTP error: \"Connection closed before the end of the document.\"";

INSTANTIATE_TEST_SUITE_P(
    Replies, HttpReplyTest,
    testing::Values(
        HttpCase{"Length", ok + "Content-Length: 5\r\n\r\nhello", false, "hello", ""},
        HttpCase{"BeyondLength", ok + "content-length:\t5\r\n\r\nhelloEXTRA", true, "hello", ""},
        HttpCase{"UntilClose", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nto the end", false, "to the end", ""},
        HttpCase{"Chunked", ok + "Transfer-Encoding:  Chunked\r\nContent-Length: 3\r\n\r\n5\r\nhello\r\n6;x=y\r\n world\r\n0\r\n\r\n",
                 true, "hello world", ""},
        HttpCase{"Interim", "HTTP/1.1 100 Continue\r\nX: y\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nok", true, "ok", ""},
        HttpCase{"NotFound", "HTTP/1.1 404\r\n\r\n", false, "", "HTTP error 404: \"Not Found\""},
        HttpCase{"Encoding", ok + "Content-Encoding: identity\r\n\r\nx", false, "",
                 "HTTP error: \"Unsupported encoding: identity.\""},
        HttpCase{"TransferCoding", ok + "Transfer-Encoding: gzip\r\n\r\nx", false, "",
                 "HTTP error: \"Unsupported encoding: gzip.\""},
        HttpCase{"RedirectNowhere", "HTTP/1.1 302 Found\r\n\r\n", false, "",
                 "HTTP error: \"Redirection required but redirect URL was not specified.\""},
        HttpCase{"NotHttp", "SSH-2.0-OpenSSH_9.2\r\n", false, "", "Connection established but this is not a HTTP server."},
        HttpCase{"ZeroLength", ok + "Content-Length: 0\r\n\r\n", true, "", "\"%u\" is a document with zero length."},
        HttpCase{"NoContent", "HTTP/1.1 204 No Content\r\n\r\n", true, "", "\"%u\" is a document with zero length."},
        HttpCase{"TwoGiB", ok + "Content-Length: 2147483648\r\n\r\nx", false, "", "File is too large (2 GB or more): %u."},
        HttpCase{"NegativeLength", ok + "Content-Length: -3\r\n\r\nx", false, "", "HTTP error: \"Bad Content-Length: -3.\""},
        HttpCase{"RangeTotalUnknown", ok + "Content-Range: bytes 0-1/*\r\n\r\nx", false, "",
                 "HTTP error: \"Bad Content-Length: *.\""},
        HttpCase{"BadChunk", ok + "Transfer-Encoding: chunked\r\n\r\n5\r\nhelloXX", true, "hello",
                 "HTTP error: \"Bad chunked encoding.\""},
        HttpCase{"CutShort", ok + "Content-Length: 10\r\n\r\nabc", false, "abc", cutShort},
        HttpCase{"ChunkedCutShort", ok + "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", false, "abc", cutShort},
        HttpCase{"StatusZero", "HTTP/1.1 000 None\r\nContent-Length: 1\r\n\r\nx", false, "",
                 "Connection established but this is not a HTTP server."},
        HttpCase{"StatusBelow100", "HTTP/1.1 099 Low\r\n\r\nx", false, "",
                 "Connection established but this is not a HTTP server."},
        HttpCase{"UnaskedUpgrade", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: x\r\n\r\nx", true, "",
                 "HTTP error 101: \"Switching Protocols\""},
        HttpCase{"LongHeaderLine", ok + "X: " + std::string(1100, 'x') + "\r\n\r\n", true, "", "Connection timeout."}),
    [](const testing::TestParamInfo<HttpCase>& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, SendsTheRequestBytesAndAuthorisation)
{
  ScriptedServer server([&](ServerConnection& c, int) {
    server.Record(c.ReadRequest());
    c.Send(ok + "Content-Length: 1\r\n\r\nx");
  });
  const std::string rport = std::to_string(server.Port());
  EXPECT_EQ(fetch("http://us:pa:ss@127.0.0.1:" + rport + "/p%20q?x#f").error, "");
  EXPECT_EQ(fetch("http://:secret@127.0.0.1:" + rport).error, "");
  const std::string common = "Host: 127.0.0.1\r\nAgent: Quillmar Pro " + VersionText + "\r\nAccept: *.*, */*\r\n";
  EXPECT_EQ(server.Requests(),
            (std::vector<std::string>{"GET /p%20q?x HTTP/1.1\r\n" + common + "Authorization: Basic " +
                                              EncodeBase64("us:pa:ss") + "\r\n\r\n",
                                      "GET / HTTP/1.1\r\n" + common + "\r\n"}));
}

TEST_F(DownloadTest, FollowsRelativeRedirectsAndStopsLoops)
{
  ScriptedServer server([&](ServerConnection& c, int n) {
    const std::string request = c.ReadRequest();
    server.Record(request.substr(0, request.find('\r')));
    c.Send(n == 1 ? "HTTP/1.1 301 Moved\r\nLocation: ../b/./file?x#frag\r\nContent-Length: 0\r\n\r\n"
                  : ok + "Content-Length: 4\r\n\r\nbody");
  });
  const Outcome o = fetch(server.Url("http", "/a/c"));
  EXPECT_EQ(o.body, "body");
  EXPECT_EQ(o.url, server.Url("http", "/b/file?x"));
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"GET /a/c HTTP/1.1", "GET /b/file?x HTTP/1.1"}));

  ScriptedServer loop(replies({"HTTP/1.1 302 Found\r\nLocation: /again\r\n\r\n"}));
  EXPECT_EQ(fetch(loop.Url("http", "/")).error, "HTTP error: \"Too many redirects.\"");
  EXPECT_EQ(loop.Connections(), 11);
  ScriptedServer elsewhere(replies({"HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1/x\r\n\r\n"}));
  EXPECT_EQ(fetch(elsewhere.Url("http", "/")).error, "Bad or incomplete URL: https://127.0.0.1/x.");
}

TEST_F(DownloadTest, QueryInTheAuthorityAndRelativeRedirectsStayOnTheServer)
{
  // Port 1 of 127.0.0.1 refuses: a fetch that went there would fail.
  ScriptedServer server([&](ServerConnection& c, int n) {
    const std::string request = c.ReadRequest();
    server.Record(request.substr(0, request.find('\r')));
    c.Send(n == 1 ? "HTTP/1.1 302 Found\r\nLocation: ?x@127.0.0.1:1/\r\n\r\n" : ok + "Content-Length: 2\r\n\r\nok");
  });
  const std::string authority = "http://127.0.0.1:" + std::to_string(server.Port());
  Outcome o = fetch(authority + "/a");
  EXPECT_EQ(o.body, "ok");
  EXPECT_EQ(o.url, authority + "/a?x@127.0.0.1:1/");
  o = fetch(authority + "?x@127.0.0.1:1/#y@127.0.0.1:1");
  EXPECT_EQ(o.body, "ok");
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"GET /a HTTP/1.1", "GET /a?x@127.0.0.1:1/ HTTP/1.1",
                                                         "GET /?x@127.0.0.1:1/ HTTP/1.1"}));
}

TEST_F(DownloadTest, ResetBodyWithoutLengthIsNoEnd)
{
  ScriptedServer server([](ServerConnection& c, int) {
    c.ReadRequest();
    c.Send("HTTP/1.0 200 OK\r\n\r\nthe first half");
    c.Reset();
  });
  const Outcome o = fetch(server.Url("http", "/r"));
  EXPECT_EQ(o.error, "HTTP error: \"Connection reset by peer\"");
  EXPECT_FALSE(o.complete);
  EXPECT_EQ(PendingURLCount, 0);
}

// Sets Stop Loading URLs a little later, from another thread, as the
// frame's command would while the user-interface thread is waiting.
struct StopSoon {
  std::thread thread{[] {
    std::this_thread::sleep_for(150ms);
    StopLoadingURLs = true;
  }};
  ~StopSoon()
  {
    thread.join();
    StopLoadingURLs = false;
  }
};

TEST_F(DownloadTest, StopEndsAConnectThatIsNeverAnswered)
{
  // The stop, not the connect's own limit, ends the wait: a connect waited
  // for in one piece would end only at the limit (a generous bound, no
  // measurement of how quickly the stop acts).
  InetTimeouts.Connect = 20s;
  testsupport::FullListener silent;
  const std::string unanswered = "http://127.0.0.1:" + std::to_string(silent.Port()) + "/";
  // At once, and at a redirect hop, which connects inside a read step.
  ScriptedServer redirect(replies({"HTTP/1.1 302 Found\r\nLocation: " + unanswered + "\r\n\r\n"}));
  for (const std::string& url : {unanswered, redirect.Url("http", "/")}) {
    Outcome o;
    const auto start = std::chrono::steady_clock::now();
    {
      StopSoon stop;
      o = fetch(url);
    }
    EXPECT_EQ(o.error, "abort") << url;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << url;
  }
  EXPECT_TRUE(tempFiles().empty());
}

// An FTP server that answers RETR and never opens the data connection.
ScriptedServer::Script noDataConnection()
{
  return [](ServerConnection& c, int) {
    c.Send("220 Ready\r\n");
    std::string line;
    for (const char* reply : {"331 Password\r\n", "230 In\r\n", "350 Rest\r\n", "350 Rest\r\n", "200 Binary\r\n",
                              "200 Port ok\r\n", "150 Opening (10 bytes)\r\n"})
      if (!c.ReadLine(line) || !c.Send(reply))
        return;
    c.WaitForClose();
  };
}

TEST_F(DownloadTest, MissingFtpDataConnectionTimesOutOrStops)
{
  InetTimeouts.DataConnection = 300ms;
  ScriptedServer server(noDataConnection());
  EXPECT_EQ(fetch(server.Url("ftp", "/f")).error, "No response from FTP server to our data connection.");
  // Equal limits, as the defaults have them: the header's, begun before the
  // exchange, does not end the data connection's wait first.
  InetTimeouts.Header = InetTimeouts.DataConnection = 1s;
  EXPECT_EQ(fetch(server.Url("ftp", "/f")).error, "No response from FTP server to our data connection.");
  InetTimeouts.Header = 10s;
  InetTimeouts.DataConnection = 10s;
  StopSoon stop;
  EXPECT_EQ(fetch(server.Url("ftp", "/f")).error, "abort");
}

TEST_F(DownloadTest, TrickledBodyIsReadWhileItGrows)
{
  std::mt19937 rng(3);
  std::string body(300000, '\0');
  for (char& c : body)
    c = char(rng());
  ScriptedServer server([&](ServerConnection& c, int) {
    c.ReadRequest();
    c.Send(ok + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n");
    c.Trickle(body, 7001, 1ms);
    c.WaitForClose();
  });
  const std::string url = server.Url("http", "/t");
  TInetSynchroStream s(url);
  EXPECT_EQ(s.GetSize(), int32_t(body.size()));
  EXPECT_EQ(PendingURLCount, 1);
  // Another thread reads as a line counter would, waiting for each position.
  std::string seen;
  std::thread reader([&] {
    int32_t pos = 0;
    char block[5000];
    while (pos < int32_t(body.size()) && s.WaitForPosition(std::min<int32_t>(pos + 5000, int32_t(body.size())))) {
      const int32_t n = s.ReadAt(pos, block, std::min<int32_t>(5000, int32_t(body.size()) - pos));
      seen.append(block, size_t(n));
      if (n == 0 && s.Done())
        break;
    }
  });
  drain(s);
  reader.join();
  EXPECT_TRUE(s.Complete());
  EXPECT_EQ(seen, body);
  EXPECT_EQ(bytesOf(s), body);
  EXPECT_EQ(PendingURLCount, 0);
  // The box: started with the size, moved on, gone at the end.
  std::vector<std::string> box;
  for (const std::string& call : sink.Calls)
    if (call.rfind("url", 0) == 0)
      box.push_back(call.substr(0, call.find(' ', call.find(' ') + 1)));
  ASSERT_GT(box.size(), 3u);
  EXPECT_EQ(box.front(), "urlStart: " + url);
  EXPECT_EQ(box[1], "urlProgress: " + url);
  EXPECT_EQ(box.back(), "urlDone: " + url);
  EXPECT_NE(std::find(sink.Calls.begin(), sink.Calls.end(), "urlStart: " + url + " 300000"), sink.Calls.end());
}

// A reply that sends ten bytes of a hundred and then says nothing.
ScriptedServer::Script stalled()
{
  return [](ServerConnection& c, int) {
    c.ReadRequest();
    c.Send(ok + "Content-Length: 100\r\n\r\n0123456789");
    c.WaitForClose(30s);
  };
}

TEST_F(DownloadTest, StallFailsAndShowsItsErrorOnce)
{
  InetTimeouts.Idle = 300ms;
  ScriptedServer server(stalled());
  TInetSynchroStream s(server.Url("http", "/s"));
  drain(s);
  EXPECT_TRUE(s.Done());
  EXPECT_FALSE(s.Complete());
  EXPECT_EQ(s.GetSize(), 10);
  EXPECT_EQ(bytesOf(s), "0123456789");
  EXPECT_EQ(errors(), (std::vector<std::string>{"Connection timeout."}));
  EXPECT_EQ(PendingURLCount, 0);
}

TEST_F(DownloadTest, StopKeepsWhatArrivedSilently)
{
  ScriptedServer server(stalled());
  TInetSynchroStream s(server.Url("http", "/s"));
  StopLoadingURLs = true;
  drain(s);
  StopLoadingURLs = false;
  EXPECT_TRUE(s.Done());
  EXPECT_FALSE(s.Complete());
  EXPECT_EQ(s.ErrorMessage(), "");
  EXPECT_EQ(bytesOf(s), "0123456789");
  EXPECT_TRUE(errors().empty());
  EXPECT_EQ(PendingURLCount, 0);
}

TEST_F(DownloadTest, DestroyedOrStoppedMidDownloadCleansUp)
{
  ScriptedServer first(stalled()), second(stalled());
  auto a = std::make_unique<TInetSynchroStream>(first.Url("http", "/a"));
  auto b = std::make_unique<TInetSynchroStream>(second.Url("http", "/b"));
  const std::string fileA = a->FileName;
  EXPECT_TRUE(std::filesystem::exists(fileA));
  a.reset();
  EXPECT_FALSE(std::filesystem::exists(fileA));
  EXPECT_EQ(PendingURLCount, 1);
  StopAllDownloads();  // as at exit
  EXPECT_TRUE(b->Done());
  EXPECT_EQ(PendingURLCount, 0);
  b.reset();
  EXPECT_TRUE(tempFiles().empty());
}

TEST_F(DownloadTest, RefusedConnectionNamesTheHost)
{
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  ::close(fd);  // nobody listens there now
  EXPECT_EQ(fetch("http://127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) + "/").error,
            "Unable to connect to: 127.0.0.1.\r\nWinSock error: Connection refused.");
  EXPECT_EQ(fetch("http://127.0.0.1/a b").error, "Bad or incomplete URL: http://127.0.0.1/a b.");
  EXPECT_TRUE(tempFiles().empty());
}

// --- FTP -----------------------------------------------------------------------

struct FtpCase {
  const char* name;
  std::string greeting = "220-Hello\r\n220-there\r\n220 Ready\r\n";
  std::string userReply = "331 Password\r\n";
  std::string passReply = "230 In\r\n";
  bool stranger = false;     // a data connection from 127.0.0.2 first
  bool together = false;     // 150 and 226 in one send, after the data
  std::string end = "226 Done\r\n";
  std::string opening{};     // the 150 reply; empty: one with the size
  std::string error;
};

class FtpScriptTest : public DownloadTest, public testing::WithParamInterface<FtpCase> {};

const std::string ftpBody = "line one\r\nline two\r\n";

// The server's side of an FTP exchange that sends body; beforeEnd runs once
// the transfer has opened, before the data connection closes.
void ServeFtp(ServerConnection& c, ScriptedServer& server, const FtpCase& fc, const std::string& body = ftpBody,
              const std::function<void()>& beforeEnd = {})
{
  c.Send(fc.greeting);
  std::string line;
  auto command = [&](const std::string& reply) {
    if (!c.ReadLine(line))
      return false;
    server.Record(line);
    return reply.empty() || c.Send(reply);
  };
  if (!command(fc.userReply))
    return;
  if (fc.userReply[0] == '3' && !command(fc.passReply))
    return;
  if (!command("350 Restarting\r\n") || !command("350 Restarting\r\n") || !command("200 Binary\r\n") ||
      !command("200 Port ok\r\n") || line.rfind("PORT ", 0) != 0)
    return;
  const std::string port = line.substr(5);
  if (!command(""))
    return;
  if (fc.stranger)
    ::close(testsupport::ConnectFtpData(port, "127.0.0.2"));
  const int data = testsupport::ConnectFtpData(port);
  const std::string opening = !fc.opening.empty() ? fc.opening
                              : "150 Opening BINARY connection for f (" + std::to_string(body.size()) + " bytes)\r\n";
  if (!fc.together)
    c.Send(opening);
  if (beforeEnd)
    beforeEnd();
  ::send(data, body.data(), fc.end[0] == '2' ? body.size() : 5, MSG_NOSIGNAL);
  ::close(data);
  c.Send(fc.together ? opening + fc.end : fc.end);
  if (!fc.end.empty())
    c.WaitForClose();
}

TEST_P(FtpScriptTest, RunsTheExchange)
{
  const FtpCase& fc = GetParam();
  ScriptedServer server([&](ServerConnection& c, int) { ServeFtp(c, server, fc); });
  const Outcome o = fetch(server.Url("ftp", "/dir/f.txt"));
  EXPECT_EQ(o.error, fc.error);
  if (fc.error.empty()) {
    EXPECT_EQ(o.body, ftpBody);
  }
  const std::vector<std::string> sent = server.Requests();
  if (fc.error.empty()) {
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(sent.front(), "USER anonymous");
    if (fc.userReply[0] == '3') {
      EXPECT_EQ(sent[1], std::string("PASS ") + AnonymousFtpPassword);
    }
    EXPECT_EQ(sent.back(), "RETR /dir/f.txt");
    EXPECT_EQ(sent[sent.size() - 5], "REST 100");
    EXPECT_EQ(sent[sent.size() - 2].rfind("PORT 127,0,0,1,", 0), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exchanges, FtpScriptTest,
    testing::Values(FtpCase{.name = "Plain", .error = ""},
                    FtpCase{.name = "NotReadyFirst", .greeting = "120 Soon\r\n220 Ready\r\n", .error = ""},
                    FtpCase{.name = "LoggedInByUser", .greeting = "220 Ready\r\n", .userReply = "230 Welcome\r\n",
                            .error = ""},
                    FtpCase{.name = "StrangerDataConnection", .stranger = true, .error = ""},
                    FtpCase{.name = "ReplyWithOpening", .together = true, .error = ""},
                    FtpCase{.name = "OpeningWithoutSize", .opening = "150 Opening data connection (binary mode)\r\n",
                            .error = ""},
                    FtpCase{.name = "PasswordRefused", .passReply = "331 Again\r\n",
                            .error = "FTP error 331: \"Again\""},
                    FtpCase{.name = "BadLine", .greeting = "220-Hello\r\n   there\r\n220 Ready\r\n",
                            .error = "Bad server response: \"   there\"."},
                    FtpCase{.name = "AbortedTransfer", .end = "426 Aborted\r\n", .error = "FTP error 426: \"Aborted\""},
                    FtpCase{.name = "NoTransferReply", .end = "", .error = "FTP error: \"Connection closed before the end of the document.\""},
                    FtpCase{.name = "ShorterThanAnnounced", .opening = "150 Opening BINARY connection for f (5840 bytes)\r\n",
                            .error = "FTP error: \"Connection closed before the end of the document.\""}),
    [](const testing::TestParamInfo<FtpCase>& info) { return std::string(info.param.name); });

TEST_F(DownloadTest, AnEmptyTransferWithoutASizeEndsWithSizeZero)
{
  // The server waits with the end until the download is under way, so the
  // empty body is not refused as a document of zero length.
  std::promise<void> started;
  std::shared_future<void> go = started.get_future().share();
  const FtpCase fc{.name = "Empty", .opening = "150 Opening data connection (binary mode)\r\n", .error = ""};
  ScriptedServer server([&](ServerConnection& c, int) { ServeFtp(c, server, fc, "", [&] { go.wait_for(10s); }); });
  TInetSynchroStream s(server.Url("ftp", "/empty.txt"));
  EXPECT_EQ(s.GetSize(), INT32_MAX);  // no size announced
  started.set_value();
  drain(s);
  EXPECT_TRUE(s.Complete());
  EXPECT_EQ(s.ErrorMessage(), "");
  EXPECT_EQ(s.GetSize(), 0);
  EXPECT_EQ(s.ReadableSize(), 0);
}

// --- python's servers ----------------------------------------------------------

TEST_F(DownloadTest, PythonHttpServerAndPyftpdlibGiveTheFileByteForByte)
{
  std::mt19937 rng(11);
  std::string text;
  for (int i = 0; i < 60000; ++i)
    text += "w" + std::to_string(rng() % 5000) + (i % 12 == 11 ? "\r\n" : " ");
  files.write("corpus.txt", text);
  std::filesystem::create_directory(files.file("sub"));
  files.write("sub/index.html", "<p>folder</p>");

  testsupport::PythonServer http(testsupport::PythonServer::Kind::Http, files.path());
  const std::string base = "http://127.0.0.1:" + std::to_string(http.Port());
  Outcome o = fetch(base + "/corpus.txt");
  EXPECT_EQ(o.error, "");
  EXPECT_TRUE(o.body == text);
  o = fetch(base + "/sub");  // redirected to the folder by a relative Location
  EXPECT_EQ(o.url, base + "/sub/");
  EXPECT_EQ(o.body, "<p>folder</p>");

  testsupport::PythonServer ftp(testsupport::PythonServer::Kind::Ftp, files.path());
  const std::string port = std::to_string(ftp.Port());
  o = fetch("ftp://127.0.0.1:" + port + "/corpus.txt");
  EXPECT_EQ(o.error, "");
  EXPECT_TRUE(o.complete);
  EXPECT_TRUE(o.body == text);
  o = fetch("ftp://reader:secret@127.0.0.1:" + port + "/sub/index.html");
  EXPECT_EQ(o.body, "<p>folder</p>");
  EXPECT_EQ(fetch("ftp://reader:wrong@127.0.0.1:" + port + "/corpus.txt").error.rfind("FTP error 530: ", 0), 0u);
}

TEST_F(DownloadTest, CorpusItemsLoadSearchableAndRemoveTheirFile)
{
  std::string text;
  for (int i = 0; i < 20000; ++i)
    text += "word" + std::to_string(i % 97) + (i % 10 == 9 ? "\r\n" : " ");
  ScriptedServer server([&](ServerConnection& c, int n) {
    c.ReadRequest();
    if (n == 1) {
      c.Send("HTTP/1.1 302 Found\r\nLocation: /real.txt\r\n\r\n");
      return;
    }
    c.Send(ok + "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n");
    c.Trickle(text, 20000, 2ms);
    c.WaitForClose();
  });
  InstallDownloadClient();
  LoadCorpusItems(frame, {server.Url("http", "/start")});
  ASSERT_EQ(CorpusList.Count(), 1);
  EXPECT_EQ(CorpusList[0].Name, server.Url("http", "/real.txt"));
  auto* stream = dynamic_cast<TInetSynchroStream*>(CorpusList[0].Source.get());
  ASSERT_NE(stream, nullptr);
  drain(*stream);
  EXPECT_TRUE(stream->Complete());
  EXPECT_EQ(CorpusList[0].WordCount, 20000);  // counted while the body arrived
  const std::vector<std::string> during = tempFiles();
  EXPECT_EQ(std::count_if(during.begin(), during.end(), [](const std::string& n) { return n.rfind("IST", 0) == 0; }), 1);
  RemoveCorpusItem(frame, 0);
  EXPECT_TRUE(tempFiles().empty());
  EXPECT_TRUE(errors().empty());
}

TEST_F(DownloadTest, SearchRunsOverAnItemWhileItArrives)
{
  std::string text;
  for (int i = 0; i < 30000; ++i)
    text += "word" + std::to_string(i % 13) + (i % 10 == 9 ? "\r\n" : " ");
  ScriptedServer server([&](ServerConnection& c, int) {
    c.ReadRequest();
    c.Send(ok + "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n");
    c.Trickle(text, 4000, 10ms);
    c.WaitForClose();
  });
  InstallDownloadClient();
  std::string name = server.Url("http", "/c.txt");
  ASSERT_TRUE(AddCorpusItem(frame, name, ""));
  auto* stream = dynamic_cast<TInetSynchroStream*>(CorpusList[0].Source.get());
  ASSERT_NE(stream, nullptr);
  const auto early = Run(Request({"word5"}));
  EXPECT_FALSE(stream->Done());
  drain(*stream);
  const auto late = Run(Request({"word5"}));
  size_t expected = 0;
  for (size_t p = text.find("word5"); p != std::string::npos; p = text.find("word5", p + 1))
    ++expected;
  EXPECT_LT(early.size(), late.size());
  EXPECT_EQ(late.size(), expected);
  for (const auto& hit : early)
    EXPECT_EQ(text.substr(size_t(hit->HitStart), 5), "word5");
}

}  // namespace

// Tests of downloads against a loopback HTTP server in python: no length,
// resume after a break, a restart when the file changed, a body cut short,
// an unreachable host, and a worker's question answered on the main thread.
#include "core/HttpDownload.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/text/Unicode.h"
#include "support/ExternalTools.h"
#include "support/ScriptedUserInterface.h"
#include "support/TempFiles.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Paths: /plain (with a length), /nolength, /flaky (the first answer breaks
// off halfway, later ones honour ranges), /changing (breaks off, then the
// file is longer), /ignoresrange (breaks off, then always sends it whole),
// /truncated (always breaks off). Every request is logged with its range.
constexpr const char* kServer = R"(
import http.server, sys, threading
log = open(sys.argv[2], "a", buffering=1)
seen = {}
def body(path, n):
    size = 120000 if path == "/changing" and n > 1 else 100000
    return bytes((i * 7 + len(path)) % 251 for i in range(size))
class H(http.server.BaseHTTPRequestHandler):
    def log_message(self, *a): pass
    def do_GET(self):
        n = seen[self.path] = seen.get(self.path, 0) + 1
        rng = self.headers.get("Range", "")
        log.write(self.path + " " + rng + "\n")
        data = body(self.path, n)
        start = int(rng[6:-1]) if rng.startswith("bytes=") and self.path != "/ignoresrange" else 0
        cut = self.path == "/truncated" or (n == 1 and self.path in ("/flaky", "/changing", "/ignoresrange"))
        self.send_response(206 if start else 200)
        if start: self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
        if self.path != "/nolength": self.send_header("Content-Length", str(len(data) - start))
        self.end_headers()
        self.wfile.write(data[start:len(data) // 2] if cut else data[start:])
        self.wfile.flush()
        if cut: self.connection.shutdown(2)
s = http.server.ThreadingHTTPServer(("127.0.0.1", 0), H)
open(sys.argv[1] + ".tmp", "w").write(str(s.server_address[1]))
import os; os.rename(sys.argv[1] + ".tmp", sys.argv[1])
s.serve_forever()
)";

// Repeats the formula of the server's body(), so the path must carry its leading slash: "/plain"
// has length 6 and begins with the bytes 6, 13, 20. As the pattern repeats after 251 bytes, a
// piece resumed at a wrong offset such as 49999 would not match.
std::string Expected(const std::string& path, int size = 100000) {
  std::string data;
  for (int i = 0; i < size; ++i) data.push_back(static_cast<char>((i * 7 + path.size()) % 251));
  return data;
}

// Each test gets a server process of its own, so the per-path request counts start at zero and the
// first request of /flaky breaks off again. The port is chosen by the system and handed over in a
// file.
class HttpDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveCommand("python3")) GTEST_SKIP() << "needs python3 for the loopback server";
    testing::WriteFileBytes(temp_ / "server.py", kServer);
    const fs::path portFile = temp_ / "port";
    // The child turns into the python process. If that fails it leaves through _exit, so it cannot
    // go on as a second copy of the test run.
    server_ = ::fork();
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server ends with the test, also after a crash
      const std::string script = (temp_ / "server.py").string();
      const std::string port = portFile.string();
      const std::string log = (temp_ / "log").string();
      ::execlp("python3", "python3", script.c_str(), port.c_str(), log.c_str(), nullptr);
      ::_exit(127);
    }
    // Waits up to 1200 * 50 ms = 60 s. The server writes the port under another name and renames
    // it, so once the file exists its number is complete.
    for (int wait = 0; wait < 1200 && !fs::exists(portFile); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host_ = u"127.0.0.1:" + Utf8ToUtf16(testing::ReadFileBytes(portFile));
    ASSERT_TRUE(fs::exists(portFile)) << "the loopback server did not start";
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when server_ is still -1. Passing that to kill
    // would signal every process this user may signal.
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }

  // Prompts are off by default, so a break ends in failure at once. Tests that want the retry
  // question pass 0.
  bool Get(const std::u16string& path, std::uint32_t flags = kDownloadNoPrompts) {
    return DownloadFile(u"http", host_, path, Target(), nullptr, flags);
  }
  // The target has a folder to itself, apart from the script, port and log, so that a leftover
  // partial file of whatever name can be found by NothingLeft.
  std::u16string Target() const { return Utf8ToUtf16((temp_ / "out/file.bin").string()); }
  std::string Received() const { return testing::ReadFileBytes(temp_ / "out/file.bin"); }
  std::string Log() const { return testing::ReadFileBytes(temp_ / "log"); }
  bool NothingLeft() const { return !fs::exists(temp_ / "out") || fs::is_empty(temp_ / "out"); }

  testing::TTempFolder temp_{"qm-http-"};
  pid_t server_ = -1;
  std::u16string host_;
};

TEST_F(HttpDownloadTest, WholeFilesWithAndWithoutALength) {
  class TProgress final : public IDownloadProgress {
   public:
    void SetRange(std::int64_t, std::int64_t high) override { maximum = high; }
    void SetPosition(std::int64_t at) override { position = at; }
    std::int64_t maximum = 0, position = 0;
  } progress;
  EXPECT_TRUE(DownloadFile(u"http", host_, u"nolength", Target(), &progress, kDownloadProgressBar));
  EXPECT_EQ(Received(), Expected("/nolength"));
  EXPECT_EQ(progress.maximum, 0x7FFFFFFF);
  EXPECT_EQ(progress.position, 100000);
  EXPECT_TRUE(Get(u"plain"));
  EXPECT_EQ(Received(), Expected("/plain"));
}

// The first answer stops at byte 50000, so the retry asks for "bytes=50000-". For /flaky the rest
// is appended. For /changing the reply names a total of 120000 instead of 100000, which leads to a
// third request without a range. For /ignoresrange the reply is the whole file, so the half
// already received must be dropped, with no further request.
TEST_F(HttpDownloadTest, RetryResumesOrRestartsByWhatTheServerSends) {
  struct TCase {
    std::u16string path;
    std::string expected;
    std::string log;
  };
  const TCase cases[] = {
      {u"flaky", Expected("/flaky"), "/flaky \n/flaky bytes=50000-\n"},
      {u"changing", Expected("/changing", 120000),
       "/changing \n/changing bytes=50000-\n/changing \n"},
      {u"ignoresrange", Expected("/ignoresrange"), "/ignoresrange \n/ignoresrange bytes=50000-\n"},
  };
  for (const TCase& c : cases) {
    testing::TScriptedUserInterfaceScope ui;
    ui->answers = {kResultRetry};
    // The server holds the log open for appending, so after this its next line starts at the
    // beginning of the file and the log covers one case.
    testing::WriteFileBytes(temp_ / "log", "");
    EXPECT_TRUE(Get(c.path, 0)) << Utf16ToUtf8(c.path);
    EXPECT_EQ(Received(), c.expected) << Utf16ToUtf8(c.path);
    EXPECT_EQ(Log(), c.log);
    // Even the restart of /changing costs just one question. The size must be asserted before the
    // first entry is read.
    ASSERT_EQ(ui->asked.size(), 1u);
    EXPECT_EQ(ui->asked[0].buttons, kBtnAbort | kBtnRetry);
  }
}

TEST_F(HttpDownloadTest, FailuresLeaveNoFileAndKeepAnOldOne) {
  EXPECT_FALSE(Get(u"truncated"));
  EXPECT_TRUE(NothingLeft());
  // The body never arrives whole here, so the old content survives only if the received bytes are
  // kept away from the target until the download is complete.
  testing::WriteFileBytes(temp_ / "out/file.bin", "the previous pack");
  EXPECT_FALSE(Get(u"truncated"));
  EXPECT_EQ(Received(), "the previous pack");

  // Nothing listens on the port of a socket that was bound and closed.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which lets the system pick a free one; getsockname then tells which.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  // A refused connection has to be reported promptly, and with prompts off no question may be
  // asked on the way.
  const auto start = std::chrono::steady_clock::now();
  testing::TScriptedUserInterfaceScope ui;
  EXPECT_FALSE(DownloadFile(u"http",
                            u"127.0.0.1:" + Utf8ToUtf16(std::to_string(ntohs(address.sin_port))),
                            u"x", Target(), nullptr, kDownloadNoPrompts));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(ui->asked.empty());
}

// The test thread plays the part of the main loop: the worker meets the break, posts its question
// and waits, and AnswerPendingQuestion shows it on this thread and hands back Retry.
TEST_F(HttpDownloadTest, AWorkersQuestionIsAnsweredOnTheMainThread) {
  class TRecordingUi final : public IUserInterface {
   public:
    TMsgResult MessageBox(const std::string& text, TMsgKind, std::uint32_t,
                          std::uint32_t) override {
      texts.push_back(text);
      threads.push_back(std::this_thread::get_id());
      return kResultRetry;
    }
    std::vector<std::string> texts;
    std::vector<std::thread::id> threads;
  };
  auto owned = std::make_unique<TRecordingUi>();
  TRecordingUi& ui = *owned;
  auto previous = SetUserInterface(std::move(owned));
  // The status object is shared, so a finished state from an earlier download would end the loop
  // below before the worker has begun.
  DownloadStatus().SetState(kDownloadRunning);
  bool result = false;
  std::thread worker([&] { result = Get(u"flaky", 0); });
  // Questions must be served until the download has ended. Joining the worker straight away would
  // hang, since it waits for an answer that this thread has to give.
  while (DownloadStatus().State() != kDownloadFinished &&
         DownloadStatus().State() != kDownloadFailed) {
    if (!DownloadStatus().AnswerPendingQuestion())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  worker.join();
  // Holds the recording interface until the end of the test, because ui still refers to it in the
  // checks that follow. The recorded values are read after the join, when no other thread writes
  // them.
  const std::unique_ptr<IUserInterface> restored = SetUserInterface(std::move(previous));
  EXPECT_TRUE(result);
  EXPECT_EQ(DownloadStatus().State(), kDownloadFinished);
  EXPECT_EQ(Received(), Expected("/flaky"));
  ASSERT_EQ(ui.threads.size(), 1u);
  EXPECT_EQ(ui.threads[0], std::this_thread::get_id());
  EXPECT_NE(ui.texts[0].find("127.0.0.1"), std::string::npos);
}

}  // namespace
}  // namespace qm

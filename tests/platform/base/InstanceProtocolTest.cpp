// The hand-over between a second start and the running instance: framing,
// which starts hand over, acknowledgements, retries, and the lock.
#include "platform/base/InstanceProtocol.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "platform/base/FileSystem.h"
#include "platform/base/Limits.h"

namespace qm::platform {
namespace {

// The three requests travel as one stream, so the decoder has to find each boundary itself. An
// unfinished frame must come back with neither an error nor a request, and a finished one must say
// how many bytes it took.
TEST(InstanceFraming, RequestsSurviveTheWireWholeAndInPieces) {
  // 300 characters outside ASCII: far past any fixed-size name buffer.
  std::string longName = "/home/u/";
  // Each pass adds one two-byte UTF-8 character, so the path ends up 8 + 600 = 608 bytes long.
  for (int i = 0; i < 300; ++i) longName += "\xC5\xBE";  // ž
  const TInstanceRequest requests[] = {{TInstanceOp::kProbe, {}},
                                       {TInstanceOp::kOpenFile, longName},
                                       {TInstanceOp::kPrintFile, "/a b/c.rtf"}};
  std::string stream;
  for (const auto& request : requests) stream += EncodeInstanceRequest(request);
  // Fed byte by byte, each request appears exactly when its last byte came.
  std::string buffer;
  std::vector<TInstanceRequest> received;
  for (const char byte : stream) {
    buffer.push_back(byte);
    const TDecodedRequest decoded = DecodeInstanceRequest(buffer);
    ASSERT_FALSE(decoded.error);
    if (decoded.request) {
      received.push_back(*decoded.request);
      // Only the bytes of the decoded frame go; any left behind would be read as the start of the
      // next request.
      buffer.erase(0, decoded.used);
    }
  }
  ASSERT_EQ(received.size(), 3u);
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i].op, requests[i].op);
    EXPECT_EQ(received[i].path, requests[i].path);
  }
  EXPECT_TRUE(buffer.empty());
}

TEST(InstanceFraming, MalformedRequestsAreRefused) {
  // Builds the five bytes before a payload: the operation, then the length with its lowest byte
  // first. A length of 3 gives 03 00 00 00.
  const auto header = [](std::uint8_t op, std::uint32_t length) {
    std::string bytes(1, static_cast<char>(op));
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(length >> shift));
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"unknown operation", std::string(1, '\x07')},
      {"file operation without a name", header(2, 0)},
      {"probe with a payload", header(1, 3) + "abc"},
      {"name past the cap", header(2, limits::kMaxHandedOverPathBytes + 1)},
  };
  // The case past the cap holds only its five header bytes, so the length alone must cause the
  // refusal, without waiting for a payload.
  for (const Case& c : cases) EXPECT_TRUE(DecodeInstanceRequest(c.bytes).error) << c.what;
}

// A running instance as the sender sees it: answers by endpoint, and a
// count of requests and pauses.
class FakePeers : public IInstancePeers {
 public:
  std::vector<std::string> endpoints;
  // Counts the probes still to be ignored, per endpoint. An endpoint not entered here starts at
  // zero and answers its first probe.
  std::map<std::string, int> probesBeforeAlive;  // an instance still starting
  // Counted from zero: 1 acknowledges the first file and no later one, while -1 acknowledges them
  // all.
  int refuseFileFrom = -1;                       // the nth file is not acknowledged
  // Holds everything but probes, including files that were then refused.
  std::vector<TInstanceRequest> sent;
  int sleeps = 0;

  std::vector<std::string> Endpoints() override { return endpoints; }
  std::optional<std::uint8_t> Ask(const std::string& endpoint,
                                  const TInstanceRequest& request) override {
    if (request.op == TInstanceOp::kProbe) {
      // A reference, so that the countdown carries over to the next probe of the same endpoint.
      int& wait = probesBeforeAlive[endpoint];
      if (wait > 0) {
        --wait;
        return std::nullopt;
      }
      return 1;
    }
    sent.push_back(request);
    if (request.op == TInstanceOp::kOpenFile || request.op == TInstanceOp::kPrintFile) {
      // Counted before the comparison. With refuseFileFrom at 1, the first file gives 1 > 1 and is
      // acknowledged, the second gives 2 > 1 and is not.
      ++files_;
      if (refuseFileFrom >= 0 && files_ > refuseFileFrom) return std::nullopt;
      return 1;
    }
    // Other requests, such as bringing the window to the front, are answered with 0. The hand-over
    // must still go on to the files after that.
    return 0;
  }
  // Only counts, so tests with many retries take no real time.
  void Sleep(int) override { ++sleeps; }

 private:
  int files_ = 0;
};

// The defaults describe a start beside a running instance. In the cases below mode 0 goes with no
// files, 1 opens and 2 prints.
THandOverStart StartWith(int mode, std::vector<std::string> files = {}) {
  THandOverStart start;
  start.anotherInstanceAtStart = true;
  start.commandLineMode = mode;
  start.files = std::move(files);
  return start;
}

TEST(InstanceHandOver, OnlyStartsThatMayShareAnInstanceHandOver) {
  struct Case {
    const char* what;
    THandOverStart start;
    THandOverKind kind;
  };
  // Each variant changes one field of a start, so a kNone result can be traced to that field.
  auto alone = StartWith(1, {"/a"});
  alone.anotherInstanceAtStart = false;
  auto testCopy = StartWith(1, {"/a"});
  testCopy.dontLoadSettings = true;
  auto ownSettings = StartWith(1, {"/a"});
  ownSettings.settingsFileNamed = true;
  auto multiple = StartWith(0);
  multiple.allowMultipleInstances = true;
  auto multipleWithFiles = StartWith(1, {"/a"});
  multipleWithFiles.allowMultipleInstances = true;
  auto namedPrinter = StartWith(2, {"/a"});
  namedPrinter.printerNamed = true;
  auto noDialog = StartWith(2, {"/a"});
  noDialog.noPrintDialog = true;
  const Case cases[] = {
      {"no instance runs", alone, THandOverKind::kNone},
      {"-dls", testCopy, THandOverKind::kNone},
      {"-sfn", ownSettings, THandOverKind::kNone},
      {"no files", StartWith(0), THandOverKind::kFront},
      {"no files, several instances allowed", multiple, THandOverKind::kNone},
      {"files always go over", multipleWithFiles, THandOverKind::kOpen},
      {"print with the dialog", StartWith(2, {"/a"}), THandOverKind::kPrint},
      {"-pt", namedPrinter, THandOverKind::kNone},
      {"-npd", noDialog, THandOverKind::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseHandOverKind(c.start), c.kind) << c.what;
}

TEST(InstanceHandOver, FilesGoInOrderToTheFirstInstanceThatAnswers) {
  FakePeers peers;
  peers.endpoints = {"/run/1.sock", "/run/2.sock"};
  peers.probesBeforeAlive["/run/1.sock"] = 1000;  // never answers
  // The count goes 2, 1, 0 over two rounds and the third is answered, which leaves two pauses in
  // between.
  peers.probesBeforeAlive["/run/2.sock"] = 2;     // answers on the third round
  const THandOverResult result = HandOverFiles(StartWith(1, {"/x.rtf", "/y.rtf"}), peers);
  EXPECT_TRUE(result.handedOver);
  EXPECT_TRUE(result.filesLeft.empty());
  EXPECT_EQ(peers.sleeps, 2);
  ASSERT_EQ(peers.sent.size(), 3u);
  EXPECT_EQ(peers.sent[0].op, TInstanceOp::kBringToFront);
  EXPECT_EQ(peers.sent[1].path, "/x.rtf");
  EXPECT_EQ(peers.sent[2].path, "/y.rtf");
}

TEST(InstanceHandOver, WhatIsNotAcknowledgedStaysWithTheNewStart) {
  FakePeers peers;
  peers.endpoints = {"/run/1.sock"};
  peers.refuseFileFrom = 1;
  const THandOverResult result = HandOverFiles(StartWith(2, {"/a.rtf", "/b.rtf", "/c.rtf"}), peers);
  // One file was taken, yet the result is not a full hand-over. The file that was taken is missing
  // from filesLeft, so the new start does not print it twice.
  EXPECT_FALSE(result.handedOver);
  EXPECT_EQ(result.filesLeft, (std::vector<std::string>{"/b.rtf", "/c.rtf"}));
  EXPECT_EQ(peers.sent[1].op, TInstanceOp::kPrintFile);
}

TEST(InstanceHandOver, NoAnswerAfterEveryTryMeansStartingAlone) {
  FakePeers peers;
  peers.endpoints = {"/run/1.sock"};
  peers.probesBeforeAlive["/run/1.sock"] = 1000;
  const THandOverResult result = HandOverFiles(StartWith(1, {"/a.rtf"}), peers);
  EXPECT_FALSE(result.handedOver);
  EXPECT_EQ(result.filesLeft, std::vector<std::string>{"/a.rtf"});
  // Pauses lie between tries, so there is none after the last.
  EXPECT_EQ(peers.sleeps, kInstanceSearchTries - 1);
  EXPECT_TRUE(peers.sent.empty());
}

TEST(InstanceLock, ASecondStartWaitsBoundedlyThenGoesOn) {
  const std::string folder = CreateTempFolder(SystemTempFolder(), "qlm-lock-");
  ASSERT_FALSE(folder.empty());
  const std::string path = HandOverLockPath(folder);
  {
    // The inner scope ends this lock's life before the last attempt below.
    const THandOverLock first(path, 1, 0);
    EXPECT_TRUE(first.Held());
    const auto before = std::chrono::steady_clock::now();
    const THandOverLock second(path, 3, 20);
    EXPECT_FALSE(second.Held());
    // Three tries with 20 ms each must take at least 60 ms, so the last failed try is followed by
    // a pause too.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(60));
  }
  // One try without waiting succeeds only if the destructor of the first lock released it.
  const THandOverLock later(path, 1, 0);
  EXPECT_TRUE(later.Held());
  ::unlink(path.c_str());
  ::rmdir(folder.c_str());
}

TEST(InstanceFolder, IsPrivateToTheUser) {
  const std::string runtime = CreateTempFolder(SystemTempFolder(), "qlm-run-");
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const std::string folder = InstanceFolder();
  ::unsetenv("XDG_RUNTIME_DIR");
  ASSERT_FALSE(folder.empty());
  // Searching backwards from position 0 can match only there, which makes this a test for a
  // prefix.
  EXPECT_EQ(folder.rfind(runtime, 0), 0u);
  struct stat facts {};
  ASSERT_EQ(::stat(folder.c_str(), &facts), 0);
  // The mask drops the file type bits that st_mode also carries.
  EXPECT_EQ(facts.st_mode & 0777, 0700u);
  ::rmdir(folder.c_str());
  ::rmdir(runtime.c_str());
}

}  // namespace
}  // namespace qm::platform

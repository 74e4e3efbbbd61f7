// The hand-over over real local sockets: a request is answered by the
// running instance's handler, a stray client's garbage only loses its own
// connection, and the socket of an instance that died is removed when met.
#include "platform/gui/QtInstanceChannel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>

#include "support/TempFiles.h"

namespace qm::platform {
namespace {

// Runs `client` on a thread of its own (its sockets wait without an event
// loop) while this thread's loop serves the instance.
template <typename Client>
void WithClient(Client client) {
  std::atomic<bool> done = false;
  std::thread thread([&] {
    client();
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  thread.join();
}

TEST(InstanceChannel, RequestsReachTheHandlerAndGarbageOnlyDropsItsConnection) {
  const testing::TTempFolder folder;
  std::vector<TInstanceRequest> received;
  TInstanceServer server;
  ASSERT_TRUE(server.Listen(folder.Path().string(), [&](const TInstanceRequest& request) {
    received.push_back(request);
    return std::uint8_t{1};
  }));
  std::optional<std::uint8_t> probe, open;
  bool garbageAnswered = true;
  std::vector<std::string> endpoints;
  WithClient([&] {
    TLocalSocketPeers peers(folder.Path().string());
    endpoints = peers.Endpoints();
    QLocalSocket stray;
    stray.connectToServer(QString::fromStdString(server.Endpoint()));
    if (stray.waitForConnected(2000)) {
      stray.write("\x09garbage");
      stray.waitForBytesWritten(2000);
      garbageAnswered = stray.waitForReadyRead(500);
    }
    probe = peers.Ask(server.Endpoint(), {TInstanceOp::kProbe, {}});
    open = peers.Ask(server.Endpoint(), {TInstanceOp::kOpenFile, "/a b/ž.rtf"});
  });
  EXPECT_EQ(endpoints, std::vector<std::string>{server.Endpoint()});
  EXPECT_FALSE(garbageAnswered);
  EXPECT_EQ(probe, 1);
  EXPECT_EQ(open, 1);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].path, "/a b/ž.rtf");
}

TEST(InstanceChannel, TheSocketOfADeadInstanceIsRemoved) {
  const testing::TTempFolder folder;
  const std::string dead = (folder / "4242.sock").string();
  // A socket file nobody listens on, as a killed instance leaves it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, dead.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  ASSERT_TRUE(std::filesystem::exists(dead));
  TLocalSocketPeers peers(folder.Path().string());
  EXPECT_TRUE(peers.Endpoints().empty());
  EXPECT_FALSE(std::filesystem::exists(dead));
}

}  // namespace
}  // namespace qm::platform

// The local sockets of the instance hand-over: each running instance listens
// on one socket in the user's private instance folder, and a second start
// talks to them with the requests of the hand-over protocol.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/InstanceProtocol.h"

class QLocalServer;

namespace qm::platform {

// The socket this process listens on in the folder.
std::string OwnInstanceEndpoint(const std::string& folder);

// The receiving side: answers each request with the handler's byte.
class TInstanceServer : public QObject {
 public:
  using THandler = std::function<std::uint8_t(const TInstanceRequest&)>;

  TInstanceServer();
  ~TInstanceServer() override;

  // Listens on "<pid>.sock" in the folder; false when it cannot.
  bool Listen(const std::string& folder, THandler handler);
  const std::string& Endpoint() const { return endpoint_; }

 private:
  void Accept();

  std::unique_ptr<QLocalServer> server_;
  THandler handler_;
  std::string endpoint_;
};

// The sending side over the sockets of the folder, leaving out this
// process's own. A socket that refuses the connection belongs to an
// instance that ended without removing it, and is removed.
class TLocalSocketPeers : public IInstancePeers {
 public:
  explicit TLocalSocketPeers(std::string folder, std::string ownEndpoint = {});
  std::vector<std::string> Endpoints() override;
  std::optional<std::uint8_t> Ask(const std::string& endpoint,
                                  const TInstanceRequest& request) override;
  void Sleep(int milliseconds) override;

 private:
  std::string folder_;
  std::string ownEndpoint_;
};

}  // namespace qm::platform

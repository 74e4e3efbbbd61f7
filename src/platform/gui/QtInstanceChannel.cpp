// Local sockets for the instance hand-over.
#include "platform/gui/QtInstanceChannel.h"

#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <algorithm>
#include <filesystem>

namespace qm::platform {

namespace {

// Local connections answer at once; these only bound a hung peer.
constexpr int kConnectTimeoutMs = 500;
constexpr int kAnswerTimeoutMs = 3000;
// Endpoints recognises sockets by the same suffix that OwnInstanceEndpoint writes: process 4242
// gets "<folder>/4242.sock".
constexpr std::string_view kSocketSuffix = ".sock";

}  // namespace

TInstanceServer::TInstanceServer() = default;

std::string OwnInstanceEndpoint(const std::string& folder) {
  return folder + "/" + std::to_string(::getpid()) + std::string(kSocketSuffix);
}

TInstanceServer::~TInstanceServer() {
  if (server_) server_->close();  // also removes the socket file
}

bool TInstanceServer::Listen(const std::string& folder, THandler handler) {
  // Set before listening begins, so that the first request already finds its handler.
  handler_ = std::move(handler);
  endpoint_ = OwnInstanceEndpoint(folder);
  // A process that ended without cleaning up may have left a socket file under the same process
  // number, and listening on an existing file fails.
  QLocalServer::removeServer(QString::fromStdString(endpoint_));
  server_ = std::make_unique<QLocalServer>();
  // Takes effect only when set before listen; it limits the socket to the user's own processes.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(QString::fromStdString(endpoint_))) {
    // After a failure Endpoint() is empty and the destructor has nothing to close.
    server_.reset();
    endpoint_.clear();
    return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, this, [this] { Accept(); });
  return true;
}

void TInstanceServer::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // A request may arrive in pieces, so the bytes of this connection are gathered here across
    // signals; the lambda's copy of the pointer keeps the buffer alive as long as the socket.
    auto buffer = std::make_shared<std::string>();
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
      const QByteArray bytes = socket->readAll();
      buffer->append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
      // One read may also hold several requests: each complete one is answered in turn, and an
      // incomplete rest waits for the next signal.
      for (;;) {
        const TDecodedRequest decoded = DecodeInstanceRequest(*buffer);
        if (decoded.error) {
          socket->abort();
          return;
        }
        if (!decoded.request) return;
        // Brings the next request to the front; otherwise the loop would decode the same one
        // again.
        buffer->erase(0, decoded.used);
        const char answer = static_cast<char>(handler_ ? handler_(*decoded.request) : 0);
        socket->write(&answer, 1);
        socket->flush();
      }
    });
  }
}

TLocalSocketPeers::TLocalSocketPeers(std::string folder, std::string ownEndpoint)
    : folder_(std::move(folder)), ownEndpoint_(std::move(ownEndpoint)) {}

std::vector<std::string> TLocalSocketPeers::Endpoints() {
  std::vector<std::string> endpoints;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list rather than an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    const std::string path = entry.path().string();
    if (path == ownEndpoint_ || !path.ends_with(kSocketSuffix)) continue;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(path));
    // A peer that neither accepts nor refuses in time is left out of the list, but its socket file
    // stays.
    if (socket.waitForConnected(kConnectTimeoutMs)) {
      endpoints.push_back(path);
      socket.disconnectFromServer();
    } else if (socket.error() == QLocalSocket::ConnectionRefusedError) {
      std::filesystem::remove(entry.path(), error);
    }
  }
  // Directory order is unspecified; sorting gives callers a stable one.
  std::sort(endpoints.begin(), endpoints.end());
  return endpoints;
}

// Blocks until the single answer byte arrives; a failed or overlong step gives nothing, which
// differs from an answer of 0.
std::optional<std::uint8_t> TLocalSocketPeers::Ask(const std::string& endpoint,
                                                   const TInstanceRequest& request) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(endpoint));
  if (!socket.waitForConnected(kConnectTimeoutMs)) return std::nullopt;
  const std::string bytes = EncodeInstanceRequest(request);
  socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
  if (!socket.waitForBytesWritten(kAnswerTimeoutMs)) return std::nullopt;
  // The answer may already have come in while the request was being written, and waiting for more
  // would then run into the timeout.
  while (socket.bytesAvailable() < 1) {
    if (!socket.waitForReadyRead(kAnswerTimeoutMs)) return std::nullopt;
  }
  char answer = 0;
  if (socket.read(&answer, 1) != 1) return std::nullopt;
  socket.disconnectFromServer();
  return static_cast<std::uint8_t>(answer);
}

void TLocalSocketPeers::Sleep(int milliseconds) {
  QThread::msleep(static_cast<unsigned long>(milliseconds));
}

}  // namespace qm::platform

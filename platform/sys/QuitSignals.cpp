// platform/sys/QuitSignals.cpp — a self-pipe turns the signal into a quit inside the event loop.
#include "platform/sys/QuitSignals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace {

int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char B = 1;
  // Only async-signal-safe work here; the event loop does the rest.
  [[maybe_unused]] ssize_t N = ::write(SignalPipe[0], &B, 1);
}

}  // namespace

void QuitOnTerminationSignals() {
  if (SignalPipe[0] >= 0 || !QCoreApplication::instance()) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0) return;
  auto* Notifier = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(Notifier, &QSocketNotifier::activated, [] {
    char B;
    [[maybe_unused]] ssize_t N = ::read(SignalPipe[1], &B, 1);
    QCoreApplication::quit();
  });
  struct sigaction Sa {};
  Sa.sa_handler = OnSignal;
  sigemptyset(&Sa.sa_mask);
  Sa.sa_flags = SA_RESTART;
  for (int Sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(Sig, &Sa, nullptr);
}

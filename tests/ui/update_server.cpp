/*
 * Stands in the operator's update server for the UI tests. ChecksummedDescription puts a line
 * holding the body's checksum in front of a description body. ServeOnLoopback picks a free
 * loopback port and writes a lighttpd configuration for it. It then starts lighttpd through the
 * rig and asks the rig to wait on that port before it hands back the base address.
 */
#include "tests/ui/update_server.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "common/update_description.h"

namespace ratimo::test {
namespace {

// A port nobody listens on right now.
int FreePort() {
  // The address is zero-initialised, so it binds to port 0 and the kernel picks a free port.
  // getsockname reads that port back, and close releases it so lighttpd can bind it afterwards.
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

}  // namespace

std::string ChecksummedDescription(const std::string& body) {
  std::string covered;
  // Every CR directly followed by LF is left out of the checksummed text, so "a\r\nb" is
  // checksummed as "a\nb". A lone CR or a CR at the very end stays in.
  for (std::size_t i = 0; i < body.size(); ++i)
    if (!(body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n')) covered += body[i];
  char checksum[16];
  // %08X gives eight upper-case hex digits, zero-padded (0x1A2B becomes "00001A2B"), which fits
  // the 16-byte buffer with its terminator.
  std::snprintf(checksum, sizeof checksum, "%08X", UpdateChecksum(covered));
  // The result is ";", the checksum, a blank line and then the body exactly as passed in, CRs and
  // all.
  return std::string(";") + checksum + "\r\n\r\n" + body;
}

std::string ServeOnLoopback(rig::Rig& rig, const std::filesystem::path& folder, const std::filesystem::path& docroot) {
  const int port = FreePort();
  const auto conf = folder / "lighttpd.conf";
  std::filesystem::create_directories(folder);
  // The empty suffix in mimetype.assign matches every file, so each file that is not run as CGI
  // goes out as text/plain.
  std::ofstream(conf) << "server.modules = ( \"mod_cgi\" )\n"
                      << "server.document-root = \"" << docroot.string() << "\"\n"
                      << "server.bind = \"127.0.0.1\"\nserver.port = " << port << "\n"
                      << "server.errorlog = \"" << (folder / "lighttpd-error.log").string() << "\"\n"
                      << "cgi.assign = ( \".cgi\" => \"/bin/sh\" )\n"
                      << "mimetype.assign = ( \"\" => \"text/plain\" )\n";
  // lighttpd's -D keeps it in the foreground on the configuration written above.
  rig.call({"spawn", "www", "-", "lighttpd", "-D", "-f", conf.string()});
  rig.call({"wait-port", "-", "tcp", std::to_string(port)});
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

}  // namespace ratimo::test

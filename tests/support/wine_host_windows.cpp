/*
 * Talks to the host program over one loopback TCP connection per object, in lines of text. The
 * constructor connects and sends the token as the first request; after that, each Ask sends its
 * lines and reads until the host answers ok or an error. Ask and ReadLine share the socket and
 * buffer_, so requests on one object must run one after another. Value and UnixPath need no
 * connection.
 */
#include "support/wine_host.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdlib>
#include <stdexcept>

#include "protocol/network_startup.h"

namespace ncferry::testing {

WineHost::WineHost() {
    const char* where = std::getenv("NCFERRY_WINE_HOST");
    if (where == nullptr || *where == '\0') {
        throw std::runtime_error(
            "NCFERRY_WINE_HOST is not set: this test needs the Linux host program "
            "(run it through tests/windows/window_test.sh)");
    }
    if (!platform::StartNetworking()) throw std::runtime_error("no networking");
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) throw std::runtime_error("no socket for the host");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = ::htons(static_cast<u_short>(std::atoi(where)));
    to.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::closesocket(s);
        throw std::runtime_error(std::string("cannot reach the Wine host at port ") + where);
    }
    // Ask sends and receives on socket_, so it has to be set before the token goes out.
    socket_ = static_cast<std::uintptr_t>(s);
    const char* token = std::getenv("NCFERRY_WINE_HOST_TOKEN");
    try {
        Ask({std::string("token ") + (token ? token : "")});
    } catch (...) {
        ::closesocket(s);  // no destructor runs after a throw from here
        throw;
    }
}

WineHost::~WineHost() {
    ::closesocket(static_cast<SOCKET>(socket_));
}

std::string WineHost::ReadLine() {
    for (;;) {
        // A chunk may hold part of a line or several. If "udp 1\nok\n" arrives at once, this call
        // returns "udp 1" and the next finds "ok" in buffer_ without receiving.
        const std::size_t end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        char chunk[4096];
        const int n = ::recv(static_cast<SOCKET>(socket_), chunk, sizeof chunk, 0);
        if (n <= 0) throw std::runtime_error("the Wine host closed the connection");
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

std::vector<std::string> WineHost::Ask(const std::vector<std::string>& request) {
    std::string out;
    for (const std::string& line : request) {
        // A break inside a line would reach the host as two request lines. The check runs before
        // anything is sent, so a refused request leaves the exchange in step.
        if (line.find('\n') != std::string::npos) {
            throw std::invalid_argument("a request line holds a line break");
        }
        out += line + '\n';
    }
    // send may accept fewer bytes than offered, so the rest goes out in further rounds.
    for (std::size_t sent = 0; sent < out.size();) {
        const int n = ::send(static_cast<SOCKET>(socket_), out.data() + sent,
                             static_cast<int>(out.size() - sent), 0);
        if (n <= 0) throw std::runtime_error("the Wine host does not take the request");
        sent += static_cast<std::size_t>(n);
    }
    std::vector<std::string> reply;
    for (;;) {
        std::string line = ReadLine();
        if (line == "ok") return reply;
        if (line.rfind("error ", 0) == 0) throw std::runtime_error("Wine host: " + line.substr(6));
        reply.push_back(std::move(line));
    }
}

std::string WineHost::Value(const std::vector<std::string>& reply, const std::string& key) {
    for (const std::string& line : reply) {
        // The key must start the line and be followed by a space: "com" takes "COM5" from "com
        // COM5" but passes over "comx 1". The first match wins.
        if (line.rfind(key + ' ', 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

std::string WineHost::UnixPath(const std::filesystem::path& path) {
    // Wine's own call knows every drive's mapping; Windows itself has no such thing.
    using ToUnix = char* (*)(const wchar_t*);
    static const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (toUnix == nullptr) throw std::runtime_error("not under Wine: no Linux paths");
    char* unix = toUnix(std::filesystem::absolute(path).wstring().c_str());
    if (unix == nullptr) throw std::runtime_error("no Linux path for " + path.string());
    // Copied first, because the returned buffer is on the process heap and is freed here.
    std::string out = unix;
    ::HeapFree(::GetProcessHeap(), 0, unix);
    return out;
}

}  // namespace ncferry::testing

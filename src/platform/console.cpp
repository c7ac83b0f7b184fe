/*
 * Writes one Latin-1 line to the standard error, converting it to what the receiver can show.
 * Failures are dropped silently, since there is no other channel to report them on.
 */
#include "platform/console.h"

#ifdef _WIN32
#include <string>

#include "platform/windows_api.h"
#else
#include <unistd.h>

#include <cerrno>
#endif

#include <string>

namespace talven {

std::string latin1_to_utf8(std::string_view latin1) {
  std::string text;
  text.reserve(latin1.size() + latin1.size() / 8);
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      text.push_back(static_cast<char>(c));
    } else {
      // Latin-1 bytes from 0x80 up are code points below 0x100, so two UTF-8 bytes suffice: 0xE9
      // becomes 0xC3 0xA9.
      text.push_back(static_cast<char>(0xC0 | (c >> 6)));
      text.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return text;
}

#ifdef _WIN32

void write_error_line(std::string_view latin1_line) {
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err == nullptr || err == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console handle, so a redirected standard error falls through
  // to the plain byte write below.
  if (GetConsoleMode(err, &mode)) {
    // A console shows UTF-16 whatever its code page: every Latin-1 byte is its own code point.
    std::wstring wide(latin1_line.size(), L' ');
    for (std::size_t k = 0; k < wide.size(); ++k) {
      wide[k] = static_cast<wchar_t>(static_cast<unsigned char>(latin1_line[k]));
    }
    wide += L"\r\n";
    DWORD wrote = 0;
    WriteConsoleW(err, wide.data(), static_cast<DWORD>(wide.size()), &wrote, nullptr);
    return;
  }
  std::string bytes(latin1_line);
  bytes += "\r\n";
  DWORD wrote = 0;
  WriteFile(err, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
}

#else

void write_error_line(std::string_view latin1_line) {
  std::string text = latin1_to_utf8(latin1_line);
  text.push_back('\n');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    // A signal may interrupt the write before any byte goes out; the same remainder is then tried
    // again.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;  // nowhere left to say it
    // write may take only part of the text, so the next round starts after the bytes accepted.
    done += static_cast<std::size_t>(wrote);
  }
}

#endif

}  // namespace talven

// Files for the tests that run a program with a stream redirected.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace test_support {

// A new file in /tmp holding `contents`; its name.
inline std::string temporaryFile(const std::string& contents) {
  char name[] = "/tmp/mvq_test_XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) {
    std::size_t done = 0;
    while (done < contents.size()) {
      const ssize_t put = write(fd, contents.data() + done, contents.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    close(fd);
  }
  return name;
}

// The whole content of a file.
inline std::string fileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace test_support

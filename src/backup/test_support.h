#ifndef BACKUP_TEST_SUPPORT_H
#define BACKUP_TEST_SUPPORT_H

// For the tests of the copies: a folder of its own holding a delivered data directory
// "empresa" (its copies go to "copias" beside it), the files of a folder as bytes, and a small
// disk of its own for the full-disk cases.

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "data/delivered.h"

namespace backup::testing {

namespace fs = std::filesystem;

inline void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Bytes that do not compress: a copy of them is as large as they are.
inline std::string random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// The regular files directly in `dir`, name -> bytes.
inline std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file() && !e.is_symlink())
      out[e.path().filename().string()] = read_file(e.path());
  }
  return out;
}

class Company {
 public:
  Company() {
    char tmpl[] = "/tmp/velmora_copias_XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
    root_ = tmpl;
    data_ = root_ / "empresa";
    data::write_data_directory(data_, false);
  }
  ~Company() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Company(const Company&) = delete;
  Company& operator=(const Company&) = delete;

  const fs::path& root() const { return root_; }
  const fs::path& data() const { return data_; }
  fs::path copies() const { return root_ / "copias"; }

 private:
  fs::path root_;
  fs::path data_;
};

// A file system of `bytes` mounted at `where` (made when missing) for the test's life: a
// tmpfs, which only root may mount.  available() false, with why(), when it cannot be had.
class SmallDisk {
 public:
  SmallDisk(const fs::path& where, std::size_t bytes) : where_(where) {
    std::error_code ec;
    fs::create_directories(where, ec);
    if (::geteuid() != 0) {
      why_ = "a small file system needs root to mount a tmpfs";
      return;
    }
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why_ = std::string("mount tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool available() const { return mounted_; }
  const std::string& why() const { return why_; }

 private:
  fs::path where_;
  bool mounted_ = false;
  std::string why_;
};

// While it lives, no file of this process may grow past `bytes`: a write past it fails with
// EFBIG as a write to a full disk fails with ENOSPC (the signal that would end the process is
// ignored meanwhile).  The failing write for the full-disk cases where no file system can be
// mounted.
class WriteLimit {
 public:
  explicit WriteLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = old_;
    lim.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lim);
  }
  ~WriteLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_signal_);
  }
  WriteLimit(const WriteLimit&) = delete;
  WriteLimit& operator=(const WriteLimit&) = delete;

 private:
  struct rlimit old_ {};
  void (*old_signal_)(int) = SIG_DFL;
};

}  // namespace backup::testing

#endif

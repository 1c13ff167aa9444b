// guide: the pictures of the user's guide, taken from the real program on the demo data.
//
//   guide --mkdata MKDATA --script SCRIPT --out DIR
//       runs MKDATA --demo once, then for every entry of SCRIPT (script.h) starts the program
//       on a fresh copy of that directory, types the entry's keys and writes DIR/NAME.svg;
//       pictures in DIR that the script no longer makes are removed.  (make guide)
//   guide --mkdata MKDATA --script SCRIPT --check DIR [--docs FILE...]
//       the same pictures compared with those in DIR: fails, naming them, when one differs,
//       is missing or is no longer made, and when a FILE (the guide, the README) shows a
//       picture "screens/NAME.svg" that the script does not make.  (a test of make test)
//
//   guide --mkdata MKDATA --script SCRIPT --show NAME
//       the keys of the picture NAME as tmux would send them ("key Enter", "text 4000001",
//       "wait" for a timed wait that passes),
//       the working date of the pictures ("date 22-12-26") and its screen: "screen", 25 rows of
//       glyphs (UTF-8), then "attrs", 25 rows of 80 attributes in hex; for the end-to-end check
//       that the real program in a terminal shows the same (guide_e2e.py).
//
// Exit status 0 when all is well, 1 otherwise, 2 for a wrong command line.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "capture.h"
#include "platform/base/cp850.h"
#include "platform/console/keyboard.h"
#include "script.h"
#include "svg.h"

namespace fs = std::filesystem;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: guide --mkdata MKDATA --script SCRIPT (--out DIR | --check DIR [--docs "
               "FILE...] | --show NAME)\n");
  return 2;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + p.string());
}

// The temporary folder of one run, removed at the end.
class Scratch {
 public:
  Scratch() {
    std::string templ = (fs::temp_directory_path() / "velmora-guide-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr)
      throw std::runtime_error("cannot make a temporary folder");
    path_ = templ;
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::set<std::string> svg_names(const fs::path& dir) {
  std::set<std::string> names;
  if (!fs::is_directory(dir)) return names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".svg") names.insert(e.path().stem().string());
  return names;
}

// Runs `mkdata --demo dir` with its report to /dev/null; false (said on stderr) when it fails.
bool make_demo(const std::string& mkdata, const fs::path& dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::string a0 = mkdata, a1 = "--demo", a2 = dir.string();
  char* args[] = {a0.data(), a1.data(), a2.data(), nullptr};
  pid_t pid = 0;
  const int err = posix_spawn(&pid, mkdata.c_str(), &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (err != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::cerr << "guide: " << mkdata << " --demo " << dir.string() << " failed\n";
    return false;
  }
  return true;
}

// The tmux name of a key code ("" for a code tmux cannot send by name).
std::string tmux_key(int code) {
  namespace key = console::key;
  static const std::map<int, std::string> names = {
      {key::kEnter, "Enter"},     {key::kEsc, "Escape"},        {key::kTab, "Tab"},
      {key::kShiftTab, "BTab"},   {key::kBackspace, "BSpace"},  {key::kIns, "IC"},
      {key::kDel, "DC"},          {key::kHome, "Home"},         {key::kEnd, "End"},
      {key::kPgUp, "PPage"},      {key::kPgDn, "NPage"},        {key::kUp, "Up"},
      {key::kDown, "Down"},       {key::kLeft, "Left"},         {key::kRight, "Right"},
      {key::kCtrlLeft, "C-Left"}, {key::kCtrlRight, "C-Right"}, {key::kCtrlHome, "C-Home"},
      {key::kCtrlEnd, "C-End"},   {key::kCtrlPgUp, "C-PPage"},  {key::kCtrlPgDn, "C-NPage"},
      {key::kShiftF3, "S-F3"}};
  if (const auto it = names.find(code); it != names.end()) return it->second;
  for (int n = 1; n <= 10; ++n)
    if (code == key::function_key(n)) return "F" + std::to_string(n);
  if (code >= 1 && code <= 26) return std::string("C-") + static_cast<char>('a' + code - 1);
  return "";
}

// --show: the picture's keys for tmux and its screen.
int show(const guide::Picture& p, const fs::path& data) {
  std::string text;
  const auto flush = [&text] {
    if (!text.empty()) std::cout << "text " << base::cp850_to_utf8(text) << "\n";
    text.clear();
  };
  for (int k : p.keys) {
    if (k == guide::kWaitMark) {
      flush();
      std::cout << "wait\n";
      continue;
    }
    if (k >= 32 && k <= 255) {
      text += static_cast<char>(k);
      continue;
    }
    flush();
    const std::string name = tmux_key(k);
    if (name.empty()) {
      std::cerr << "guide: picture " << p.name << " has a key tmux cannot send\n";
      return 1;
    }
    std::cout << "key " << name << "\n";
  }
  flush();
  const console::Screen screen = guide::capture(p, data);
  std::cout << "date " << base::dtoc(guide::picture_date()) << "\n";
  std::cout << "screen\n";
  for (int r = 0; r < console::kRows; ++r)
    std::cout << base::cp850_glyphs_to_utf8(screen.row_text(r)) << "\n";
  std::cout << "attrs\n";
  for (int r = 0; r < console::kRows; ++r) {
    char buf[3];
    for (int c = 0; c < console::kCols; ++c) {
      std::snprintf(buf, sizeof buf, "%02x", screen.cell(r, c).attr);
      std::cout << buf;
    }
    std::cout << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mkdata, script, out, check, shown;
  std::vector<std::string> docs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--mkdata" && has_value) {
      mkdata = argv[++i];
    } else if (a == "--script" && has_value) {
      script = argv[++i];
    } else if (a == "--out" && has_value) {
      out = argv[++i];
    } else if (a == "--check" && has_value) {
      check = argv[++i];
    } else if (a == "--show" && has_value) {
      shown = argv[++i];
    } else if (a == "--docs") {
      while (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--")
        docs.push_back(argv[++i]);
    } else {
      return usage();
    }
  }
  if (mkdata.empty() || script.empty() ||
      (!out.empty()) + (!check.empty()) + (!shown.empty()) != 1) {
    return usage();
  }
  const fs::path dir = out.empty() ? fs::path(check) : fs::path(out);

  try {
    const std::vector<guide::Picture> pictures = guide::parse_script(read_file(script));
    Scratch scratch;
    const fs::path demo = scratch.path() / "demo";
    if (!make_demo(mkdata, demo)) return 1;
    if (!shown.empty()) {
      for (const guide::Picture& p : pictures)
        if (p.name == shown) return show(p, demo);
      std::cerr << "guide: " << script << " has no picture " << shown << "\n";
      return 1;
    }

    int failures = 0;
    std::set<std::string> made_names;
    if (!out.empty()) fs::create_directories(dir);
    for (const guide::Picture& p : pictures) {
      made_names.insert(p.name);
      const fs::path data = scratch.path() / "run";
      fs::remove_all(data);
      fs::copy(demo, data, fs::copy_options::recursive);
      std::string svg;
      try {
        svg = guide::screen_svg(guide::capture(p, data));
      } catch (const std::exception& e) {
        std::cerr << script << ":" << p.line << ": picture " << p.name << ": " << e.what() << "\n";
        ++failures;
        continue;
      }
      const fs::path file = dir / (p.name + ".svg");
      if (!out.empty()) {
        write_file(file, svg);
      } else if (!fs::exists(file)) {
        std::cerr << file.string() << " is missing: run `make guide` and commit the picture\n";
        ++failures;
      } else if (read_file(file) != svg) {
        std::cerr << file.string() << " no longer matches the program: run `make guide`, "
                  << "look at the picture and commit it (and mend the guide's text if the "
                  << "screen changed)\n";
        ++failures;
      }
    }

    for (const std::string& name : svg_names(dir)) {
      if (made_names.count(name) != 0) continue;
      const fs::path file = dir / (name + ".svg");
      if (!out.empty()) {
        fs::remove(file);
      } else {
        std::cerr << file.string() << " is no longer made by " << script
                  << ": run `make guide` (it removes it)\n";
        ++failures;
      }
    }

    const std::regex shown(R"(screens/([A-Za-z0-9_-]+)\.svg)");
    for (const std::string& doc : docs) {
      const std::string text = read_file(doc);
      for (std::sregex_iterator it(text.begin(), text.end(), shown), end; it != end; ++it) {
        const std::string name = (*it)[1].str();
        if (made_names.count(name) == 0) {
          std::cerr << doc << " shows screens/" << name << ".svg, which " << script
                    << " does not make\n";
          ++failures;
        }
      }
    }

    if (failures == 0) {
      std::cout << "guide: " << pictures.size() << " pictures "
                << (out.empty() ? "match the program" : "written") << " in " << dir.string()
                << "\n";
    }
    return failures == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "guide: " << e.what() << "\n";
    return 1;
  }
}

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
// Exit status 0 when all is well, 1 otherwise, 2 for a wrong command line.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/os/os.h"

#include "capture.h"
#include "script.h"
#include "svg.h"

namespace fs = std::filesystem;

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: guide --mkdata MKDATA --script SCRIPT (--out DIR | --check DIR [--docs FILE...])\n");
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
    if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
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

}  // namespace

int main(int argc, char** argv) {
  std::string mkdata, script, out, check;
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
    } else if (a == "--docs") {
      while (i + 1 < argc && std::string_view(argv[i + 1]).substr(0, 2) != "--") docs.push_back(argv[++i]);
    } else {
      return usage();
    }
  }
  if (mkdata.empty() || script.empty() || out.empty() == check.empty()) return usage();
  const fs::path dir = out.empty() ? fs::path(check) : fs::path(out);

  try {
    const std::vector<guide::Picture> pictures = guide::parse_script(read_file(script));
    Scratch scratch;
    const fs::path demo = scratch.path() / "demo";
    const os::CommandResult made = os::run_command({mkdata, "--demo", demo.string()});
    if (!made.ok()) {
      std::cerr << "guide: " << mkdata << " --demo did not run: " << made.error << "\n";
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
      std::cout << "guide: " << pictures.size() << " pictures " << (out.empty() ? "match the program" : "written")
                << " in " << dir.string() << "\n";
    }
    return failures == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "guide: " << e.what() << "\n";
    return 1;
  }
}

/*
 * Takes the day's safety copy as the user leaves, drawing its progress over the screen. The
 * Session's LeavingCopy state decides whether anything happens, so install_leaving_copy must have
 * run first. copy_on_leaving looks for a copy of today, and only when there is none opens a
 * ProgressBox and hands make_copy a callback that feeds it. Errors caught on the way become text,
 * shown once the box is gone.
 */
#include "backup/leaving.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "backup/copies.h"
#include "platform/base/cp850.h"
#include "ui/dialogs.h"
#include "ui/kit.h"
#include "ui/session.h"

namespace backup {

using namespace base::literals;
namespace fs = std::filesystem;

namespace {

// The progress box: a double frame (9, 3)-(14, 76) with its title, the folder and the
// copy's name, and the stage with its percentage on row 13.
constexpr int kTop = 9;
constexpr int kLeft = 3;
constexpr int kBottom = 14;
constexpr int kRight = 76;
constexpr int kTextCol = 5;
// Columns 5 to 73, 76 - 5 - 2 = 69 of them, which keeps the text clear of the right-hand frame.
constexpr int kTextWidth = kRight - kTextCol - 2;
constexpr auto kPresentEvery = std::chrono::milliseconds(100);

// `text` in at most `width` columns: a longer one keeps its end, after "...".
std::string fitted(const std::string& text, int width) {
  const auto w = static_cast<std::size_t>(width);
  // Padding to the full width lets a shorter text wipe what an earlier one left on the row.
  if (text.size() <= w) return text + std::string(w - text.size(), ' ');
  // With a width of 69, an 80-byte path becomes "..." and its last 66 bytes. Bytes count as
  // columns because the texts are in CP850, one byte a character.
  return "..." + text.substr(text.size() - (w - 3));
}

class ProgressBox {
 public:
  ProgressBox(ui::Session& s, const fs::path& folder, const std::string& file)
      : s_(s), colour_(s.screen()), saved_(draw(folder, file)) {}
  ~ProgressBox() { s_.screen().restore(saved_); }
  ProgressBox(const ProgressBox&) = delete;
  ProgressBox& operator=(const ProgressBox&) = delete;

  void show(Stage stage, double done) {
    const auto now = std::chrono::steady_clock::now();
    // Rounds to the nearest whole percent: 0.426 gives 43.1 and so 43.
    const int percent = static_cast<int>(done * 100.0 + 0.5);
    if (stage == stage_ && percent == percent_) return;
    // A change of stage or 100 % is presented at once; other changes wait until 100 ms have passed
    // since the last present. A change that is not due is still written to the screen, and goes
    // out with a later present.
    const bool due = stage != stage_ || percent >= 100 || now - last_ >= kPresentEvery;
    stage_ = stage;
    percent_ = percent;
    char figure[16];
    std::snprintf(figure, sizeof figure, "%3d %%", percent);
    const std::string what =
        stage == Stage::kWriting ? "Escribiendo la copia:  "_cp : "Comprobando la copia:  "_cp;
    s_.screen().write(13, kTextCol, fitted(what + figure, kTextWidth));
    if (due) {
      s_.console().present();
      last_ = now;
    }
  }

 private:
  console::SavedRegion draw(const fs::path& folder, const std::string& file) {
    console::Screen& screen = s_.screen();
    screen.set_color(s_.palette(1));
    console::SavedRegion under =
        ui::SHADOWBOX(s_, kTop, kLeft, kBottom, kRight, 1, " Copia de seguridad ");
    screen.write(10, kTextCol, fitted("Copiando los datos en la carpeta"_cp, kTextWidth));
    screen.write(11, kTextCol, fitted(base::utf8_to_cp850(folder.string()), kTextWidth));
    screen.write(12, kTextCol, fitted(file, kTextWidth));
    screen.write(13, kTextCol, fitted("Preparando la copia..."_cp, kTextWidth));
    s_.console().present();
    last_ = std::chrono::steady_clock::now();
    return under;
  }

  ui::Session& s_;
  ui::ColorGuard colour_;
  Stage stage_ = Stage::kWriting;
  // No real percentage is -1, so the first call of show, even at 0 %, is not taken for a repeat.
  int percent_ = -1;
  std::chrono::steady_clock::time_point last_;
  console::SavedRegion saved_;  // last: drawing the box sets the members above
};

}  // namespace

void install_leaving_copy(ui::Session& s) { s.state<LeavingCopy>().enabled = true; }

bool copy_on_leaving(ui::Session& s) {
  const LeavingCopy& settings = s.state<LeavingCopy>();
  if (!settings.enabled) return false;
  // Read once, so the check for today's copy, the file name and the copy itself agree on the date
  // even if midnight passes meanwhile.
  const std::time_t now = settings.now ? settings.now() : std::time(nullptr);
  std::string failure;
  std::string warning;
  bool made = false;
  try {
    const Folder folder = copies_folder(s.data_dir());
    const std::string company = safe_company(company_name(s.data_dir()));
    if (copy_made_on(folder.path, company, local_date(now), s.data_dir())) return false;
    // Lives inside the try block: its destructor puts the screen back before either message below
    // is shown, also when make_copy throws.
    ProgressBox box(s, folder.path, copy_file_name(company, now));
    const CopyMade copy =
        make_copy(s.data_dir(), now, [&box](Stage stage, double done) { box.show(stage, done); });
    warning = copy.warning;
    made = true;
  } catch (const base::Error& e) {
    failure = e.description();
    // A CopyError's description stands alone; other errors get the system's text for their code,
    // when they have one.
    if (dynamic_cast<const CopyError*>(&e) == nullptr && e.os_code() != 0) {
      failure += ": " + ui::system_error_text(e.os_code());
    }
  } catch (const std::bad_alloc&) {
    failure = "No queda memoria"_cp;
  } catch (const std::filesystem::filesystem_error& e) {
    failure =
        base::utf8_to_cp850(e.path1().string()) + ": " + ui::system_error_text(e.code().value());
  }
  if (!failure.empty()) {
    ui::ERROR(s, "No se ha podido hacer la copia de seguridad de hoy."_cp + "\r\n\r\n" + failure +
                     "\r\n\r\n" +
                     "Los datos no han cambiado. Pulse una tecla para salir del programa."_cp);
  } else if (!warning.empty()) {
    ui::ERROR(s, "La copia de seguridad de hoy está hecha, pero:"_cp + "\r\n\r\n" + warning);
  }
  return made;
}

}  // namespace backup

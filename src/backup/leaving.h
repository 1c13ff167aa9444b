#ifndef BACKUP_LEAVING_H
#define BACKUP_LEAVING_H

// The day's copy taken when the user leaves the program through "Salir": once the working
// tables are closed, when the copies folder holds no copy of the company from today, one is
// made (copies.h) with a box showing how far it has gone.  A copy that fails (the folder is
// missing, the disk is full, the settings file is wrong) is shown in the error box, and the
// program ends as usual after the key that closes it: the user is never kept from leaving.
//
// taku turns it on (install_leaving_copy); a Session without it takes no copy.

#include <ctime>
#include <functional>

namespace ui {
class Session;
}

namespace backup {

// The Session's state of the copy on leaving: whether it is on, and the clock it reads (the
// system's when empty).
struct LeavingCopy {
  bool enabled = false;
  std::function<std::time_t()> now;
};

void install_leaving_copy(ui::Session& s);

// The copy on leaving, as above.  Returns true when a copy was made now.  Never throws for a
// failed copy.
bool copy_on_leaving(ui::Session& s);

}  // namespace backup

#endif
